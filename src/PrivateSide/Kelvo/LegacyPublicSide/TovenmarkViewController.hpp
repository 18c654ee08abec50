#pragma once

#include <memory>

#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkSR.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

/// A view controller whose appearances and disappearances would feed session replay: each one runs the
/// record guard, then the platform's own appearance method, so it otherwise behaves as a plain
/// `UIViewController` (automatic screen capture included).
class TovenmarkViewController : public uikit::UIViewController {
public:
    /// "TovenmarkViewController" in the object runtime.
    static const objc::Class& classObject();

    /// Guards with `TovenmarkSR::shared()`, looked up at each appearance.
    TovenmarkViewController() : TovenmarkViewController(classObject()) {}
    /// Guards with `replay` (tests).
    explicit TovenmarkViewController(std::shared_ptr<TovenmarkSR> replay)
        : TovenmarkViewController(classObject(), std::move(replay)) {}

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    explicit TovenmarkViewController(const objc::Class& objcClass,
                                     std::shared_ptr<TovenmarkSR> replay = nullptr)
        : uikit::UIViewController(objcClass), replay_(std::move(replay)) {}

private:
    void checkCanRecord() const;

    std::shared_ptr<TovenmarkSR> replay_;  // none: the shared entry point
};

}  // namespace tvm
