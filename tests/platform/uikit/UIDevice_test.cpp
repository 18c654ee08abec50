/*
 * Tests UIDevice's descriptive fields, taken from an os-release file and uname and overridable by
 * setters, the os-release parser, and the vendor identifier kept by VendorIdentifierStore. The
 * identifier is checked to stay the same across device objects reading one file, to be preloadable
 * on another thread, to replace malformed files, to survive an unwritable store with one error
 * line, and to be agreed on by concurrent creators. The default store path comes from
 * XDG_CONFIG_HOME, then HOME. Each test works in its own temporary directory, created in SetUp and
 * removed in TearDown.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/VendorIdentifierStore.hpp"

using namespace uikit;
namespace fs = std::filesystem;

namespace {

class UIDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tvm-device-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX part of the pattern in place and creates that directory.
        root = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner access is restored before removal so the tree can be deleted; errors go into
        // ignored, so cleanup never throws.
        fs::permissions(root, fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(path) << text;
        return path;
    }
    std::string read(const fs::path& path) {
        std::ifstream in(path);
        // Reads the whole file; a missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::shared_ptr<VendorIdentifierStore> store(const fs::path& path) {
        return std::make_shared<VendorIdentifierStore>(path);
    }

    fs::path root;
};

utsname host() {
    utsname u{};
    ::uname(&u);
    return u;
}

}  // namespace

TEST_F(UIDeviceTest, FieldsComeFromOSReleaseAndUname) {
    const auto osRelease =
        write("os-release", "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
    // The first os-release candidate does not exist and is passed over, so the fields come from
    // the second.
    UIDevice device(nullptr, {root / "missing", osRelease});
    // Quotes around the value are stripped and the comment line is skipped.
    EXPECT_EQ(device.systemName(), "Debian GNU/Linux");
    EXPECT_EQ(device.systemVersion(), "12");
    // The machine identifier is uname's machine field and the model its sysname.
    EXPECT_EQ(device.machineIdentifier(), host().machine);
    EXPECT_EQ(device.model(), host().sysname);
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    EXPECT_EQ(device.name(), name);

    // Without os-release the kernel stands in.
    UIDevice bare(nullptr, {root / "missing"});
    EXPECT_EQ(bare.systemName(), host().sysname);
    EXPECT_EQ(bare.systemVersion(), host().release);

    bare.setSystemVersion("17.2");
    bare.setName("Test Phone");
    bare.setModel("iPhone");
    bare.setMachineIdentifier("iPhone15,2");
    bare.setSystemName("iOS");
    EXPECT_EQ(bare.systemVersion() + "|" + bare.name() + "|" + bare.model() + "|" + bare.machineIdentifier() +
                  "|" + bare.systemName(),
              "17.2|Test Phone|iPhone|iPhone15,2|iOS");
}

TEST_F(UIDeviceTest, OSReleaseParsing) {
    const auto fields = UIDevice::parseOSRelease(
        "NAME='Single Quoted'\n"
        "VERSION_ID=\"a \\\"b\\\" \\\\ \\$c\"\n"
        "  ID=plain  \n"
        "#VERSION=commented\n"
        "lowercase=ignored\n"
        "=no key\n"
        "no equals sign\n"
        "EMPTY=\n"
        "PRETTY_NAME=\"unterminated\n");
    const std::map<std::string, std::string> expected = {
        {"NAME", "Single Quoted"},         {"VERSION_ID", "a \"b\" \\ $c"}, {"ID", "plain"}, {"EMPTY", ""},
        {"PRETTY_NAME", "\"unterminated"},
    };
    EXPECT_EQ(fields, expected);
}

TEST_F(UIDeviceTest, VendorIdentifierIsStableAcrossRestarts) {
    const fs::path file = root / "config" / "tovenmark-platform" / "identifierForVendor";
    // The first read creates the file with the identifier and a newline, and its folder with
    // owner-only permissions.
    const auto first = UIDevice(store(file)).identifierForVendor();
    ASSERT_TRUE(first);
    EXPECT_EQ(read(file), first->uuidString() + "\n");
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A "restart": a new device object reading the same store.
    UIDevice restarted(store(file));
    EXPECT_EQ(restarted.identifierForVendor(), first);
    EXPECT_EQ(restarted.identifierForVendor(), first);  // and the same on every read

    // Another store: another identifier; setting one overrides it without touching the file.
    restarted.setVendorIdentifierStore(store(root / "other" / "identifierForVendor"));
    const auto other = restarted.identifierForVendor();
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    restarted.setIdentifierForVendor(std::nullopt);
    EXPECT_FALSE(restarted.identifierForVendor());
    EXPECT_EQ(read(file), first->uuidString() + "\n");
}

TEST_F(UIDeviceTest, APreloadOffTheMainThreadLeavesNoFileWorkForTheFirstRead) {
    const fs::path file = root / "config" / "tovenmark-platform" / "identifierForVendor";
    UIDevice device(store(file));
    // Preloading on another thread reads or creates the file and keeps the identifier in the
    // device.
    std::thread([&] { device.preloadIdentifierForVendor(); }).join();
    ASSERT_TRUE(fs::exists(file));
    const std::string stored = read(file);

    // The store's file goes; the device answers what it preloaded without creating it again.
    fs::remove(file);
    const auto identifier = device.identifierForVendor();
    ASSERT_TRUE(identifier);
    EXPECT_EQ(identifier->uuidString() + "\n", stored);
    EXPECT_FALSE(fs::exists(file));
    // Preloading after the identifier is already held does no file work, so the removed file stays
    // absent.
    device.preloadIdentifierForVendor();  // once read, nothing more
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(UIDeviceTest, StoreReadsWritesAndReplacesMalformedFiles) {
    const fs::path file = root / "id";
    VendorIdentifierStore s(file);
    // read() succeeds with an empty value for an absent file; only a failure makes it false.
    ASSERT_TRUE(s.read());
    EXPECT_FALSE(*s.read());  // absent

    const auto known = foundation::UUID::fromString("0e2c7f4a-9b1d-4c3e-8f5a-6d7e8f9a0b1c");
    ASSERT_TRUE(known);
    ASSERT_TRUE(s.write(*known));
    // The lowercase input is stored in uppercase followed by a newline.
    EXPECT_EQ(read(file), "0E2C7F4A-9B1D-4C3E-8F5A-6D7E8F9A0B1C\n");
    EXPECT_EQ(*s.loadOrCreate(), *known);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}).size(), 1u);  // no temporary left

    // Free text, an empty file, a value one digit short, a wrong separator and one byte over
    // maximumFileBytes: each reads as malformed, and loadOrCreate replaces it with a new
    // identifier that read() then returns.
    for (const std::string& bad :
         {std::string("not a uuid"), std::string(""), std::string("0E2C7F4A-9B1D-4C3E-8F5A-6D7E8F9A0B1"),
          std::string("0E2C7F4AX9B1D-4C3E-8F5A-6D7E8F9A0B1C"),
          std::string(VendorIdentifierStore::maximumFileBytes + 1, 'A')}) {
        write("id", bad);
        const auto readBack = s.read();
        ASSERT_FALSE(readBack) << bad;
        EXPECT_EQ(readBack.error().kind, VendorIdentifierStoreError::Kind::malformed);
        const auto replaced = s.loadOrCreate();
        ASSERT_TRUE(replaced) << bad;
        EXPECT_NE(*replaced, *known);
        EXPECT_EQ(*s.read(), replaced);
    }
}

TEST_F(UIDeviceTest, AStoreThatCannotBeWrittenGivesAnIdentifierForTheProcessAndAnErrorLine) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    // A plain file in place of the store's folder makes creating the folder fail.
    write("plain-file", "x");  // a file where the store's folder should be
    auto unwritable = store(root / "plain-file" / "identifierForVendor");
    const auto failed = unwritable->loadOrCreate();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, VendorIdentifierStoreError::Kind::unwritable);

    // The device still answers one identifier, the same on each read, and logs a single error
    // line.
    UIDevice device(unwritable);
    const auto identifier = device.identifierForVendor();
    ASSERT_TRUE(identifier);
    EXPECT_EQ(device.identifierForVendor(), identifier);
    const auto messages = sink->messages("UIKit");
    ASSERT_EQ(messages.size(), 1u);  // once, not on every read
    EXPECT_TRUE(messages[0].starts_with("The identifier for the vendor cannot be kept: ")) << messages[0];

    // A directory at the file's path reads as unreadable, not as malformed.
    fs::create_directories(root / "folder-as-file");
    const auto unreadable = store(root / "folder-as-file")->read();
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().kind, VendorIdentifierStoreError::Kind::unreadable);
}

TEST_F(UIDeviceTest, ProcessesCreatingTheStoreAtOnceAgreeOnOneIdentifier) {
    const fs::path file = root / "race" / "identifierForVendor";
    constexpr int creators = 8;
    std::vector<std::string> seen(creators);
    std::vector<std::thread> threads;
    for (int i = 0; i < creators; ++i) {
        threads.emplace_back([&, i] {
            // Each thread uses its own store object on the same path, so agreement cannot come
            // from a shared object.
            const auto created = VendorIdentifierStore(file).loadOrCreate();  // each its own store object
            seen[static_cast<std::size_t>(i)] = created ? created->uuidString() : "error";
        });
    }
    for (auto& t : threads) t.join();
    // All eight creators saw the same identifier, and it is the one left in the file.
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(read(file), seen[0] + "\n");
}

TEST_F(UIDeviceTest, DefaultStorePathFollowsXdgConfigHomeThenHome) {
    const auto restore = [](const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    // The values are copied into strings because setenv may invalidate the pointers getenv
    // returned.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";

    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // An absolute XDG_CONFIG_HOME is used directly, with tovenmark-platform/identifierForVendor
    // appended.
    EXPECT_EQ(VendorIdentifierStore::defaultPath(),
              fs::path("/tmp/xdg/tovenmark-platform/identifierForVendor"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the convention says
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(VendorIdentifierStore::defaultPath(),
              fs::path("/home/someone/.config/tovenmark-platform/identifierForVendor"));
    ::setenv("HOME", "relative-home", 1);  // ignored too: it would follow the working directory
    // With both variables relative a path may be missing, but any path given must be absolute.
    if (const auto fallback = VendorIdentifierStore::defaultPath()) {
        EXPECT_TRUE(fallback->is_absolute()) << *fallback;
    }

    // A null value unsets a variable that was unset at the start.
    restore("XDG_CONFIG_HOME", xdg ? savedXdg.c_str() : nullptr);
    restore("HOME", home ? savedHome.c_str() : nullptr);
}
