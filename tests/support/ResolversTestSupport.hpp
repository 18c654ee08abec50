#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "PrivateSide/Engine/Model/Outcomes.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

namespace tvm {
inline void PrintTo(const ResolverResult& result, std::ostream* out) {
    if (const auto* success = std::get_if<ResolverResult::Success>(&result.value)) {
        *out << "success(" << success->nextNodeIds.size() << " ids)";
    } else if (const auto* failure = std::get_if<ResolverResult::Failure>(&result.value)) {
        *out << "failure(" << failure->failure.description() << ", restart " << failure->shouldRestartEngine
             << (failure->restartCue == RestartCue::storedWrite ? " on a stored write" : "") << ")";
    } else {
        // Printed for a failed check only; the zone offsets are those of the reference date.
        *out << "invalid("
             << std::get<ResolverResult::Invalid>(result.value).error.description(foundation::Date()) << ")";
    }
}
}  // namespace tvm

namespace resolvertest {

using foundation::Date;
using foundation::TimeZone;

/// The instant a UTC (or offset) text names, "2024-03-10T23:30:00Z"; fails the test for a bad text.
inline Date at(std::string_view text) {
    const auto date = tvm::utcDateTimeFormatter().date(text);
    if (!date) ADD_FAILURE() << "not a date text: " << text;
    return date.value_or(Date());
}

inline TimeZone zoneAhead(int minutes) {
    return *TimeZone::fromSecondsFromGMT(minutes * 60);
}

/// Runs the resolver's `resolve()` as a task of its own on the global executor and waits for it.
inline tvm::ResolverResult resolveNow(tvm::Resolver& resolver) {
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), resolver.resolve());
    if (!tvmtest::waitUntil([&] { return handle.isFinished(); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "resolve() did not finish";
        handle.cancel();
        tvmtest::waitUntil([&] { return handle.isFinished(); });
    }
    auto result = handle.result();
    if (!result) {
        ADD_FAILURE() << "resolve() ended without a result";
        return tvm::ResolverResult::invalid(tvm::ResolverError::definitionUnavailable("no result"));
    }
    return std::move(*result);
}

inline tvm::ResolverResult passed() {
    return tvm::ResolverResult::success({});
}

inline tvm::ResolverResult mismatched(std::string property, std::string expected, std::string actual,
                                      bool restart) {
    return tvm::ResolverResult::failure(
        tvm::ResolverFailure::valueMismatch(std::move(property), std::move(expected), std::move(actual)),
        restart);
}

/// A stored value compared in vain: the restart waits for a stored write.
inline tvm::ResolverResult mismatchedStored(std::string property, std::string expected, std::string actual) {
    return tvm::ResolverResult::failure(
        tvm::ResolverFailure::valueMismatch(std::move(property), std::move(expected), std::move(actual)),
        true, tvm::RestartCue::storedWrite);
}

/// A stored value missing: the restart waits for a stored write.
inline tvm::ResolverResult notFound(std::string message) {
    return tvm::ResolverResult::failure(tvm::ResolverFailure::notFound(std::move(message)), true,
                                        tvm::RestartCue::storedWrite);
}

inline tvm::ResolverResult invalid(tvm::ResolverError error) {
    return tvm::ResolverResult::invalid(std::move(error));
}

/// The device zones every table runs under: far ahead of and far behind GMT, so that a comparison that
/// read dates in the device's zone instead of the operand's would move across midnight.
inline constexpr const char* kDeviceZones[] = {"Pacific/Kiritimati", "Pacific/Pago_Pago"};

/// A test whose parameter is the device's zone, with `clock` at `fixedNow()` for the resolvers whose
/// texts depend on it (zone offsets).
class DeviceZoneTest : public testing::TestWithParam<const char*> {
protected:
    static Date fixedNow() { return Date::fromTimeIntervalSince1970(1717243200); }  // 2024-06-01T12:00:00Z

    void SetUp() override {
        const auto zone = TimeZone::fromIdentifier(GetParam());
        ASSERT_TRUE(zone) << GetParam();
        TimeZone::setCurrent(*zone);
    }
    void TearDown() override { TimeZone::resetCurrent(); }

    std::shared_ptr<tvmtest::FakeClock> clock = std::make_shared<tvmtest::FakeClock>(fixedNow());
};

inline std::string zoneName(const testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

/// A user-defaults file of the test's own with the framework's two storages on it, and a log that
/// records what the code under test reports.
class Storages {
public:
    Storages() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-resolvers-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        defaults = std::make_shared<foundation::UserDefaults>(folder_ / "defaults.plist");
        custom = std::make_shared<tvm::PersistedStorageImpl>(
            std::string(tvm::PersistedStorageImpl::customPrefix), defaults,
            tvm::PersistedStorageImpl::reservedPropertyKeys(),
            tvm::PersistedStorageImpl::internalRecordAliases());
        internal = std::make_shared<tvm::PersistedStorageImpl>(
            std::string(tvm::PersistedStorageImpl::internalPrefix), defaults, std::set<std::string>{});
    }
    ~Storages() {
        // The store writes behind; let it finish before its folder goes.
        defaults->synchronize();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    /// The storage error lines logged so far with the operation word "get" for `key`.
    std::size_t storageGetErrors(const tvm::PersistedStorageError& error, std::string_view key) const {
        return log->count(error.logMessage("get", key));
    }
    std::size_t storageLines() const {
        std::size_t count = 0;
        for (const auto& line : log->lines())
            if (line.tag == tvm::LogTag::storage) ++count;
        return count;
    }

    std::shared_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<tvm::PersistedStorageImpl> custom;
    std::shared_ptr<tvm::PersistedStorageImpl> internal;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();

private:
    std::filesystem::path folder_;
};

}  // namespace resolvertest
