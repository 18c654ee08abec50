#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// How an embedded-data property is read before a survey is shown.
enum class EmbeddedDataValueType { string, doubleValue, boolean, dateTime };

inline constexpr RawValueTable<EmbeddedDataValueType, 4> kEmbeddedDataValueTypeRawValues{{
    {EmbeddedDataValueType::string, "string"},
    {EmbeddedDataValueType::doubleValue, "double"},
    {EmbeddedDataValueType::boolean, "boolean"},
    {EmbeddedDataValueType::dateTime, "dateTime"},
}};

constexpr std::string_view toRaw(EmbeddedDataValueType type) noexcept {
    return rawValueIn(kEmbeddedDataValueTypeRawValues, type);
}

/// Exact and case-sensitive.
constexpr std::optional<EmbeddedDataValueType> embeddedDataValueTypeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kEmbeddedDataValueTypeRawValues, raw);
}

/// One embedded-data entry of an intercept: which property to read, and the name the value goes to the
/// survey under.
struct EmbeddedDataItem {
    struct SourceData {
        std::string key;
        EmbeddedDataValueType valueType = EmbeddedDataValueType::string;
        bool operator==(const SourceData&) const = default;
    };
    struct DestinationEmbeddedData {
        std::string key;
        bool operator==(const DestinationEmbeddedData&) const = default;
    };

    SourceData sourceData;
    DestinationEmbeddedData destinationEmbeddedData;

    bool operator==(const EmbeddedDataItem&) const = default;
};

}  // namespace tvm
