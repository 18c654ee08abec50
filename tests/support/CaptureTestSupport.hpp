#pragma once

// Shared by the capture tests of this folder. Method exchanges last for the rest of a process, so the
// real capture is started exactly once per process (by `processCapture()`), whichever test comes first;
// the tests then drive it through its public paths only.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Core/Detectors/ButtonTapCapture.hpp"
#include "PrivateSide/Core/Detectors/ButtonTapDetector.hpp"
#include "PrivateSide/Core/Detectors/DetectorsOrchestratorImpl.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeCapture.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeDetector.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"
#include "support/RunTask.hpp"

namespace capturetest {

/// A gesture detector whose gestures the test sends itself.
class FakeGestureDetector final : public tvm::GestureDetector {
public:
    combine::AnyPublisher<tvm::GestureEvent> gestures() const override {
        return subject.eraseToAnyPublisher();
    }
    void attach(const std::shared_ptr<uikit::UIWindow>& window) override { attachedTo.push_back(window); }

    combine::PassthroughSubject<tvm::GestureEvent> subject;
    std::vector<std::shared_ptr<uikit::UIWindow>> attachedTo;
};

/// Counts its starts and the gestures that reach it through the publisher it was started with.
struct ListenerRecord {
    int starts = 0;
    int gesturesReceived = 0;
    std::shared_ptr<tvm::ViewAnalyzer> analyzer;
    std::vector<combine::AnyCancellable> subscriptions;

    void subscribe(const combine::AnyPublisher<tvm::GestureEvent>& gestures) {
        ++starts;
        subscriptions.push_back(gestures.sink([this](const tvm::GestureEvent&) { ++gesturesReceived; }));
    }
};

class FakeDeadTapListener final : public tvm::DeadTapSignalListener {
public:
    void start(const combine::AnyPublisher<tvm::GestureEvent>& gestures,
               std::shared_ptr<tvm::ViewAnalyzer> viewAnalyzer) override {
        record.analyzer = std::move(viewAnalyzer);
        record.subscribe(gestures);
    }
    ListenerRecord record;
};

class FakeRageTapListener final : public tvm::RageTapSignalListener {
public:
    void start(const combine::AnyPublisher<tvm::GestureEvent>& gestures) override {
        record.subscribe(gestures);
    }
    ListenerRecord record;
};

class FakeTapInteractionListener final : public tvm::TapInteractionListener {
public:
    void start(const combine::AnyPublisher<tvm::GestureEvent>& gestures) override {
        record.subscribe(gestures);
    }
    ListenerRecord record;
};

class FakeViewAnalyzer final : public tvm::ViewAnalyzer {
public:
    void analyze(Completion completion) override { completion(Equal{}); }
};

/// The real capture, started once for the whole process, and what its starts logged.
struct ProcessCapture {
    /// Seconds since 1970 that the detectors read as "now".
    double nowSeconds = 1'700'000'000.5;
    std::shared_ptr<tvmtest::RecordingLog> failedStartLog = std::make_shared<tvmtest::RecordingLog>();
    std::vector<tvmtest::RecordedLine> failedStartLines;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::vector<tvmtest::RecordedLine> startLines;
    std::shared_ptr<tvm::EventStream> stream;
    std::shared_ptr<tvm::ScreenChangeDetectorImpl> screenDetector;
    std::shared_ptr<tvm::ButtonTapDetectorImpl> buttonDetector;
    std::shared_ptr<tvm::DetectorsOrchestratorImpl> orchestrator;
    std::shared_ptr<uikit::UIWindow> window = std::make_shared<uikit::UIWindow>();

