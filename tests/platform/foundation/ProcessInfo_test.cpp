/*
 * Checks the machine's physical memory as reported by the ProcessInfo singleton, and the override
 * that tests may set on it. Also checks the parser that turns /proc/meminfo text into bytes. The
 * override lives on one shared instance, so the first test clears it again before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/ProcessInfo.hpp"

using foundation::ProcessInfo;

TEST(ProcessInfo, PhysicalMemoryIsTheMachinesUnlessATestSetsIt) {
    ProcessInfo& info = ProcessInfo::processInfo();
    std::ifstream in("/proc/meminfo");
    const std::string meminfo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The parser reads kibibytes, so this total is MemTotal times 1024.
    const auto total = ProcessInfo::physicalMemoryFromMemInfo(meminfo);
    ASSERT_TRUE(total.has_value());
    EXPECT_EQ(info.physicalMemory(), *total);  // sysconf and the kernel's own total agree

    info.setPhysicalMemory(std::uint64_t{3} << 30);
    EXPECT_EQ(info.physicalMemory(), std::uint64_t{3} << 30);
    // Zero is kept as a set value, not read as a reset; only nullopt brings back the machine's
    // figure.
    info.setPhysicalMemory(0);
    EXPECT_EQ(info.physicalMemory(), 0u);
    info.setPhysicalMemory(std::nullopt);
    EXPECT_EQ(info.physicalMemory(), *total);
}

TEST(ProcessInfo, ReadsTheTotalFromMeminfoTextAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // Only a kB unit is accepted, and 2^54 KiB times 1024 is 2^64 bytes, one past the uint64_t
    // range.
    const Case cases[] = {
        {"MemTotal:        8049416 kB\nMemFree:  1 kB\n", std::uint64_t{8049416} * 1024},
        {"MemFree:  1 kB\r\nMemTotal:\t2048 kB\r\n", std::uint64_t{2048} * 1024},
        {"MemTotal: 16 kB", std::uint64_t{16} * 1024},  // no final line break
        {"MemFree: 1 kB\n", std::nullopt},
        {"MemTotal: lots kB\n", std::nullopt},
        {"MemTotal: 12 MB\n", std::nullopt},
        {"MemTotal: 99999999999999999999 kB\n", std::nullopt},  // beyond 64 bits
        {"MemTotal: 18014398509481984 kB\n", std::nullopt},     // 2^54 KiB overflows in bytes
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessInfo::physicalMemoryFromMemInfo(c.text), c.expected) << c.text;
    }
}
