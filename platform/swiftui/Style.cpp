/*
 * Formats font and rounded-rectangle descriptions for outlines and supplies the deterministic
 * default text measurer. The measurer splits text at newlines and counts the code points of each
 * line by skipping UTF-8 continuation bytes. It wraps each line at however many characters fit the
 * proposed width. The width comes from the widest line, and the height from the line count, capped
 * by the line limit.
 */
#include "platform/swiftui/Style.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace swiftui {

namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point of
// well-formed text counts once: "é" is two bytes but one character.
std::size_t codePoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;  // not a continuation byte
    }));
}

const char* weightName(Font::Weight weight) {
    switch (weight) {
        case Font::Weight::regular:
            return "regular";
        case Font::Weight::medium:
            return "medium";
        case Font::Weight::semibold:
            return "semibold";
        case Font::Weight::bold:
            return "bold";
    }
    // Reached only for a value outside the four enumerators, such as one produced by a cast.
    return "regular";
}

}  // namespace

std::string Font::description() const {
    // Font::headline() gives "style 17 semibold" and Font::system(14) gives "system 14 regular";
    // the prefix tells scaling text-style fonts from fixed ones.
    return fmt::format("{}{} {}", textStyle ? "style " : "system ", size, weightName(weight));
}

std::string RoundedRectangle::name() const {
    // Prints "RoundedRectangle(6)" for the circular style and "RoundedRectangle(6, continuous)"
    // for the continuous one.
    return fmt::format("RoundedRectangle({}{})", cornerRadius,
                       style == RoundedCornerStyle::continuous ? ", continuous" : "");
}

CGSize defaultTextMeasure(std::string_view text, CGFloat pointSize, std::optional<CGFloat> proposedWidth,
                          std::optional<int> lineLimit) {
    // Empty text or a point size of 0 or below measures 0 × 0 before any width is derived.
    if (text.empty() || pointSize <= 0) return {};
    const CGFloat characterWidth = 0.5 * pointSize;
    const CGFloat lineHeight = 1.2 * pointSize;
    std::size_t perLine = 0;  // 0: no wrapping
    // An absent or infinite width leaves perLine at 0, which means no wrapping. A finite width
    // gives floor(width / (0.5 × size)) characters a line, at least 1: width 100 at size 17 gives
    // floor(100 / 8.5) = 11.
    if (proposedWidth && std::isfinite(*proposedWidth)) {
        perLine =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(*proposedWidth / characterWidth)));
    }
    std::size_t lines = 0;
    std::size_t widest = 0;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        // At the last segment, substr with npos takes the rest of the text. A trailing "\n" leaves
        // an empty final segment that still counts as one line.
        const auto count = codePoints(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (perLine == 0 || count <= perLine) {
            lines += 1;
            widest = std::max(widest, count);
        } else {
            // This is ceiling division: 25 characters at 11 a line take 3 lines, and the line is
            // as wide as 11 characters.
            lines += (count + perLine - 1) / perLine;
            widest = std::max(widest, perLine);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // A limit of 0 or below is ignored. Capping the lines leaves the width as measured over all
    // lines.
    if (lineLimit && *lineLimit > 0) lines = std::min(lines, static_cast<std::size_t>(*lineLimit));
    // "hello" at size 20 with no width measures 5 × 10 = 50 wide and 1 × 24 = 24 high.
    return CGSize{static_cast<CGFloat>(widest) * characterWidth, static_cast<CGFloat>(lines) * lineHeight};
}

}  // namespace swiftui
