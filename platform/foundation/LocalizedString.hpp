#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.hpp"

namespace foundation {

/// The translation of `key` in the string table `table` of `bundle`: the property list (XML or binary,
/// as a compiled string table is) `<bundle path>/<localization>.lproj/<table>.strings` of the bundle's
/// preferred localization. None when the bundle has no path, no such table or no text under `key`.
std::optional<std::string> localizedString(const Bundle& bundle, std::string_view key,
                                           std::string_view table = "Localizable");

/// Fills a localized format with texts: "%@" takes the next argument, "%n$@" the n-th (from 1), "%%"
/// is a percent sign. Every other "%" sequence, and an object placeholder without an argument, stays
/// as it is written. The format is never handed to printf-style formatting, so a translation cannot
/// make it read arguments that were not given.
std::string formatLocalized(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace foundation
