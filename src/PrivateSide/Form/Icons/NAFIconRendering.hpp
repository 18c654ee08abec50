#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "PrivateSide/Form/Icons/ImageAsset.hpp"

namespace tvm {

/// The theme colour an icon is tinted with; it resolves to the `NAFColors` member of the same name.
enum class NAFIconColorRole { accent, onSurfaceVariant, accentContainer, onAccentContainer };

/// How one icon is drawn: the image in its own colours, the image's alpha filled with one role's colour,
/// or a rounded square of one role's colour with the image's alpha on it in another role's colour.
struct NAFIconRendering {
    struct Original {
        ImageAsset asset;
        bool operator==(const Original&) const = default;
    };
    struct Monochrome {
        ImageAsset asset;
        NAFIconColorRole color;
        bool operator==(const Monochrome&) const = default;
    };
    struct RoundedSquareTwoTone {
        ImageAsset asset;
        NAFIconColorRole foregroundColor;
        NAFIconColorRole backgroundColor;
        bool operator==(const RoundedSquareTwoTone&) const = default;
    };

    std::variant<Original, Monochrome, RoundedSquareTwoTone> value;

    bool operator==(const NAFIconRendering&) const = default;
};

/// What an icon whose key is missing or unknown is drawn as: the outlined star in `onSurfaceVariant`.
inline constexpr NAFIconRendering kDefaultIconRendering{
    NAFIconRendering::Monochrome{ImageAsset::starOutlined, NAFIconColorRole::onSurfaceVariant}};

/// The icon rendering table, from an icon source key to its rendering: built once on first use (safe
/// under concurrent first use) and only read afterwards.
const std::map<std::string, NAFIconRendering, std::less<>>& iconRenderingByName();

/// The table's rendering for `sourceKey`, matched exactly (letter case included); none when the key is
/// not in the table.
std::optional<NAFIconRendering> iconRendering(std::string_view sourceKey);

}  // namespace tvm
