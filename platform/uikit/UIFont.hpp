#pragma once

#include <memory>
#include <string>

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// How heavy a system font's strokes are.
enum class UIFontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

/// A font as a descriptor: its name and its size in points. Immutable and shared.
class UIFont {
public:
    UIFont(std::string fontName, CGFloat pointSize) : fontName_(std::move(fontName)), pointSize_(pointSize) {}

    /// The system's regular text font at `pointSize`.
    static std::shared_ptr<const UIFont> systemFont(CGFloat pointSize);
    /// The system font at `pointSize` in `weight` (regular: the same as `systemFont`).
    static std::shared_ptr<const UIFont> systemFont(CGFloat pointSize, UIFontWeight weight);
    /// The system's bold text font at `pointSize`.
    static std::shared_ptr<const UIFont> boldSystemFont(CGFloat pointSize);
    /// The font labels use when none was set (the system font at 17 points).
    static std::shared_ptr<const UIFont> defaultLabelFont();

    const std::string& fontName() const { return fontName_; }
    CGFloat pointSize() const { return pointSize_; }
    /// "name size", for outlines and test messages.
    std::string description() const;

private:
    std::string fontName_;
    CGFloat pointSize_;
};

using UIFontRef = std::shared_ptr<const UIFont>;

}  // namespace uikit
