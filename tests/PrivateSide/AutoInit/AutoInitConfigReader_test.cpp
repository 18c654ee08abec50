/*
 * Checks AutoInitConfigReader against a table of Info dictionaries served through
 * foundation::Bundle::make. Each case expects either one AutoInitConfigError or an sdkKey plus
 * three auto-capture switches. The cases show that the root entry and the key match only by exact
 * name and type, and that a switch turns off only when given as a boolean false.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PrivateSide/AutoInit/AutoInitConfigReader.hpp"
#include "platform/foundation/Bundle.hpp"

using foundation::PropertyListArray;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using tvm::AutoInitConfigError;
using tvm::AutoInitConfigReader;

namespace {

// Compared as a whole with the defaulted == so one EXPECT_EQ checks all three switches.
struct Switches {
    bool screenUIKit;
    bool screenSwiftUI;
    bool buttonUIKit;
    bool operator==(const Switches&) const = default;
};

struct ReaderCase {
    const char* name;
    PropertyListDictionary info;
    // For an error case, `key` and `switches` are ignored.
    std::optional<AutoInitConfigError> error;  // none: the read succeeds with `key` and `switches`
    std::string key;
    Switches switches;
};

// Puts the settings under the root entry beside a bundle identifier, so each case can vary only
// the entry's value type.
PropertyListDictionary hostInfo(PropertyListValue settings) {
    return PropertyListDictionary{{"CFBundleIdentifier", "com.example.host"},
                                  {"Tovenmark", std::move(settings)}};
}

}  // namespace

TEST(AutoInitConfigReaderTest, ReadsTheHostSettingsStrictlyByTypeAndName) {
    const Switches allOn{true, true, true};
    // Missing, misnamed or non-dictionary roots give missingConfigRoot; a root without a text key
    // under the exact name gives missingSdkKey; only an empty key gives emptySdkKey, while a blank
    // one is accepted as it is.
    const ReaderCase cases[] = {
        {"empty Info.plist", {}, AutoInitConfigError::missingConfigRoot, "", allOn},
        {"no Tovenmark entry", PropertyListDictionary{{"CFBundleIdentifier", "com.example.host"}},
         AutoInitConfigError::missingConfigRoot, "", allOn},
        {"entry name in other letter case",
         PropertyListDictionary{{"tovenmark", PropertyListDictionary{{"SdkKey", "k"}}}},
         AutoInitConfigError::missingConfigRoot, "", allOn},
        {"Tovenmark as text", hostInfo("SdkKey"), AutoInitConfigError::missingConfigRoot, "", allOn},
        {"Tovenmark as array", hostInfo(PropertyListArray{"k"}), AutoInitConfigError::missingConfigRoot, "",
         allOn},
        {"empty Tovenmark dictionary", hostInfo(PropertyListDictionary{}), AutoInitConfigError::missingSdkKey,
         "", allOn},
        {"switches but no key", hostInfo(PropertyListDictionary{{"ScreenAutoCaptureUIKit", false}}),
         AutoInitConfigError::missingSdkKey, "", allOn},
        {"key as number", hostInfo(PropertyListDictionary{{"SdkKey", 12345}}),
         AutoInitConfigError::missingSdkKey, "", allOn},
        {"key name in other letter case", hostInfo(PropertyListDictionary{{"sdkKey", "k"}}),
         AutoInitConfigError::missingSdkKey, "", allOn},
        {"empty key", hostInfo(PropertyListDictionary{{"SdkKey", ""}}), AutoInitConfigError::emptySdkKey, "",
         allOn},
        {"only the key", hostInfo(PropertyListDictionary{{"SdkKey", "key-1"}}), std::nullopt, "key-1", allOn},
        {"blank key is kept untrimmed", hostInfo(PropertyListDictionary{{"SdkKey", "  "}}), std::nullopt,
         "  ", allOn},
        {"SwiftUI false, button as text NO",
         hostInfo(PropertyListDictionary{
             {"SdkKey", "key-2"}, {"ScreenAutoCaptureSwiftUI", false}, {"ButtonAutoCaptureUIKit", "NO"}}),
         std::nullopt, "key-2", Switches{true, false, true}},
        {"every switch false",
         hostInfo(PropertyListDictionary{{"SdkKey", "key-3"},
                                         {"ScreenAutoCaptureUIKit", false},
                                         {"ScreenAutoCaptureSwiftUI", false},
                                         {"ButtonAutoCaptureUIKit", false}}),
         std::nullopt, "key-3", Switches{false, false, false}},
        {"only the UIKit screen switch false",
         hostInfo(PropertyListDictionary{{"SdkKey", "key-4"}, {"ScreenAutoCaptureUIKit", false}}),
         std::nullopt, "key-4", Switches{false, true, true}},
        {"only the button switch false",
         hostInfo(PropertyListDictionary{{"SdkKey", "key-5"}, {"ButtonAutoCaptureUIKit", false}}),
         std::nullopt, "key-5", Switches{true, true, false}},
        {"switches that are not booleans, or misnamed, keep the default",
         hostInfo(PropertyListDictionary{{"SdkKey", "key-6"},
                                         {"ScreenAutoCaptureUIKit", 0},
                                         {"ScreenAutoCaptureSwiftUI", "false"},
                                         {"buttonAutoCaptureUIKit", false}}),
         std::nullopt, "key-6", allOn},
    };
    for (const auto& c : cases) {
        // Names the failing case in every failure message from this iteration.
        SCOPED_TRACE(c.name);
        // A fresh reader per case, so no case can see another's Info dictionary.
        const AutoInitConfigReader reader(foundation::Bundle::make(c.info));
        const auto read = reader.readConfig();
        if (c.error) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), *c.error);
            // Error cases skip the success checks below.
            continue;
        }
        // On an unexpected error the failure message shows its number.
        ASSERT_TRUE(read.has_value()) << static_cast<int>(read.error());
        EXPECT_EQ(read->sdkKey, c.key);
        const auto& configuration = read->configuration;
        // All three switches are read from the configuration and compared together.
        EXPECT_EQ((Switches{configuration.screenAutoCaptureUIKit(), configuration.screenAutoCaptureSwiftUI(),
                            configuration.buttonAutoCaptureUIKit()}),
                  c.switches);
    }
}
