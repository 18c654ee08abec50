/*
 * Tests LanguageProviderImpl against a real persisted storage in a temporary folder, with fixed
 * language lists or with the platform detector. The current language is the saved "T_Language"
 * code, trimmed and upper-cased, or the system language when that code is missing, blank or
 * unreadable. The system language comes from the application's localizations and then the device
 * languages, or from the device alone for a React Native host, falling back to the provider's
 * default string. Reads go to storage on each call, so writes made from other threads show up at
 * once.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/Language/LanguageMapper.hpp"
#include "PrivateSide/Common/Language/LanguageProviderImpl.hpp"
#include "PrivateSide/Common/Language/SystemLanguageDetectorImpl.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/FrameworkRig.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;

namespace {

using tvmtest::RecordedLine;
using tvmtest::RecordingLog;

using FixedClientDetails = tvmtest::FakeClientDetails;

// Returns the lists it was given: `app` as the application's localizations, `device` as the
// device's preferred languages.
class FixedLanguages final : public SystemLanguageDetector {
public:
    FixedLanguages(std::vector<std::string> app, std::vector<std::string> device)
        : app_(std::move(app)), device_(std::move(device)) {}
    std::vector<std::string> preferredLocalizations() const override { return app_; }
    std::vector<std::string> preferredLanguages() const override { return device_; }

private:
    std::vector<std::string> app_;
    std::vector<std::string> device_;
};

/// An internal storage on user defaults of the test's own, in a temporary folder removed afterwards.
class LanguageProviderTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's with a unique name and creates the folder, so each test gets its
    // own user-defaults file.
    LanguageProviderTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-language-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        defaults_ = std::make_shared<foundation::UserDefaults>(folder_ / "UserDefaults.plist");
        storage_ = std::make_shared<PersistedStorageImpl>(std::string(PersistedStorageImpl::internalPrefix),
                                                          defaults_, std::set<std::string>{});
    }
    // Storage and defaults are released before the folder is removed; the error_code overload
    // keeps a failed removal from throwing.
    ~LanguageProviderTest() override {
        storage_.reset();
        defaults_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A new provider is built on each call and takes log_ as it is at that moment.
    LanguageProviderImpl provider(ClientType type, std::vector<std::string> app,
                                  std::vector<std::string> device) {
        return LanguageProviderImpl("default", storage_, LanguageMapper(), log_,
                                    std::make_shared<FixedClientDetails>(type),
                                    std::make_shared<FixedLanguages>(std::move(app), std::move(device)));
    }
    /// A native host whose application is localised in German.
    LanguageProviderImpl germanHost() { return provider(ClientType::TvmSdkIOS, {"de"}, {"fr"}); }

    std::filesystem::path folder_;
    std::shared_ptr<foundation::UserDefaults> defaults_;
    std::shared_ptr<PersistedStorageImpl> storage_;
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
};

// An error line with the storage tag and sendRemote set, carrying no metadata.
const RecordedLine emptyCodeLine{
    true, LogTag::storage, "Saved language code is empty. Using system language code.", {}, true};

TEST_F(LanguageProviderTest, AnswersTheSavedCodeCleanedUpElseTheSystemLanguage) {
    struct Case {
        std::optional<std::string> saved;
        std::string expected;
        std::vector<RecordedLine> errors;
    };
    // Saved codes lose surrounding whitespace, including U+2003, and are upper-cased; " zh-cn \n"
    // becomes "ZH-S" and "es-419" becomes "ES". A blank code logs an error and falls back to "DE".
    const std::vector<Case> cases{
        {std::nullopt, "DE", {}},
        {" zh-cn \n", "ZH-S", {}},
        {"\tzh-Hant\r\n", "ZH-T", {}},
        {"es-419", "ES", {}},
        {"FR-CA", "FR-CA", {}},
        {"pt-br", "PT-BR", {}},
        // A saved code is trusted as it is: it is not mapped again, only upper-cased.
        {"fil", "FIL", {}},
        {"   ", "DE", {emptyCodeLine}},
        {"\n\u2003", "DE", {emptyCodeLine}},
        {"", "DE", {emptyCodeLine}},
    };
    for (const Case& c : cases) {
        // Swapping the log per case works because germanHost() below builds its provider after
        // this line.
        log_ = std::make_shared<RecordingLog>();
        // remove succeeds even when the key is absent, as in the first case.
        ASSERT_TRUE(storage_->remove("T_Language"));
        if (c.saved) {
            ASSERT_TRUE(storage_->setString(*c.saved, "T_Language"));
        }
        EXPECT_EQ(germanHost().currentLanguage(), c.expected) << '"' << c.saved.value_or("<none>") << '"';
        EXPECT_EQ(log_->errors(), c.errors) << '"' << c.saved.value_or("<none>") << '"';
    }
}

TEST_F(LanguageProviderTest, AnUnreadableSavedValueIsLoggedAndTheSystemLanguageAnswered) {
    // A number stored under the key makes the string read fail, and that same failure text is
    // expected in the log.
    ASSERT_TRUE(storage_->setNumber(3, "T_Language"));
    const auto failure = storage_->getString("T_Language");
    ASSERT_FALSE(failure);

    EXPECT_EQ(germanHost().currentLanguage(), "DE");
    EXPECT_EQ(log_->errors(),
              (std::vector<RecordedLine>{
                  {true, LogTag::storage, failure.error().logMessage("get", "T_Language"), {}, true}}));
}

TEST_F(LanguageProviderTest, SystemLanguageFollowsTheApplicationThenTheDeviceThenTheDefault) {
    using enum ClientType;
    struct Case {
        ClientType type;
        std::vector<std::string> app;
        std::vector<std::string> device;
        std::string expected;
    };
    // Native hosts try the app list, then the device list, then "default"; "Base" and "123" name
    // no language and are skipped. React Native hosts ignore the app list.
    const std::vector<Case> cases{
        {TvmSdkIOS, {"en", "fr"}, {"fr-CA"}, "EN"},
        {TvmSdkIOS, {"zh-Hant"}, {"en"}, "ZH-T"},
        {TvmSdkIOS, {}, {"fr-CA", "de"}, "FR-CA"},
        {TvmSdkIOS, {"Base"}, {"nb-NO"}, "NO"},  // a localization that names no language falls through
        {TvmSdkIOS, {"123"}, {"42"}, "default"},
        {TvmSdkIOS, {}, {}, "default"},
        // A React Native host follows the device only.
        {TvmSdkIOSReactNative, {"en"}, {"fr-CA"}, "FR-CA"},
        {TvmSdkIOSReactNative, {"en"}, {}, "default"},
        {TvmSdkIOSReactNative, {}, {"pt_BR"}, "PT-BR"},
    };
    for (const Case& c : cases) {
        const auto languages = provider(c.type, c.app, c.device);
        EXPECT_EQ(languages.systemLanguage(), c.expected)
            << toRaw(c.type) << " " << ::testing::PrintToString(c.app) << " "
            << ::testing::PrintToString(c.device);
        // Without a saved code the current language is the system language.
        EXPECT_EQ(languages.currentLanguage(), c.expected);
    }
    EXPECT_TRUE(log_->errors().empty());
}

TEST_F(LanguageProviderTest, ReadsTheSavedCodeAfreshFromAnyThread) {
    // One provider shared by three readers while this thread keeps rewriting the saved code.
    const auto languages = std::make_shared<LanguageProviderImpl>(germanHost());
    std::atomic<bool> unexpected{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                const std::string code = languages->currentLanguage();
                // Only the value before any write ("DE") or one of the two written codes may be
                // seen.
                if (code != "DE" && code != "EN-GB" && code != "ZH-S") unexpected = true;
            }
        });
    }
    for (int n = 0; n < 200; ++n) {
        // The last write, n = 199, is odd, so "zh-cn" is saved last and reads as "ZH-S".
        ASSERT_TRUE(storage_->setString(n % 2 == 0 ? "en-GB" : "zh-cn", "T_Language"));
    }
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(unexpected);
    // The last write is seen by the next read: nothing is cached.
    EXPECT_EQ(languages->currentLanguage(), "ZH-S");
    ASSERT_TRUE(storage_->remove("T_Language"));
    EXPECT_EQ(languages->currentLanguage(), "DE");
}

/// The platform's own lists, with the main bundle and the user's languages set by the test.
class SystemLanguageDetectorTest : public LanguageProviderTest {
protected:
    // Resets the process-wide preferred languages and main bundle, so later tests start from the
    // defaults.
    ~SystemLanguageDetectorTest() override {
        foundation::Locale::resetPreferredLanguages();
        foundation::Bundle::setMain(foundation::Bundle::make({}));
    }
    // Installs a main bundle whose only entry is the CFBundleLocalizations list.
    static void setMainLocalizations(std::vector<std::string> localizations) {
        foundation::PropertyListArray array;
        for (auto& localization : localizations) array.emplace_back(std::move(localization));
        foundation::Bundle::setMain(foundation::Bundle::make({{"CFBundleLocalizations", array}}));
    }
};

TEST_F(SystemLanguageDetectorTest, ReadsTheMainBundleAndTheUsersLanguagesOnEveryCall) {
    // The detector calls the lambda each time, so it picks up bundles installed later.
    const SystemLanguageDetectorImpl detector([] { return foundation::Bundle::main(); });
    setMainLocalizations({"en", "fr-CA"});
    foundation::Locale::setPreferredLanguages({"fr-CA", "en"});
    EXPECT_EQ(detector.preferredLocalizations(), std::vector<std::string>{"fr-CA"});
    EXPECT_EQ(detector.preferredLanguages(), (std::vector<std::string>{"fr-CA", "en"}));

    foundation::Locale::setPreferredLanguages({"de"});
    // No localization matches "de", and the result given is "en".
    EXPECT_EQ(detector.preferredLocalizations(), std::vector<std::string>{"en"});
    EXPECT_EQ(detector.preferredLanguages(), std::vector<std::string>{"de"});
}

TEST_F(SystemLanguageDetectorTest, AReactNativeHostGetsTheDevicesLanguageOverItsOwnLocalization) {
    setMainLocalizations({"en"});
    foundation::Locale::setPreferredLanguages({"fr-CA"});
    defaults_->set("TvmSdkIOSReactNative", "TovenmarkClientType");
    // The client type is read from defaults, so changing it below changes the same provider's
    // answer.
    const auto clientDetails = std::make_shared<ClientDetailsProvider>(defaults_);
    const LanguageProviderImpl languages(
        "default", storage_, LanguageMapper(), log_, clientDetails,
        std::make_shared<SystemLanguageDetectorImpl>([] { return foundation::Bundle::main(); }));
    EXPECT_EQ(languages.currentLanguage(), "FR-CA");

    // The same host as a native one follows its only localization.
    defaults_->set("TvmSdkIOS", "TovenmarkClientType");
    // As a native host, the only localization "en" wins over the device's "fr-CA".
    EXPECT_EQ(languages.currentLanguage(), "EN");

    // With no localizations and no languages at all, the default.
    setMainLocalizations({});
    foundation::Locale::setPreferredLanguages({});
    // Empty lists on both sides leave only the provider's "default".
    EXPECT_EQ(languages.currentLanguage(), "default");
}

}  // namespace
