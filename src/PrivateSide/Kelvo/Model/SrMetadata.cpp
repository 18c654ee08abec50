/*
 * Encodes the replay metadata enums and records as JSON payload values: each enum becomes its raw
 * text from the header's tables, and the two records become objects built member by member with
 * JsonObjectWriter.
 */
#include "PrivateSide/Kelvo/Model/SrMetadata.hpp"

#include "PrivateSide/Common/Network/JsonEncoding.hpp"

namespace tvm {

// For example, SrMetadataType::deviceId encodes as the string "DeviceId".
nlohmann::json toJson(SrMetadataType type) {
    return std::string(toRaw(type));
}
nlohmann::json toJson(SrWindowMode mode) {
    return std::string(toRaw(mode));
}
nlohmann::json toJson(SrScreenChangeType type) {
    return std::string(toRaw(type));
}
nlohmann::json toJson(SrScreenDetectionType type) {
    return std::string(toRaw(type));
}

nlohmann::json toJson(const SrMetadata& metadata) {
    JsonObjectWriter object;
    object.add("metadataId", metadata.metadataId);
    object.add("metadataValue", metadata.metadataValue);
    return std::move(object).take();
}

nlohmann::json toJson(const SrScreenHierarchyElement& element) {
    JsonObjectWriter object;
    object.add("depth", element.depth);
    object.add("screenName", element.screenName);
    object.add("screenType", element.screenType);
    return std::move(object).take();
}

}  // namespace tvm
