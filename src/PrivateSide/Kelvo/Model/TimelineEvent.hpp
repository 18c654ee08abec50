/*
 * Models the events of a replay timeline: an EventName kind with its wire text, a millisecond
 * timestamp and optional details held as a variant of five detail shapes. The raw-value table maps
 * each kind to its text both ways, through toRaw and eventNameFromRaw. The detail structs reuse
 * the screen and metadata records from SrMetadata, and the case arrays list every interaction and
 * signal type so callers can loop over them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "PrivateSide/Common/RawValues.hpp"
#include "PrivateSide/Kelvo/Model/SrMetadata.hpp"

namespace tvm {

/// The kind of a timeline event. Not encoded by itself.
enum class EventName {
    chunkEndMarker,
    signalCaptured,
    sessionStartMarker,
    windowDimensions,
    userInteraction,
    metadataCaptured,
    screenChange,
};

namespace detail {
// Pairs each of the seven cases with its text; the size 7 must match the case count, and a new
// case needs a row here so that both lookups know it.
inline constexpr RawValueTable<EventName, 7> kEventNameRawValues{{
    {EventName::chunkEndMarker, "ChunkEndMarker"},
    {EventName::signalCaptured, "SignalCaptured"},
    {EventName::sessionStartMarker, "SessionStartMarker"},
    {EventName::windowDimensions, "WindowDimensions"},
    {EventName::userInteraction, "UserInteraction"},
    {EventName::metadataCaptured, "MetadataCaptured"},
    {EventName::screenChange, "ScreenChange"},
}};
}  // namespace detail

constexpr std::string_view toRaw(EventName name) noexcept {
    return rawValueIn(detail::kEventNameRawValues, name);
}
// Matching is exact: "ScreenChange" gives screenChange, while "screenChange" gives none.
constexpr std::optional<EventName> eventNameFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kEventNameRawValues, raw);
}

/// Where an event happened: as a fraction (0 to 1) of the frame, and in pixels.
struct EventTarget {
    float xNormalizedTo1 = 0;
    float yNormalizedTo1 = 0;
    float xOriginalPx = 0;
    float yOriginalPx = 0;

    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

/// What an event carries besides its name and time; equal only for the same case with equal values.
struct EventDetails {
    struct SignalCapturedDetails {
        std::string signalId{};
        EventTarget target{};
        std::optional<std::string> errorMessage{};

        friend bool operator==(const SignalCapturedDetails&, const SignalCapturedDetails&) = default;
    };
    struct InteractionCapturedDetails {
        std::string interactionId{};
        EventTarget target{};

        friend bool operator==(const InteractionCapturedDetails&,
                               const InteractionCapturedDetails&) = default;
    };
    struct WindowDimensionsDetails {
        double windowWidthPx = 0;
        double windowHeightPx = 0;
        SrWindowMode mode = SrWindowMode::regular;

        friend bool operator==(const WindowDimensionsDetails&, const WindowDimensionsDetails&) = default;
    };
    struct MetadataCapturedDetails {
        std::vector<SrMetadata> metadata{};

        friend bool operator==(const MetadataCapturedDetails&, const MetadataCapturedDetails&) = default;
    };
    struct ScreenChangeDetails {
        std::vector<SrScreenHierarchyElement> screenHierarchy{};
        // With these defaults, a default-built value describes a screen appearing through
        // automatic capture.
        SrScreenChangeType changeType = SrScreenChangeType::appear;
        SrScreenDetectionType detectionType = SrScreenDetectionType::automatic;

        friend bool operator==(const ScreenChangeDetails&, const ScreenChangeDetails&) = default;
    };

    // The alternative held decides the kind of details; nothing here ties it to the event's name,
    // so code building an event must pair them itself, for example screenChange with
    // ScreenChangeDetails.
    std::variant<SignalCapturedDetails, InteractionCapturedDetails, WindowDimensionsDetails,
                 MetadataCapturedDetails, ScreenChangeDetails>
        value;

    friend bool operator==(const EventDetails&, const EventDetails&) = default;
};

/// One event of a replay's timeline; `timestamp` in milliseconds since 1970.
struct TimelineEvent {
    EventName name = EventName::chunkEndMarker;
    std::int64_t timestamp = 0;
    // None for events that carry only a name and a time.
    std::optional<EventDetails> details{};

    friend bool operator==(const TimelineEvent&, const TimelineEvent&) = default;
};

/// The user interactions a replay records.
enum class SessionInteractionType { tap };
// Holds every case in declaration order, so a loop over the array visits each type once; a new
// case must be added here as well.
inline constexpr std::array<SessionInteractionType, 1> allSessionInteractionTypes{
    SessionInteractionType::tap};

/// The tap signals a replay records.
enum class SessionSignalType { deadClick, rageClick, errorClick };
inline constexpr std::array<SessionSignalType, 3> allSessionSignalTypes{
    SessionSignalType::deadClick, SessionSignalType::rageClick, SessionSignalType::errorClick};

}  // namespace tvm
