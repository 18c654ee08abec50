/*
 * Tests AutomaticPropertiesDetector, which builds a snapshot of six automatic properties: sdk
 * version, app version, device id, device model, platform and operating system. It reads them from
 * a device provider, the bundle's info dictionary, a framework-version callback and the client
 * details held in defaults. The fixture supplies a fake UIDevice through a provider lambda that
 * counts reads and notes whether it ran on the main thread. A React Native client type reports the
 * wrapper version kept in defaults, and any other client type reports the framework version.
 * Missing values fall back to the given "Unknown" text, and only a missing sdk version writes a
 * remote error line.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Properties/AutomaticPropertiesDetector.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/PropertiesTestSupport.hpp"

using namespace tvm;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;

namespace {

// The upper-case form of the UUID that the fixture sets from lower-case text. The detector reports
// it in this form.
const std::string kVendorId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

class AutomaticPropertiesDetectorTest : public ::testing::Test {
protected:
    // Seeds the device with the values the expected snapshots use. Tests change them afterwards to
    // check that each detection reads them again.
    AutomaticPropertiesDetectorTest() : device_(nullptr, {}) {
        device_.setIdentifierForVendor(foundation::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
        device_.setMachineIdentifier("aarch64");
        device_.setSystemVersion("17.2");
    }

    // The framework version and the info dictionary default to present values. log_ is copied into
    // the detector here, so a test that swaps log_ must do so before calling this.
    std::shared_ptr<AutomaticPropertiesDetector> makeDetector(
        std::optional<std::string> frameworkVersion = "3.1.0",
        PropertyListDictionary info = {{"CFBundleShortVersionString", "7.2"}}) {
        // Runs on every detect. It counts the read and records whether this read ran on the main
        // thread.
        auto provider = [this]() -> const uikit::UIDevice& {
            deviceReads_.fetch_add(1);
            onMainThread_ = concurrency::MainLoop::isMainThread();
            return device_;
        };
        return std::make_shared<AutomaticPropertiesDetector>(
            "Unknown", std::make_shared<ClientDetailsProvider>(defaults_.defaults()),
            foundation::Bundle::make(std::move(info)), std::move(provider),
            [frameworkVersion] { return frameworkVersion; }, log_);
    }

    // Writes the raw client type into the temporary defaults that ClientDetailsProvider reads.
    void setClientType(const char* raw) { defaults_.defaults()->set(raw, "TovenmarkClientType"); }

    std::vector<tvmtest::RecordedLine> lines() const { return log_->lines(); }

    tvmtest::TemporaryDefaults defaults_;
    uikit::UIDevice device_;
    std::shared_ptr<tvmtest::RecordingLog> log_ = std::make_shared<tvmtest::RecordingLog>();
    std::atomic<int> deviceReads_{0};
    std::atomic<bool> onMainThread_{false};
};

TEST_F(AutomaticPropertiesDetectorTest, NativeHostGetsEveryValueFromItsSource) {
    // The operating system is "iOS " followed by the system version, and the platform is fixed.
    const AutomaticPropertiesSnapshot expected{
        {AutomaticProperties::sdkVersion, "3.1.0"}, {AutomaticProperties::appVersion, "7.2"},
        {AutomaticProperties::deviceId, kVendorId}, {AutomaticProperties::deviceModel, "aarch64"},
        {AutomaticProperties::platform, "iOS"},     {AutomaticProperties::operatingSystem, "iOS 17.2"},
    };
    EXPECT_EQ(makeDetector()->detect(), expected);
    EXPECT_TRUE(lines().empty());
}

TEST_F(AutomaticPropertiesDetectorTest, EveryDetectionReadsTheDeviceAfresh) {
    auto detector = makeDetector();
    EXPECT_EQ(detector->detect()[AutomaticProperties::operatingSystem], "iOS 17.2");

    device_.setSystemVersion("18.0");
    device_.setMachineIdentifier("x86_64");
    const auto second = detector->detect();
    EXPECT_EQ(second.at(AutomaticProperties::operatingSystem), "iOS 18.0");
    EXPECT_EQ(second.at(AutomaticProperties::deviceModel), "x86_64");
    // Two detections make two device reads, so device values are not cached.
    EXPECT_EQ(deviceReads_.load(), 2);
}

TEST_F(AutomaticPropertiesDetectorTest, NativeHostWithoutFrameworkVersionFallsBackWithOneRemoteErrorLine) {
    // An absent framework version and an empty one are both treated as missing.
    for (const std::optional<std::string>& version :
         {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        auto log = std::make_shared<tvmtest::RecordingLog>();
        // Swapped before makeDetector so that the new detector writes to this log.
        log_ = log;
        const auto snapshot = makeDetector(version)->detect();
        EXPECT_EQ(snapshot.at(AutomaticProperties::sdkVersion), "Unknown");

        const auto recorded = log->lines();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_TRUE(recorded[0].error);
        EXPECT_EQ(recorded[0].tag, LogTag::detection);
        EXPECT_EQ(recorded[0].message, "TVM_SDK_VERSION is missing from Info.plist");
        EXPECT_TRUE(recorded[0].metadata.empty());
        EXPECT_TRUE(recorded[0].sendRemote);
    }
}

TEST_F(AutomaticPropertiesDetectorTest, ReactNativeHostReportsTheWrappersVersionNeverTheFrameworks) {
    struct Case {
        const char* label;
        std::optional<std::string> wrapperVersion;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"present", "2.3.1", "2.3.1"},
        {"empty", "", "Unknown"},
        {"missing", std::nullopt, "Unknown"},
    };
    // The framework version 3.1.0 is passed but never reported. The wrapper version from defaults
    // is used, and an empty or absent one gives Unknown with a single remote line.
    setClientType("TvmSdkIOSReactNative");
    for (const auto& c : cases) {
        auto log = std::make_shared<tvmtest::RecordingLog>();
        log_ = log;
        if (c.wrapperVersion) {
            defaults_.defaults()->set(*c.wrapperVersion, "TovenmarkClientRNSdkVersion");
        } else {
            defaults_.defaults()->removeObject("TovenmarkClientRNSdkVersion");
        }
        EXPECT_EQ(makeDetector("3.1.0")->detect().at(AutomaticProperties::sdkVersion), c.expected) << c.label;

        const auto recorded = log->lines();
        if (c.expected == "Unknown") {
            ASSERT_EQ(recorded.size(), 1u) << c.label;
            EXPECT_TRUE(recorded[0].error);
            EXPECT_EQ(recorded[0].tag, LogTag::detection);
            EXPECT_EQ(recorded[0].message, "React Native SDK version is missing");
            EXPECT_TRUE(recorded[0].metadata.empty());
            EXPECT_TRUE(recorded[0].sendRemote);
        } else {
            EXPECT_TRUE(recorded.empty()) << c.label;
        }
    }
}

TEST_F(AutomaticPropertiesDetectorTest, HostWithAnUnknownClientTypeIsTreatedAsNative) {
    // The client type must match exactly, so this lower-case spelling counts as native and the
    // wrapper version in defaults is ignored.
    setClientType("tvmsdkiosreactnative");
    defaults_.defaults()->set("2.3.1", "TovenmarkClientRNSdkVersion");
    EXPECT_EQ(makeDetector("3.1.0")->detect().at(AutomaticProperties::sdkVersion), "3.1.0");
}

TEST_F(AutomaticPropertiesDetectorTest, MissingValuesBecomeUnknownButTheSnapshotKeepsAllSix) {
    struct Case {
        const char* label;
        PropertyListDictionary info;
    };
    const std::vector<Case> cases{
        {"no short version", {}},
        {"empty short version", {{"CFBundleShortVersionString", ""}}},
        {"short version not text", {{"CFBundleShortVersionString", 7}}},
    };
    // There is no vendor id. With no framework version, the app version and device id fall back as
    // well. The short version must be non-empty text, so a number counts as missing.
    device_.setIdentifierForVendor(std::nullopt);
    for (const auto& c : cases) {
        auto log = std::make_shared<tvmtest::RecordingLog>();
        log_ = log;
        const auto snapshot = makeDetector(std::nullopt, c.info)->detect();

        // Every key stays present even when its value falls back.
        ASSERT_EQ(snapshot.size(), kAutomaticPropertyCount) << c.label;
        EXPECT_EQ(snapshot.at(AutomaticProperties::sdkVersion), "Unknown") << c.label;
        EXPECT_EQ(snapshot.at(AutomaticProperties::appVersion), "Unknown") << c.label;
        EXPECT_EQ(snapshot.at(AutomaticProperties::deviceId), "Unknown") << c.label;
        EXPECT_EQ(snapshot.at(AutomaticProperties::platform), "iOS") << c.label;
        // Only the missing framework version is worth a line; the others fall back silently.
        const auto recorded = log->lines();
        ASSERT_EQ(recorded.size(), 1u) << c.label;
        EXPECT_EQ(recorded[0].message, "TVM_SDK_VERSION is missing from Info.plist");
    }
}

TEST_F(AutomaticPropertiesDetectorTest, DetectionFromATaskRunsOnTheMainActor) {
    auto detector = makeDetector();
    // detectOnMainActor moves the detection from a global-executor task onto the main loop.
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(),
                                     [detector]() -> concurrency::Task<AutomaticPropertiesSnapshot> {
                                         auto snapshot = co_await detectOnMainActor(detector);
                                         co_return snapshot;
                                     });

    // The test thread pumps the main loop with runUntil so that the move to the main actor can
    // complete. onMainThread_ then shows that the device was read there.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return handle.isFinished(); },
                                                         std::chrono::seconds(10)));
    const auto result = handle.result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->size(), kAutomaticPropertyCount);
    EXPECT_EQ(result->at(AutomaticProperties::deviceId), kVendorId);
    EXPECT_TRUE(onMainThread_.load());
}

}  // namespace
