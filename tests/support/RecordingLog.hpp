#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"

namespace tvmtest {

struct RecordedLine {
    bool error;
    tvm::LogTag tag;
    std::string message;
    tvm::LogMetadata metadata;
    bool sendRemote;

    bool operator==(const RecordedLine&) const = default;
};

/// A logger that keeps every line it is given, from any thread, and shows each to `onLine` when one is
/// given (a test that keeps one journal of what every double did).
class RecordingLog final : public tvm::TovenmarkLogProtocol {
public:
    explicit RecordingLog(std::function<void(const RecordedLine&)> onLine = {})
        : onLine_(std::move(onLine)) {}

    void logInfo(tvm::LogTag tag, std::string_view message, const tvm::LogMetadata& metadata = {}) override {
        record({false, tag, std::string(message), metadata, false});
    }
    void logError(tvm::LogTag tag, std::string_view message, const tvm::LogMetadata& metadata = {},
                  bool sendRemote = true) override {
        record({true, tag, std::string(message), metadata, sendRemote});
    }
    void logLifecycle(bool, std::string_view) override {}

    std::vector<RecordedLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    /// The lines whose message is `message`, in the order they came.
    std::vector<RecordedLine> linesWith(std::string_view message) const {
        std::vector<RecordedLine> found;
        for (auto& line : lines())
            if (line.message == message) found.push_back(std::move(line));
        return found;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) out.push_back(line.message);
        return out;
    }

    std::vector<RecordedLine> errors() const {
        std::vector<RecordedLine> out;
        for (auto& line : lines())
            if (line.error) out.push_back(std::move(line));
        return out;
    }

    std::size_t count(std::string_view message) const { return linesWith(message).size(); }

    /// When the first line whose message is `message` came, if one did.
    std::optional<std::chrono::steady_clock::time_point> timeOf(std::string_view message) const {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].message == message) return times_[i];
        return std::nullopt;
    }

    /// Forgets every line and gives their memory back (a benchmark measures the heap after this).
    void clear() {
        std::lock_guard lock(mutex_);
        lines_ = std::vector<RecordedLine>();  // a move: `= {}` would keep the capacity
        times_ = std::vector<std::chrono::steady_clock::time_point>();
    }

private:
    void record(RecordedLine line) {
        if (onLine_) onLine_(line);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        times_.push_back(std::chrono::steady_clock::now());
    }

    const std::function<void(const RecordedLine&)> onLine_;
    mutable std::mutex mutex_;
    std::vector<RecordedLine> lines_;
    std::vector<std::chrono::steady_clock::time_point> times_;  // one per line
};

}  // namespace tvmtest
