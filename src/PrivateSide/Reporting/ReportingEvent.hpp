#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tvm {

/// What happened, in the order the reporting service numbers the operations.
enum class OperationCategory { initiate, display, engage, submit, dismiss };

/// One element of where an interaction happened.
struct LocationSegment {
    enum class AppElementType { screen, button };
    /// Both form kinds report as `nativeAppFeedback`: the service does not tell them apart.
    enum class ActionType { nativeAppFeedback, bigTovenmarkSurvey };
    enum class NodeType { prompt };
    enum class NodeIdentifier { nativeAlert };

    struct AppElement {
        AppElementType type;
        std::string identifier;
        bool operator==(const AppElement&) const = default;
    };
    struct Intercept {
        std::string identifier;
        bool operator==(const Intercept&) const = default;
    };
    struct Action {
        ActionType type;
        std::string identifier;
        bool operator==(const Action&) const = default;
    };
    /// A native-alert prompt; it carries no node id.
    struct Node {
        NodeType type = NodeType::prompt;
        NodeIdentifier identifier = NodeIdentifier::nativeAlert;
        bool operator==(const Node&) const = default;
    };

    std::variant<AppElement, Intercept, Action, Node> value;

    static LocationSegment appElement(AppElementType type, std::string identifier) {
        return {AppElement{type, std::move(identifier)}};
    }
    static LocationSegment intercept(std::string identifier) { return {Intercept{std::move(identifier)}}; }
    static LocationSegment action(ActionType type, std::string identifier) {
        return {Action{type, std::move(identifier)}};
    }
    static LocationSegment node() { return {Node{}}; }

    bool operator==(const LocationSegment&) const = default;
};

std::string_view toRaw(OperationCategory operation) noexcept;
std::string_view toRaw(LocationSegment::AppElementType type) noexcept;
std::string_view toRaw(LocationSegment::ActionType type) noexcept;
std::string_view toRaw(LocationSegment::NodeType type) noexcept;
std::string_view toRaw(LocationSegment::NodeIdentifier identifier) noexcept;

/// One interaction event as every producer states it.
struct ReportingEvent {
    OperationCategory operation = OperationCategory::initiate;
    std::vector<LocationSegment> segments;
    std::int64_t timestamp = 0;  // milliseconds since 1970, set by the producer

    bool operator==(const ReportingEvent&) const = default;
};

/// A one-line description for log metadata, e.g.
/// `ReportingEvent(operation: display, segments: [appElement(type: Screen, identifier: "Home")],
/// timestamp: 1700000000000)`.
std::string description(const ReportingEvent& event);

}  // namespace tvm
