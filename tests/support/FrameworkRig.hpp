#pragma once

// The framework's test kit: an environment of the test's own (log, stream, clocks, random source,
// storages in memory, service addresses on the emulator), the framework composed from it, and one fake
// of each interface the composed framework is usually tested against.

#include <atomic>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Properties/AutomaticPropertiesDetector.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "PrivateSide/Core/CoreAppLifecycleObserver.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RandomSource.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/RecordingLog.hpp"

namespace tvmtest {

/// Client details a test sets directly.
class FakeClientDetails final : public tvm::ClientDetailsProviderProtocol {
public:
    explicit FakeClientDetails(tvm::ClientType type = tvm::ClientType::TvmSdkIOS) : type_(type) {}

    tvm::ClientType clientType() const override {
        std::lock_guard lock(mutex_);
        return type_;
    }
    std::optional<std::string> reactNativeVersion() const override {
        std::lock_guard lock(mutex_);
        return reactNativeVersion_;
    }
    std::optional<std::string> reactNativeSdkVersion() const override {
        std::lock_guard lock(mutex_);
        return reactNativeSdkVersion_;
    }
    void set(tvm::ClientType type, std::optional<std::string> rnVersion,
             std::optional<std::string> rnSdkVersion) {
        std::lock_guard lock(mutex_);
        type_ = type;
        reactNativeVersion_ = std::move(rnVersion);
        reactNativeSdkVersion_ = std::move(rnSdkVersion);
    }

private:
    mutable std::mutex mutex_;
    tvm::ClientType type_;
    std::optional<std::string> reactNativeVersion_;
    std::optional<std::string> reactNativeSdkVersion_;
};

/// An environment of the test's own: `log`, a new event stream on it, the system clocks and random
/// source, storages (recording their writes) and session in memory, client type "TvmSdkIOS", version "1.0",
/// every service address at `baseUrl` (the emulator's), network clients on the shared URL session (reports:
/// the bulk one) logging to `log`, the main loop, and an interaction reporter of its own; the process's
/// application, device, main bundle, notification centre, remote error log and the older interface's shared
/// parts.
inline tvm::Environment makeTestEnvironment(const std::string& baseUrl, std::shared_ptr<RecordingLog> log) {
    auto defaults = std::make_shared<foundation::UserDefaults>(std::filesystem::path{});
    tvm::ServiceSettings settings{
        .sdkVersion = "1.0",
        .coreApiBaseUrl = baseUrl,
        .vocApiBaseUrl = baseUrl,
        .surveyBaseUrl = baseUrl,
        .legacyServiceDomain = "",
    };
    return tvm::recordingStoredWrites(tvm::Environment{
        .logger = log,
        .eventStream = std::make_shared<tvm::EventStream>(log, tvm::SystemClock::shared()),
        .clock = tvm::SystemClock::shared(),
        .random = foundation::RandomSource::system(),
        .customStorage = std::make_shared<tvm::PersistedStorageImpl>(
            std::string(tvm::PersistedStorageImpl::customPrefix), defaults, std::set<std::string>{}),
        .internalStorage = std::make_shared<tvm::PersistedStorageImpl>(
            std::string(tvm::PersistedStorageImpl::internalPrefix), defaults, std::set<std::string>{}),
        .sessionStorage = std::make_shared<tvm::SessionStorageImpl>(),
        .clientDetails = std::make_shared<FakeClientDetails>(),
        .serviceSettings = [settings] { return settings; },
        .makeNetworkClient = [log]() -> std::shared_ptr<tvm::NetworkClientProtocol> {
            return std::make_shared<tvm::NetworkClient>(foundation::URLSession::shared(), log);
        },
        .reportingSession = [] { return foundation::URLSession::bulk(); },
        .mainExecutor = concurrency::MainLoop::shared().executor(),
        .interactionReporter =
            std::make_shared<tvm::BrevolaEventReporterImpl>(log, tvm::SystemClock::shared()),
        .application = &uikit::UIApplication::shared(),
        .notificationCenter = foundation::NotificationCenter::defaultCenter(),
        .mainBundle = [] { return foundation::Bundle::main(); },
        .userDefaults = [defaults] { return defaults; },
        .device = []() -> uikit::UIDevice& { return uikit::UIDevice::current(); },
        .remoteLog = [] { return tvm::RemoteLog::shared(); },
        .legacyUtilities = []() -> std::shared_ptr<tvm::SDKUtilsProtocol> { return tvm::SDKUtils::shared(); },
        .legacyUrlSession = [] { return tvm::URLSessionProtocol::shared(); },
        .surveyTakenStamps = []() -> std::shared_ptr<tvm::SurveyTakenStamping> {
            return tvm::TovenmarkProperties::shared();
        },
        .dialogCloseListener = [] { return tvm::ClientCallbackUtils::shared(); },
    });
}

/// Detects no automatic property.
class NoProperties final : public tvm::AutomaticPropertiesDetecting {
public:
    tvm::AutomaticPropertiesSnapshot detect() override { return {}; }
};

/// The start-up runs' services composed from `environment` as the framework composes them, with no
/// automatic properties and the process-wide remote error log left alone.
inline tvm::CoreOrchestrator::RunServices makeTestRunServices(const tvm::Environment& environment) {
    auto run = tvm::makeRunServices(environment);
    run.automaticPropertiesDetector = std::make_shared<NoProperties>();
    run.remoteLogInstaller = nullptr;
    return run;
}

/// The orchestrator's services composed from `environment` as the framework composes them, with what
/// a test of the orchestration must control put in its place: no automatic capture, the lifecycle
/// notifications of `center`, and `run` as the run services.
inline tvm::CoreOrchestrator::Services makeTestServices(
    const tvm::Environment& environment, std::shared_ptr<foundation::NotificationCenter> center,
    tvm::CoreOrchestrator::RunServices run) {
    auto services = tvm::makeCoreServices(environment);
    services.detectorsOrchestrator = std::make_shared<tvm::NoDetectorsOrchestrator>();
    services.appLifecycleObserver =
        std::make_shared<tvm::CoreAppLifecycleObserverImpl>(environment.clock, std::move(center));
    services.makeRunServices = [run = std::move(run)] { return run; };
    return services;
}

inline tvm::CoreOrchestrator::Services makeTestServices(
    const tvm::Environment& environment, std::shared_ptr<foundation::NotificationCenter> center) {
    return makeTestServices(environment, std::move(center), makeTestRunServices(environment));
}

/// A feedback feature that shows nothing: it records each call ("displayLegacyNAF", "displayNAF",
/// "displayBTS" with the action id, "displayNativeAlert" with the node id) and answers as scripted.
class FakeVoCFeature final : public tvm::VoCFeature {
public:
    struct Call {
        std::string operation;
        std::string id;
        std::string interceptId;
        bool operator==(const Call&) const = default;
    };

