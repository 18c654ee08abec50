/*
 * Shared doubles and drivers for the action tests. start, finish and run let a test that runs on
 * the main thread drive a coroutine task on the global executor while pumping the main loop, so
 * work that hops to the main thread can still progress; run throws if the task times out or ends
 * without a result. RecordingStorage, EchoProcessor, PresenterDoubles and RecordingReports record
 * what they are given, each under its own mutex, because the feature may call them from executor
 * threads. FeatureRig owns one of each, plus a root controller in a window, and hands them to
 * VoCFeatureImpl as Services, so tests read back through the same shared pointers the feature
 * writes to.
 */
#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Actions/ActionPresenters.hpp"
#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "PrivateSide/Common/Language/LanguageProvider.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/RecordingLog.hpp"

namespace actionstest {

/// Starts `task` on the global executor; the caller pumps the main loop until it has finished.
template <typename T>
concurrency::TaskHandle<T> start(concurrency::Task<T> task) {
    // The handle is how the caller later checks isFinished and reads the result.
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(task));
}

/// Pumps the main loop (this is the main thread) until every handle has finished.
template <typename T>
void finish(const std::vector<concurrency::TaskHandle<T>>& handles,
            std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    // runUntil answers false when the timeout passes first; the predicate needs every handle
    // finished, so an empty vector is done at once.
    const bool done = concurrency::MainLoop::shared().runUntil(
        [&] {
            for (const auto& handle : handles)
                if (!handle.isFinished()) return false;
            return true;
        },
        timeout);
    // A hung task fails the test with an exception instead of blocking it.
    if (!done) throw std::runtime_error("a task did not finish");
}

/// Runs `task` to its end while this thread runs the main loop; answers its result.
template <typename T>
T run(concurrency::Task<T> task) {
    auto handle = start(std::move(task));
    finish(std::vector{handle});
    // A finished handle with no result throws here rather than dereferencing an empty optional.
    if (!handle.result()) throw std::runtime_error("the task ended without a result");
    return std::move(*handle.result());
}

/// Internal storage that records the dates written, or fails every write.
class RecordingStorage final : public tvm::PersistedStorage {
public:
    using Result = std::expected<void, tvm::PersistedStorageError>;

    // The failing mode is fixed at construction; in that mode setDate never records anything.
    explicit RecordingStorage(bool failing = false) : failing_(failing) {}

    Result setDate(foundation::Date value, const std::string& key) override {
        // Checked before the lock: a failing write returns an error and leaves dates_ untouched.
        if (failing_) return std::unexpected(tvm::PersistedStorageError::coding("disk full"));
        std::lock_guard lock(mutex_);
        // Every write is appended, duplicates included, so overwriting a key shows up as a
        // repeated key in keys().
        dates_.emplace_back(key, value);
        return {};
    }
    /// Keys in the order written.
    std::vector<std::string> keys() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& [key, date] : dates_) out.push_back(key);
        return out;
    }
    std::vector<std::pair<std::string, foundation::Date>> dates() const {
        std::lock_guard lock(mutex_);
        return dates_;
    }

    // Any other write fails with "not used here", so a test notices if the code under test writes
    // something other than a date.
    Result setString(const std::string&, const std::string&) override { return unused(); }
    Result setBool(bool, const std::string&) override { return unused(); }
    Result setNumber(double, const std::string&) override { return unused(); }
    // Reads always answer absent, so the code under test always sees an empty store.
    std::expected<std::optional<std::string>, tvm::PersistedStorageError> getString(
        const std::string&) const override {
        return std::nullopt;
    }
    std::expected<std::optional<bool>, tvm::PersistedStorageError> getBool(
        const std::string&) const override {
        return std::nullopt;
    }
    std::expected<std::optional<double>, tvm::PersistedStorageError> getNumber(
        const std::string&) const override {
        return std::nullopt;
    }
    std::expected<std::optional<foundation::Date>, tvm::PersistedStorageError> getDate(
        const std::string&) const override {
        return std::nullopt;
    }
    Result remove(const std::string&) override { return unused(); }
    // Every key is accepted.
    Result validateKey(const std::string&) const override { return {}; }

private:
    static Result unused() { return std::unexpected(tvm::PersistedStorageError::coding("not used here")); }

    const bool failing_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, foundation::Date>> dates_;
};

