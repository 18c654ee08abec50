#pragma once

#include <memory>

#include "platform/objc/Object.hpp"

namespace uikit {

/// An object that takes part in the responder chain. Held by `std::shared_ptr`; back-references are weak.
/// Main thread only, like all of UIKit.
///
/// The runtime class answers the action "resignFirstResponder" (calling `resignFirstResponder()`), so
/// an action sent with no target (`UIApplication::sendAction`) can make the first responder resign.
class UIResponder : public objc::Object, public std::enable_shared_from_this<UIResponder> {
public:
    static constexpr const char* resignFirstResponderSelector = "resignFirstResponder";

    static const objc::Class& classObject();
    /// The responder that has the keyboard focus now, or null.
    static std::shared_ptr<UIResponder> currentFirstResponder();

    ~UIResponder() override;

    /// The next responder in the chain, or null at its end.
    virtual std::shared_ptr<UIResponder> next() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    /// One responder of the process is the first responder at a time (the one with keyboard focus).
    bool isFirstResponder() const;
    /// Answers whether this responder is now the first responder.
    bool becomeFirstResponder();
    bool resignFirstResponder();

protected:
    explicit UIResponder(const objc::Class& objcClass) : objc::Object(objcClass) {}
};

}  // namespace uikit
