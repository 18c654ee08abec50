#include "PrivateSide/Common/Properties/AutomaticProperties.hpp"

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

std::optional<AutomaticProperties> automaticPropertiesFromCaseInsensitiveName(std::string_view name) {
    // Property names come from definitions and the host on every read; the exact spelling is by far the
    // most common and needs no Unicode folding.
    if (auto exact = automaticPropertiesFromRaw(name)) return exact;
    for (const auto& [property, raw] : detail::kAutomaticPropertyRawValues) {
        if (foundation::equalsIgnoringCase(name, raw)) return property;
    }
    return std::nullopt;
}

LogMetadata logMetadata(const AutomaticPropertiesSnapshot& snapshot) {
    LogMetadata metadata;
    metadata.reserve(snapshot.size());
    for (const auto& [property, value] : snapshot) metadata.emplace_back(std::string(toRaw(property)), value);
    return metadata;
}

}  // namespace tvm
