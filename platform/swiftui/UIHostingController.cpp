#include "platform/swiftui/UIHostingController.hpp"

namespace swiftui {

const objc::Class& UIHostingController::classObject() {
    static const objc::Class& cls =
        objc::classNamed("UIHostingController", uikit::UIViewController::classObject());
    return cls;
}

}  // namespace swiftui
