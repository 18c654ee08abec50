#pragma once

#include <string>

#include "platform/swiftui/View.hpp"

namespace tvm {

/// An element the form cannot show: its type in square brackets ("[%@]" as the host's main bundle
/// translates it, else "[" + type + "]"), in caption size and the theme's `onSurfaceVariant`.
struct NAFUnsupportedElementView {
    std::string type;

    swiftui::View view() const;
    /// The text shown for `type`.
    static std::string text(const std::string& type);
};

}  // namespace tvm
