/*
 * A view controller subclass that runs the session replay record guard as it appears and
 * disappears. It uses its own replay_ instance when that is set and the shared instance otherwise.
 */
#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkViewController.hpp"

#include "platform/objc/Object.hpp"

namespace tvm {

const objc::Class& TovenmarkViewController::classObject() {
    // The function-local static looks the class up once, initialises it thread-safely, and reuses
    // it afterwards.
    static const objc::Class& cls =
        objc::classNamed("TovenmarkViewController", uikit::UIViewController::classObject());
    return cls;
}

void TovenmarkViewController::checkCanRecord() const {
    if (replay_) {
        replay_->checkCanRecord();
    } else {
        TovenmarkSR::shared()->checkCanRecord();
    }
}

void TovenmarkViewController::viewDidAppear(bool animated) {
    // The guard runs before the superclass call. It only logs, so appearance goes ahead either
    // way.
    checkCanRecord();
    uikit::UIViewController::viewDidAppear(animated);
}

void TovenmarkViewController::viewDidDisappear(bool animated) {
    checkCanRecord();
    uikit::UIViewController::viewDidDisappear(animated);
}

}  // namespace tvm
