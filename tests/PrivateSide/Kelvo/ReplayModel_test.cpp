/*
 * Checks the replay model's value types in three ways: their JSON encodings against a stored
 * fixture, the raw strings of their enums in both directions, and the equality rules of event
 * details, timeline events, configurations and session states. Two helpers load a fixture as raw
 * bytes and turn byte vectors into strings, so a mismatch prints as readable text. The tests do
 * not depend on each other. Only the encoding test reads from disk, from the replay folder under
 * the support fixtures directory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/JsonBytes.hpp"
#include "PrivateSide/Common/Network/JsonEncoding.hpp"
#include "PrivateSide/Kelvo/Model/SessionState.hpp"
#include "PrivateSide/Kelvo/Model/SrMetadata.hpp"
#include "PrivateSide/Kelvo/Model/TError.hpp"
#include "PrivateSide/Kelvo/Model/TimelineEvent.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "support/Paths.hpp"

using namespace tvm;

namespace {

// Reads the whole file in binary mode, so line endings and trailing bytes are compared exactly as
// stored. If the file cannot be opened, the stream fails, the two iterators meet at once and the
// result is an empty vector, which callers must check.
std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
    const auto path = tvmtest::fixturesDir() / "replay" / name;
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies the bytes into a string so that EXPECT_EQ reports a differing fixture as text rather than
// as a list of numbers.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Builds one JSON array holding, in this order, the metadata list, the screen hierarchy, and each
// enum case encoded on its own. The fixture must hold the same seven elements in the same order,
// and jsonBytes must serialise them identically, byte for byte.
TEST(ReplayModel, EncodingsMatchTheFixtureByteForByte) {
    // Seven metadata entries with values that contain spaces, parentheses, hyphens and an
    // underscore, so the fixture pins how such text is written.
    const std::vector<SrMetadata> metadata{
        {SrMetadataType::sdkVersion, "3.1.0"},
        {SrMetadataType::appVersion, "2.4 (118)"},
        {SrMetadataType::deviceId, "6F2B9C1E-0D4A-4C55-9E3A-2A7F0B1C9D11"},
        {SrMetadataType::deviceModel, "x86_64"},
        {SrMetadataType::platform, "Linux"},
        {SrMetadataType::operatingSystem, "Debian 12"},
        {SrMetadataType::deviceCodename, "bookworm"},
    };
    // The second screen name contains a slash, so the fixture also fixes how that character is
    // encoded.
    const std::vector<SrScreenHierarchyElement> hierarchy{
        {0, "Checkout", "UINavigationController"},
        {1, "Pay / Confirm", "PaymentViewController"},
    };
    auto document = nlohmann::json::array();
    document.push_back(encodeJsonValue(metadata));
    document.push_back(encodeJsonValue(hierarchy));
    document.push_back(encodeJsonValue(SrWindowMode::regular));
    document.push_back(encodeJsonValue(SrScreenChangeType::appear));
    document.push_back(encodeJsonValue(SrScreenChangeType::disappear));
    document.push_back(encodeJsonValue(SrScreenDetectionType::automatic));
    document.push_back(encodeJsonValue(SrScreenDetectionType::manual));

    const auto expected = fixtureBytes("encodings.json");
    // Stops the test with a clear cause when the fixture could not be read, instead of reporting a
    // diff against empty text.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text(jsonBytes(document)), text(expected));
}

// Raw parsing is exact and case sensitive. "devicemodel" does not parse, while the correct raw
// text is "DeviceModel". The automatic detection type is read only from "auto", not from its case
// name.
TEST(ReplayModel, RawValuesReadBackExactly) {
    // Iterates the library's own raw-value table, so every pair listed there must parse back to
    // its own case without this test listing them again.
    for (const auto& [type, raw] : detail::kSrMetadataTypeRawValues) {
        EXPECT_EQ(srMetadataTypeFromRaw(raw), type) << raw;
    }
    EXPECT_EQ(toRaw(SrMetadataType::deviceModel), "DeviceModel");
    EXPECT_EQ(srMetadataTypeFromRaw("devicemodel"), std::nullopt);
    EXPECT_EQ(srScreenDetectionTypeFromRaw("auto"), SrScreenDetectionType::automatic);
    EXPECT_EQ(srScreenDetectionTypeFromRaw("automatic"), std::nullopt);

    const std::vector<std::pair<EventName, std::string_view>> names{
        {EventName::chunkEndMarker, "ChunkEndMarker"},
        {EventName::signalCaptured, "SignalCaptured"},
        {EventName::sessionStartMarker, "SessionStartMarker"},
        {EventName::windowDimensions, "WindowDimensions"},
        {EventName::userInteraction, "UserInteraction"},
        {EventName::metadataCaptured, "MetadataCaptured"},
        {EventName::screenChange, "ScreenChange"},
    };
    // Each name is checked in both directions: toRaw must give the text, and eventNameFromRaw must
    // give the case back.
    for (const auto& [name, raw] : names) {
        EXPECT_EQ(toRaw(name), raw);
        EXPECT_EQ(eventNameFromRaw(raw), name);
    }
}

// Details are equal only when both hold the same alternative and every field of it matches,
// optional fields and list order included.
TEST(ReplayModel, EventDetailsAreEqualOnlyForTheSameCaseWithEqualValues) {
    const EventTarget target{0.5f, 0.25f, 195.0f, 211.0f};
    const EventDetails signal{EventDetails::SignalCapturedDetails{"dead", target, std::nullopt}};
    const EventDetails interaction{EventDetails::InteractionCapturedDetails{"dead", target}};
    // The identifier and target are the same, but the alternatives differ, so the two values must
    // be unequal.
    EXPECT_NE(signal, interaction);
    EXPECT_EQ(signal, (EventDetails{EventDetails::SignalCapturedDetails{"dead", target, std::nullopt}}));
    // The optional third field takes part: nullopt and "boom" make the values unequal.
    EXPECT_NE(signal, (EventDetails{EventDetails::SignalCapturedDetails{"dead", target, "boom"}}));
    // Only the last float of the target differs, 211 against 212, so each target field takes part
    // in the comparison.
    EXPECT_NE(signal, (EventDetails{EventDetails::SignalCapturedDetails{
                          "dead", {0.5f, 0.25f, 195.0f, 212.0f}, std::nullopt}}));

    const EventDetails window{EventDetails::WindowDimensionsDetails{390, 844, SrWindowMode::regular}};
    EXPECT_EQ(window, (EventDetails{EventDetails::WindowDimensionsDetails{390, 844, SrWindowMode::regular}}));
    // Width and height are swapped, 390×844 against 844×390. Fields are compared by position, so
    // these are unequal.
    EXPECT_NE(window, (EventDetails{EventDetails::WindowDimensionsDetails{844, 390, SrWindowMode::regular}}));

    // Lists compare element by element, in order.
    const EventDetails screens{EventDetails::ScreenChangeDetails{
        {{0, "A", "T"}, {1, "B", "T"}}, SrScreenChangeType::appear, SrScreenDetectionType::automatic}};
    // The same two hierarchy elements in reverse order make the details unequal.
    EXPECT_NE(screens, (EventDetails{EventDetails::ScreenChangeDetails{{{1, "B", "T"}, {0, "A", "T"}},
                                                                       SrScreenChangeType::appear,
                                                                       SrScreenDetectionType::automatic}}));
    // The list and change type are identical and only the detection type differs, which is enough
    // for inequality.
    EXPECT_NE(screens, (EventDetails{EventDetails::ScreenChangeDetails{{{0, "A", "T"}, {1, "B", "T"}},
                                                                       SrScreenChangeType::appear,
                                                                       SrScreenDetectionType::manual}}));
    const EventDetails metadata{EventDetails::MetadataCapturedDetails{{{SrMetadataType::platform, "Linux"}}}};
    // A one-entry metadata list is unequal to an empty one.
    EXPECT_NE(metadata, (EventDetails{EventDetails::MetadataCapturedDetails{}}));

    // Two absent details are equal; absent and present are not.
    EXPECT_EQ((TimelineEvent{EventName::chunkEndMarker, 1700000000000, std::nullopt}),
              (TimelineEvent{EventName::chunkEndMarker, 1700000000000, std::nullopt}));
    // A TimelineEvent compares its name, timestamp and optional details. The same window details
    // present on one side and absent on the other make the events unequal.
    EXPECT_NE((TimelineEvent{EventName::windowDimensions, 1700000000000, window}),
              (TimelineEvent{EventName::windowDimensions, 1700000000000, std::nullopt}));
    // Timestamps one unit apart make the events unequal.
    EXPECT_NE((TimelineEvent{EventName::windowDimensions, 1700000000000, window}),
              (TimelineEvent{EventName::windowDimensions, 1700000000001, window}));
}

// The masked types are pointers to class objects. Equality compares the flags and the identity of
// each pointed-to class object, position by position.
TEST(ReplayModel, ConfigurationsCompareTheirMaskedClassesByIdentityAndOrder) {
    const KelvoConfiguration first{
        false, {&uikit::UILabel::classObject(), &uikit::UIView::classObject()}, true};
    KelvoConfiguration same = first;
    KelvoConfiguration reordered = first;
    // The same two classes in swapped order make the configurations unequal, so the list is not
    // treated as a set.
    reordered.additionalViewTypesToMask = {&uikit::UIView::classObject(), &uikit::UILabel::classObject()};
    KelvoConfiguration otherFlag = first;
    // Only automaticNavigationTracking differs from `first`.
    otherFlag.automaticNavigationTracking = false;

    EXPECT_EQ(first, same);
    EXPECT_NE(first, reordered);
    EXPECT_NE(first, otherFlag);

    // Session states: same case and same session and configuration.
    const RemoteSessionInfo session{"session-1", 1700000000000};
    const SessionState started{SessionState::Started{session, first}};
    // `same` is a copy of `first`, so a copied configuration inside a Started state compares
    // equal.
    EXPECT_EQ(started, (SessionState{SessionState::Started{session, same}}));
    // The payload is the same, but the case is Paused instead of Started, so the states are
    // unequal.
    EXPECT_NE(started, (SessionState{SessionState::Paused{session, first}}));
    EXPECT_NE(started, (SessionState{SessionState::Started{session, reordered}}));
    // Only the second field of the session info differs, by one.
    EXPECT_NE(started, (SessionState{SessionState::Started{{"session-1", 1700000000001}, first}}));
    // A case without payload equals itself and differs from any other case without payload.
    EXPECT_EQ((SessionState{SessionState::Stopped{}}), (SessionState{SessionState::Stopped{}}));
    EXPECT_NE((SessionState{SessionState::Stopped{}}), (SessionState{SessionState::Starting{}}));
}

// The all-cases arrays must list the values in declaration order. Comparing with std::array checks
// both the count and the order.
TEST(ReplayModel, CaseListsKeepDeclarationOrder) {
    EXPECT_EQ(allSessionSignalTypes, (std::array{SessionSignalType::deadClick, SessionSignalType::rageClick,
                                                 SessionSignalType::errorClick}));
    EXPECT_EQ(allTErrors,
              (std::array{TError::undefined, TError::permissionNotGranted, TError::permissionNotRevoked,
                          TError::recordingCanceled, TError::customClassMaskingFailed}));
}

}  // namespace
