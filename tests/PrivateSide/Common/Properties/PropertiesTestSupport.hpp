/*
 * Test helpers shared by the properties tests. TemporaryDefaults gives each test its own
 * UserDefaults backed by a file in a new folder made with mkdtemp, and removes that folder when it
 * goes out of scope. RecordingLog implements the framework log protocol by storing every info and
 * error line under a mutex, so a test can read them back as copies while other threads keep
 * logging.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace tvmtest {

/// User defaults of the test's own, on a file in a fresh temporary folder removed afterwards.
class TemporaryDefaults {
public:
    TemporaryDefaults() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-properties-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the writable buffer of a local string
        // is passed rather than a temporary.
        folder_ = ::mkdtemp(pattern.data());
        defaults_ = std::make_shared<foundation::UserDefaults>(folder_ / "UserDefaults.plist");
    }
    ~TemporaryDefaults() {
        // This object's reference to the store is dropped before its folder is deleted.
        defaults_.reset();
        std::error_code ignored;
        // The error_code overload reports failure through ignored instead of throwing, so the
        // destructor cannot throw.
        std::filesystem::remove_all(folder_, ignored);
    }
    // Copying is deleted because two copies would both delete the same folder.
    TemporaryDefaults(const TemporaryDefaults&) = delete;
    TemporaryDefaults& operator=(const TemporaryDefaults&) = delete;

    const std::shared_ptr<foundation::UserDefaults>& defaults() const { return defaults_; }

private:
    std::filesystem::path folder_;
    std::shared_ptr<foundation::UserDefaults> defaults_;
};

struct RecordedLine {
    bool error;
    tvm::LogTag tag;
    std::string message;
    tvm::LogMetadata metadata;
    bool sendRemote;
};

/// Keeps every line it is given, from any thread.
class RecordingLog final : public tvm::TovenmarkLogProtocol {
public:
    void logInfo(tvm::LogTag tag, std::string_view message, const tvm::LogMetadata& metadata = {}) override {
        // Info lines are recorded with sendRemote set to false, because only error lines carry
        // that flag.
        record({false, tag, std::string(message), metadata, false});
    }
    void logError(tvm::LogTag tag, std::string_view message, const tvm::LogMetadata& metadata = {},
                  bool sendRemote = true) override {
        record({true, tag, std::string(message), metadata, sendRemote});
    }
    // Lifecycle events are accepted but not recorded.
    void logLifecycle(bool, std::string_view) override {}

    // Returns a copy taken under the lock, so the caller can inspect it while other threads keep
    // appending.
    std::vector<RecordedLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void record(RecordedLine line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    // The mutex is mutable so that the const lines() can lock it.
    mutable std::mutex mutex_;
    std::vector<RecordedLine> lines_;
};

}  // namespace tvmtest
