#include "PrivateSide/Common/Storage/LogStorageError.hpp"

#include <exception>

namespace tvm {

void logStorageError(const PersistedStorageError& error, std::string_view key, StorageOperation operation,
                     TovenmarkLogProtocol& logger) noexcept {
    try {
        logger.logError(LogTag::storage, error.logMessage(toRaw(operation), key), {}, true);
    } catch (const std::exception&) {
        // Only allocation can fail here; a lost log line must not take the caller down.
    }
}

}  // namespace tvm
