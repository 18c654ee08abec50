/*
 * Helpers for network tests: they turn text into bytes and back, read a log line's metadata, and
 * drive a coroutine task to its end from a blocking test. `run` spawns the task on the global
 * executor and polls until it finishes or the timeout passes. A missing result becomes a failure
 * of the test plus an error value, so the caller always gets an `expected` back and never has to
 * reach into an empty result.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

namespace nettest {

inline std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string text(const std::vector<std::uint8_t>& data) {
    return {data.begin(), data.end()};
}

/// The value of `key` in a line's metadata, or none.
inline std::optional<std::string> metadataValue(const tvm::LogMetadata& metadata, std::string_view key) {
    // A linear scan in which the first match wins: with the metadata {("a","1"),("a","2")}, key
    // "a" gives "1".
    for (const auto& [k, v] : metadata)
        if (k == key) return v;
    return std::nullopt;
}

/// The keys of a line's metadata, in order.
inline std::vector<std::string> metadataKeys(const tvm::LogMetadata& metadata) {
    std::vector<std::string> keys;
    for (const auto& entry : metadata) keys.push_back(entry.first);
    return keys;
}

/// Runs `task` as a task of its own on the global executor and waits for its result.
template <typename T, typename E>
std::expected<T, E> run(concurrency::Task<std::expected<T, E>> task,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(task));
    // On timeout the failure is recorded and the task is cancelled, and a second wait lets the
    // cancellation take effect. Whatever `result()` holds afterwards decides what is returned.
    if (!tvmtest::waitUntil([&] { return handle.isFinished(); }, timeout)) {
        ADD_FAILURE() << "the task did not finish";
        handle.cancel();
        tvmtest::waitUntil([&] { return handle.isFinished(); });
    }
    auto result = handle.result();
    // A task that ended without a result, such as a cancelled one, still yields an error. For
    // `ApiError` it is an `unknownError` with a description, and for any other error type a
    // default-constructed `E`.
    if (!result) {
        ADD_FAILURE() << "the task ended without a result";
        if constexpr (std::is_same_v<E, tvm::ApiError>) {
            return std::unexpected(tvm::ApiError::unknownError("no result"));
        } else {
            return std::unexpected(E{});
        }
    }
    return std::move(*result);
}

}  // namespace nettest
