#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "PrivateSide/Engine/Model/CalendarValues.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// The value from the definition that a condition compares the observed value with.
class Operand {
public:
    enum class Kind { string, integer, doubleValue, boolean, dateTime, date, time, dayOfWeek };

    static Operand string(std::string value) {
        return Operand(Value(std::in_place_index<0>, std::move(value)));
    }
    static Operand integer(std::int64_t value) { return Operand(Value(std::in_place_index<1>, value)); }
    static Operand doubleValue(double value) { return Operand(Value(std::in_place_index<2>, value)); }
    static Operand boolean(bool value) { return Operand(Value(std::in_place_index<3>, value)); }
    static Operand dateTime(foundation::Date value) { return Operand(Value(std::in_place_index<4>, value)); }
    static Operand date(CalendarDay value) {
        return Operand(Value(std::in_place_index<5>, std::move(value)));
    }
    static Operand time(ClockTime value) { return Operand(Value(std::in_place_index<6>, std::move(value))); }
    static Operand dayOfWeek(DayOfWeek value) {
        return Operand(Value(std::in_place_index<7>, std::move(value)));
    }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }

    /// The value when the operand is of that kind, else null.
    const std::string* asString() const noexcept { return std::get_if<0>(&value_); }
    const std::int64_t* asInteger() const noexcept { return std::get_if<1>(&value_); }
    const double* asDouble() const noexcept { return std::get_if<2>(&value_); }
    const bool* asBoolean() const noexcept { return std::get_if<3>(&value_); }
    const foundation::Date* asDateTime() const noexcept { return std::get_if<4>(&value_); }
    const CalendarDay* asDate() const noexcept { return std::get_if<5>(&value_); }
    const ClockTime* asTime() const noexcept { return std::get_if<6>(&value_); }
    const DayOfWeek* asDayOfWeek() const noexcept { return std::get_if<7>(&value_); }

    /// The value's text and its kind: "abc (STRING)", "5.0 (DOUBLE)", "2024-03-05 14:07:09 +0000 (DATETIME)";
    /// calendar values carry their zone's offset at `now`.
    std::string description(foundation::Date now) const;

    /// Same kind and equal values; doubles compare numerically (0.0 equals -0.0), so 5 and 5.0 differ.
    friend bool operator==(const Operand&, const Operand&) = default;

private:
    using Value = std::variant<std::string, std::int64_t, double, bool, foundation::Date, CalendarDay,
                               ClockTime, DayOfWeek>;
    explicit Operand(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace tvm
