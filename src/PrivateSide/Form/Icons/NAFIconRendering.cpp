/*
 * Maps the icon source keys a form sends to how the framework draws them. Each key yields one of
 * its own images in its own colours, tinted with one theme role, or set on a two-tone rounded
 * square. The table is built once and then only read; iconRendering looks up a single key in it.
 */
#include "PrivateSide/Form/Icons/NAFIconRendering.hpp"

namespace tvm {

// The transparent comparator std::less<> lets the table be searched with a string_view without
// first building a std::string; iconRendering relies on this.
const std::map<std::string, NAFIconRendering, std::less<>>& iconRenderingByName() {
    using Original = NAFIconRendering::Original;
    using Monochrome = NAFIconRendering::Monochrome;
    using TwoTone = NAFIconRendering::RoundedSquareTwoTone;
    using enum NAFIconColorRole;
    // A function-local static: built by the first caller, every other caller waits for it.
    static const auto* const table = new std::map<std::string, NAFIconRendering, std::less<>>{
        {"StarOutlinedIcon", {Monochrome{ImageAsset::starOutlined, onSurfaceVariant}}},
        {"StarFilledIcon", {Monochrome{ImageAsset::starColorFilled, accent}}},
        {"StarColorFilledIcon_Brevola", {Original{ImageAsset::starColorFilled}}},
        {"EmojiMonoAngryIcon", {Monochrome{ImageAsset::emojiMonoAngry, onSurfaceVariant}}},
        {"EmojiMonoNotGreatIcon", {Monochrome{ImageAsset::emojiMonoNotGreat, onSurfaceVariant}}},
        {"EmojiMonoOKIcon", {Monochrome{ImageAsset::emojiMonoOK, onSurfaceVariant}}},
        {"EmojiMonoHappyIcon", {Monochrome{ImageAsset::emojiMonoHappy, onSurfaceVariant}}},
        {"EmojiMonoHappiestIcon", {Monochrome{ImageAsset::emojiMonoHappiest, onSurfaceVariant}}},
        {"EmojiColorAngryIcon", {Original{ImageAsset::emojiColorAngry}}},
        {"EmojiColorNotGreatIcon", {Original{ImageAsset::emojiColorNotGreat}}},
        {"EmojiColorOKIcon", {Original{ImageAsset::emojiColorOK}}},
        {"EmojiColorHappyIcon", {Original{ImageAsset::emojiColorHappy}}},
        {"EmojiColorHappiestIcon", {Original{ImageAsset::emojiColorHappiest}}},
        {"ThumbsUpIcon", {Monochrome{ImageAsset::thumbsUpOutlined, onSurfaceVariant}}},
        {"ThumbsDownIcon", {Monochrome{ImageAsset::thumbsDownOutlined, onSurfaceVariant}}},
        {"ThumbsUpSelectedIcon_Brevola",
         {TwoTone{ImageAsset::thumbsUpOutlined, onAccentContainer, accentContainer}}},
        {"ThumbsDownSelectedIcon_Brevola",
         {TwoTone{ImageAsset::thumbsDownOutlined, onAccentContainer, accentContainer}}},
    };  // never destroyed
    // The map lives on the heap and is never freed, so the returned reference stays valid even
    // while other static objects are destroyed at exit.
    return *table;
}

std::optional<NAFIconRendering> iconRendering(std::string_view sourceKey) {
    const auto& table = iconRenderingByName();
    const auto found = table.find(sourceKey);
    // Keys match exactly: "thumbsupicon" is not found, and neither is a key with extra spaces.
    if (found == table.end()) return std::nullopt;
    // The caller gets its own copy of the rendering, not a reference into the table.
    return found->second;
}

}  // namespace tvm
