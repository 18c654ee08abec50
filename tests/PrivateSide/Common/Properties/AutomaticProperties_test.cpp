/*
 * Tests the name tables for automatic properties and client types: raw names must round-trip in a
 * fixed iteration order, exact lookup must refuse other letter cases, and case-insensitive lookup
 * must forgive letter case and nothing else. It also checks that log metadata built from a
 * snapshot is keyed by raw names in declaration order, whatever order the snapshot was filled in.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Properties/AutomaticProperties.hpp"
#include "PrivateSide/Common/Properties/ClientType.hpp"

using namespace tvm;

namespace {

TEST(AutomaticPropertiesNames, RawValuesInIterationOrderRoundTripExactly) {
    const std::vector<std::string> expected{"SDK_VERSION",  "APP_VERSION", "DEVICE_ID",
                                            "DEVICE_MODEL", "PLATFORM",    "OPERATING_SYSTEM"};
    std::vector<std::string> raw;
    // The loop checks two things: every raw name parses back to its own case, and the names
    // collected along the way match the expected list exactly, so adding or reordering a case
    // breaks this test.
    for (const auto property : allAutomaticProperties) {
        raw.emplace_back(toRaw(property));
        EXPECT_EQ(automaticPropertiesFromRaw(toRaw(property)), property);
    }
    EXPECT_EQ(raw, expected);
    // Made from text exactly: another letter case is no property.
    EXPECT_EQ(automaticPropertiesFromRaw("device_model"), std::nullopt);
    EXPECT_EQ(automaticPropertiesFromRaw(""), std::nullopt);
}

TEST(AutomaticPropertiesNames, CaseInsensitiveLookupForgivesLetterCaseOnly) {
    struct Case {
        std::string name;
        std::optional<AutomaticProperties> expected;
    };
    // Only letter case is forgiven. Other separators, surrounding blanks, a plural, an embedded
    // NUL, a 100000-character run and a trailing non-ASCII byte all miss. T_Language is not an
    // automatic property at all.
    const std::vector<Case> cases{
        {"DEVICE_MODEL", AutomaticProperties::deviceModel},
        {"device_model", AutomaticProperties::deviceModel},
        {"Device_Model", AutomaticProperties::deviceModel},
        {"sdk_version", AutomaticProperties::sdkVersion},
        {"App_Version", AutomaticProperties::appVersion},
        {"dEvIcE_iD", AutomaticProperties::deviceId},
        {"platform", AutomaticProperties::platform},
        {"Operating_System", AutomaticProperties::operatingSystem},
        {"DEVICE MODEL", std::nullopt},
        {"DEVICEMODEL", std::nullopt},
        {"DEVICE-MODEL", std::nullopt},
        {" PLATFORM", std::nullopt},
        {"PLATFORM ", std::nullopt},
        {"PLATFORMS", std::nullopt},
        {"", std::nullopt},
        {"T_Language", std::nullopt},
        {std::string("PLATFORM\0", 9), std::nullopt},
        {std::string(100000, 'p'), std::nullopt},
        {"PLATFORM\xff", std::nullopt},
    };
    for (const auto& c : cases) {
        // The label is cut to 40 characters so the 100000-character case does not flood the
        // failure message.
        EXPECT_EQ(automaticPropertiesFromCaseInsensitiveName(c.name), c.expected) << c.name.substr(0, 40);
    }
}

TEST(AutomaticPropertiesNames, LogMetadataListsRawNamesInDeclarationOrder) {
    // Inserted out of order on purpose.
    const AutomaticPropertiesSnapshot snapshot{{AutomaticProperties::platform, "iOS"},
                                               {AutomaticProperties::sdkVersion, "3.1.0"},
                                               {AutomaticProperties::deviceId, "Unknown"}};
    // Keys are the raw upper-case names, ordered SDK_VERSION, DEVICE_ID, PLATFORM as in the
    // declaration, although the snapshot above listed platform first.
    const LogMetadata expected{{"SDK_VERSION", "3.1.0"}, {"DEVICE_ID", "Unknown"}, {"PLATFORM", "iOS"}};
    EXPECT_EQ(logMetadata(snapshot), expected);
}

TEST(ClientTypeNames, RawValuesAreTheCaseNamesMatchedExactly) {
    EXPECT_EQ(toRaw(ClientType::TvmSdkIOS), "TvmSdkIOS");
    EXPECT_EQ(toRaw(ClientType::TvmSdkIOSReactNative), "TvmSdkIOSReactNative");
    EXPECT_EQ(clientTypeFromRaw("TvmSdkIOSReactNative"), ClientType::TvmSdkIOSReactNative);
    EXPECT_EQ(clientTypeFromRaw("TvmSdkIOS"), ClientType::TvmSdkIOS);
    // Client type parsing is exact, so the all-lower-case spelling yields no value.
    EXPECT_EQ(clientTypeFromRaw("tvmsdkios"), std::nullopt);
}

}  // namespace
