/*
 * Turns reporting events into text. Each `toRaw` overload maps an enum to its fixed name, and
 * `description` renders a whole event as one log line by rendering each location segment through a
 * visitor and joining the results.
 */
#include "PrivateSide/Reporting/ReportingEvent.hpp"

#include <fmt/format.h>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

std::string_view toRaw(OperationCategory operation) noexcept {
    switch (operation) {
        case OperationCategory::initiate:
            return "initiate";
        case OperationCategory::display:
            return "display";
        case OperationCategory::engage:
            return "engage";
        case OperationCategory::submit:
            return "submit";
        case OperationCategory::dismiss:
            return "dismiss";
    }
    // Reached only by a value outside the five enumerators, for example one made by a cast; such a
    // value reads as "initiate".
    return "initiate";
}

std::string_view toRaw(LocationSegment::AppElementType type) noexcept {
    // Any value other than `button` reads as "Screen".
    return type == LocationSegment::AppElementType::button ? "Button" : "Screen";
}

std::string_view toRaw(LocationSegment::ActionType type) noexcept {
    return type == LocationSegment::ActionType::bigTovenmarkSurvey ? "BigTovenmarkSurvey"
                                                                   : "NativeAppFeedback";
}

// `NodeType` and `NodeIdentifier` each have a single enumerator, so these two overloads return a
// constant.
std::string_view toRaw(LocationSegment::NodeType) noexcept {
    return "Prompt";
}

std::string_view toRaw(LocationSegment::NodeIdentifier) noexcept {
    return "NativeAlert";
}

namespace {

// The visitor has one overload per variant alternative. Free-text identifiers go through
// `quotedTextLiteral`. A node's fields are enums, so they print through `toRaw` unquoted.
std::string describe(const LocationSegment& segment) {
    struct Describe {
        std::string operator()(const LocationSegment::AppElement& s) const {
            return fmt::format("appElement(type: {}, identifier: {})", toRaw(s.type),
                               quotedTextLiteral(s.identifier));
        }
        std::string operator()(const LocationSegment::Intercept& s) const {
            return fmt::format("intercept(identifier: {})", quotedTextLiteral(s.identifier));
        }
        std::string operator()(const LocationSegment::Action& s) const {
            return fmt::format("action(type: {}, identifier: {})", toRaw(s.type),
                               quotedTextLiteral(s.identifier));
        }
        std::string operator()(const LocationSegment::Node& s) const {
            return fmt::format("node(type: {}, identifier: {})", toRaw(s.type), toRaw(s.identifier));
        }
    };
    // `std::visit` calls the overload of the active alternative. A new alternative with no
    // matching overload fails to compile.
    return std::visit(Describe{}, segment.value);
}

}  // namespace

std::string description(const ReportingEvent& event) {
    std::string segments;
    for (const auto& segment : event.segments) {
        // The separator goes only between segments. Two segments give "a, b", and an event with no
        // segments prints "segments: []".
        if (!segments.empty()) segments += ", ";
        segments += describe(segment);
    }
    return fmt::format("ReportingEvent(operation: {}, segments: [{}], timestamp: {})", toRaw(event.operation),
                       segments, event.timestamp);
}

}  // namespace tvm
