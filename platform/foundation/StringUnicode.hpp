#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

// Unicode text operations the platform's strings offer, over UTF-8 and ICU. Ill-formed UTF-8 never
// fails: trimming and casing leave the bad bytes in place, the other operations read them as U+FFFD.
namespace foundation {

/// Removes white space and line breaks from both ends: the space separators (Zs), line and paragraph
/// separators (Zl, Zp), U+0009 to U+000D and U+0085, as the platform's `whitespacesAndNewlines`.
std::string trimmingWhitespacesAndNewlines(std::string_view text);

/// Full default (locale-independent) case mapping: "straße" -> "STRASSE", "İ" -> "i̇".
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);

/// Whether every byte of `text` is below 0x80.
bool isAscii(std::string_view text) noexcept;

/// Whether `text` is well-formed UTF-8 (no stray or truncated sequences, overlong forms, surrogates or
/// code points beyond U+10FFFF).
bool isValidUTF8(std::string_view text) noexcept;

/// `text` with each ill-formed sequence (each maximal subpart, as Unicode recommends) replaced by
/// U+FFFD: what text from input becomes before anything stores or encodes it. Well-formed text comes
/// back unchanged.
std::string replacingInvalidUTF8(std::string_view text);
/// Appends `replacingInvalidUTF8(text)` to `out` without making the replaced text on its own first.
void appendReplacingInvalidUTF8(std::string& out, std::string_view text);

/// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a UTF-8 sequence.
std::string_view utf8PrefixWithin(std::string_view text, std::size_t maxBytes) noexcept;

/// The number of user-perceived characters (extended grapheme clusters): a flag or a family emoji
/// counts as one, as does a letter with combining marks.
std::size_t graphemeCount(std::string_view text);

/// `graphemeCount(text)` when it is at most `limit`, else `limit + 1`: it stops reading there, so its
/// cost follows the limit, not the text.
std::size_t graphemeCount(std::string_view text, std::size_t limit);

/// The first `count` user-perceived characters of `text` (all of it when it has fewer).
std::string graphemePrefix(std::string_view text, std::size_t count);

/// Order of two texts ignoring letter case, by full case folding of their canonical forms ("Straße" and
/// "STRASSE" are equal), then by code point.
std::weak_ordering caseInsensitiveCompare(std::string_view lhs, std::string_view rhs);
inline bool equalsIgnoringCase(std::string_view lhs, std::string_view rhs) {
    return caseInsensitiveCompare(lhs, rhs) == std::weak_ordering::equivalent;
}

/// Equality of texts as the platform's strings define it: canonically equivalent sequences ("é" as one
/// code point or as "e" and a combining accent) are equal; letter case matters.
bool canonicallyEquals(std::string_view lhs, std::string_view rhs);

}  // namespace foundation
