#pragma once

namespace uikit {

/// Light or dark appearance; unspecified follows the environment.
enum class UIUserInterfaceStyle { unspecified, light, dark };

/// The traits a colour or a view is resolved against.
struct UITraitCollection {
    UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::unspecified;
    bool operator==(const UITraitCollection&) const = default;
};

}  // namespace uikit
