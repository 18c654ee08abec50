/*
 * Tests the Objective-C load hook that hands control to the automatic start. When the target is
 * missing or misnamed, the hook raises NSInternalInconsistencyException with a fixed reason, and
 * runLoadHooks turns that into one error log line instead of letting it out. A counting target
 * shows that the hook calls the class method once and that a second pass runs no hook. The
 * shared-runtime test checks that both classes sit under the root class and that registering them
 * again adds nothing. The last test drives a full launch in its own process: it pumps the main
 * loop until the orchestrator is built from the bundle settings, then checks that the facade and a
 * second trigger are each refused with one line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/AutoInit/ObjCAutoInit.hpp"
#include "PrivateSide/AutoInit/SwiftAutoInit.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "Public/SharedOrchestrator.hpp"
#include "TovenmarkExperience/Tovenmark.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/NSException.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/FreshProcess.hpp"
#include "support/Wait.hpp"

using foundation::PropertyListDictionary;
using tvm::ObjCAutoInit;
using tvm::SwiftAutoInit;

namespace {

using namespace std::chrono_literals;

// The tests match this text both against the exception and inside the logged error line, so any
// change to the hook's wording must be made here too.
const std::string kReason = "SwiftAutoInit class not found or missing performAutoInitFromObjC method.";

// Keeps only the entries of error type, in the order they were written, so the launcher check
// counts its error line without picking up info or debug output.
std::vector<std::string> errorMessages(const oslog::CapturingLogSink& sink) {
    std::vector<std::string> messages;
    for (const auto& entry : sink.entries())
        if (entry.type == oslog::OSLogType::error) messages.push_back(entry.message);
    return messages;
}

}  // namespace

// A build without the hand-over target is a fault of the framework: the hook raises the named exception,
// and the launcher logs it and carries on instead of ending the process.
TEST(ObjCAutoInitTest, AMissingTargetRaisesToTheLauncher) {
    // Each case pairs a label for SCOPED_TRACE with a set-up step, and each set-up leaves the
    // runtime without a usable target in a different way.
    struct Case {
        const char* name;
        std::function<void(objc::Runtime&)> setUp;
    };
    const Case cases[] = {
        {"no such class", [](objc::Runtime&) {}},
        {"class without the class method",
         [](objc::Runtime& runtime) {
             // The class is found under the target's name, but its only method has a different
             // name from the one the hook calls.
             objc::MethodTable methods;
             methods.emplace("performAutoInit",
                             [](const objc::Class&, const objc::Arguments&) { return std::any(); });
             ASSERT_TRUE(runtime.registerClass(std::string(SwiftAutoInit::className),
                                               objc::Runtime::rootClassName, std::move(methods)));
         }},
        {"class method under another class name",
         [](objc::Runtime& runtime) {
             objc::MethodTable methods;
             // The right selector sits under the literal name "SwiftAutoInit". The case expects a
             // raise, so it passes only while SwiftAutoInit::className is some other string.
             methods.emplace(std::string(SwiftAutoInit::performSelector),
                             [](const objc::Class&, const objc::Arguments&) { return std::any(); });
             ASSERT_TRUE(
                 runtime.registerClass("SwiftAutoInit", objc::Runtime::rootClassName, std::move(methods)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh runtime, so a class registered by one case can never satisfy the
        // next.
        objc::Runtime runtime;
        c.setUp(runtime);
        // Registering the hook succeeds even without a target, because the failure only shows once
        // the hook runs.
        ASSERT_TRUE(tvm::registerObjCAutoInit(runtime));

        try {
            // Calling load directly lets the test inspect the raw exception before any launcher
            // catches it.
            ObjCAutoInit::load(runtime);
            // This is reached only if load returned normally; ADD_FAILURE records the failure and
            // lets the loop go on.
            ADD_FAILURE() << "the hook did not raise";
        } catch (const objc::NSException& exception) {
            EXPECT_EQ(exception.name(), objc::NSInternalInconsistencyException);
            EXPECT_EQ(exception.reason(), kReason);
            EXPECT_TRUE(exception.userInfo().empty());
        }

        // The capture sink is installed only after the direct call, so it counts only what the
        // launcher logs.
        auto sink = std::make_shared<oslog::CapturingLogSink>();
        oslog::ScopedLogSink installed(sink);
        std::size_t ran = 0;
        // runLoadHooks must swallow the exception, and it still counts the raising hook as one
        // that ran.
        EXPECT_NO_THROW(ran = runtime.runLoadHooks());
        EXPECT_EQ(ran, 1u);
        const auto errors = errorMessages(*sink);
        // Exactly one error line is expected, and it must name both the exception and its reason.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(objc::NSInternalInconsistencyException), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(kReason), std::string::npos) << errors[0];
    }
}

TEST(ObjCAutoInitTest, TheLoadHookHandsOverOnceToTheTargetClass) {
    objc::Runtime runtime;
    // The counter is shared through a shared_ptr, so the method closure the runtime stores keeps
    // it alive.
    auto handedOver = std::make_shared<std::atomic<int>>(0);
    objc::MethodTable methods;
    methods.emplace(std::string(SwiftAutoInit::performSelector),
                    [handedOver](const objc::Class&, const objc::Arguments&) {
                        ++*handedOver;
                        return std::any();
                    });
    ASSERT_TRUE(runtime.registerClass(std::string(SwiftAutoInit::className), objc::Runtime::rootClassName,
                                      std::move(methods)));
    ASSERT_TRUE(tvm::registerObjCAutoInit(runtime));

    // The first pass runs the single pending hook, which calls the target's class method once.
    EXPECT_EQ(runtime.runLoadHooks(), 1u);
    EXPECT_EQ(handedOver->load(), 1);
    // The second pass finds no pending hook and returns 0, and the counter stays at 1, so a hook
    // runs at most once per runtime.
    EXPECT_EQ(runtime.runLoadHooks(), 0u);
    EXPECT_EQ(handedOver->load(), 1);
}

// Loading the framework registered both classes in the shared runtime; registering again (as a program
// linking the framework statically may) changes nothing.
TEST(ObjCAutoInitTest, BothClassesAreRegisteredAtLoadAndRegistrationIsIdempotent) {
    // The process-wide runtime already holds the classes registered when the framework loaded, so
    // its names are taken as the baseline before registering again.
    auto& shared = objc::Runtime::shared();
    const auto before = shared.classNames();
    tvm::registerAutoInitClasses(shared);
    // An equal name list means a second registration added and duplicated no class.
    EXPECT_EQ(shared.classNames(), before);

    const objc::Class* hook = shared.lookUpClass(ObjCAutoInit::className);
    const objc::Class* target = shared.lookUpClass(SwiftAutoInit::className);
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(target, nullptr);
    const objc::Class* root = shared.lookUpClass(objc::Runtime::rootClassName);
    EXPECT_EQ(hook->superclass(), root);
    EXPECT_EQ(target->superclass(), root);
    // The hook answers the runtime's load selector and the target answers the selector the hook
    // calls; the load path needs both.
    EXPECT_TRUE(hook->respondsToClassMethod(objc::Runtime::loadSelector));
    EXPECT_TRUE(target->respondsToClassMethod(SwiftAutoInit::performSelector));
}

// The whole path with the real facade: the application start runs the hook, the framework starts from
// the host's Info.plist on the main actor, and later starts by any route are refused. The process-wide
// framework must not have started yet, and its work goes on after the test: a process of its own.
TEST(AutoInitLaunchTest, FinishingLaunchStartsTheFrameworkFromTheHostSettingsOnce) {
    // The body runs in its own process because the shared orchestrator, main bundle, application
    // and defaults are process-wide and stay changed after it.
    tvmtest::inFreshProcess([] {
        namespace fs = std::filesystem;
        // The pid in the folder name keeps concurrent runs from sharing one defaults file.
        const fs::path folder = fs::temp_directory_path() / ("tvm-autoinit-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // Standard defaults go to a file in the temporary folder, so whatever the framework stores
        // there is removed at the end.
        foundation::UserDefaults::setStandardFilePath(folder / "defaults.plist");
        auto sink = std::make_shared<oslog::CapturingLogSink>();
        oslog::ScopedLogSink installed(sink);
        // Re-reads the sink on each call, keeping only the framework's subsystem, so later counts
        // include newly written lines.
        auto lines = [&] {
            std::vector<std::string> messages;
            for (const auto& entry : sink->entries())
                if (entry.subsystem == "T-TVM") messages.push_back(entry.message);
            return messages;
        };
        // A line counts only when it equals the whole prefixed message, not when it merely
        // contains it.
        auto count = [&](const std::string& message) {
            return std::ranges::count(lines(), "[T-TVM] " + message);
        };

        const std::string key = "auto-init-key-0042";
        // The settings give a key and turn one switch off, leaving the other two absent; the
        // started line below shows the absent ones as true.
        foundation::Bundle::setMain(foundation::Bundle::make(PropertyListDictionary{
            {"CFBundleIdentifier", "com.example.host"},
            {"Tovenmark", PropertyListDictionary{{"SdkKey", key}, {"ButtonAutoCaptureUIKit", false}}}}));
        // A connected scene with a key window gives the orchestrator a window to take, and the
        // test checks that window below.
        auto scene = std::make_shared<uikit::UIWindowScene>();
        uikit::UIApplication::shared().connectScene(scene);
        auto window = uikit::UIWindow::make(scene);
        window->makeKeyAndVisible();

        uikit::UIApplication::shared().finishLaunching();
        std::shared_ptr<tvm::CoreOrchestrator> orchestrator;
        // The dynamic cast yields null until the orchestrator is built, so the predicate stays
        // false until it exists and reports itself initialized, or until ten seconds pass.
        ASSERT_TRUE(concurrency::MainLoop::shared().runUntil(
            [&] {
                orchestrator =
                    std::dynamic_pointer_cast<tvm::CoreOrchestrator>(tvm::sharedOrchestratorIfBuilt());
                return orchestrator && orchestrator->isInitialized();
            },
            10s));
        EXPECT_EQ(orchestrator->sdkKey(), key);
        EXPECT_EQ(orchestrator->window(), window);
        // The metadata shows the switches as text (the two absent ones "true", the one from the
        // settings "false") and never the key.
        EXPECT_EQ(
            count("Auto-init started. [\"screenAutoCaptureUIKit\": \"true\", \"screenAutoCaptureSwiftUI\": "
                  "\"true\", \"buttonAutoCaptureUIKit\": \"false\"]"),
            1);

        // The host starts as well: the orchestrator refuses the second start and keeps the first key.
        Tovenmark::initialize("host-key", TovenmarkConfiguration(true, true, true));
        EXPECT_EQ(count("Initialization skipped: SDK has already been initialized."), 1);
        EXPECT_EQ(orchestrator->sdkKey(), key);

        // Another trigger of the automatic start is refused by its once rule.
        auto again = SwiftAutoInit::performAutoInitFromObjC();
        // The second trigger also returns a task that finishes only while the main loop runs.
        ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return again.isFinished(); }, 10s));
        EXPECT_EQ(count("Auto-init called multiple times: ignoring subsequent calls."), 1);
        // The refused trigger never reaches the orchestrator, so the count of skip lines stays at
        // one.
        EXPECT_EQ(count("Initialization skipped: SDK has already been initialized."), 1);

        // No framework line may contain the SDK key.
        for (const auto& line : lines()) EXPECT_EQ(line.find(key), std::string::npos) << line;
        // The error_code overload keeps a leftover file from throwing during cleanup.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });
}
