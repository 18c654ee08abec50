#pragma once

#include "platform/uikit/UIViewController.hpp"

namespace swiftui {

/// Marks the controllers that host declarative content, whatever their content type, so a caller can
/// tell a hosted screen from a UIKit one with one cast.
class AnyUIHostingViewController {
public:
    virtual ~AnyUIHostingViewController() = default;

protected:
    AnyUIHostingViewController() = default;
    AnyUIHostingViewController(const AnyUIHostingViewController&) = default;
    AnyUIHostingViewController& operator=(const AnyUIHostingViewController&) = default;
};

/// A view controller that hosts declarative content. Its runtime class is "UIHostingController"; a
/// subclass names its own through the protected constructor, as with `UIViewController`.
class UIHostingController : public uikit::UIViewController, public AnyUIHostingViewController {
public:
    static const objc::Class& classObject();

    UIHostingController() : UIHostingController(classObject()) {}

protected:
    explicit UIHostingController(const objc::Class& objcClass) : uikit::UIViewController(objcClass) {}
};

}  // namespace swiftui
