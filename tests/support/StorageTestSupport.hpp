/*
 * Test helpers for persisted storage. A temporary folder is created under the system temp
 * directory and deleted with everything in it when the object goes. Checks turn storage results
 * into optionals or flags, recording a non-fatal test failure where a read failed. `Storages`
 * builds the framework's custom and internal storages over one user-defaults store on a file the
 * test picks.
 */
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/Hex.hpp"
#include "support/RecordingLog.hpp"

namespace tvm {
// Found by argument-dependent lookup, so gtest prints a storage error in a failed check by its
// description.
inline void PrintTo(const PersistedStorageError& error, std::ostream* out) {
    *out << error.description();
}
}  // namespace tvm

namespace storagetest {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-storage-XXXXXX").string();
        // `mkdtemp` creates the folder and writes its unique name over the trailing X's in
        // `pattern`'s own buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        // The `error_code` overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

using LoggedLine = tvmtest::RecordedLine;

using tvmtest::fromHex;

/// What a read answered, failing the test when it failed.
template <typename T>
std::optional<T> stored(const std::expected<std::optional<T>, tvm::PersistedStorageError>& read) {
    // A failed read answers nothing, like an absent value; only the recorded failure tells them
    // apart.
    if (!read) {
        ADD_FAILURE() << "the read failed: " << read.error().description();
        return std::nullopt;
    }
    return *read;
}

/// The error a call failed with, or none when it succeeded.
template <typename T>
std::optional<tvm::PersistedStorageError> failure(
    const std::expected<T, tvm::PersistedStorageError>& result) {
    if (result) return std::nullopt;
    return result.error();
}

template <typename T>
bool isCoding(const std::expected<T, tvm::PersistedStorageError>& result) {
    // False for any success; true only when the error holds the `Coding` alternative.
    return !result && std::holds_alternative<tvm::PersistedStorageError::Coding>(result.error().value);
}

/// The two storages as the framework builds them, on a store of the test's own.
struct Storages {
    explicit Storages(std::filesystem::path file)
        : defaults(std::make_shared<foundation::UserDefaults>(std::move(file))),
          custom(std::string(tvm::PersistedStorageImpl::customPrefix), defaults,
                 tvm::PersistedStorageImpl::reservedPropertyKeys(),
                 tvm::PersistedStorageImpl::internalRecordAliases()),
          internal(std::string(tvm::PersistedStorageImpl::internalPrefix), defaults, {}) {}

    // Must stay declared before `custom` and `internal`: members are built in declaration order,
    // and both storages take this store.
    std::shared_ptr<foundation::UserDefaults> defaults;
    tvm::PersistedStorageImpl custom;
    tvm::PersistedStorageImpl internal;
};

}  // namespace storagetest
