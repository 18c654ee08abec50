/*
 * Looks up a localized string in the bundle's info table, falling back when the table or the entry
 * is missing or is not text.
 */
#include "platform/foundation/BundleStrings.hpp"

namespace foundation {

std::string localizedString(const Bundle& bundle, std::string_view key, std::string_view value) {
    if (const auto* table = bundle.object(localizedStringsKey);
        table != nullptr && table->dictionary() != nullptr) {
        if (const auto* entry = table->dictionary()->find(key);
            entry != nullptr && entry->string() != nullptr)
            return *entry->string();
    }
    // An empty value means the key itself, so "ok" gives "ok".
    return std::string(value.empty() ? key : value);
}

}  // namespace foundation
