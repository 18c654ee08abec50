#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/objc/Object.hpp"

namespace tvm {

/// Counts the host's view visits by name.
class ViewCountProtocol {
public:
    virtual ~ViewCountProtocol() = default;
    /// The name's count becomes its previous count (0 for a new name) plus one.
    virtual void registerViewVisit(const std::string& viewName) = 0;
    /// Forgets every count.
    virtual void resetViewsVisited() = 0;
    virtual std::map<std::string, int> viewsVisited() const = 0;
};

/// The process-wide view counter of the older interface: the host feeds it, nothing reads it back. Safe
/// from any thread.
class ViewCounter final : public objc::Object, public ViewCountProtocol {
public:
    static constexpr std::string_view className = "TovenmarkExperience.ViewCounter";

    /// The runtime class with the class selectors "init" and "instance".
    static const objc::Class& classObject();

    ViewCounter();

    /// The counter the facade feeds, created on first use and never destroyed.
    static std::shared_ptr<ViewCounter> instance();

    void registerViewVisit(const std::string& viewName) override;
    void resetViewsVisited() override;
    std::map<std::string, int> viewsVisited() const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> viewsVisited_;
};

}  // namespace tvm