class FixedLanguage final : public tvm::LanguageProvider {
public:
    explicit FixedLanguage(std::string code) : code_(std::move(code)) {}
    // The same code on every call, whatever the system language.
    std::string currentLanguage() const override { return code_; }

private:
    std::string code_;
};

/// Answers each item's destination as "<source key>" and records the lists it was given.
class EchoProcessor final : public tvm::EmbeddedDataProcessor {
public:
    // Each item's destination key gets its source key as its value, so tests can see which items
    // were passed through; every call's list is kept in order.
    tvm::EmbeddedDataValues process(const std::vector<tvm::EmbeddedDataItem>& items) const override {
        std::lock_guard lock(mutex_);
        calls_.push_back(items);
        tvm::EmbeddedDataValues values;
        for (const auto& item : items) values[item.destinationEmbeddedData.key] = item.sourceData.key;
        return values;
    }
    std::vector<std::vector<tvm::EmbeddedDataItem>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    // Mutable because process is const yet has to record each call.
    mutable std::vector<std::vector<tvm::EmbeddedDataItem>> calls_;
};

/// What a presenter double was asked to show.
struct Presentation {
    std::string kind;          // "legacy", "naf", "bts", "alert"
    std::string definitionId;  // the form, survey or alert title it was given
    std::shared_ptr<uikit::UIViewController> root;
    std::string interceptId;
    std::string language;
    tvm::EmbeddedDataValues embeddedData;
    // Taken when present() is entered, to show which thread the feature presented from.
    bool onMainThread = false;
    bool withReporter = false;
    std::optional<tvm::NAFDefinition> form = std::nullopt;          // the native form as handed over
    std::optional<tvm::LegacyNAFDefinition> legacy = std::nullopt;  // the legacy-format form as handed over
};

/// Every presenter kind at once, answering as scripted and recording each call.
class PresenterDoubles final : public tvm::ActionPresenting, public tvm::NativeAlertPresenting {
public:
    // Scripts the bool that every later form or survey presentation answers; it starts as true.
    void answer(bool presented) {
        std::lock_guard lock(mutex_);
        presented_ = presented;
    }
    // Scripts the alert answer; while it is absent an alert answers nothing and onShown is never
    // called.
    void answerAlert(std::optional<tvm::NativeAlertInteraction> interaction) {
        std::lock_guard lock(mutex_);
        interaction_ = std::move(interaction);
    }
    std::vector<Presentation> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::optional<tvm::NativeAlertConfig> lastAlert() const {
        std::lock_guard lock(mutex_);
        return lastAlert_;
    }

    // The definition is tried as legacy, then native form, then survey; std::get throws if it
    // holds none of the three. Only the native form records whether an event reporter was handed
    // over, and its intercept id is recorded as empty.
    concurrency::Task<bool> present(tvm::ActionDisplayRequest request) override {
        const bool onMain = concurrency::MainLoop::isMainThread();
        if (const auto* legacy = std::get_if<tvm::LegacyNAFDefinition>(&request.definition)) {
            co_return record({"legacy", legacy->nativeAppFeedbackId, request.root, request.interceptId,
                              request.languageCode, request.embeddedData, onMain, false, std::nullopt,
                              *legacy});
        }
        if (const auto* form = std::get_if<tvm::NAFDefinition>(&request.definition)) {
            co_return record({"naf", form->nativeAppFeedbackId, request.root, "", request.languageCode,
                              request.embeddedData, onMain, request.eventReporter != nullptr, *form});
        }
        const auto& survey = std::get<tvm::BTSDefinition>(request.definition);
        co_return record({"bts", survey.bigTovenmarkSurveyId, request.root, request.interceptId,
                          request.languageCode, request.embeddedData, onMain, false});
    }
    concurrency::Task<std::optional<tvm::NativeAlertInteraction>> present(
        tvm::NativeAlertConfig config, std::shared_ptr<uikit::UIViewController> root,
        std::function<void()> onShown) override {
        // The call is recorded and the scripted answer read under one lock; onShown runs after the
        // lock is released, so a callback that reads calls() cannot deadlock.
        std::optional<tvm::NativeAlertInteraction> interaction;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({"alert",
                              config.title.value_or(""),
                              std::move(root),
                              "",
                              "",
                              {},
                              concurrency::MainLoop::isMainThread(),
                              false});
            lastAlert_ = config;
            interaction = interaction_;
        }
        if (interaction) onShown();
        co_return interaction;
    }

