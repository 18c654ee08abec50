#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// What one metadata record of a replay describes. Encoded as its raw value.
enum class SrMetadataType {
    sdkVersion,
    appVersion,
    deviceId,
    deviceModel,
    platform,
    operatingSystem,
    deviceCodename,
};

/// Whether the recorded window was shown normally; encoded as its raw value.
enum class SrWindowMode { regular };

/// Whether a screen came or went; encoded as its raw value.
enum class SrScreenChangeType { appear, disappear };

/// Whether a screen change was seen by the automatic capture or reported by the host; encoded as its raw
/// value.
enum class SrScreenDetectionType { automatic, manual };

namespace detail {
inline constexpr RawValueTable<SrMetadataType, 7> kSrMetadataTypeRawValues{{
    {SrMetadataType::sdkVersion, "SdkVersion"},
    {SrMetadataType::appVersion, "AppVersion"},
    {SrMetadataType::deviceId, "DeviceId"},
    {SrMetadataType::deviceModel, "DeviceModel"},
    {SrMetadataType::platform, "Platform"},
    {SrMetadataType::operatingSystem, "OperatingSystem"},
    {SrMetadataType::deviceCodename, "DeviceCodename"},
}};
inline constexpr RawValueTable<SrWindowMode, 1> kSrWindowModeRawValues{{{SrWindowMode::regular, "Regular"}}};
inline constexpr RawValueTable<SrScreenChangeType, 2> kSrScreenChangeTypeRawValues{{
    {SrScreenChangeType::appear, "appear"},
    {SrScreenChangeType::disappear, "disappear"},
}};
// `auto` is a keyword here, so the case is spelled out; its raw value is the wire's "auto".
inline constexpr RawValueTable<SrScreenDetectionType, 2> kSrScreenDetectionTypeRawValues{{
    {SrScreenDetectionType::automatic, "auto"},
    {SrScreenDetectionType::manual, "manual"},
}};
}  // namespace detail

constexpr std::string_view toRaw(SrMetadataType type) noexcept {
    return rawValueIn(detail::kSrMetadataTypeRawValues, type);
}
constexpr std::string_view toRaw(SrWindowMode mode) noexcept {
    return rawValueIn(detail::kSrWindowModeRawValues, mode);
}
constexpr std::string_view toRaw(SrScreenChangeType type) noexcept {
    return rawValueIn(detail::kSrScreenChangeTypeRawValues, type);
}
constexpr std::string_view toRaw(SrScreenDetectionType type) noexcept {
    return rawValueIn(detail::kSrScreenDetectionTypeRawValues, type);
}

/// The case whose raw value is exactly `raw`, or none.
constexpr std::optional<SrMetadataType> srMetadataTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kSrMetadataTypeRawValues, raw);
}
constexpr std::optional<SrWindowMode> srWindowModeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kSrWindowModeRawValues, raw);
}
constexpr std::optional<SrScreenChangeType> srScreenChangeTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kSrScreenChangeTypeRawValues, raw);
}
constexpr std::optional<SrScreenDetectionType> srScreenDetectionTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kSrScreenDetectionTypeRawValues, raw);
}

/// One metadata record of a replay payload: {"metadataId": <raw value>, "metadataValue": <text>}.
struct SrMetadata {
    SrMetadataType metadataId = SrMetadataType::sdkVersion;
    std::string metadataValue{};

    friend bool operator==(const SrMetadata&, const SrMetadata&) = default;
};

/// One level of the screen hierarchy of a screen change: {"depth", "screenName", "screenType"}.
struct SrScreenHierarchyElement {
    std::int64_t depth = 0;
    std::string screenName{};
    std::string screenType{};

    friend bool operator==(const SrScreenHierarchyElement&, const SrScreenHierarchyElement&) = default;
};

// The payload encodings (found by `encodeJsonValue`).
nlohmann::json toJson(SrMetadataType type);
nlohmann::json toJson(SrWindowMode mode);
nlohmann::json toJson(SrScreenChangeType type);
nlohmann::json toJson(SrScreenDetectionType type);
nlohmann::json toJson(const SrMetadata& metadata);
nlohmann::json toJson(const SrScreenHierarchyElement& element);

}  // namespace tvm
