/*
 * Tests TovenmarkProperties, which stores records under prefixed keys in a user-defaults store and
 * reads them back as text. Records are written both by direct calls and by selectors sent through
 * the object runtime. Each fixture works in a fresh temporary folder with its own file, and a
 * clock fixed at kNow makes every stamp predictable. onDisk flushes the store and rereads the file
 * through a second UserDefaults, so the checks see what an independent reader would.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <any>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Runtime.hpp"
#include "support/FakeClock.hpp"

using namespace tvm;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using foundation::UserDefaults;

namespace {

/// A fresh folder under the temporary folder, removed with everything in it when it goes.
struct TemporaryFolder {
    // mkdtemp replaces the XXXXXX in the buffer in place. On failure path stays empty, and the
    // destructor then removes nothing.
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tvm-legacy-properties-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TemporaryFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    // Copying is deleted, so only one object ever removes the folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path path;
};

constexpr double kNow = 1'700'000'000.25;  // seconds since 1970, with a fraction

WallClock fixedClock() {
    return std::make_shared<tvmtest::FakeClock>(foundation::Date::fromTimeIntervalSince1970(kNow));
}

// Members initialize in declaration order: the folder exists before the file path is formed, and
// the store exists before the properties' lambda can return it.
struct PropertiesFixture : ::testing::Test {
    TemporaryFolder folder;
    std::filesystem::path file = folder.path / "UserDefaults.plist";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(file);
    std::shared_ptr<TovenmarkProperties> properties =
        std::make_shared<TovenmarkProperties>([this] { return defaults; }, fixedClock());

    /// The file as another process would read it, once the store has written it.
    PropertyListDictionary onDisk() {
        // Writes may still be pending in the store, so synchronize runs before the second reader
        // opens the file.
        defaults->synchronize();
        return UserDefaults(file).dictionaryRepresentation();
    }
};

}  // namespace

// Every key gains the Tovenmark_ prefix. Numbers, whole or Boolean, are stored as reals, with true
// and false as 1 and 0. Each date stamp, including last display (LAST_DISPLAY_TIME_) and survey
// taken (TST_), stores kNow.
TEST_F(PropertiesFixture, AnIndependentReaderSeesTheRecordsWithTheirKeysAndKinds) {
    // The host's calls arrive through the object runtime, as an older integration sends them.
    ASSERT_TRUE(objc::send(*properties, "setStringWithString:for:",
                           {std::string("true"), std::string("Tovenmark_IS_REACT_NATIVE")}));
    ASSERT_TRUE(objc::send(*properties, "setNumberWithNumber:for:", {42, std::string("whole")}));
    ASSERT_TRUE(objc::send(*properties, "setNumberWithNumber:for:", {2.5, std::string("half")}));
    ASSERT_TRUE(objc::send(*properties, "setNumberWithNumber:for:", {true, std::string("yes")}));
    ASSERT_TRUE(objc::send(*properties, "setNumberWithNumber:for:", {false, std::string("no")}));
    ASSERT_TRUE(objc::send(*properties, "setDateTimeFor:", {std::string("opened")}));
    ASSERT_TRUE(objc::send(*properties, "setLastDisplayTimeForInterceptFor:", {std::string("int1")}));
    // The framework's own stamps.
    properties->setSurveyTaken("sv1");
    // setButtonActionTime reports success or failure through its result, so ASSERT_TRUE checks
    // that it stored.
    ASSERT_TRUE(properties->setButtonActionTime("int1", "cr1", "target"));
    properties->setString("", "");  // an empty key writes under the prefix itself

    const PropertyListDictionary expected{
        {"Tovenmark_Tovenmark_IS_REACT_NATIVE", "true"},  // the flag key carries the prefix itself
        {"Tovenmark_whole", 42.0},                        // a whole number is still a real
        {"Tovenmark_half", 2.5},
        {"Tovenmark_yes", 1.0},  // a Boolean number object is 1 or 0
        {"Tovenmark_no", 0.0},
        {"Tovenmark_opened", kNow},
        {"Tovenmark_LAST_DISPLAY_TIME_int1", kNow},
        {"Tovenmark_TST_sv1", kNow},
        {"Tovenmark_int1_cr1_target", kNow},
        {"Tovenmark_", ""},
    };
    const PropertyListDictionary stored = onDisk();
    EXPECT_EQ(stored, expected);
    for (const auto& [key, value] : stored) {
        // The kind is compared separately from value equality, key by key, to show a whole number
        // was not stored as an integer.
        EXPECT_EQ(value.kind(), expected.find(key)->kind()) << key;  // reals stay reals, not integers
    }
    // getString adds the prefix itself, so this reads the key stored as
    // Tovenmark_Tovenmark_IS_REACT_NATIVE.
    EXPECT_EQ(properties->getString("Tovenmark_IS_REACT_NATIVE"), "true");
}

// Strings read back as stored. Reals print in short form, 42 rather than 42.0, and 0.1 stays 0.1.
// The integer reads 7 and true reads 1. Dates, data, missing keys and keys given with the prefix
// already attached all read as nullopt.
TEST_F(PropertiesFixture, ReadingGivesTextForStringsAndNumbersOnly) {
    defaults->set("plain", "Tovenmark_text");
    defaults->set(42.0, "Tovenmark_whole");
    defaults->set(0.1, "Tovenmark_tenth");
    defaults->set(7, "Tovenmark_integer");
    defaults->set(true, "Tovenmark_flag");
    defaults->set(foundation::Date::fromTimeIntervalSince1970(kNow), "Tovenmark_date");
    defaults->set(foundation::PropertyListData{1, 2}, "Tovenmark_data");
    defaults->set("unprefixed", "text");

    const struct {
        const char* key;
        std::optional<std::string> text;
    } cases[] = {
        {"text", "plain"},
        {"whole", "42"},
        {"tenth", "0.1"},
        {"integer", "7"},
        {"flag", "1"},
        {"date", std::nullopt},
        {"data", std::nullopt},
        {"missing", std::nullopt},
        {"Tovenmark_text", std::nullopt},  // the prefix is added, never assumed
    };
    for (const auto& c : cases) EXPECT_EQ(properties->getString(c.key), c.text) << c.key;
}

// Each missing part appears as an empty field in the InvalidArgument message, in the order
// intercept, creative, action. No case writes anything, so the file stays empty.
TEST_F(PropertiesFixture, AButtonActionWithAMissingPartFailsWithTheThreePartsAndStoresNothing) {
    const struct {
        std::optional<std::string> intercept, creative, action;
        const char* message;
    } cases[] = {
        {"int1", std::nullopt, "target", "intercept: int1, creative: , buttonAction: target"},
        {std::nullopt, "cr1", "target", "intercept: , creative: cr1, buttonAction: target"},
        {"int1", "cr1", std::nullopt, "intercept: int1, creative: cr1, buttonAction: "},
        {std::nullopt, std::nullopt, std::nullopt, "intercept: , creative: , buttonAction: "},
    };
    for (const auto& c : cases) {
        const auto result = properties->setButtonActionTime(c.intercept, c.creative, c.action);
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_EQ(result.error(),
                  (TovenmarkPropertiesErrors{
                      TovenmarkPropertiesErrors::Case::TovenmarkInternalInvalidArgument, c.message}));
    }
    EXPECT_TRUE(onDisk().empty());
}

// Writing k first as text and then as a number leaves only the number, 3.0. The second survey
// stamp overwrites the first with the clock's value at that call, 200.75 rather than 100.5.
TEST_F(PropertiesFixture, TheLastWriteOfAKeyWinsAndEachStampReadsTheClockAtTheCall) {
    double clock = 100.5;
    TovenmarkProperties ticking([this] { return defaults; }, tvmtest::readingClock([&clock] {
                                    return foundation::Date::fromTimeIntervalSince1970(clock);
                                }));
    ticking.setString("first", "k");
    ticking.setNumber(3, "k");
    ticking.setSurveyTaken("sv1");
    clock = 200.75;
    ticking.setSurveyTaken("sv1");
    const auto stored = onDisk();
    EXPECT_EQ(stored, (PropertyListDictionary{{"Tovenmark_k", 3.0}, {"Tovenmark_TST_sv1", 200.75}}));
}

// Each send still dispatches successfully, but an argument of the wrong count or kind makes the
// setter write nothing, so the file stays empty.
TEST_F(PropertiesFixture, HostMessagesWithArgumentsOfAnotherKindChangeNothing) {
    const objc::Arguments wrong[] = {
        {},
        {std::string("only the value")},
        {42, std::string("key")},   // a number where text is expected
        {std::string("value"), 7},  // a key that is not text
    };
    for (const auto& arguments : wrong)
        EXPECT_TRUE(objc::send(*properties, "setStringWithString:for:", arguments));
    EXPECT_TRUE(objc::send(*properties, "setDateTimeFor:", {42}));
    EXPECT_TRUE(objc::send(*properties, "setLastDisplayTimeForInterceptFor:", {}));
    EXPECT_TRUE(objc::send(*properties, "setNumberWithNumber:for:", {std::string("4"), std::string("key")}));
    EXPECT_TRUE(onDisk().empty());
}

// Each host selector repairs keys and values alike. The truncated sequence and the stray byte each
// become one U+FFFD, and the three-byte encoded surrogate becomes three, one per byte.
TEST_F(PropertiesFixture, HostTextThatIsNotUTF8IsStoredWithReplacementCharacters) {
    // A truncated sequence, a byte that never starts one and an encoded surrogate, as a string of the
    // platform holds them; well-formed text beyond ASCII is kept byte for byte.
    const std::string illFormed = "caf\xC3 \xFFok \xED\xA0\x80";
    const std::string repaired = "caf\uFFFD \uFFFDok \uFFFD\uFFFD\uFFFD";
    const std::string wellFormed = "caf\u00E9 \U0001F642";
    ASSERT_TRUE(objc::send(*properties, "setStringWithString:for:", {illFormed, "s " + illFormed}));
    ASSERT_TRUE(objc::send(*properties, "setStringWithString:for:", {wellFormed, "s " + wellFormed}));
    ASSERT_TRUE(objc::send(*properties, "setNumberWithNumber:for:", {2.5, "n " + illFormed}));
    ASSERT_TRUE(objc::send(*properties, "setDateTimeFor:", {"d " + illFormed}));
    ASSERT_TRUE(objc::send(*properties, "setLastDisplayTimeForInterceptFor:", {illFormed}));

    EXPECT_EQ(onDisk(), (PropertyListDictionary{
                            {"Tovenmark_s " + repaired, repaired},
                            {"Tovenmark_s " + wellFormed, wellFormed},
                            {"Tovenmark_n " + repaired, 2.5},
                            {"Tovenmark_d " + repaired, kNow},
                            {"Tovenmark_LAST_DISPLAY_TIME_" + repaired, kNow},
                        }));
}

TEST(TovenmarkPropertiesRuntime, TheClassIsKnownByItsModuleQualifiedNameAndInitMakesAStore) {
    auto& runtime = objc::Runtime::shared();
    // Calling classObject registers the class, so the lookup by its module-qualified name can find
    // it.
    TovenmarkProperties::classObject();
    ASSERT_NE(runtime.lookUpClass("TovenmarkExperience.TovenmarkProperties"), nullptr);
    // init makes a new properties object, distinct from shared. shared returns the same object on
    // every call, and it is backed by the standard defaults.
    const auto made = runtime.callClassMethod("TovenmarkExperience.TovenmarkProperties", "init");
    ASSERT_TRUE(made.has_value());
    const auto object = std::any_cast<std::shared_ptr<objc::Object>>(*made);
    ASSERT_NE(std::dynamic_pointer_cast<TovenmarkProperties>(object), nullptr);
    EXPECT_NE(object, TovenmarkProperties::shared());
    EXPECT_EQ(TovenmarkProperties::shared(), TovenmarkProperties::shared());
    EXPECT_EQ(TovenmarkProperties::shared()->defaults(), UserDefaults::standard());
}
