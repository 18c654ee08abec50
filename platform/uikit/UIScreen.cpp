/*
 * Gets and sets a screen's bounds and scale, each access made under the screen's mutex; unlike the
 * scene, no main-thread check is made.
 */
#include "platform/uikit/UIScreen.hpp"

namespace uikit {

CGRect UIScreen::bounds() const {
    std::lock_guard lock(mutex_);
    return bounds_;
}

void UIScreen::setBounds(CGRect bounds) {
    std::lock_guard lock(mutex_);
    bounds_ = bounds;
}

CGFloat UIScreen::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

void UIScreen::setScale(CGFloat scale) {
    std::lock_guard lock(mutex_);
    scale_ = scale;
}

}  // namespace uikit
