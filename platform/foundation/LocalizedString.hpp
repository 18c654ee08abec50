#pragma once

// Localized texts of a bundle and the one kind of text formatting they are used with here: integers put
// into a format the host may have translated.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class Bundle;

/// The info key of a bundle's translations, standing in for its ".lproj" folders: a dictionary from a
/// localization ("en", "de", ...) to a dictionary from a table name ("Localizable") to a dictionary
/// from a key to its translation. Keeping it in the Info.plist means a bundle made or registered from a
/// dictionary (as tests do) carries its translations with no files beside it.
inline constexpr std::string_view localizedStringsKey = "TVMLocalizedStrings";

/// `localizedString(forKey:value:table:)`: the translation of `key` in `table` for the localization of
/// the bundle that best matches the user's languages (the development region when none matches); else
/// `value` when it is not empty; else `key` itself.
std::string localizedString(const Bundle& bundle, std::string_view key, std::string_view value = {},
                            std::string_view table = "Localizable");

/// `String(format:)` for integer arguments, never undefined: `format` may hold "%%" and integer
/// conversions (d, i, u, x, X, o with the length "", "h", "l", "ll", "q", "z", "t" or "j", flags
/// "-+ 0#", a width and a precision of at most three digits each), all positional ("%2$lld") or all in
/// order, reading arguments that exist. Anything else (another conversion, "*", an argument that is
/// not there, a lone "%" at the end) answers none. Each conversion reads the whole 64-bit value.
std::optional<std::string> formatIntegers(std::string_view format, std::span<const std::int64_t> arguments);

/// A text made from the localized format `key` and `arguments`, as a view's localized text with
/// interpolated integers: the bundle's translation of `key` (default table) formatted with the
/// arguments; when the translation is no such format, the key formatted; when the key is none either,
/// the key as it is.
std::string localizedFormat(const Bundle& bundle, std::string_view key,
                            std::span<const std::int64_t> arguments);

/// `String(format:)` for text arguments, never undefined: "%@" takes the next argument, "%n$@" the n-th
/// (from 1), "%%" is a percent sign. Every other "%" sequence, and a placeholder without its argument,
/// stays as it is written, so a translated format cannot make it read what was not given.
std::string formatStrings(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace foundation
