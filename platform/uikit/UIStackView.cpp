/*
 * Registers the stack view class and arranges views: a non-null view is added to the arrangement
 * only once, but addSubview is called every time.
 */
#include "platform/uikit/UIStackView.hpp"

#include <algorithm>

namespace uikit {

const objc::Class& UIStackView::classObject() {
    static const objc::Class& cls = objc::classNamed("UIStackView", UIView::classObject());
    return cls;
}

void UIStackView::addArrangedSubview(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    if (std::find(arranged_.begin(), arranged_.end(), view) == arranged_.end()) arranged_.push_back(view);
    addSubview(view);
}

}  // namespace uikit
