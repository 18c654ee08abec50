/*
 * Tests configurationDirectory and writeFileAtomically with its options, its observer and its
 * failure paths. The fixture makes a fresh folder with mkdtemp for each test, and TearDown gives
 * every entry owner permissions back before removing the tree, since one case leaves a folder
 * read-only. The configurationDirectory cases use XDG_CONFIG_HOME only when it is absolute, then
 * HOME with .config, and ask the account lookup only when both fail. The write tests check that
 * the data goes through a temporary beside the target, which is then renamed over it, and that
 * nothing else is left behind on success or failure.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileSystem.hpp"

using namespace foundation;
namespace fs = std::filesystem;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tvm-filesystem-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself and returns it, so each test gets its
        // own empty folder.
        root = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        std::error_code ignored;
        // Permissions are restored first because the unwritable-folder case leaves a folder that
        // remove_all could not empty. Errors are ignored so that cleanup never fails a test.
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> result;
        // Sorted, so comparisons do not depend on directory order and a temporary starting with a
        // dot sorts before an ordinary name.
        for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename());
        std::sort(result.begin(), result.end());
        return result;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes; a file that is missing reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static auto save(const fs::path& path, std::string_view text, AtomicWriteOptions options = {}) {
        // std::as_bytes over a span of the string_view passes exactly the text's bytes, with no
        // terminating null.
        return writeFileAtomically(path, std::as_bytes(std::span(text)), options);
    }

    fs::path root;
};

}  // namespace

TEST(ConfigurationDirectory, OnlyAbsoluteValuesCount) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> account;
        std::optional<fs::path> expected;
        bool accountAsked;
    };
    // Each row gives XDG_CONFIG_HOME, HOME, the home the account lookup returns, the expected
    // folder, and whether the lookup must run. An empty or relative value counts as unset, and the
    // account's answer counts only when it is absolute and not empty; otherwise there is no folder
    // at all.
    const Case cases[] = {
        {"/xdg", "/home/a", "/account", fs::path("/xdg"), false},
        {"relative/xdg", "/home/a", "/account", fs::path("/home/a/.config"), false},
        {"", "/home/a", std::nullopt, fs::path("/home/a/.config"), false},
        {nullptr, "/home/a", std::nullopt, fs::path("/home/a/.config"), false},
        {nullptr, "relative/home", "/account", fs::path("/account/.config"), true},
        {"relative/xdg", "", "/account", fs::path("/account/.config"), true},
        {nullptr, nullptr, "/account", fs::path("/account/.config"), true},
        {nullptr, "relative/home", "relative/account", std::nullopt, true},
        {"relative/xdg", "relative/home", std::string(), std::nullopt, true},
        {nullptr, nullptr, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " | " + (c.home ? c.home : "(unset)") + " | " +
                     c.account.value_or("(none)"));
        bool asked = false;
        // The lookup is passed as a callable so the test can see whether it was called; it runs
        // only when neither variable gives an absolute path.
        const auto found = configurationDirectory(c.xdg, c.home, [&] {
            asked = true;
            return c.account;
        });
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(asked, c.accountAsked);
    }
}

TEST(ConfigurationDirectory, ReadsTheEnvironment) {
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    // The process environment is saved here and restored at the end, so later tests see HOME and
    // XDG_CONFIG_HOME unchanged.
    const auto savedXdg = keep("XDG_CONFIG_HOME");
    const auto savedHome = keep("HOME");

    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(configurationDirectory(), fs::path("/tmp/xdg"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(configurationDirectory(), fs::path("/home/someone/.config"));
    // Both relative: whatever the password database says, never a folder below the working directory.
    ::setenv("HOME", "relative-home", 1);
    // This uses the real account lookup, so the result may be empty; only whether the path is
    // absolute is checked.
    const auto fallback = configurationDirectory();
    if (fallback) {
        EXPECT_TRUE(fallback->is_absolute()) << *fallback;
    }

    restore("XDG_CONFIG_HOME", savedXdg);
    restore("HOME", savedHome);
}

TEST_F(FileSystemTest, AtomicWriteCreatesOrReplacesAndLeavesOnlyTheTarget) {
    const fs::path file = root / "new" / "folder" / "settings";
    ASSERT_EQ(save(file, "first"), AtomicWriteResult::written);
    EXPECT_EQ(read(file), "first");
    // A newly created file gets owner read and write and nothing more.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string large(1 << 20, 'x');  // more than one write call may take
    ASSERT_EQ(save(file, large), AtomicWriteResult::written);
    EXPECT_EQ(read(file), large);
    // An empty payload is a valid write and leaves the file empty.
    ASSERT_EQ(save(file, ""), AtomicWriteResult::written);
    EXPECT_EQ(read(file), "");
    // After three writes only the target remains in its folder, so no temporary is left over.
    EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"settings"});

    // A folder this write creates gets the asked permissions; an existing one keeps its own.
    AtomicWriteOptions privateFolder;
    privateFolder.newFolderPermissions = fs::perms::owner_all;
    ASSERT_TRUE(save(root / "private" / "id", "x", privateFolder));
    EXPECT_EQ(fs::status(root / "private").permissions() & fs::perms::all, fs::perms::owner_all);
    // The folder holding file already exists, so newFolderPermissions must leave its permissions
    // alone.
    const auto before = fs::status(file.parent_path()).permissions();
    ASSERT_TRUE(save(file, "x", privateFolder));
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), before);
}

TEST_F(FileSystemTest, TheWriteObserverHearsEachWriteOnTheWritingThread) {
    struct Heard {
        fs::path path;
        foundation::FileWriteKind kind;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Heard> heard;
    // The observer is process-wide state. It records path, kind and calling thread under a mutex,
    // because a second thread also writes.
    foundation::setFileWriteObserver([&](const fs::path& path, foundation::FileWriteKind kind) {
        std::lock_guard lock(mutex);
        heard.push_back({path, kind, std::this_thread::get_id()});
    });
    const fs::path here = root / "here";
    const fs::path there = root / "there";
    ASSERT_TRUE(save(here, "x"));
    std::thread::id writer;
    // That write must be reported on the writer thread itself, which shows that the observer runs
    // synchronously inside writeFileAtomically.
    std::thread([&] {
        writer = std::this_thread::get_id();
        save(there, "y");
    }).join();
    // An observer that throws changes nothing for the write.
    foundation::setFileWriteObserver([](const fs::path&, foundation::FileWriteKind) { throw 1; });
    EXPECT_TRUE(save(here, "z"));
    // Clearing the observer means the write of after is not heard. It also keeps later tests from
    // calling a lambda whose captured mutex and vector are gone; the throwing observer's call
    // records nothing, so exactly two entries remain.
    foundation::setFileWriteObserver(nullptr);
    ASSERT_TRUE(save(here, "after"));

    std::lock_guard lock(mutex);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].path, here);
    EXPECT_EQ(heard[0].kind, foundation::FileWriteKind::written);
    EXPECT_EQ(heard[0].thread, std::this_thread::get_id());
    EXPECT_EQ(heard[1].path, there);
    EXPECT_EQ(heard[1].thread, writer);
}

TEST_F(FileSystemTest, AFailedWriteLeavesNoTemporaryAndKeepsTheTarget) {
    struct Case {
        const char* name;
        std::function<fs::path()> arrange;  // answers the target; its folder must stay as it was
        bool needsPermissionChecks;
    };
    // Three ways for a write to fail: the target name is a non-empty folder, a path component is a
    // plain file, or the folder cannot be written. Each is tried both without and with createOnly.
    const Case cases[] = {
        {"target is a folder",
         [&] {
             fs::create_directories(root / "a" / "target" / "inside");
             return root / "a" / "target";
         },
         false},
        {"a file where the folder should be",
         [&] {
             write(root / "b" / "plain", "kept");
             return root / "b" / "plain" / "target";
         },
         false},
        {"folder not writable",
         [&] {
             write(root / "c" / "target", "kept");
             fs::permissions(root / "c", fs::perms::owner_read | fs::perms::owner_exec);
             return root / "c" / "target";
         },
         true},
    };
    const bool permissionsChecked = ::geteuid() != 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissionChecks && !permissionsChecked) continue;  // root writes anywhere
        const fs::path target = c.arrange();
        fs::path folder = target.parent_path();
        // When the parent is a plain file, the listing is taken one level up, where a temporary
        // would have to appear.
        if (!fs::is_directory(folder)) folder = folder.parent_path();
        const auto before = names(folder);
        for (const bool createOnly : {false, true}) {
            AtomicWriteOptions options;
            options.createOnly = createOnly;
            const auto result = save(target, "new", options);
            // With createOnly, an existing folder counts as a taken name and gives keptExisting
            // instead of an error. Every other combination must fail with a message that is not
            // empty.
            if (createOnly && fs::is_directory(target)) {
                EXPECT_EQ(result, AtomicWriteResult::keptExisting);  // a name that is taken stays taken
            } else {
                ASSERT_FALSE(result);
                EXPECT_FALSE(result.error().empty());
            }
            // The listing is unchanged after every attempt, so no temporary survives a failure.
            EXPECT_EQ(names(folder), before);
        }
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(read(target), "kept");
        }
    }
}

TEST_F(FileSystemTest, CreateOnlyKeepsTheFileAlreadyThere) {
    const fs::path file = root / "id";
    AtomicWriteOptions createOnly;
    createOnly.createOnly = true;
    ASSERT_EQ(save(file, "first", createOnly), AtomicWriteResult::written);
    // With createOnly the name is already taken, so the first content stays and the result is
    // keptExisting rather than an error.
    EXPECT_EQ(save(file, "second", createOnly), AtomicWriteResult::keptExisting);
    EXPECT_EQ(read(file), "first");
    EXPECT_EQ(names(root), std::vector<std::string>{"id"});
    ASSERT_EQ(save(file, "third"), AtomicWriteResult::written);  // replacing is still allowed
    EXPECT_EQ(read(file), "third");
}

// A write stopped as by a crash leaves the old file whole until the rename, and a recognisable temporary.
TEST_F(FileSystemTest, AWriteStoppedMidwayLeavesTheOldFileOrTheNewOne) {
    struct Case {
        AtomicWriteStage stage;
        const char* expected;
        bool temporaryLeft;
    };
    // stopAt returning true for a stage makes the write stop there and report failure. Before the
    // rename, the old content stays and a temporary named .file.tmp- with a suffix remains. After
    // the rename, the new content is in place and only the target is left.
    for (const Case c : {Case{AtomicWriteStage::temporaryCreated, "old", true},
                         Case{AtomicWriteStage::temporaryWritten, "old", true},
                         Case{AtomicWriteStage::temporarySynced, "old", true},
                         Case{AtomicWriteStage::replaced, "new", false}}) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        // A separate folder for each stage keeps one case's leftover temporary out of the next
        // case's listing.
        const fs::path folder = root / std::to_string(static_cast<int>(c.stage));
        write(folder / "file", "old");
        AtomicWriteOptions options;
        options.stopAt = [&](AtomicWriteStage reached) { return reached == c.stage; };
        const auto result = save(folder / "file", "new", options);
        ASSERT_FALSE(result);
        EXPECT_EQ(read(folder / "file"), c.expected);
        const auto left = names(folder);
        ASSERT_EQ(left.size(), c.temporaryLeft ? 2u : 1u);
        if (c.temporaryLeft) {
            // In the sorted listing the dot-prefixed temporary comes before file, so it is
            // left[0].
            EXPECT_TRUE(left[0].starts_with(".file.tmp-")) << left[0];
        }
    }
}
