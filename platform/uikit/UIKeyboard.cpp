/*
 * Posts the keyboard's will-show and will-hide notifications synchronously through the default
 * centre, with no object. Each carries the given end frame, boxed in std::any, under the frame-end
 * key, after a check that the caller is on the main thread.
 */
#include "platform/uikit/UIKeyboard.hpp"

#include <any>
#include <map>
#include <string>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/MainThreadChecker.hpp"

namespace uikit {

void UIKeyboard::show(CGRect frame) {
    checkMainThread("UIKeyboard show");
    foundation::NotificationCenter::defaultCenter()->post(willShowNotification, nullptr,
                                                          {{frameEndUserInfoKey, std::any(frame)}});
}

void UIKeyboard::hide(CGRect frame) {
    checkMainThread("UIKeyboard hide");
    foundation::NotificationCenter::defaultCenter()->post(willHideNotification, nullptr,
                                                          {{frameEndUserInfoKey, std::any(frame)}});
}

}  // namespace uikit
