/*
 * Tests the event value types. They check the exact case-sensitive raw texts of the two
 * enumerations, equality of screen-hierarchy elements, the description text of every kind, and
 * timestamp reads from every kind. Compile-time checks pin which kinds belong to the interaction
 * and signal families.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Events/Event.hpp"
#include "PrivateSide/Common/Events/EventKey.hpp"

using namespace tvm;

TEST(EventEnumerations, RawValuesAreMatchedExactly) {
    EXPECT_EQ(toRaw(DetectionType::manual), "manual");
    EXPECT_EQ(toRaw(DetectionType::automatic), "auto");
    EXPECT_EQ(detectionTypeFromRaw("manual"), DetectionType::manual);
    EXPECT_EQ(detectionTypeFromRaw("auto"), DetectionType::automatic);
    EXPECT_EQ(toRaw(ScreenChangeType::appear), "appear");
    EXPECT_EQ(toRaw(ScreenChangeType::disappear), "disappear");
    EXPECT_EQ(screenChangeTypeFromRaw("appear"), ScreenChangeType::appear);
    EXPECT_EQ(screenChangeTypeFromRaw("disappear"), ScreenChangeType::disappear);
    // Near misses in case, spacing or spelling must be refused by both readers.
    for (const char* text : {"Appear", "APPEAR", "appear ", "", "automatic", "Manual"}) {
        EXPECT_EQ(screenChangeTypeFromRaw(text), std::nullopt) << text;
        EXPECT_EQ(detectionTypeFromRaw(text), std::nullopt) << text;
    }
}

TEST(ScreenHierarchyElement, IsEqualOnlyWhenBothTextsAre) {
    const ScreenHierarchyElement home{"Home", "Screen"};
    EXPECT_EQ(home, (ScreenHierarchyElement{"Home", "Screen"}));
    EXPECT_NE(home, (ScreenHierarchyElement{"Home", "Modal"}));
    EXPECT_NE(home, (ScreenHierarchyElement{"home", "Screen"}));
}

TEST(Event, DescriptionNamesTheKindAndEveryFieldInOrder) {
    struct Case {
        Event event;
        std::string expected;
    };
    // Descriptions quote strings, with inner quotes and newlines escaped; whole floats print with
    // ".0", and 3e9f prints as "3e+09".
    const std::vector<Case> cases = {
        {ButtonTapEvent{1700000000123, "buy \"now\"", DetectionType::automatic},
         R"(ButtonTapEvent(timestamp: 1700000000123, buttonIdentifier: "buy \"now\"", detectionType: auto))"},
        {ScreenChangeEvent{
             5, {{"Home", "Screen"}, {"Cart", "Tab"}}, ScreenChangeType::disappear, DetectionType::manual},
         R"(ScreenChangeEvent(timestamp: 5, screenHierarchy: [ScreenHierarchyElement(screenName: "Home", )"
         R"(screenType: "Screen"), ScreenHierarchyElement(screenName: "Cart", screenType: "Tab")], )"
         R"(changeType: disappear, detectionType: manual))"},
        {ScreenChangeEvent{0, {}, ScreenChangeType::appear, DetectionType::automatic},
         "ScreenChangeEvent(timestamp: 0, screenHierarchy: [], changeType: appear, detectionType: auto)"},
        {CustomEvent{"CUSTOM_EVENT", -1, "check\nout"},
         R"(CustomEvent(key: "CUSTOM_EVENT", timestamp: -1, value: "check\nout"))"},
        {TapInteractionEvent{7, {1.5f, 2.0f}},
         "TapInteractionEvent(timestamp: 7, target: Target(x: 1.5, y: 2.0))"},
        {DeadTapSignalEvent{8, {-0.25f, 100.0f}},
         "DeadTapSignalEvent(timestamp: 8, target: Target(x: -0.25, y: 100.0))"},
        {RageTapSignalEvent{std::numeric_limits<std::int64_t>::max(), {0.1f, 3e9f}},
         "RageTapSignalEvent(timestamp: 9223372036854775807, target: Target(x: 0.1, y: 3e+09))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(description(c.event), c.expected);
        // rfind at position 0 equals 0 only when the description starts with the kind's name.
        EXPECT_EQ(description(c.event).rfind(kindName(c.event), 0), 0u);
    }
}

TEST(Event, TimestampIsReadFromEveryKind) {
    // One event of each of the six kinds, with timestamps 1 to 6 in the same order.
    const std::vector<Event> events = {
        ButtonTapEvent{1, "b", DetectionType::manual},
        ScreenChangeEvent{2, {}, ScreenChangeType::appear, DetectionType::manual},
        CustomEvent{"CUSTOM_EVENT", 3, "x"},
        TapInteractionEvent{4, {}},
        DeadTapSignalEvent{5, {}},
        RageTapSignalEvent{6, {}}};
    std::vector<std::int64_t> stamps;
    for (const auto& event : events) stamps.push_back(timestamp(event));
    EXPECT_EQ(stamps, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

// The kind families are compile-time facts; a wrong edit fails the build.
static_assert(InteractionEvent<TapInteractionEvent> && !InteractionEvent<DeadTapSignalEvent>);
// DeadTap and RageTap are signals, while the interaction family admits TapInteraction but not
// DeadTap.
static_assert(SignalEvent<DeadTapSignalEvent> && SignalEvent<RageTapSignalEvent> &&
              !SignalEvent<ButtonTapEvent>);
static_assert(std::is_same_v<EventKey<CustomEvent>::eventType, CustomEvent>);
