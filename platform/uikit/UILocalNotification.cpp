/*
 * Registers the runtime class once, on the first call, as a direct subclass of the runtime's root
 * class.
 */
#include "platform/uikit/UILocalNotification.hpp"

#include "platform/objc/Runtime.hpp"

namespace uikit {

const objc::Class& UILocalNotification::classObject() {
    static const objc::Class& cls = objc::classNamed(
        "UILocalNotification", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
    return cls;
}

}  // namespace uikit
