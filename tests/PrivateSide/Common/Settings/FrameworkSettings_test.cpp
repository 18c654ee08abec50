/*
 * Checks how framework settings are read from bundle info. bundleInfoString answers a key only
 * when its value is a non-empty string, and returns that string untrimmed, from a given bundle or
 * from the framework bundle as currently registered. FrameworkSettings reads each setting through
 * an injected reader on first use and caches the result. It logs each missing base address once,
 * while a missing version or legacy domain is not logged. CountingReader counts reads per key, so
 * the tests can show each key is read once, even under racing threads, and that the shared
 * instance matches the framework bundle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/Settings/BundleInfoString.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "platform/foundation/Bundle.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using foundation::Bundle;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;

namespace {

/// Reads a bundle and counts the reads of each key.
class CountingReader {
public:
    explicit CountingReader(PropertyListDictionary info) : bundle_(Bundle::make(std::move(info))) {}
    // The returned reader captures this, so the CountingReader must outlive any FrameworkSettings
    // that holds the reader.
    FrameworkSettings::InfoReader reader() {
        return [this](std::string_view key) {
            {
                // The count is kept under the mutex because the racing test calls the reader from
                // several threads.
                std::lock_guard lock(mutex_);
                ++reads_[std::string(key)];
            }
            return bundleInfoString(*bundle_, key);
        };
    }
    // Returns a copy taken under the lock.
    std::map<std::string, int> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    std::shared_ptr<const Bundle> bundle_;
    mutable std::mutex mutex_;
    std::map<std::string, int> reads_;
};

const PropertyListDictionary kComplete = {
    {"TVM_SDK_VERSION", "2.4.1"},
    {"CORE_API_BASE_URL", "https://core.example"},
    {"VOC_API_BASE_URL", "https://voc.example"},
    {"SURVEY_BASE_URL", "https://survey.example"},
};

}  // namespace

// Only string values come back, unchanged and with their blanks kept. An empty string, a number, a
// bool, an array, a missing key, a key in a different case, and any key of an empty bundle all
// give nullopt.
TEST(BundleInfoString, AnswersOnlyNonEmptyTextUnchanged) {
    const auto bundle = Bundle::make({
        {"text", "value"},
        {"blanks", "  padded\t"},
        {"empty", ""},
        {"number", 3},
        {"flag", true},
        {"list", foundation::PropertyListArray{"value"}},
    });
    EXPECT_EQ(bundleInfoString(*bundle, "text"), std::optional<std::string>("value"));
    EXPECT_EQ(bundleInfoString(*bundle, "blanks"), std::optional<std::string>("  padded\t"));
    for (const char* key : {"empty", "number", "flag", "list", "missing", "TEXT"}) {
        EXPECT_EQ(bundleInfoString(*bundle, key), std::nullopt) << key;
    }
    EXPECT_EQ(bundleInfoString(*Bundle::make({}), "text"), std::nullopt);
}

// With nothing registered, the framework's own bundle answers. Each base address starts with an
// http or https scheme and has no trailing slash.
TEST(BundleInfoString, ReadsTheFrameworkBundleAsRegisteredNow) {
    // The framework's generated Info.plist carries the three base addresses.
    for (const char* key : {"CORE_API_BASE_URL", "VOC_API_BASE_URL", "SURVEY_BASE_URL"}) {
        const auto value = bundleInfoString(key);
        ASSERT_TRUE(value.has_value()) << key;
        EXPECT_TRUE(value->starts_with("https://") || value->starts_with("http://")) << *value;
        EXPECT_FALSE(value->ends_with("/")) << *value;
    }

    PropertyListDictionary replacement = kComplete;
    // With the framework's identifier, the registered replacement answers the keyless lookups
    // until it is unregistered.
    replacement.set("CFBundleIdentifier", std::string(Bundle::frameworkIdentifier));
    // A number stored under TVM_SDK_VERSION reads as absent.
    replacement.set("TVM_SDK_VERSION", 7);
    Bundle::registerBundle(Bundle::make(replacement));
    EXPECT_EQ(bundleInfoString("CORE_API_BASE_URL"), std::optional<std::string>("https://core.example"));
    EXPECT_EQ(bundleInfoString("TVM_SDK_VERSION"), std::nullopt);
    Bundle::unregisterBundle(Bundle::frameworkIdentifier);
    // After unregistering, the lookup no longer answers from the replacement.
    EXPECT_NE(bundleInfoString("CORE_API_BASE_URL"), std::optional<std::string>("https://core.example"));
}

// Constructing FrameworkSettings reads nothing. Two rounds of the four getters then read each key
// once, and nothing is logged when every setting is present.
TEST(FrameworkSettings, EachSettingIsReadOnceUnderItsKey) {
    CountingReader info(kComplete);
    auto logger = std::make_shared<tvmtest::RecordingLog>();
    const FrameworkSettings settings(info.reader(), logger);
    EXPECT_TRUE(info.reads().empty());  // nothing is read before it is needed

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(settings.frameworkSdkVersion(), std::optional<std::string>("2.4.1"));
        EXPECT_EQ(settings.coreApiBaseUrl(), std::optional<std::string>("https://core.example"));
        EXPECT_EQ(settings.vocApiBaseUrl(), std::optional<std::string>("https://voc.example"));
        EXPECT_EQ(settings.surveyBaseUrl(), std::optional<std::string>("https://survey.example"));
    }
    EXPECT_EQ(info.reads(), (std::map<std::string, int>{{"TVM_SDK_VERSION", 1},
                                                        {"CORE_API_BASE_URL", 1},
                                                        {"VOC_API_BASE_URL", 1},
                                                        {"SURVEY_BASE_URL", 1}}));
    EXPECT_TRUE(logger->errors().empty());
}

// Empty strings and a number read as missing, and a padded address is kept as it is. Over three
// rounds the missing version logs nothing, while each of the two missing addresses logs one
// network error carrying the refusal text.
TEST(FrameworkSettings, AMissingVersionIsNormalAndAMissingAddressIsLoggedOnce) {
    CountingReader info({
        {"TVM_SDK_VERSION", ""},
        {"CORE_API_BASE_URL", ""},
        {"VOC_API_BASE_URL", 42},
        {"SURVEY_BASE_URL", " https://survey.example "},
    });
    auto logger = std::make_shared<tvmtest::RecordingLog>();
    const FrameworkSettings settings(info.reader(), logger);

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(settings.frameworkSdkVersion(), std::nullopt);
        EXPECT_EQ(settings.coreApiBaseUrl(), std::nullopt);
        EXPECT_EQ(settings.vocApiBaseUrl(), std::nullopt);
        EXPECT_EQ(settings.surveyBaseUrl(), std::optional<std::string>(" https://survey.example "));
    }
    const std::string tail = ": requests to this service are refused as an invalid address.";
    EXPECT_EQ(logger->errors(),
              (std::vector<tvmtest::RecordedLine>{
                  {true, LogTag::network, "Missing framework setting CORE_API_BASE_URL" + tail, {}, true},
                  {true, LogTag::network, "Missing framework setting VOC_API_BASE_URL" + tail, {}, true}}));
}

// VI_ENDPOINT_PATH is read once over two calls. An empty or non-string value gives nullopt, as
// does a missing key, and none of these cases is logged.
TEST(FrameworkSettings, TheLegacyServiceDomainIsReadOnceAndItsAbsenceIsNotLogged) {
    struct Case {
        PropertyListValue stored;
        std::optional<std::string> expected;
    };
    for (const auto& c :
         {Case{"localhost:8443", "localhost:8443"}, Case{"", std::nullopt}, Case{7, std::nullopt}}) {
        PropertyListDictionary info = kComplete;
        info.set("VI_ENDPOINT_PATH", c.stored);
        CountingReader reader(info);
        auto logger = std::make_shared<tvmtest::RecordingLog>();
        const FrameworkSettings settings(reader.reader(), logger);
        EXPECT_EQ(settings.legacyServiceDomain(), c.expected);
        EXPECT_EQ(settings.legacyServiceDomain(), c.expected);
        EXPECT_EQ(reader.reads(), (std::map<std::string, int>{{"VI_ENDPOINT_PATH", 1}}));
        EXPECT_TRUE(logger->errors().empty());
    }
    CountingReader missing(kComplete);
    auto logger = std::make_shared<tvmtest::RecordingLog>();
    const FrameworkSettings settings(missing.reader(), logger);
    EXPECT_EQ(settings.legacyServiceDomain(), std::nullopt);
    EXPECT_TRUE(logger->errors().empty());
}

// Eight threads spin until go flips, then race the first reads of a missing address and a present
// one. Each key is still read once, the missing one is logged once, and every thread gets the same
// answers.
TEST(FrameworkSettings, RacingFirstUsesReadOnceAndLogOnce) {
    PropertyListDictionary withoutCore = kComplete;
    withoutCore.erase("CORE_API_BASE_URL");
    CountingReader info(withoutCore);
    auto logger = std::make_shared<tvmtest::RecordingLog>();
    const FrameworkSettings settings(info.reader(), logger);

    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            if (settings.coreApiBaseUrl().has_value()) ++wrong;
            if (settings.vocApiBaseUrl() != std::optional<std::string>("https://voc.example")) ++wrong;
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(info.reads(), (std::map<std::string, int>{{"CORE_API_BASE_URL", 1}, {"VOC_API_BASE_URL", 1}}));
    EXPECT_EQ(logger->errors().size(), 1u);
}

// The shared instance is the same whether first reached from another thread or from this one. Each
// setting's value, and each free getter, equals bundleInfoString of the setting's Info.plist key,
// and every one of those keys must be present in the framework bundle.
TEST(FrameworkSettings, TheSharedSettingsComeFromTheFrameworkBundle) {
    const FrameworkSettings* first = nullptr;
    std::thread other([&] { first = &FrameworkSettings::shared(); });
    other.join();
    EXPECT_EQ(first, &FrameworkSettings::shared());
    for (auto setting :
         {FrameworkSettings::Setting::frameworkSdkVersion, FrameworkSettings::Setting::coreApiBaseUrl,
          FrameworkSettings::Setting::vocApiBaseUrl, FrameworkSettings::Setting::surveyBaseUrl,
          FrameworkSettings::Setting::legacyServiceDomain, FrameworkSettings::Setting::appStoreAppUrl}) {
        const std::string key(FrameworkSettings::infoPlistKey(setting));
        ASSERT_TRUE(bundleInfoString(key).has_value()) << key;
        EXPECT_EQ(FrameworkSettings::shared().value(setting), bundleInfoString(key)) << key;
    }
    EXPECT_EQ(coreApiBaseUrl(), bundleInfoString("CORE_API_BASE_URL"));
    EXPECT_EQ(vocApiBaseUrl(), bundleInfoString("VOC_API_BASE_URL"));
    EXPECT_EQ(surveyBaseUrl(), bundleInfoString("SURVEY_BASE_URL"));
    EXPECT_EQ(frameworkSdkVersion(), bundleInfoString("TVM_SDK_VERSION"));
    EXPECT_EQ(legacyServiceDomain(), bundleInfoString("VI_ENDPOINT_PATH"));
}