    void answerDisplays(tvm::DisplayResult result) {
        std::lock_guard lock(mutex_);
        display_ = std::move(result);
    }
    void answerAlert(std::expected<tvm::NativeAlertInteraction, std::string> answer) {
        std::lock_guard lock(mutex_);
        alert_ = std::move(answer);
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::optional<tvm::NativeAlertConfigBuilder> lastAlertConfig() const {
        std::lock_guard lock(mutex_);
        return alertConfig_;
    }

    void prefetch(std::vector<tvm::PrefetchAction>,
                  std::map<std::string, std::vector<tvm::EmbeddedDataItem>>) override {
        ++prefetches;
    }
    void cancel() override { ++cancels; }
    concurrency::Task<tvm::DisplayResult> displayLegacyNAF(std::string actionId,
                                                           std::string interceptId) override {
        co_return record("displayLegacyNAF", std::move(actionId), std::move(interceptId));
    }
    concurrency::Task<tvm::DisplayResult> displayNAF(std::string actionId, std::string interceptId) override {
        co_return record("displayNAF", std::move(actionId), std::move(interceptId));
    }
    concurrency::Task<tvm::DisplayResult> displayBTS(std::string actionId, std::string interceptId) override {
        co_return record("displayBTS", std::move(actionId), std::move(interceptId));
    }
    concurrency::Task<std::expected<tvm::NativeAlertInteraction, std::string>> displayNativeAlert(
        tvm::NativeAlertConfigBuilder configBuilder, std::string interceptId, std::string nodeId) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({"displayNativeAlert", std::move(nodeId), std::move(interceptId)});
        alertConfig_ = std::move(configBuilder);
        co_return alert_;
    }

    std::atomic<int> prefetches{0};
    std::atomic<int> cancels{0};

private:
    tvm::DisplayResult record(std::string operation, std::string actionId, std::string interceptId) {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::move(operation), std::move(actionId), std::move(interceptId)});
        return display_;
    }

    mutable std::mutex mutex_;
    tvm::DisplayResult display_ = tvm::DisplaySuccess{};
    std::expected<tvm::NativeAlertInteraction, std::string> alert_ = tvm::NativeAlertDismissed{};
    std::vector<Call> calls_;
    std::optional<tvm::NativeAlertConfigBuilder> alertConfig_;
};

}  // namespace tvmtest
