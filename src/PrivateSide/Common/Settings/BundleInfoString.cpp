/*
 * Reads one Info.plist text entry, from a given bundle or from the framework bundle found anew on
 * each call.
 */
#include "PrivateSide/Common/Settings/BundleInfoString.hpp"

namespace tvm {

std::optional<std::string> bundleInfoString(const foundation::Bundle& bundle, std::string_view key) {
    const foundation::PropertyListValue* entry = bundle.object(key);
    if (entry == nullptr) return std::nullopt;
    const std::string* text = entry->string();
    // An empty text counts as missing, so callers never see an empty setting.
    if (text == nullptr || text->empty()) return std::nullopt;
    return *text;
}

std::optional<std::string> bundleInfoString(std::string_view key) {
    const auto bundle = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    if (!bundle) return std::nullopt;
    return bundleInfoString(*bundle, key);
}

}  // namespace tvm