    /// Gives the button capture back the handler the orchestrator installed (a test may replace it).
    void restoreButtonHandler() {
        std::weak_ptr<tvm::ButtonTapDetector> weak = buttonDetector;
        tvm::startButtonTapDetection(
            [weak](const std::string& identifier) {
                if (auto detector = weak.lock()) detector->handleButtonTap(identifier);
            },
            log);
    }
};

inline std::shared_ptr<tvm::DetectorsOrchestratorImpl> makeOrchestrator(
    std::shared_ptr<tvm::ScreenChangeDetector> screens, std::shared_ptr<tvm::ButtonTapDetector> buttons,
    std::shared_ptr<tvmtest::RecordingLog> log) {
    return std::make_shared<tvm::DetectorsOrchestratorImpl>(
        std::move(screens), std::move(buttons), log,
        [](std::shared_ptr<uikit::UIWindow>) { return std::make_shared<FakeViewAnalyzer>(); },
        [] { return std::make_shared<FakeGestureDetector>(); }, std::make_shared<FakeDeadTapListener>(),
        std::make_shared<FakeRageTapListener>(), std::make_shared<FakeTapInteractionListener>());
}

/// Removes `selector` from `cls` for the duration of `body`, then puts the same implementation back.
template <typename Body>
void withoutMethod(const objc::Class& declared, const char* selector, Body&& body) {
    objc::Class& cls = *objc::Runtime::shared().lookUpClass(declared.name());
    const auto implementation = cls.instanceMethod(selector)->implementation();
    cls.removeInstanceMethod(selector);
    body();
    cls.addInstanceMethod(selector, *implementation);
}

inline ProcessCapture& processCapture() {
    static ProcessCapture* capture = [] {
        auto* made = new ProcessCapture();  // lives as long as the exchanges it started
        made->stream = std::make_shared<tvm::EventStream>(std::make_shared<tvmtest::RecordingLog>(),
                                                           tvm::SystemClock::shared());
        tvmtest::runTask(made->stream->flush(0));
        tvm::WallClock now = tvmtest::readingClock(
            [made] { return foundation::Date::fromTimeIntervalSince1970(made->nowSeconds); });
        const TovenmarkConfiguration everything(true, true, true);

        // First a start whose method lookups fail: nothing is exchanged, so the real start below works.
        tvm::registerButtonTapCaptureMethods();
        tvm::registerScreenCaptureMethods();
        withoutMethod(uikit::UIApplication::classObject(), tvm::kSwizzledSendActionSelector, [&] {
            withoutMethod(uikit::UIViewController::classObject(), tvm::kSwizzledViewDidAppearSelector, [&] {
                auto screens = std::make_shared<tvm::ScreenChangeDetectorImpl>(
                    std::make_shared<tvm::UIViewControllerSourceType>(made->failedStartLog), made->stream,
                    now, made->failedStartLog);
                auto buttons = std::make_shared<tvm::ButtonTapDetectorImpl>(made->stream, now);
                makeOrchestrator(screens, buttons, made->failedStartLog)
                    ->startDetection(everything, made->window);
            });
        });
        made->failedStartLines = made->failedStartLog->lines();

        made->screenDetector = std::make_shared<tvm::ScreenChangeDetectorImpl>(
            std::make_shared<tvm::UIViewControllerSourceType>(made->log), made->stream, now, made->log);
        made->buttonDetector = std::make_shared<tvm::ButtonTapDetectorImpl>(made->stream, now);
        made->orchestrator = makeOrchestrator(made->screenDetector, made->buttonDetector, made->log);
        made->orchestrator->startDetection(everything, made->window);
        made->startLines = made->log->lines();
        made->log->clear();
        return made;
    }();
    return *capture;
}

/// Records the events of kind `T` published on the process capture's stream while it lives.
template <typename T>
class EventRecorder {
public:
    EventRecorder()
        : subscription_(
              processCapture().stream->events(tvm::EventKey<T>{}).sink([events = events_](const T& event) {
                  events->push_back(event);
              })) {}
    const std::vector<T>& events() const { return *events_; }

private:
    std::shared_ptr<std::vector<T>> events_ = std::make_shared<std::vector<T>>();  // before the subscription
    combine::AnyCancellable subscription_;
};

}  // namespace capturetest
