#pragma once

#include <string>

#include "platform/swiftui/View.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace tvm {

/// An element the form cannot show: its type in square brackets ("[%@]" as the host's main bundle from the
/// environment translates it, else "[" + type + "]"), in caption size and the theme's `onSurfaceVariant`.
struct NAFUnsupportedElementView {
    std::string type;

    friend bool operator==(const NAFUnsupportedElementView&, const NAFUnsupportedElementView&) = default;
    swiftui::View view() const;
    /// The text shown for `type`, as the host's `mainBundle` translates it.
    static std::string text(const std::string& type, const foundation::Bundle& mainBundle);
};

}  // namespace tvm
