/*
 * Keeps a button's titles, title colours, images and background images as per-state lists and
 * derives what is shown from them. A getter falls back from the exact control state to the state
 * without highlighted, then to normal. The title label and image view are created lazily and
 * refreshed from the current title and image each time they are asked for. The intrinsic size
 * combines the measured title, the current image and the content insets.
 */
#include <algorithm>

#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextMeasurement.hpp"
#include "platform/uikit/UITextViews.hpp"

namespace uikit {

template <typename Value>
void UIButton::PerState<Value>::set(std::uint32_t state, Value value) {
    // Each state key appears at most once: setting it again replaces the value in place, otherwise
    // it is appended.
    const auto found =
        std::ranges::find_if(values, [state](const auto& entry) { return entry.first == state; });
    if (found != values.end()) {
        found->second = std::move(value);
    } else {
        values.emplace_back(state, std::move(value));
    }
}

template <typename Value>
Value UIButton::PerState<Value>::get(std::uint32_t state) const {
    // The exact state's value; else, for a highlighted selected button, the selected one; else normal's.
    for (const std::uint32_t candidate :
         {state, state & ~std::uint32_t{UIControlStateHighlighted}, std::uint32_t{UIControlStateNormal}}) {
        const auto found =
            std::ranges::find_if(values, [candidate](const auto& entry) { return entry.first == candidate; });
        // An entry holding an empty value (no title, a null image or colour) is skipped, so
        // setting no title for highlighted falls back to the normal title; for
        // highlighted|selected the order is exact, then selected, then normal.
        if (found != values.end() && static_cast<bool>(found->second)) return found->second;
    }
    return Value{};
}

UIButton::~UIButton() = default;

void UIButton::setTitle(std::optional<std::string> title, std::uint32_t state) {
    titles_.set(state, std::move(title));
}

std::optional<std::string> UIButton::title(std::uint32_t state) const {
    return titles_.get(state);
}

void UIButton::setTitleColor(UIColorRef color, std::uint32_t state) {
    titleColors_.set(state, std::move(color));
}

UIColorRef UIButton::titleColor(std::uint32_t state) const {
    // Falls back to a default only when no state, not even normal, has a colour set.
    if (auto color = titleColors_.get(state)) return color;
    // The platform's defaults: white titles on custom buttons, the tint on system ones.
    return buttonType_ == ButtonType::custom ? UIColor::white() : UIColor::withCGColor(tintColor());
}

void UIButton::setImage(std::shared_ptr<const UIImage> image, std::uint32_t state) {
    images_.set(state, std::move(image));
}

std::shared_ptr<const UIImage> UIButton::image(std::uint32_t state) const {
    return images_.get(state);
}

void UIButton::setBackgroundImage(std::shared_ptr<const UIImage> image, std::uint32_t state) {
    backgroundImages_.set(state, std::move(image));
}

std::shared_ptr<const UIImage> UIButton::backgroundImage(std::uint32_t state) const {
    return backgroundImages_.get(state);
}

const std::shared_ptr<UILabel>& UIButton::titleLabel() const {
    // Created on first request, with a 15-point system font for system buttons and 18 for others;
    // the font is chosen once, from the type at that moment.
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(UIFont::systemFont(buttonType_ == ButtonType::system ? 15 : 18));
    }
    // Refreshed on every call, so the label always shows the title for the current state.
    titleLabel_->setText(currentTitle());
    return titleLabel_;
}

const std::shared_ptr<UIImageView>& UIButton::imageView() const {
    if (!imageView_) imageView_ = std::make_shared<UIImageView>();
    // Set only when the current image differs, so an unchanged image is not set again.
    if (imageView_->image() != currentImage()) imageView_->setImage(currentImage());
    return imageView_;
}

CGSize UIButton::intrinsicContentSize() const {
    CGSize content{};
    if (const auto text = currentTitle(); text && !text->empty()) {
        // Measured on one line with no width limit, in the label's font.
        content = UITextMeasurement::measure(*text, *titleLabel()->font(), std::nullopt, 1);
    }
    if (const auto shown = currentImage()) {
        // Title and image sit side by side: a 40×18 title with a 20×20 image and insets of 5 on
        // each side gives (40 + 20 + 10, max(18, 20) + 10) = (70, 30).
        content.width += shown->size().width;
        content.height = std::max(content.height, shown->size().height);
    }
    return CGSize{content.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
                  content.height + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

}  // namespace uikit
