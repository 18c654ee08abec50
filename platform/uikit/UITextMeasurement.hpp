#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIFont.hpp"

namespace uikit {

/// Measures text: its size in `font` when offered `proposedWidth` (none: as wide as it wants) and shown
/// on at most `lineLimit` lines (none: unlimited).
using UITextMeasurer =
    std::function<CGSize(std::string_view text, const UIFont& font, std::optional<CGFloat> proposedWidth,
                         std::optional<int> lineLimit)>;

/// Where every size that UIKit derives from text comes from (`NSString` sizes, labels, buttons, text
/// views). The process-wide measurer can be replaced, so a test can give the sizes a screen expects.
/// The default is the declarative toolkit's default measurer (0.5 x the point size a character, 1.2 x
/// the point size a line), so both toolkits measure alike. Main thread.
class UITextMeasurement {
public:
    /// Replaces the measurer (null: back to the default).
    static void setMeasurer(UITextMeasurer measurer);
    static CGSize measure(std::string_view text, const UIFont& font,
                          std::optional<CGFloat> proposedWidth = {}, std::optional<int> lineLimit = {});
};

/// `NSString.size(withAttributes: [.font: font])`: one unwrapped measurement.
inline CGSize textSize(std::string_view text, const UIFont& font) {
    return UITextMeasurement::measure(text, font);
}

}  // namespace uikit
