#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageError.hpp"

namespace tvm {

/// What the caller was doing when the storage failed; its raw value is the word the log line uses.
enum class StorageOperation { set, get, remove };

/// "set", "get" or "remove".
constexpr std::string_view toRaw(StorageOperation operation) noexcept {
    switch (operation) {
        case StorageOperation::set:
            return "set";
        case StorageOperation::get:
            return "get";
        case StorageOperation::remove:
            return "remove";
    }
    return {};
}

/// The one way every caller reports a storage failure: one error line, tag STORAGE, no metadata, offered
/// to the remote error log. `key` is the key the caller passed.
void logStorageError(const PersistedStorageError& error, std::string_view key, StorageOperation operation,
                     TovenmarkLogProtocol& logger) noexcept;

}  // namespace tvm
