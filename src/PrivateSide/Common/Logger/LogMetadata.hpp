#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tvm {

/// The metadata of one log line: text pairs, kept in the order the caller wrote them (the line shows
/// them in that order). Keys are meant to be unique, as in a dictionary; the logger does not check.
using LogMetadata = std::vector<std::pair<std::string, std::string>>;

/// `text` as a quoted, escaped text literal, the way the platform prints a text inside a collection:
/// `"` and `\` are escaped with a backslash, line feed, carriage return, tab and NUL as `\n`, `\r`, `\t`,
/// `\0`, and every other control character (C0, DEL and C1) as `\u{xx}` with two lower-case hex digits.
/// Other bytes, including invalid UTF-8, pass through unchanged.
std::string quotedTextLiteral(std::string_view text);

/// Appends `quotedTextLiteral(text)` to `out`.
void appendQuotedTextLiteral(std::string& out, std::string_view text);

/// The platform's rendering of a text dictionary: `["key": "value", "k2": "v2"]`, entries in the given
/// order; `[:]` when empty (the logger writes no metadata at all then).
std::string renderMetadata(const LogMetadata& metadata);

/// Appends `renderMetadata(metadata)` to `out`.
void appendRenderedMetadata(std::string& out, const LogMetadata& metadata);

}  // namespace tvm
