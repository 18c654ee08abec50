/*
 * Converts decoded operands into engine operands. mapOperand dispatches on the decoded case:
 * booleans, integers and doubles are only checked against their declared type, while strings go to
 * mapText, which picks a parser by that type. The date, time and weekday parsers use
 * splitZoneSuffix to peel off an offset and read the rest in that zone. For the local kinds they
 * read the bare text in the device's current zone instead. Every failure becomes
 * invalidOperandValue through refuse.
 */
#include "PrivateSide/Definitions/OperandValueMapping.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Common/DateTexts/NumberText.hpp"
#include "PrivateSide/Common/DateTexts/TimeZoneOffset.hpp"
#include "PrivateSide/Common/Overloaded.hpp"

namespace tvm {

namespace {

// An optional sign followed by digits only; out of range counts as not a number.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    // Parsing the magnitude as unsigned lets "-9223372036854775808" reach INT64_MIN; a magnitude
    // beyond uint64 fails here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
        // The subtraction wraps in unsigned arithmetic, so the magnitude INT64_MAX + 1 converts to
        // INT64_MIN.
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::expected<Operand, InterceptMappingError> refuse(std::string text, ApiOperandValueType type) {
    return std::unexpected(InterceptMappingError::invalidOperandValue(std::move(text), type));
}

std::expected<Operand, InterceptMappingError> mapText(const std::string& text, ApiOperandValueType type) {
    std::optional<Operand> parsed;
    switch (type) {
        case ApiOperandValueType::string:
            // Any text, the empty one included, becomes a string operand.
            return Operand::string(text);
        case ApiOperandValueType::dateTime:
            if (auto date = utcDateTimeFormatter().date(text)) parsed = Operand::dateTime(*date);
            break;
        case ApiOperandValueType::dateTimeLocal:
            if (auto date = localDateTimeFormatter().date(text)) parsed = Operand::dateTime(*date);
            break;
        case ApiOperandValueType::date:
        case ApiOperandValueType::dateLocal:
            // Both date kinds share one parser, with the flag choosing the local reading.
            parsed = parseDateOperand(text, type == ApiOperandValueType::dateLocal);
            break;
        case ApiOperandValueType::time:
        case ApiOperandValueType::timeLocal:
            parsed = parseTimeOperand(text, type == ApiOperandValueType::timeLocal);
            break;
        case ApiOperandValueType::dayOfWeek:
        case ApiOperandValueType::dayOfWeekLocal:
            parsed = parseDayOfWeekOperand(text, type == ApiOperandValueType::dayOfWeekLocal);
            break;
        case ApiOperandValueType::integer:
        case ApiOperandValueType::doubleValue:
        case ApiOperandValueType::boolean:
            // A string declared as integer, double or boolean is always refused.
            break;  // a text never fits these
    }
    // The refusal keeps the text as sent and the declared type.
    if (!parsed) return refuse(text, type);
    return std::move(*parsed);
}

}  // namespace

std::expected<Operand, InterceptMappingError> mapOperand(const ApiOperand& operand) {
    // The decoder pairs every case with its type; a pairing that disagrees is refused all the same.
    return std::visit(
        Overloaded{
            [](const ApiOperand::Bool& value) -> std::expected<Operand, InterceptMappingError> {
                // A Bool declared as another type is refused with "true" or "false" as its text.
                if (value.valueType != ApiOperandValueType::boolean)
                    return refuse(value.value ? "true" : "false", value.valueType);
                return Operand::boolean(value.value);
            },
            [](const ApiOperand::Int& value) -> std::expected<Operand, InterceptMappingError> {
                if (value.valueType != ApiOperandValueType::integer)
                    return refuse(std::to_string(value.value), value.valueType);
                return Operand::integer(value.value);
            },
            [](const ApiOperand::Double& value) -> std::expected<Operand, InterceptMappingError> {
                // A double declared as doubleValue is still refused when it is NaN or infinite.
                if (value.valueType != ApiOperandValueType::doubleValue || !std::isfinite(value.value))
                    return refuse(numberText(value.value), value.valueType);
                return Operand::doubleValue(value.value);
            },
            [](const ApiOperand::String& value) -> std::expected<Operand, InterceptMappingError> {
                return mapText(value.value, value.valueType);
            },
        },
        operand.value);
}

std::optional<ZoneSuffixSplit> splitZoneSuffix(std::string_view text) {
    // For "10:30+05:30", the last '+' sits at index 5, so the suffix is "+05:30" and the prefix is
    // "10:30". Plain "10:30" has no such character and yields nothing.
    const auto start = text.find_last_of("Z+-");
    if (start == std::string_view::npos) return std::nullopt;
    auto zone = parseTimeZoneOffset(text.substr(start));
    if (!zone) return std::nullopt;
    return ZoneSuffixSplit{std::string(text.substr(0, start)), std::move(*zone)};
}

std::optional<ClockTime> parseClockTime(std::string_view text, const foundation::TimeZone& timeZone) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The loop collects at most three non-empty pieces: "08::15" gives "08" and "15", and in
    // "1:2:3:4" the "4" is never read.
    while (start <= text.size() && pieces.size() < 3) {
        const auto end = std::min(text.find(':', start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() < 2) return std::nullopt;
    const auto hour = parseDecimalInteger(pieces[0]);
    const auto minute = parseDecimalInteger(pieces[1]);
    const auto second = pieces.size() > 2 ? parseDecimalInteger(pieces[2]) : std::optional<std::int64_t>(0);
    if (!hour || !minute || !second) return std::nullopt;
    // Signs pass the parser but must still land in range here, so "-0" is accepted; a second of 60
    // is refused.
    if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || *second < 0 || *second > 59)
        return std::nullopt;
    return ClockTime{static_cast<int>(*hour), static_cast<int>(*minute), static_cast<int>(*second), timeZone};
}

std::optional<Operand> parseDateOperand(std::string_view text, bool isLocal) {
    if (isLocal) {
        const auto date = localDateTimeFormatter().date(text);
        if (!date) return std::nullopt;
        return Operand::date(CalendarDay(*date, foundation::TimeZone::current()));
    }
    // The plain kind needs an offset suffix, even though the whole text is parsed below.
    auto split = splitZoneSuffix(text);
    if (!split) return std::nullopt;
    // The whole text, offset included, names the instant; the offset's zone gives the day as written.
    const auto date = utcDateTimeFormatter().date(text);
    if (!date) return std::nullopt;
    // A time of 22:00 at offset -03:00 is already the next day in UTC, but the day kept is the one
    // in that offset.
    return Operand::date(CalendarDay(*date, std::move(split->timeZone)));
}

std::optional<Operand> parseTimeOperand(std::string_view text, bool isLocal) {
    std::optional<ClockTime> time;
    if (isLocal) {
        // The local kind takes no suffix; any zone text left in it makes a piece fail to parse, as
        // "30Z" does in "10:30Z".
        time = parseClockTime(text, foundation::TimeZone::current());
    } else if (auto split = splitZoneSuffix(text)) {
        // Without a valid suffix, the time stays empty and the text is refused.
        time = parseClockTime(split->prefix, split->timeZone);
    }
    if (!time) return std::nullopt;
    return Operand::time(std::move(*time));
}

std::optional<Operand> parseDayOfWeekOperand(std::string_view text, bool isLocal) {
    std::optional<DayOfWeek> day;
    if (isLocal) {
        day = DayOfWeek::fromDayName(text, foundation::TimeZone::current());
    } else if (auto split = splitZoneSuffix(text)) {
        day = DayOfWeek::fromDayName(split->prefix, split->timeZone);
    }
    if (!day) return std::nullopt;
    return Operand::dayOfWeek(std::move(*day));
}

}  // namespace tvm
