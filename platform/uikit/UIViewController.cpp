#include "platform/uikit/UIViewController.hpp"

#include <utility>

#include "platform/uikit/MainThreadChecker.hpp"

namespace uikit {

std::optional<std::string> UIViewController::title() const {
    checkMainThread("-[UIViewController title]");
    std::lock_guard lock(mutex_);
    return title_;
}

void UIViewController::setTitle(std::optional<std::string> title) {
    checkMainThread("-[UIViewController setTitle:]");
    std::lock_guard lock(mutex_);
    title_ = std::move(title);
}

}  // namespace uikit
