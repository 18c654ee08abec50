#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// How a condition compares the observed value (left) with its operand (right).
enum class Operator { EQ, NE, GT, GTE, LT, LTE };

inline constexpr RawValueTable<Operator, 6> kOperatorRawValues{{
    {Operator::EQ, "EQ"},
    {Operator::NE, "NE"},
    {Operator::GT, "GT"},
    {Operator::GTE, "GTE"},
    {Operator::LT, "LT"},
    {Operator::LTE, "LTE"},
}};

/// Every case, in declaration order.
inline constexpr std::array<Operator, 6> kAllOperators{Operator::EQ,  Operator::NE, Operator::GT,
                                                       Operator::GTE, Operator::LT, Operator::LTE};

constexpr std::string_view toRaw(Operator op) noexcept {
    return rawValueIn(kOperatorRawValues, op);
}

/// Exact and case-sensitive: any other text answers no value.
constexpr std::optional<Operator> operatorFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kOperatorRawValues, raw);
}

}  // namespace tvm