private:
    // Records the call and answers the scripted presented_ flag read under the same lock.
    bool record(Presentation call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return presented_;
    }

    mutable std::mutex mutex_;
    bool presented_ = true;
    std::optional<tvm::NativeAlertInteraction> interaction_;
    std::vector<Presentation> calls_;
    std::optional<tvm::NativeAlertConfig> lastAlert_;
};

/// Records every report of forms and alerts as "<operation>:<intercept id>[:<action id>]".
class RecordingReports final : public tvm::NativeAlertEventReporting {
public:
    // Per-form reporter; its suffix is "<intercept>:<action>", so form reports carry both ids
    // while alert reports carry only the intercept id.
    class FormReporter final : public tvm::NAFEventReporting {
    public:
        FormReporter(std::shared_ptr<RecordingReports> owner, std::string suffix)
            : owner_(std::move(owner)), suffix_(std::move(suffix)) {}
        void reportDisplay() override { owner_->add("display:" + suffix_); }
        void reportEngage() override { owner_->add("engage:" + suffix_); }
        void reportSubmit() override { owner_->add("submit:" + suffix_); }
        void reportDismiss() override { owner_->add("dismiss:" + suffix_); }

    private:
        // A shared owner keeps the report list alive as long as any form reporter handed to the
        // feature.
        std::shared_ptr<RecordingReports> owner_;
        std::string suffix_;
    };

    void reportDisplay(const std::string& interceptId) override { add("display:" + interceptId); }
    void reportEngage(const std::string& interceptId) override { add("engage:" + interceptId); }
    void reportDismiss(const std::string& interceptId) override { add("dismiss:" + interceptId); }

    // Public so FormReporter can append to its owner.
    void add(std::string report) {
        std::lock_guard lock(mutex_);
        reports_.push_back(std::move(report));
    }
    std::vector<std::string> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> reports_;
};

/// A feature with doubles for everything it shows through and writes to, on a window of its own.
struct FeatureRig {
    // The time in seconds that wallClock answers, so stored dates can be compared with
    // foundation::Date(1000).
    static constexpr double kNow = 1000;

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<RecordingStorage> storage = std::make_shared<RecordingStorage>();
    std::shared_ptr<PresenterDoubles> presenters = std::make_shared<PresenterDoubles>();
    std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
    std::shared_ptr<EchoProcessor> processor = std::make_shared<EchoProcessor>();
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
    // Runs during member initialisation after root, which must therefore stay declared before
    // window.
    std::shared_ptr<uikit::UIWindow> window = [this] {
        auto made = std::make_shared<uikit::UIWindow>();
        made->setRootViewController(root);
        return made;
    }();

    /// Every presenter and reporter installed, the language "DE", the clock at `kNow`.
    tvm::VoCFeatureImpl::Services services() {
        tvm::VoCFeatureImpl::Services made;
        for (const auto type : {tvm::ActionType::legacyNativeAppFeedback, tvm::ActionType::nativeAppFeedback,
                                tvm::ActionType::bigTovenmarkSurvey})
            made.presenters.emplace(type, presenters);
        made.nativeAlertPresenter = presenters;
        made.nativeAlertEventReporter = reports;
        // The reports pointer is captured by value, so the provider stays usable after the rig is
        // moved or destroyed.
        made.nafEventReporterProvider = [reports = reports](const std::string& interceptId,
                                                            const std::string& actionId) {
            return std::make_shared<RecordingReports::FormReporter>(reports, interceptId + ":" + actionId);
        };
        made.languageProvider = std::make_shared<FixedLanguage>("DE");
        made.internalPersistedStorage = storage;
        made.embeddedDataProcessor = processor;
        made.wallClock = [] { return foundation::Date(kNow); };
        made.window = window;
        made.logger = log;
        return made;
    }

    /// The VOC lines of `level` (errors or infos), by message.
    std::vector<std::string> vocLines(bool errors) const {
        std::vector<std::string> out;
        for (const auto& line : log->lines())
            if (line.tag == tvm::LogTag::voc && line.error == errors) out.push_back(line.message);
        return out;
    }
};

}  // namespace actionstest
