#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace uikit {

/// The base of every screen's controller. Held by `std::shared_ptr`; back-references to it are weak.
class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController() = default;
    virtual ~UIViewController() = default;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> title);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> title_;
};

}  // namespace uikit
