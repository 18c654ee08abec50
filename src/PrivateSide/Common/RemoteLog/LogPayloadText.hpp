#pragma once

#include <map>
#include <string>

namespace tvm {

/// The members of one remote log payload: text keys to text values, kept sorted by key.
using LogPayloadMembers = std::map<std::string, std::string>;

/// `members` as a JSON object the way the platform's JSON serialisation writes it with pretty printing
/// and sorted keys, which is what the log endpoint has always received:
///
///     {
///       "key" : "value",
///       "other" : "text"
///     }
///
/// Two-space indentation, a blank on each side of the colon, keys in ascending byte order. Inside texts
/// `"`, `\` and `/` are escaped with a backslash, backspace, form feed, line feed, carriage return and
/// tab as `\b`, `\f`, `\n`, `\r`, `\t`, other control characters as `\u00xx` (lower-case hex); everything
/// else is written as UTF-8. Each ill-formed UTF-8 sequence becomes one U+FFFD, as in a text of the
/// platform (`jsonText`). An empty object is written "{\n\n}".
std::string serializeLogPayload(const LogPayloadMembers& members);

}  // namespace tvm
