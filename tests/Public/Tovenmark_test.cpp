/*
 * Tests the public Tovenmark facade as a host calls it. Each test body runs in a process of its
 * own via FacadeTest::inFreshProcess, with the standard defaults pointed at a per-test temporary
 * folder and the SDK's log read back through a capturing sink filtered to subsystem "T-TVM". The
 * cases cover refused and repeated starts, starts without a window, file writes kept off the main
 * thread, what reports publish on the shared EventStream and when, property storage and its logged
 * failures, log levels, calls from many threads, language codes, and text that is not UTF-8, both
 * as kept locally and as sent to emulated services.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Events/ButtonTapEvent.hpp"
#include "PrivateSide/Common/Events/CustomEvent.hpp"
#include "PrivateSide/Common/Events/ScreenChangeEvent.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "Public/SharedOrchestrator.hpp"
#include "TovenmarkExperience/TovenmarkExperience.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/FileSystem.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/FrameworkInfo.hpp"
#include "support/FreshProcess.hpp"
#include "support/Paths.hpp"
#include "support/PresentationTestSupport.hpp"
#include "support/ReportedOperations.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

// Every test starts or uses the process-wide graph, whose work goes on after it: each runs its body in a
// process of its own, where the graph starts unbuilt.
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Used by tests that need no emulator; those that talk to one pass their own configuration.
const TovenmarkConfiguration kConfiguration(true, true, true);

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries this process's id, so test binaries running at the same time never
        // share defaults.
        folder_ = fs::temp_directory_path() / ("tvm-facade-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // Set before any body runs, so no property call in these tests reaches a defaults file
        // outside this folder.
        foundation::UserDefaults::setStandardFilePath(folder_ / "defaults.plist");
    }
    void TearDown() override { removeFolder(); }

    /// Runs `body` in a fresh process, which removes the folder it made for itself (its tear-down is
    /// this process's).
    void inFreshProcess(const std::function<void()>& body) {
        // Captures `body` by reference; the child removes its folder itself, and TearDown removes
        // it again in this process, which is harmless because removal ignores errors.
        tvmtest::inFreshProcess([&] {
            body();
            removeFolder();
        });
    }

    void removeFolder() {
        // The error is swallowed so a folder that is already gone or can't be removed never throws
        // from TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> messages;
        // Entries of other subsystems are skipped; the result keeps the order in which the sink
        // recorded them.
        for (const auto& entry : sink_->entries()) {
            if (entry.subsystem == "T-TVM") messages.push_back(entry.message);
        }
        return messages;
    }

    // A substring match, so callers may give only part of a line.
    bool logged(const std::string& text) const {
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<oslog::CapturingLogSink> sink_ = std::make_shared<oslog::CapturingLogSink>();
    // Built from `sink_`, which must therefore stay declared before it.
    oslog::ScopedLogSink scopedSink_{sink_};
    fs::path folder_;
};

// The scene is connected to the shared application and the window made key, so a start without a
// window can find it; the caller must keep the window alive.
std::shared_ptr<uikit::UIWindow> connectKeyWindow() {
    auto scene = std::make_shared<uikit::UIWindowScene>();
    uikit::UIApplication::shared().connectScene(scene);
    auto window = uikit::UIWindow::make(scene);
    window->makeKeyAndVisible();
    return window;
}

/// Releases the shared stream's buffer so that events reach subscribers at once.
void releaseEventStream() {
    // flush(0) is awaited on the global executor, and the wait polls until that task finishes; a
    // failed ASSERT here leaves only this function.
    auto flush = []() -> concurrency::Task<void> { co_await tvm::EventStream::shared()->flush(0); };
    auto task = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(flush));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return task.isFinished(); }));
}

// The sink callback may run on another thread, so events are appended and copied under `mutex`.
struct EventRecorder {
    std::mutex mutex;
    std::vector<tvm::Event> events;
    std::vector<tvm::Event> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
};

}  // namespace

// The empty key yields exactly two lines, the start line and the error, and no orchestrator is
// built; reading and writing the level afterwards doesn't build it either.
TEST_F(FacadeTest, EmptyKeyWritesTheStartAndErrorLinesAndBuildsNothing) {
    inFreshProcess([&] {
        Tovenmark::initialize("", kConfiguration);
        const auto written = lines();
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[1], "[T-TVM] Initialization failed: SDK Key cannot be empty.");
        EXPECT_EQ(tvm::sharedOrchestratorIfBuilt(), nullptr);
        // The level is read and written without building the graph.
        Tovenmark::setLogLevel(LogLevel::debug);
        EXPECT_EQ(Tovenmark::logLevel(), LogLevel::debug);
        EXPECT_EQ(tvm::sharedOrchestratorIfBuilt(), nullptr);
    });
}

// Only an empty key is refused, so three spaces start the SDK. The second call is skipped before
// its key is used: the stored key stays "   " and no line mentions "second-key".
TEST_F(FacadeTest, ABlankKeyStartsAndASecondStartIsSkipped) {
    inFreshProcess([&] {
        auto window = connectKeyWindow();
        Tovenmark::initialize("   ", window, kConfiguration);
        auto orchestrator =
            std::dynamic_pointer_cast<tvm::CoreOrchestrator>(tvm::sharedOrchestratorIfBuilt());
        ASSERT_NE(orchestrator, nullptr);
        EXPECT_TRUE(orchestrator->isInitialized());
        EXPECT_EQ(orchestrator->window(), window);
        // Captured off the call, on the main loop's next turns.
        EXPECT_TRUE(concurrency::MainLoop::shared().runUntil(
            [&] { return logged("Automatic metadata captured"); }, std::chrono::seconds(10)));

        Tovenmark::initialize("second-key", kConfiguration);
        EXPECT_TRUE(logged("Initialization skipped: SDK has already been initialized."));
        EXPECT_EQ(orchestrator->sdkKey(), "   ");
        for (const auto& line : lines()) EXPECT_EQ(line.find("second-key"), std::string::npos) << line;
    });
}

TEST_F(FacadeTest, AFirstStartWritesNoFileOnTheMainThread) {
    inFreshProcess([&] {
        // A first run: no vendor identifier and no defaults yet, in a configuration folder of this test's own
        // (the process is fresh, so the device is not created yet).
        const auto configuration = folder_ / "config";
        ::setenv("XDG_CONFIG_HOME", configuration.c_str(), 1);
        // Since XDG_CONFIG_HOME is set before the device exists, the vendor identifier is created
        // here rather than in the user's configuration.
        const auto identifierFile = configuration / "tovenmark-platform" / "identifierForVendor";
        struct Write {
            fs::path path;
            bool onMainThread;
        };
        std::mutex mutex;
        std::vector<Write> writes;
        // Writes can happen on any thread, so each one is recorded under the mutex together with
        // whether it ran on the main thread.
        foundation::setFileWriteObserver([&](const fs::path& path, foundation::FileWriteKind) {
            std::lock_guard lock(mutex);
            writes.push_back({path, concurrency::MainLoop::isMainThread()});
        });
        const auto written = [&](const fs::path& path) {
            std::lock_guard lock(mutex);
            return std::ranges::any_of(writes, [&](const Write& write) { return write.path == path; });
        };

        Tovenmark::initialize("key", connectKeyWindow(), kConfiguration);
        Tovenmark::setStringProperty("plan", "gold");
        // The capture of the automatic properties needs the vendor identifier, which a first run creates.
        EXPECT_TRUE(concurrency::MainLoop::shared().runUntil(
            [&] { return logged("Automatic metadata captured"); }, std::chrono::seconds(10)));
        // Polls until both the identifier file and the defaults file, which receives the "plan"
        // property, have been written at least once.
        EXPECT_TRUE(tvmtest::waitUntil([&] {
            return written(identifierFile) && written(folder_ / "defaults.plist");
        })) << "the identifier and the property were never written";
        EXPECT_TRUE(fs::exists(identifierFile));
        // The observer is cleared before the lock is taken, so no write can append while the list
        // is checked and the lambda's captures never outlive this scope.
        foundation::setFileWriteObserver(nullptr);

        std::lock_guard lock(mutex);
        for (const Write& write : writes)
            EXPECT_FALSE(write.onMainThread) << write.path << " written on the main thread";
    });
}

TEST_F(FacadeTest, StartWithoutAWindowNeedsAKeyWindow) {
    inFreshProcess([&] {
        // With no key window connected the start logs the hint below; the orchestrator is built
        // but stays uninitialized.
        Tovenmark::initialize("key", kConfiguration);
        EXPECT_TRUE(
            logged("Unable to retrieve the current key window. Please provide a UIWindow explicitly by using "
                   "the initialize(window:configuration:) method."));
        auto orchestrator =
            std::dynamic_pointer_cast<tvm::CoreOrchestrator>(tvm::sharedOrchestratorIfBuilt());
        ASSERT_NE(orchestrator, nullptr);
        EXPECT_FALSE(orchestrator->isInitialized());

        // A later start may succeed once there is a key window.
        auto window = connectKeyWindow();
        // The same call without a window now succeeds, because connectKeyWindow made a key window.
        Tovenmark::initialize("key", kConfiguration);
        EXPECT_TRUE(orchestrator->isInitialized());
        EXPECT_EQ(orchestrator->window(), window);
    });
}

TEST_F(FacadeTest, TextAndListScreenReportsPublishTheSameEvent) {
    inFreshProcess([&] {
        // Released first, so each report below reaches the recorder at once rather than waiting in
        // the buffer.
        releaseEventStream();
        auto recorder = std::make_shared<EventRecorder>();
        auto subscription =
            tvm::EventStream::shared()->eventSubject().sink([recorder](const tvm::Event& event) {
                std::lock_guard lock(recorder->mutex);
                recorder->events.push_back(event);
            });
        Tovenmark::reportScreenAppearance("Home");
        // The braced list and the vector give the same single Home/Screen hierarchy as the plain
        // name, and the empty list at 470 gives a disappearance with an empty hierarchy.
        Tovenmark::reportScreenAppearance({TovenmarkScreen("Home", "Screen")});
        Tovenmark::reportScreenAppearance(std::vector<TovenmarkScreen>{TovenmarkScreen("Home", "Screen")});
        Tovenmark::reportScreenDisappearance({});
        Tovenmark::reportEvent("checkout");
        Tovenmark::reportButtonTap("buy");

        const auto events = recorder->snapshot();
        // One event per call, in call order: three appearances, one disappearance, the custom
        // event and the tap.
        ASSERT_EQ(events.size(), 6u);
        for (int i = 0; i < 3; ++i) {
            const auto* change = std::get_if<tvm::ScreenChangeEvent>(&events[i]);
            ASSERT_NE(change, nullptr);
            EXPECT_EQ(change->screenHierarchy,
                      (std::vector<tvm::ScreenHierarchyElement>{{"Home", "Screen"}}));
            EXPECT_EQ(change->changeType, tvm::ScreenChangeType::appear);
            EXPECT_EQ(change->detectionType, tvm::DetectionType::manual);
        }
        const auto* empty = std::get_if<tvm::ScreenChangeEvent>(&events[3]);
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->screenHierarchy.empty());
        EXPECT_EQ(empty->changeType, tvm::ScreenChangeType::disappear);
        const auto* custom = std::get_if<tvm::CustomEvent>(&events[4]);
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->key, "CUSTOM_EVENT");
        EXPECT_EQ(custom->value, "checkout");
        // Timestamps are milliseconds since 1970, so the event must fall within the 60,000 ms
        // before now.
        const auto now = foundation::Date::now().millisecondsSince1970();
        EXPECT_LE(custom->timestamp, now);
        EXPECT_GT(custom->timestamp, now - 60'000);
        const auto* tap = std::get_if<tvm::ButtonTapEvent>(&events[5]);
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(tap->buttonIdentifier, "buy");
        EXPECT_EQ(tap->detectionType, tvm::DetectionType::manual);
    });
}

// Nothing releases the stream first, so the early event is held in its buffer.
TEST_F(FacadeTest, AReportBeforeStartBuildsTheGraphAndWaitsInTheBuffer) {
    inFreshProcess([&] {
        auto recorder = std::make_shared<EventRecorder>();
        auto subscription =
            tvm::EventStream::shared()->eventSubject().sink([recorder](const tvm::Event& event) {
                std::lock_guard lock(recorder->mutex);
                recorder->events.push_back(event);
            });
        Tovenmark::reportEvent("early");
        // The report alone builds the graph, though no start was made.
        EXPECT_NE(tvm::sharedOrchestratorIfBuilt(), nullptr);
        // Empty because the buffer holds the event; it comes through only after
        // releaseEventStream.
        EXPECT_TRUE(recorder->snapshot().empty());
        releaseEventStream();
        ASSERT_EQ(recorder->snapshot().size(), 1u);
        EXPECT_EQ(std::get<tvm::CustomEvent>(recorder->snapshot()[0]).value, "early");
    });
}

TEST_F(FacadeTest, AReportAsTheFirstCallStartsNoPoolThreadAndLeavesTheDefaultsFileUnread) {
    inFreshProcess([&] {
        // An unreadable defaults file is moved aside when it is read, so the move tells when that happened.
        const auto file = folder_ / "defaults.plist";
        // An unreadable defaults file is moved aside when read, so a rename seen by the observer
        // shows the moment it was read.
        std::ofstream(file) << "not a property list";
        std::mutex mutex;
        std::vector<fs::path> moved;
        foundation::setFileWriteObserver([&](const fs::path& path, foundation::FileWriteKind kind) {
            std::lock_guard lock(mutex);
            if (kind == foundation::FileWriteKind::renamed) moved.push_back(path);
        });
        const auto movedSoFar = [&] {
            std::lock_guard lock(mutex);
            return moved;
        };

        Tovenmark::reportEvent("early");
        ASSERT_NE(tvm::sharedOrchestratorIfBuilt(), nullptr);
        // Making a thread can take a millisecond of the host's thread; the pool is made when work comes.
        EXPECT_EQ(tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName), 0);
        EXPECT_TRUE(movedSoFar().empty()) << "building the graph read the defaults file";
        EXPECT_TRUE(fs::exists(file));

        // Reading a property is the first read of the defaults, so the bad file is renamed exactly
        // once and no longer exists at its path.
        EXPECT_EQ(Tovenmark::getStringProperty("plan"), std::nullopt);
        foundation::setFileWriteObserver(nullptr);
        EXPECT_EQ(movedSoFar(), std::vector<fs::path>{file});
        EXPECT_FALSE(fs::exists(file));
    });
}

// Each typed setter is read back with the same type, and valid calls log nothing.
TEST_F(FacadeTest, PropertiesRoundTripAndFailuresAreLoggedNotThrown) {
    inFreshProcess([&] {
        Tovenmark::setStringProperty("plan", "gold");
        Tovenmark::setNumberProperty("seats", 3.5);
        Tovenmark::setBoolProperty("trial", true);
        Tovenmark::setDateProperty("renewal", foundation::Date(700'000'000.25));
        EXPECT_EQ(Tovenmark::getStringProperty("plan"), "gold");
        EXPECT_EQ(Tovenmark::getNumberProperty("seats"), 3.5);
        EXPECT_EQ(Tovenmark::getBoolProperty("trial"), true);
        EXPECT_EQ(Tovenmark::getDateProperty("renewal"), foundation::Date(700'000'000.25));
        EXPECT_TRUE(lines().empty());

        // Another type than the stored one: no value, and the storage's line with the word "get".
        EXPECT_EQ(Tovenmark::getBoolProperty("plan"), std::nullopt);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_NE(lines()[0].find("get"), std::string::npos) << lines()[0];
        EXPECT_NE(lines()[0].find("plan"), std::string::npos) << lines()[0];

        // A reserved key is refused with the word "set" and nothing is stored.
        Tovenmark::setStringProperty("SDK_VERSION", "9");
        ASSERT_EQ(lines().size(), 2u);
        EXPECT_NE(lines()[1].find("set"), std::string::npos) << lines()[1];
        EXPECT_FALSE(
            foundation::UserDefaults::standard()->object("com.tovenmark.tvmsdk.SDK_VERSION").has_value());

        // Removal: an empty key is logged with "remove"; a real one is gone afterwards.
        Tovenmark::removeProperty("");
        ASSERT_EQ(lines().size(), 3u);
        EXPECT_NE(lines()[2].find("remove"), std::string::npos) << lines()[2];
        Tovenmark::removeProperty("plan");
        EXPECT_EQ(Tovenmark::getStringProperty("plan"), std::nullopt);
        EXPECT_EQ(lines().size(), 3u);
    });
}

TEST_F(FacadeTest, LevelNoneSilencesEveryLine) {
    inFreshProcess([&] {
        // With the level at none, neither the refused start nor the empty-key set writes a line.
        Tovenmark::setLogLevel(LogLevel::none);
        Tovenmark::initialize("", kConfiguration);
        Tovenmark::setStringProperty("", "x");
        EXPECT_TRUE(lines().empty());
    });
}

TEST_F(FacadeTest, CallsFromManyThreadsAfterAFailedStartNeitherBlockNorThrow) {
    inFreshProcess([&] {
        Tovenmark::initialize("", kConfiguration);  // refused: nothing is started
        std::vector<std::thread> threads;
        std::atomic<int> done{0};
        // Eight threads each run 50 rounds of every facade call. Starts alternate between an empty
        // key and "key", and both are refused because no key window exists.
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &done] {
                for (int i = 0; i < 50; ++i) {
                    Tovenmark::setNumberProperty("n" + std::to_string(t), i);
                    (void)Tovenmark::getNumberProperty("n" + std::to_string(t));
                    Tovenmark::reportEvent("e");
                    Tovenmark::reportScreenAppearance("s");
                    Tovenmark::removeProperty("gone");
                    Tovenmark::initialize(i % 2 ? "" : "key", kConfiguration);  // no key window: refused
                    Tovenmark::setLogLevel(i % 2 ? LogLevel::error : LogLevel::info);
                }
                ++done;
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(done.load(), 8);
        // Each thread writes only its own key, and its last round has i = 49, so "n3" ends at
        // 49.0.
        EXPECT_EQ(Tovenmark::getNumberProperty("n3"), 49.0);
    });
}

TEST_F(FacadeTest, SetLanguageSavesARecognisedCodeAndLogsAnUnknownOne) {
    inFreshProcess([&] {
        // Surrounding spaces and the newline are trimmed and the code is upper-cased: "  fr \n" is
        // saved as "FR".
        Tovenmark::setLanguage("  fr \n");
        const auto saved = tvm::PersistedStorageImpl::internal()->getString("T_Language");
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(*saved, "FR");
        EXPECT_TRUE(lines().empty());

        Tovenmark::setLanguage("123 ");
        ASSERT_EQ(lines().size(), 1u);
        // The rejected code is quoted exactly as given, trailing space included.
        EXPECT_EQ(lines()[0], "[T-TVM] Invalid language code: 123 ");
    });
}

namespace {

// Text a host hands in that is not UTF-8: a truncated sequence, a byte that never starts one and an
// encoded surrogate. A string of the platform holds each of them as U+FFFD, and so does the SDK.
const std::string kIllFormed = "caf\xC3 \xFFok \xED\xA0\x80";
// The text every entry below must report for kIllFormed.
const std::string kRepaired = "caf\uFFFD \uFFFDok \uFFFD\uFFFD\uFFFD";
// Well-formed text beyond ASCII, which comes through byte for byte.
const std::string kWellFormed = "caf\u00E9 \U0001F642 \u4E2D";

/// The custom property keys the standard defaults hold that begin with `lead`, `lead` taken off.
std::vector<std::string> customKeysAfter(const std::string& lead) {
    // Keys are matched on the custom prefix, a dot and `lead`, and returned with all of that
    // removed.
    const std::string stored = std::string(tvm::PersistedStorageImpl::customPrefix) + "." + lead;
    std::vector<std::string> keys;
    for (const auto& [key, value] : foundation::UserDefaults::standard()->dictionaryRepresentation())
        if (key.starts_with(stored)) keys.push_back(key.substr(stored.size()));
    return keys;
}

/// The key a property set under `lead` + `text` is kept under (`lead` taken off), once the host has read
/// it back and removed it with the same text; a description of the fault when it went otherwise.
template <typename Value, typename Set, typename Get>
std::string keptPropertyKey(const std::string& lead, const std::string& text, Value value, Set set, Get get) {
    set(lead + text, value);
    // Keys are listed, and the value read back, before removal, and removal happens before any
    // check returns, so a failed entry leaves no key behind to spoil the count for the next one.
    const auto kept = customKeysAfter(lead);
    const bool readBack = get(lead + text) == std::optional<Value>(value);
    Tovenmark::removeProperty(lead + text);
    // Exactly one key is expected under `lead`, since each type uses its own lead. The
    // angle-bracketed descriptions can never equal kRepaired, so a fault shows up as a mismatch.
    if (kept.size() != 1) return "<" + std::to_string(kept.size()) + " keys kept>";
    if (!readBack) return "<not read back>";
    if (!customKeysAfter(lead).empty()) return "<not removed>";
    return kept.front();
}

}  // namespace

TEST_F(FacadeTest, EveryTextTheHostHandsInIsTakenAsAStringOfThePlatformHoldsIt) {
    inFreshProcess([&] {
        releaseEventStream();
        auto recorder = std::make_shared<EventRecorder>();
        auto subscription =
            tvm::EventStream::shared()->eventSubject().sink([recorder](const tvm::Event& event) {
                std::lock_guard lock(recorder->mutex);
                recorder->events.push_back(event);
            });
        // The text the last published event of kind T carries, as `field` reads it.
        const auto published = [&]<typename T>(std::type_identity<T>, auto field) -> std::string {
            const auto events = recorder->snapshot();
            const T* event = events.empty() ? nullptr : std::get_if<T>(&events.back());
            return event ? field(*event) : "<no such event>";
        };
        const auto screenEvent = std::type_identity<tvm::ScreenChangeEvent>();
        const auto firstName = [](const tvm::ScreenChangeEvent& e) {
            return e.screenHierarchy.empty() ? "<no screen>" : e.screenHierarchy[0].screenName;
        };
        const auto firstType = [](const tvm::ScreenChangeEvent& e) {
            return e.screenHierarchy.empty() ? "<no screen>" : e.screenHierarchy[0].screenType;
        };

        // Pairs an input name, shown through SCOPED_TRACE, with the call that hands the text in
        // and reads back what was kept.
        struct Entry {
            const char* name;
            // Hands `text` in and answers the text the SDK kept of it.
            std::function<std::string(const std::string& text)> passText;
        };
        const std::vector<Entry> entries{
            {"string property value",
             [](const std::string& text) {
                 Tovenmark::setStringProperty("value", text);
                 return Tovenmark::getStringProperty("value").value_or("<not kept>");
             }},
            {"string property key",
             [](const std::string& text) {
                 return keptPropertyKey("s:", text, std::string("v"), Tovenmark::setStringProperty,
                                        Tovenmark::getStringProperty);
             }},
            {"number property key",
             [](const std::string& text) {
                 return keptPropertyKey("n:", text, 2.5, Tovenmark::setNumberProperty,
                                        Tovenmark::getNumberProperty);
             }},
            {"Boolean property key",
             [](const std::string& text) {
                 return keptPropertyKey("b:", text, true, Tovenmark::setBoolProperty,
                                        Tovenmark::getBoolProperty);
             }},
            {"date property key",
             [](const std::string& text) {
                 return keptPropertyKey("d:", text, foundation::Date(7.5), Tovenmark::setDateProperty,
                                        Tovenmark::getDateProperty);
             }},
            {"event name",
             [&](const std::string& text) {
                 Tovenmark::reportEvent(text);
                 return published(std::type_identity<tvm::CustomEvent>(),
                                  [](const tvm::CustomEvent& e) { return e.value; });
             }},
            {"screen name",
             [&](const std::string& text) {
                 Tovenmark::reportScreenAppearance(text);
                 return published(screenEvent, firstName);
             }},
            {"name of a screen in a list",
             [&](const std::string& text) {
                 Tovenmark::reportScreenDisappearance(
                     std::vector<TovenmarkScreen>{TovenmarkScreen(text, "Screen")});
                 return published(screenEvent, firstName);
             }},
            {"type of a screen in a list",
             [&](const std::string& text) {
                 Tovenmark::reportScreenAppearance({TovenmarkScreen("Home", text)});
                 return published(screenEvent, firstType);
             }},
            {"button identifier",
             [&](const std::string& text) {
                 Tovenmark::reportButtonTap(text);
                 return published(std::type_identity<tvm::ButtonTapEvent>(),
                                  [](const tvm::ButtonTapEvent& e) { return e.buttonIdentifier; });
             }},
            {"language, as its line gives it",
             [&](const std::string& text) {
                 // An invalid code is logged, so the language's kept text is the tail of its last
                 // line after the fixed lead.
                 Tovenmark::setLanguage(text);
                 const std::string lead = "[T-TVM] Invalid language code: ";
                 const auto written = lines();
                 return !written.empty() && written.back().starts_with(lead)
                            ? written.back().substr(lead.size())
                            : "<no line>";
             }},
        };
        // Each entry gets the ill-formed text, which must come back repaired, and then well-formed
        // text, which must come back unchanged.
        for (const auto& entry : entries) {
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(entry.passText(kIllFormed), kRepaired);
            EXPECT_EQ(entry.passText(kWellFormed), kWellFormed);
        }
    });
}

// What the services receive of host text that is not UTF-8: the SDK key is sent repaired, a property
// kept under its repaired key goes into the form's session as embedded data, and the screen and button
// reports carry the repaired texts; nothing fails to encode.
TEST_F(FacadeTest, HostTextThatIsNotUTF8ReachesTheServicesRepaired) {
    inFreshProcess([&] {
        emulator::Emulator::Options options;
        // Fixtures come from the sample project's directory, which supplies the form and the
        // session reply.
        options.fixturesDir = tvmtest::emulatorFixturesDir();  // the sample project's form and session reply
        emulator::Emulator emu(options);
        ASSERT_TRUE(emu.start());
        // Points the core, feedback and survey base URLs at the emulator while `services` lives.
        const tvmtest::FrameworkInfo services{{"CORE_API_BASE_URL", emu.baseUrl()},
                                              {"VOC_API_BASE_URL", emu.baseUrl()},
                                              {"SURVEY_BASE_URL", emu.baseUrl()}};
        emu.setFixture("report.json", "{}");
        emu.setFixture("sdkconfig.json",
                       R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)"
                       R"({"interceptName":"n","interceptId":"SI_host","interceptRevision":1}]})");
        // The service states texts in well-formed JSON: the repaired event name and property key.
        auto definition = nlohmann::json::parse(definitionstest::definitionShowingAfterEvent(
            "SI_host", "rate " + kRepaired, "NativeAppFeedback2", "NAF_checkout"));
        // The embedded data maps the repaired property key to "plan", so the session body shows
        // whether the property was found under its repaired key.
        definition["embeddedData"] = {
            {{"sourceData", {{"key", "plan " + kRepaired}, {"valueType", "STRING"}}},
             {"destinationEmbeddedData", {{"key", "plan"}}}}};
        emu.setFixture("intercepts/SI_host.json", definition.dump());

        auto& loop = concurrency::MainLoop::shared();
        presentationtest::Stage stage;
        Tovenmark::setLogLevel(LogLevel::debug);
        // The key carries the ill-formed text and must arrive repaired in the sdkKey query item.
        Tovenmark::initialize("key " + kIllFormed, stage.window, TovenmarkConfiguration(false, false, false));
        ASSERT_TRUE(
            loop.runUntil([&] { return logged("Processing of evaluation node EVENT started"); }, 20s));
        // Exactly one configuration fetch is expected; its target is parsed so the query value is
        // compared decoded.
        const auto configurations = emulator::requestsMatching(emu, "GET", "/mobile-sdk/v1/sdkconfig");
        ASSERT_EQ(configurations.size(), 1u);
        const auto address = foundation::URLComponents::parse(emu.baseUrl() + configurations[0].target);
        ASSERT_TRUE(address.has_value());
        std::optional<std::string> sentKey;
        for (const auto& item : address->queryItems().value_or(std::vector<foundation::URLQueryItem>{}))
            if (item.name == "sdkKey") sentKey = item.value;
        EXPECT_EQ(sentKey, "key " + kRepaired);

        Tovenmark::setStringProperty("plan " + kIllFormed, "gold " + kIllFormed);
        Tovenmark::reportScreenAppearance("Home " + kIllFormed);
        Tovenmark::reportButtonTap("buy " + kIllFormed);
        Tovenmark::reportEvent("rate " + kIllFormed);

        std::vector<emulator::RecordedRequest> sessions;
        // The wait's result is ignored; the size check that follows reports a missing session with
        // its own message.
        loop.runUntil(
            [&] {
                sessions =
                    emulator::requestsMatching(emu, "POST", "/brevola-survey-taking-service/v1/sessions");
                return !sessions.empty();
            },
            20s);
        ASSERT_EQ(sessions.size(), 1u) << "no form was shown for the event";
        // The value, set as "gold " plus ill-formed text, must arrive repaired as embedded data.
        EXPECT_EQ(nlohmann::json::parse(sessions[0].body).at("embeddedData"),
                  (nlohmann::json{{"plan", "gold " + kRepaired}}));
        // Builds the one-element segment list a report of an app element carries, in the exact
        // JSON text awaitReportedOperations matches on.
        const auto appElement = [](const char* type, const std::string& identifier) {
            return nlohmann::json::array(
                       {{{"category", "appElement"}, {"type", type}, {"identifier", identifier}}})
                .dump();
        };
        EXPECT_EQ(tvmtest::awaitReportedOperations(emu, appElement("Screen", "Home " + kRepaired), 1),
                  std::multiset<std::string>{"display"});
        EXPECT_EQ(tvmtest::awaitReportedOperations(emu, appElement("Button", "buy " + kRepaired), 1),
                  std::multiset<std::string>{"engage"});
        // Encoding failures are logged rather than thrown, so the log is checked for them.
        EXPECT_FALSE(logged("JSON encoding failed"));

        // Backgrounding starts the lifecycle jobs; waiting for zero keeps them from running after
        // the emulator is gone.
        foundation::NotificationCenter::defaultCenter()->post(
            uikit::UIApplication::didEnterBackgroundNotification);
        const auto orchestrator =
            std::dynamic_pointer_cast<tvm::CoreOrchestrator>(tvm::sharedOrchestratorIfBuilt());
        ASSERT_NE(orchestrator, nullptr);
        EXPECT_TRUE(loop.runUntil([&] { return orchestrator->pendingLifecycleJobs() == 0; }, 20s));
    });
}

// A host screen and button whose texts are not UTF-8 (a Latin-1 "é"), captured automatically from the
// host's own views: the display and engage reports reach the service with U+FFFD in their place, and
// nothing fails to encode.
TEST_F(FacadeTest, CapturedTextThatIsNotUTF8ReachesTheServiceRepaired) {
    inFreshProcess([&] {
        emulator::Emulator emu;
        ASSERT_TRUE(emu.start());
        const tvmtest::FrameworkInfo services{{"CORE_API_BASE_URL", emu.baseUrl()},
                                              {"VOC_API_BASE_URL", emu.baseUrl()},
                                              {"SURVEY_BASE_URL", emu.baseUrl()}};
        emu.setFixture("report.json", "{}");
        emu.setFixture("sdkconfig.json",
                       R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[]})");

        auto& loop = concurrency::MainLoop::shared();
        presentationtest::Stage stage;
        Tovenmark::setLogLevel(LogLevel::debug);
        // Waits for both lines, so automatic detection is running before the screen is presented.
        Tovenmark::initialize("key", stage.window, TovenmarkConfiguration(true, false, true));
        ASSERT_TRUE(loop.runUntil(
            [&] { return logged("Detection started.") && logged("SDK successfully initialized."); }, 20s));

        auto screen = std::make_shared<uikit::UIViewController>();
        screen->setTitle("Caf\xE9 screen");
        // The button spans x 10 to 130 and y 100 to 140.
        auto button = std::make_shared<uikit::UIButton>(uikit::CGRect::make(10, 100, 120, 40));
        button->setAccessibilityIdentifier("caf\xE9_button");
        auto hostRuns = std::make_shared<int>(0);
        button->addAction(std::make_shared<uikit::UIAction>([hostRuns](const auto&) { ++*hostRuns; }),
                          uikit::UIControlEvents::touchUpInside);
        screen->view()->addSubview(button);
        stage.present(screen);  // appears
        // The point (50, 120) lies inside that frame, so the tap lands on the button and must
        // return a hit view.
        ASSERT_NE(stage.window->tap(uikit::CGPoint{50, 120}, 1.0), nullptr);
        // The host's own action runs exactly once, so automatic capture doesn't swallow the tap.
        EXPECT_EQ(*hostRuns, 1);

        const auto appElement = [](const char* type, const std::string& identifier) {
            return nlohmann::json::array(
                       {{{"category", "appElement"}, {"type", type}, {"identifier", identifier}}})
                .dump();
        };
        // The Latin-1 byte in the title arrives as U+FFFD in the screen's display report.
        EXPECT_EQ(tvmtest::awaitReportedOperations(emu, appElement("Screen", "Caf\uFFFD screen"), 1),
                  std::multiset<std::string>{"display"});
        EXPECT_EQ(tvmtest::awaitReportedOperations(emu, appElement("Button", "caf\uFFFD_button"), 1),
                  std::multiset<std::string>{"engage"});
        EXPECT_FALSE(logged("JSON encoding failed"));

        foundation::NotificationCenter::defaultCenter()->post(
            uikit::UIApplication::didEnterBackgroundNotification);
        const auto orchestrator =
            std::dynamic_pointer_cast<tvm::CoreOrchestrator>(tvm::sharedOrchestratorIfBuilt());
        ASSERT_NE(orchestrator, nullptr);
        EXPECT_TRUE(loop.runUntil([&] { return orchestrator->pendingLifecycleJobs() == 0; }, 20s));
    });
}
