/*
 * Keeps the process's single first responder as one weak pointer in a function-local static, so
 * focus does not keep a responder alive and an expired pointer reads as none. becomeFirstResponder
 * replaces it, resignFirstResponder clears it only when it names this object, and the runtime
 * class gets a resignFirstResponder method that forwards to the C++ call.
 */
#include "platform/uikit/UIResponder.hpp"

#include <any>

#include "platform/objc/Runtime.hpp"
#include "platform/uikit/MainThreadChecker.hpp"

namespace uikit {

namespace {

std::weak_ptr<UIResponder>& firstResponder() {
    // Allocated and never freed, so it stays usable during static destruction.
    static auto* current = new std::weak_ptr<UIResponder>();  // main thread only
    return *current;
}

}  // namespace

const objc::Class& UIResponder::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        objc::Class& created = objc::classNamed(
            "UIResponder", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
        created.addInstanceMethod(resignFirstResponderSelector,
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      auto* responder = dynamic_cast<UIResponder*>(&self);
                                      // A receiver that is not a UIResponder answers false instead
                                      // of failing.
                                      return responder != nullptr && responder->resignFirstResponder();
                                  });
        return created;
    }();
    return cls;
}

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() {
    checkMainThread("+[UIResponder currentFirstResponder]");
    return firstResponder().lock();
}

UIResponder::~UIResponder() = default;

bool UIResponder::isFirstResponder() const {
    checkMainThread("-[UIResponder isFirstResponder]");
    return firstResponder().lock().get() == this;
}

bool UIResponder::becomeFirstResponder() {
    checkMainThread("-[UIResponder becomeFirstResponder]");
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this();
    if (self.expired()) return false;  // not held by a shared_ptr: nothing could refer to it
    firstResponder() = self;
    return true;
}

bool UIResponder::resignFirstResponder() {
    checkMainThread("-[UIResponder resignFirstResponder]");
    // Resigning when this object is not the first responder leaves focus alone and still answers
    // true.
    if (firstResponder().lock().get() == this) firstResponder().reset();
    return true;
}

}  // namespace uikit
