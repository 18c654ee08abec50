#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "PrivateSide/Common/RawValues.hpp"
#include "platform/uikit/UIImage.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace tvm {

/// The framework's own images, by their names in the framework bundle's image manifest.
enum class ImageAsset {
    warningIcon,
    starOutlined,
    starColorFilled,
    emojiMonoAngry,
    emojiMonoNotGreat,
    emojiMonoOK,
    emojiMonoHappy,
    emojiMonoHappiest,
    emojiColorAngry,
    emojiColorNotGreat,
    emojiColorOK,
    emojiColorHappy,
    emojiColorHappiest,
    thumbsUpOutlined,
    thumbsDownOutlined,
    thumbsUpSelected,
    thumbsDownSelected,
};

inline constexpr RawValueTable<ImageAsset, 17> kImageAssetRawValues{{
    {ImageAsset::warningIcon, "WarningIcon"},
    {ImageAsset::starOutlined, "StarOutlined"},
    {ImageAsset::starColorFilled, "StarColorFilled"},
    {ImageAsset::emojiMonoAngry, "EmojiMonoAngry"},
    {ImageAsset::emojiMonoNotGreat, "EmojiMonoNotGreat"},
    {ImageAsset::emojiMonoOK, "EmojiMonoOK"},
    {ImageAsset::emojiMonoHappy, "EmojiMonoHappy"},
    {ImageAsset::emojiMonoHappiest, "EmojiMonoHappiest"},
    {ImageAsset::emojiColorAngry, "EmojiColorAngry"},
    {ImageAsset::emojiColorNotGreat, "EmojiColorNotGreat"},
    {ImageAsset::emojiColorOK, "EmojiColorOK"},
    {ImageAsset::emojiColorHappy, "EmojiColorHappy"},
    {ImageAsset::emojiColorHappiest, "EmojiColorHappiest"},
    {ImageAsset::thumbsUpOutlined, "ThumbsUpOutlined"},
    {ImageAsset::thumbsDownOutlined, "ThumbsDownOutlined"},
    {ImageAsset::thumbsUpSelected, "ThumbsUpSelected"},
    {ImageAsset::thumbsDownSelected, "ThumbsDownSelected"},
}};

/// Every case, in declared order.
inline constexpr std::array<ImageAsset, 17> kAllImageAssets = [] {
    std::array<ImageAsset, 17> all{};
    for (std::size_t index = 0; index < all.size(); ++index) all[index] = kImageAssetRawValues[index].first;
    return all;
}();

constexpr std::string_view toRaw(ImageAsset asset) noexcept {
    return rawValueIn(kImageAssetRawValues, asset);
}

/// Exact and case-sensitive: only the 17 image names.
constexpr std::optional<ImageAsset> imageAssetFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kImageAssetRawValues, raw);
}

/// The image of `asset` from the framework bundle, or from the host's `mainBundle` when no bundle has the
/// framework's identifier; null when that bundle does not list it.
uikit::UIImageRef loadImage(ImageAsset asset, const std::shared_ptr<const foundation::Bundle>& mainBundle);
/// The same from `frameworkBundle`, or from `mainBundle` when it is null.
uikit::UIImageRef loadImage(ImageAsset asset,
                            const std::shared_ptr<const foundation::Bundle>& frameworkBundle,
                            const std::shared_ptr<const foundation::Bundle>& mainBundle);

}  // namespace tvm
