#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// Counts the writes to the stored records and wakes whoever waits for the next one: an evaluation
/// that only a write can change waits here instead of on a timer, so an idle host's threads sleep.
/// Safe from any thread; recording a write while nobody waits costs one atomic increment.
class StoredDataChanges {
public:
    using Version = std::uint64_t;

    /// Read before reading what a write could change: a write after it is never missed.
    Version version() const noexcept { return version_.load(); }

    /// Notes one write and wakes every waiter.
    void record() noexcept;

    /// Ends once a write is recorded after `seen` was read (at once when one already was). Answers
    /// false when the task is cancelled. The waiting task must hold this object.
    concurrency::Task<bool> changedSince(Version seen);

    /// Tasks waiting now.
    std::size_t waiterCount() const noexcept { return waiterCount_.load(); }

private:
    struct Waiter {
        std::uint64_t id;
        concurrency::Continuation<bool> continuation;
    };

    std::atomic<Version> version_{0};
    // Stored under the lock, read without it: a writer skips the lock while nobody waits. The waiter
    // stores it before it reads the version and the writer bumps the version before it reads this, both
    // sequentially consistent, so one of them always sees the other.
    std::atomic<std::size_t> waiterCount_{0};
    std::mutex mutex_;
    std::uint64_t nextId_ = 0;
    std::vector<Waiter> waiters_;
};

/// A storage whose successful writes and removals are recorded in `changes`; reads pass straight on.
class RecordingPersistedStorage final : public PersistedStorage {
public:
    RecordingPersistedStorage(std::shared_ptr<PersistedStorage> inner,
                              std::shared_ptr<StoredDataChanges> changes)
        : inner_(std::move(inner)), changes_(std::move(changes)) {}

    std::expected<void, PersistedStorageError> setString(const std::string& value,
                                                         const std::string& key) override {
        return recorded(inner_->setString(value, key));
    }
    std::expected<void, PersistedStorageError> setBool(bool value, const std::string& key) override {
        return recorded(inner_->setBool(value, key));
    }
    std::expected<void, PersistedStorageError> setNumber(double value, const std::string& key) override {
        return recorded(inner_->setNumber(value, key));
    }
    std::expected<void, PersistedStorageError> setDate(foundation::Date value,
                                                       const std::string& key) override {
        return recorded(inner_->setDate(value, key));
    }
    std::expected<void, PersistedStorageError> remove(const std::string& key) override {
        return recorded(inner_->remove(key));
    }

    std::expected<std::optional<std::string>, PersistedStorageError> getString(
        const std::string& key) const override {
        return inner_->getString(key);
    }
    std::expected<std::optional<bool>, PersistedStorageError> getBool(const std::string& key) const override {
        return inner_->getBool(key);
    }
    std::expected<std::optional<double>, PersistedStorageError> getNumber(
        const std::string& key) const override {
        return inner_->getNumber(key);
    }
    std::expected<std::optional<foundation::Date>, PersistedStorageError> getDate(
        const std::string& key) const override {
        return inner_->getDate(key);
    }
    std::expected<void, PersistedStorageError> validateKey(const std::string& key) const override {
        return inner_->validateKey(key);
    }

private:
    std::expected<void, PersistedStorageError> recorded(std::expected<void, PersistedStorageError> done) {
        if (done) changes_->record();
        return done;
    }

    std::shared_ptr<PersistedStorage> inner_;
    std::shared_ptr<StoredDataChanges> changes_;
};

}  // namespace tvm
