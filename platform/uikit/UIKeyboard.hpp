#pragma once

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// The on-screen keyboard's announcements. Headless, there is no keyboard: a test or the host says when
/// it would show or hide, and the notifications go to the default centre (object none) on the calling
/// thread (the main thread) with the keyboard's final frame, a `CGRect` in screen coordinates, under
/// `frameEndUserInfoKey`.
struct UIKeyboard {
    static constexpr const char* willShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* willHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* frameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

    /// The keyboard is about to show with `frame`.
    static void show(CGRect frame);
    /// The keyboard is about to hide; `frame` is where it goes (off the screen's bottom edge).
    static void hide(CGRect frame);
};

}  // namespace uikit
