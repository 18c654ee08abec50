/*
 * Tests a key-value store kept as a property-list file. The tests cover values of every kind
 * surviving a reopen, setters that return before the disk write and coalesced pending writes, and
 * writes through a temporary file that a fault injector stops at each stage. They also cover many
 * threads writing at once, corrupt or unreadable files, stale temporary files, the per-process
 * standard store, the default file path and the flush at process exit. TemporaryFolder gives each
 * test its own folder, and loggedLines collects what the store writes to stderr.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/FreshProcess.hpp"
#include "support/Paths.hpp"
#include "support/Wait.hpp"

using namespace foundation;
namespace fs = std::filesystem;
using Stage = UserDefaults::PersistStage;
using namespace std::chrono_literals;

namespace {

// A folder unique to one test, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable string and its
        // buffer is passed.
        std::string pattern = (fs::temp_directory_path() / "tvm-defaults-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        // The error code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(path_))
            result.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted before the tests compare them
        // with fixed lists.
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    fs::path path_;
};

// Reads in binary mode so that bytes compare exactly; a file that cannot be opened reads as an
// empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, std::string_view bytes) {
    // Truncates, so earlier contents never show through shorter new ones.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Tells whether the caller runs on a thread of the global executor by comparing thread names;
// Linux limits a thread name to 16 bytes with its terminator, hence the buffer size.
bool onPoolThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string_view(name) == concurrency::GlobalExecutor::threadName;
}

// A value of every kind the store keeps.
PropertyListDictionary everyKind() {
    // The integer lies beyond the 32-bit range, and the two dates lie before and well after the
    // reference point, so narrowing or date clamping would show as a mismatch after the reopen.
    return {
        {"data", PropertyListData{0, 1, 2, 255}},
        {"text",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"integer", std::int64_t{-9'000'000'000}},
        {"real", 0.1},
        {"flag", true},
        {"old", PropertyListDate{-6'342'969'600.0}},
        {"future", PropertyListDate{15'760'008'000.0}},
        {"list", PropertyListArray{1, "two", PropertyListArray{}}},
        {"nested", PropertyListDictionary{{"inner", false}}},
    };
}

}  // namespace

TEST(UserDefaults, ValuesSurviveClosingAndReopeningTheStore) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.plist";
    {
        UserDefaults defaults(file);
        for (const auto& [key, value] : everyKind()) EXPECT_TRUE(defaults.set(value, key));
        // Removing a key that was set and a key that never existed must both leave the other
        // values intact.
        defaults.set("gone soon", "removed");
        defaults.removeObject("removed");
        defaults.removeObject("never there");
        EXPECT_EQ(defaults.string("text"),
                  "Gr\xC3\xBC\xC3\x9F"
                  "e");
        EXPECT_EQ(defaults.string("integer"), std::nullopt);  // typed reads answer only their own kind
    }                                                         // closing flushes
    UserDefaults reopened(file);
    // Whole-store equality after the reopen proves every kind, the removals included, went through
    // the flush that closing performs.
    EXPECT_EQ(reopened.dictionaryRepresentation(), everyKind());
    EXPECT_EQ(reopened.data("data"), (PropertyListData{0, 1, 2, 255}));
    // Read in place: only data is handed to the reader, and only when it is there.
    PropertyListData read;
    // The reader is called with a view of the stored bytes and copies them out before it returns.
    EXPECT_TRUE(reopened.readData(
        "data", [&read](std::span<const std::uint8_t> bytes) { read.assign(bytes.begin(), bytes.end()); }));
    EXPECT_EQ(read, (PropertyListData{0, 1, 2, 255}));
    int calls = 0;
    const auto count = [&calls](std::span<const std::uint8_t>) { ++calls; };
    EXPECT_FALSE(reopened.readData("text", count));
    EXPECT_FALSE(reopened.readData("removed", count));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(reopened.integer("integer"), -9'000'000'000);
    // A real read widens the stored integer, and -9e9 is exactly representable as a double.
    EXPECT_EQ(reopened.real("integer"), -9e9);
    EXPECT_EQ(reopened.boolean("flag"), true);
    EXPECT_EQ(reopened.date("old"), PropertyListDate{-6'342'969'600.0});
    EXPECT_EQ(reopened.object("removed"), std::nullopt);
    // The file is a property list any reader understands.
    const auto decoded = PropertyListSerialization::propertyList(readAll(file));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, PropertyListValue(everyKind()));
}

TEST(UserDefaults, SettersNeverWaitForTheDiskAndPendingWritesCoalesce) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.plist";
    // Held through a shared pointer because the store keeps a copy of the injector, which may
    // still run on a pool thread.
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        std::vector<bool> writesOnPool;
    };
    auto gate = std::make_shared<Gate>();
    UserDefaults::Options options;
    // Returning false means no fault, so the write goes on. Only the temporaryCreated stage
    // blocks, until the test opens the gate, and each write that reaches it records whether it
    // runs on the pool.
    options.faultInjector = [gate](Stage stage) {
        if (stage != Stage::temporaryCreated) return false;
        std::unique_lock lock(gate->mutex);
        gate->writesOnPool.push_back(onPoolThread());
        gate->released.wait(lock, [&] { return gate->open; });  // the disk is stuck
        return false;
    };
    UserDefaults defaults(file, options);
    auto writes = [&] {
        std::lock_guard lock(gate->mutex);
        return gate->writesOnPool.size();
    };

    defaults.set(0, "key0");
    // Waits until the first write is blocked inside its disk step before the hundred setters run.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return writes() == 1; }));
    // The first write is stuck on the disk; these return at once and read back at once.
    for (int i = 1; i <= 100; ++i) {
        // Each set returns and reads back at once even though a write is blocked, so setters never
        // wait on the disk.
        ASSERT_TRUE(defaults.set(i, "key" + std::to_string(i)));
        ASSERT_EQ(defaults.integer("key" + std::to_string(i)), i);
    }
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->released.notify_all();
    // Waits for the blocked write and for the write that follows it, and reports that both
    // succeeded.
    EXPECT_TRUE(defaults.synchronize());
    // The stuck write, then one write for all hundred changes made meanwhile.
    EXPECT_EQ(writes(), 2u);
    {
        std::lock_guard lock(gate->mutex);
        EXPECT_TRUE(gate->writesOnPool.front());  // off the caller's thread
    }

    UserDefaults reopened(file);
    // key0 through key100 give 101 keys.
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), 101u);
    EXPECT_EQ(reopened.integer("key100"), 100);
}

// A crash at any point of a write leaves the previous file as it was.
TEST(UserDefaults, ACrashDuringAWriteLosesNothingStoredBefore) {
    // Each row names the stage at which the injector reports a crash, and whether the new value is
    // expected on disk afterwards.
    struct Case {
        Stage stage;
        bool newValueOnDisk;  // only once the rename has happened
    };
    for (const Case c : {Case{Stage::temporaryCreated, false}, Case{Stage::temporaryWritten, false},
                         Case{Stage::temporarySynced, false}, Case{Stage::replaced, true}}) {
        // SCOPED_TRACE labels any failure in this iteration with the stage's number.
        SCOPED_TRACE(static_cast<int>(c.stage));
        TemporaryFolder folder;
        const fs::path file = folder.path() / "defaults.plist";
        {
            UserDefaults before(file);
            before.set("kept", "old");
            ASSERT_TRUE(before.synchronize());
        }
        // The bytes of the last good file, compared byte for byte after the failed write.
        const std::string bytesBefore = readAll(file);

        UserDefaults::Options options;
        // A true result from the injector makes the write fail at exactly that stage.
        options.faultInjector = [stage = c.stage](Stage reached) { return reached == stage; };
        {
            UserDefaults crashing(file, options);
            crashing.set("lost", "new");
            // synchronize reports the injected failure as false.
            EXPECT_FALSE(crashing.synchronize());
            if (!c.newValueOnDisk) {
                // Before the rename the old file must be unchanged; after it the file already
                // holds the new value, so this check is skipped for that row.
                EXPECT_EQ(readAll(file), bytesBefore);
            }
        }
        UserDefaults after(file);  // a leftover temporary file does not disturb the next start
        EXPECT_EQ(after.string("old"), "kept");
        EXPECT_EQ(after.string("new").has_value(), c.newValueOnDisk);
    }
}

// Eight threads each set 250 keys of their own, plus one key per thread that they overwrite on
// every pass, while another thread keeps flushing. The store must end with 8 × (250 + 1) = 2008
// keys in memory and on disk.
TEST(UserDefaults, EightThreadsSettingAndReadingAtOnceLoseNoWrite) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.plist";
    constexpr int kThreads = 8;
    constexpr int kKeysPerThread = 250;
    {
        UserDefaults defaults(file);
        std::atomic<int> finished{0};
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Only thread t writes "t<t>-<i>" and "last-<t>", so each read that follows must see
            // that thread's own latest value; any mismatch means a write was lost or reordered.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kKeysPerThread; ++i) {
                    const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                    defaults.set(std::int64_t{t * 100'000 + i}, key);
                    defaults.set(key, "last-" + std::to_string(t));  // a key each thread keeps overwriting
                    if (defaults.integer(key) != t * 100'000 + i) ++mismatches;
                    if (defaults.string("last-" + std::to_string(t)) != key) ++mismatches;
                }
                ++finished;
            });
        }
        // Flushes race with the setters.
        std::thread flusher([&] {
            while (finished.load() < kThreads) defaults.synchronize();
        });
        for (auto& thread : threads) thread.join();
        flusher.join();
        EXPECT_EQ(mismatches.load(), 0);
        EXPECT_EQ(defaults.dictionaryRepresentation().size(), std::size_t{kThreads * (kKeysPerThread + 1)});
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), std::size_t{kThreads * (kKeysPerThread + 1)});
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeysPerThread; ++i) {
            ASSERT_EQ(reopened.integer("t" + std::to_string(t) + "-" + std::to_string(i)), t * 100'000 + i);
        }
        // The last pass has i = 249, so the shared key must hold that key's name.
        EXPECT_EQ(reopened.string("last-" + std::to_string(t)), "t" + std::to_string(t) + "-249");
    }
}

TEST(UserDefaults, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    // A valid property list with its last 10 bytes cut off.
    const std::string truncated = [] {
        auto bytes = *PropertyListSerialization::data(PropertyListDictionary{{"a", "b"}});
        return std::string(bytes.begin(), bytes.end() - 10);
    }();
    // Well-formed, but its top level is an array instead of a dictionary, which the store also
    // treats as corrupt.
    const std::string topLevelArray = [] {
        auto bytes = *PropertyListSerialization::data(PropertyListArray{1, 2});
        return std::string(bytes.begin(), bytes.end());
    }();
    struct Case {
        std::string name;
        std::string contents;
    };
    for (const auto& c : {Case{"garbage", "not a property list at all"}, Case{"truncated", truncated},
                          Case{"array at the top", topLevelArray}, Case{"empty file", ""},
                          Case{"broken XML", "<plist><dict><key>a</key>"}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const fs::path file = folder.path() / "defaults.plist";
        writeAll(file, c.contents);

        // Captures stderr so the test can count the one log line that the load writes.
        testing::internal::CaptureStderr();
        {
            UserDefaults defaults(file);
            EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
            defaults.set("fresh", "state");
        }
        const std::string log = testing::internal::GetCapturedStderr();
        // Exactly one line, and it names the file.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(file.string()), std::string::npos) << log;

        // The closing flush writes a new file next to the moved-aside copy, so there are two
        // entries; the sort puts the original name first.
        const auto names = folder.names();
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "defaults.plist");
        EXPECT_TRUE(names[1].starts_with("defaults.plist.corrupt-")) << names[1];
        EXPECT_EQ(readAll(folder.path() / names[1]), c.contents);  // kept byte for byte
        // The new file holds only what was set after the corrupt one was moved aside.
        EXPECT_EQ(UserDefaults(file).string("state"), "fresh");
    }
}

TEST(UserDefaults, RefusesValuesAPropertyListCannotHoldAndKeepsWriting) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.plist";
    testing::internal::CaptureStderr();
    {
        UserDefaults defaults(file);
        // set must refuse these byte strings whether they come as a value or as a key and return
        // false; nothing is stored under the key.
        EXPECT_FALSE(defaults.set(std::string("\xC3\x28"), "bad text"));
        EXPECT_FALSE(defaults.set("value", std::string("\xFF")));
        EXPECT_EQ(defaults.object("bad text"), std::nullopt);
        // A refused value does not stop later sets or the flush.
        EXPECT_TRUE(defaults.set("fine", "good"));
        EXPECT_TRUE(defaults.synchronize());
    }
    // Discards the captured log of the refusals.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(UserDefaults(file).string("good"), "fine");
}

// The standard store is made once per process: each test of it runs in a process of its own.
TEST(UserDefaults, TheStandardStoreLivesWhereTheHostPointsIt) {
    tvmtest::inFreshProcess([] {
        TemporaryFolder folder;
        UserDefaults::setStandardFilePath(folder.path() / "first.plist");
        auto standard = UserDefaults::standard();
        // Both calls must return the same shared store.
        EXPECT_EQ(standard, UserDefaults::standard());
        standard->set("one", "which");
        ASSERT_TRUE(standard->synchronize());

        // Moving it flushes to the old file and reads the new one.
        UserDefaults::setStandardFilePath(folder.path() / "second.plist");
        // The set is made while the store points at second.plist; the move to third.plist must
        // flush it there before reading the new file.
        standard->set("pending", "before move");
        UserDefaults::setStandardFilePath(folder.path() / "third.plist");
        // third.plist does not exist yet, so a value from first.plist must not carry over.
        EXPECT_EQ(standard->string("which"), std::nullopt);
        EXPECT_EQ(standard->filePath(), folder.path() / "third.plist");
        EXPECT_EQ(UserDefaults(folder.path() / "first.plist").string("which"), "one");
        EXPECT_EQ(UserDefaults(folder.path() / "second.plist").string("before move"), "pending");
    });
}

TEST(UserDefaults, TheStandardStoreReadsItsFileOnFirstUseNotWhenMade) {
    tvmtest::inFreshProcess([] {
        TemporaryFolder folder;
        const auto file = folder.path() / "standard.plist";
        // A file that is not a property list, so that the first read must move it aside.
        std::ofstream(file) << "not a property list";
        testing::internal::CaptureStderr();
        UserDefaults::setStandardFilePath(file);
        // Making the store must not read its file yet.
        auto standard = UserDefaults::standard();
        // An unreadable file is moved aside when it is read: still in place, so not read yet.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"standard.plist"});
        // The first read loads the file, finds it corrupt and moves it aside, leaving one renamed
        // copy and no new file.
        EXPECT_EQ(standard->string("any"), std::nullopt);
        const auto names = folder.names();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with("standard.plist.corrupt-")) << names[0];
    });
}

TEST(UserDefaults, TheDefaultFileIsNamedByTheMainBundleUnderTheConfigurationFolder) {
    TemporaryFolder folder;
    // The environment is process-wide, so the old value is saved and put back at the end.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    Bundle::setMain(Bundle::make({{"CFBundleIdentifier", "com.example.host"}}));
    // The path is <XDG_CONFIG_HOME>/<bundle identifier>/UserDefaults.plist.
    EXPECT_EQ(UserDefaults::defaultStandardFilePath(),
              folder.path() / "com.example.host" / "UserDefaults.plist");
    // An identifier that could climb out of the folder is not used as a folder name.
    Bundle::setMain(Bundle::make({{"CFBundleIdentifier", "../escape"}}));
    // With "../escape" the file still lies two levels below the configuration folder, and its
    // folder is not named "..".
    EXPECT_EQ(UserDefaults::defaultStandardFilePath().parent_path().parent_path(), folder.path());
    EXPECT_NE(UserDefaults::defaultStandardFilePath().parent_path().filename(), "..");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_NE(UserDefaults::defaultStandardFilePath().string().find("/.config/"), std::string::npos);
    if (previous) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // Clears the main bundle so that later tests start without one.
    Bundle::setMain(nullptr);
}

TEST(UserDefaults, ProcessExitFlushesWhatIsPending) {
    // The child process runs this body again from the start, so the file has a fixed place.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path folder = tvmtest::buildDir() / "tests" / "UserDefaults-exit-flush";
    const fs::path file = folder / "defaults.plist";
    fs::remove_all(folder);
    // The injector fails every stage reached on a pool thread, so background writes never land.
    // The store is allocated and never deleted, so no destructor flushes it either, and the value
    // can reach the file only through what runs inside std::exit.
    EXPECT_EXIT(
        {
            // Writes behind on the pool stop dead, so only the exit flush can put the value on disk.
            UserDefaults::Options options;
            options.faultInjector = [](Stage) { return onPoolThread(); };
            static UserDefaults* defaults = new UserDefaults(file, options);
            defaults->set("written at exit", "pending");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Read in the parent after the child has exited with code 0.
    EXPECT_EQ(UserDefaults(file).string("pending"), "written at exit");
    fs::remove_all(folder);
}

namespace {

// The platform log lines written while `body` runs.
template <typename Body>
std::vector<std::string> loggedLines(Body&& body) {
    // Splits the captured stderr into lines; text after the last newline is dropped.
    testing::internal::CaptureStderr();
    body();
    const std::string text = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

}  // namespace

// A file the store cannot read may hold the host's data: it is never written over, and nothing waits on
// it. A file that is simply gone by the time it is opened is created on the first write.
TEST(UserDefaults, AFileThatCannotBeReadIsLeftAsItIsAndNothingWaitsOnIt) {
    const std::string hostData = [] {
        auto bytes = *PropertyListSerialization::data(PropertyListDictionary{{"host", "data"}});
        return std::string(bytes.begin(), bytes.end());
    }();
    // noPermission and refusedOpen leave the host's data in the file, directory and fifo put
    // something other than a regular file there, and vanishes has the file removed just before the
    // open.
    enum class Kind { noPermission, refusedOpen, directory, fifo, vanishes };
    struct Case {
        const char* name;
        Kind kind;
    };
    for (const Case c : {Case{"no permission", Kind::noPermission}, Case{"open refused", Kind::refusedOpen},
                         Case{"a directory", Kind::directory}, Case{"a FIFO", Kind::fifo},
                         Case{"vanishes before the open", Kind::vanishes}}) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits, so this row cannot fail the read; refusedOpen reaches the
        // same failure through the open seam.
        if (c.kind == Kind::noPermission && ::geteuid() == 0) {
            // Root reads any file; the seam row below covers what such a process sees.
            continue;
        }
        TemporaryFolder folder;
        const fs::path file = folder.path() / "defaults.plist";
        UserDefaults::Options options;
        switch (c.kind) {
            case Kind::noPermission:
                writeAll(file, hostData);
                fs::permissions(file, fs::perms::none);
                break;
            case Kind::refusedOpen:
                writeAll(file, hostData);
                // Every open through the seam fails with EACCES, as a refused read would.
                options.openFile = [](const char*, int) {
                    errno = EACCES;
                    return -1;
                };
                break;
            case Kind::directory:
                fs::create_directory(file);
                break;
            case Kind::fifo:
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                break;
            case Kind::vanishes:
                writeAll(file, hostData);
                // The file is unlinked right before the real open, which then fails as for a
                // missing file.
                options.openFile = [](const char* path, int flags) {
                    ::unlink(path);  // another process removes it just before the open
                    return ::open(path, flags);
                };
                break;
        }

        bool synchronized = false;
        const auto lines = loggedLines([&] {
            // Opening runs on another thread with a 10 s limit, because opening a FIFO for reading
            // blocks until a writer appears.
            auto opened = std::async(std::launch::async, [&] {
                UserDefaults defaults(file, options);
                EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
                EXPECT_TRUE(defaults.set("ours", "key"));
                EXPECT_EQ(defaults.string("key"), "ours");  // kept in memory either way
                synchronized = defaults.synchronize();
            });
            if (opened.wait_for(10s) != std::future_status::ready) {
                ADD_FAILURE() << "opening the store blocked";
                // Release a reader stuck on the FIFO so that the test can end.
                const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
            opened.wait();
        });

        if (c.kind == Kind::vanishes) {
            // Nothing was there to lose: the store works as with a missing file, silently.
            EXPECT_TRUE(synchronized);
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(UserDefaults(file).string("key"), "ours");
            continue;
        }
        // Every other row keeps values in memory only, so synchronize fails, one line names the
        // file and says so, and no temporary file or moved-aside copy appears.
        EXPECT_FALSE(synchronized);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("in memory only"), std::string::npos) << lines[0];
        EXPECT_EQ(folder.names(), std::vector<std::string>{"defaults.plist"});  // no temporary, no copy
        struct stat info {};
        ASSERT_EQ(::lstat(file.c_str(), &info), 0);
        switch (c.kind) {
            case Kind::directory:
                EXPECT_TRUE(S_ISDIR(info.st_mode));
                break;
            case Kind::fifo:
                EXPECT_TRUE(S_ISFIFO(info.st_mode));
                break;
            default:
                // Permissions are restored so the file can be read back and the folder removed.
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
                EXPECT_EQ(readAll(file), hostData);  // byte for byte
                break;
        }
    }
}

// A process killed mid-write leaves its temporary file; the next load removes it once it is stale, and
// leaves fresh ones (a write of another process may own them) and files that are not ours alone.
TEST(UserDefaults, TemporaryFilesOfKilledWritesAreRemovedAtTheNextLoad) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.plist";
    {
        // Writes a good file first, so that the later stores have something to keep.
        UserDefaults before(file);
        before.set("kept", "old");
        ASSERT_TRUE(before.synchronize());
    }
    // Each store is stopped at one stage before the rename and leaves its temporary file behind.
    for (const Stage stage : {Stage::temporaryCreated, Stage::temporaryWritten, Stage::temporarySynced}) {
        UserDefaults::Options options;
        options.faultInjector = [stage](Stage reached) { return reached == stage; };
        UserDefaults killed(file, options);
        killed.set("lost", "new");
        EXPECT_FALSE(killed.synchronize());
    }
    std::vector<std::string> leftovers;
    for (const auto& name : folder.names()) {
        if (name != "defaults.plist") leftovers.push_back(name);
    }
    // At least one per killed store (its closing flush is killed too).
    ASSERT_GE(leftovers.size(), 3u);
    // Backdating by an hour makes the leftovers count as stale, so the next load removes them.
    const auto anHourAgo = fs::file_time_type::clock::now() - 1h;
    for (const auto& name : leftovers) fs::last_write_time(folder.path() / name, anHourAgo);
    // A fresh temporary file with the store's prefix, which a write of another process could own,
    // must be left alone.
    writeAll(folder.path() / ".defaults.plist.tmp-Fresh1", "a write in progress");
    // Files with another base name, a longer suffix or an unrelated name are all backdated too,
    // and must still be kept.
    for (const char* foreign : {".other.plist.tmp-ABCDEF", ".defaults.plist.tmp-TooLong7", "notes.txt"}) {
        writeAll(folder.path() / foreign, "not ours");
        fs::last_write_time(folder.path() / foreign, anHourAgo);
    }

    const auto lines = loggedLines([&] {
        UserDefaults after(file);
        EXPECT_EQ(after.string("old"), "kept");
        EXPECT_EQ(after.string("new"), std::nullopt);
    });
    ASSERT_EQ(lines.size(), 1u);
    // The single log line reports as many removed temporary files as there were leftovers.
    EXPECT_NE(lines[0].find("removed " + std::to_string(leftovers.size()) + " temporary"), std::string::npos)
        << lines[0];
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{".defaults.plist.tmp-Fresh1", ".defaults.plist.tmp-TooLong7",
                                        ".other.plist.tmp-ABCDEF", "defaults.plist", "notes.txt"}));
}
