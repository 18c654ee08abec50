#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Bundle.hpp"

namespace foundation {

/// The info key of a bundle's string table: a dictionary from key to localized text. There are no
/// ".strings" files to read, so the table lives in the Info.plist, as the image manifest does.
inline constexpr std::string_view localizedStringsKey = "TVMLocalizedStrings";

/// `Bundle.localizedString(forKey:value:table:)` for the default table: the text the bundle lists
/// under `key`; otherwise `value` when it is not empty, else the key itself, as on the platform.
std::string localizedString(const Bundle& bundle, std::string_view key, std::string_view value = {});

}  // namespace foundation
