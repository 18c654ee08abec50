#pragma once

#include <compare>

namespace swiftui {

/// The operating system version that views branch on (15, 16, 16.4, ...). Process-wide and settable, so
/// a test can run each branch; the newest branch unless set. Main thread.
struct PlatformVersion {
    int major = 0;
    int minor = 0;

    /// 17.0 until a test sets another.
    static PlatformVersion current();
    static void setCurrent(PlatformVersion version);
    static constexpr PlatformVersion defaultVersion() { return PlatformVersion{17, 0}; }

    /// Whether `current()` is at least `major.minor`.
    static bool isAtLeast(int major, int minor = 0) { return current() >= PlatformVersion{major, minor}; }

    friend auto operator<=>(const PlatformVersion&, const PlatformVersion&) = default;
};

/// Sets the platform version for its lifetime and puts the previous one back afterwards (tests).
class ScopedPlatformVersion {
public:
    explicit ScopedPlatformVersion(PlatformVersion version) : previous_(PlatformVersion::current()) {
        PlatformVersion::setCurrent(version);
    }
    ~ScopedPlatformVersion() { PlatformVersion::setCurrent(previous_); }
    ScopedPlatformVersion(const ScopedPlatformVersion&) = delete;
    ScopedPlatformVersion& operator=(const ScopedPlatformVersion&) = delete;

private:
    PlatformVersion previous_;
};

}  // namespace swiftui
