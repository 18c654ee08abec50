#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tvm {

/// Why a persisted-storage operation failed. Never shown to the host: the caller logs it once with
/// `logStorageError` and carries on without the value or the write.
struct PersistedStorageError {
    /// The key is one the storage refuses (a reserved property name, or a key that would land on one of
    /// the framework's own records).
    struct ReservedKey {
        std::string key;
        bool operator==(const ReservedKey&) const = default;
    };
    /// The record could not be written, or could not be read and names no other type.
    struct Coding {
        std::string message;
        bool operator==(const Coding&) const = default;
    };
    /// The record holds another type than the one asked for; it is left as it is.
    struct TypeMismatch {
        std::string expected;
        std::string stored;
        bool operator==(const TypeMismatch&) const = default;
    };
    /// The key is empty.
    struct EmptyKey {
        bool operator==(const EmptyKey&) const = default;
    };

    using Case = std::variant<ReservedKey, Coding, TypeMismatch, EmptyKey>;

    static PersistedStorageError reservedKey(std::string key) { return {ReservedKey{std::move(key)}}; }
    static PersistedStorageError coding(std::string message) { return {Coding{std::move(message)}}; }
    static PersistedStorageError typeMismatch(std::string expected, std::string stored) {
        return {TypeMismatch{std::move(expected), std::move(stored)}};
    }
    static PersistedStorageError emptyKey() { return {EmptyKey{}}; }

    /// The default textual rendering, for metadata and test output: `reservedKey(key: "SDK_VERSION")`,
    /// `coding(message: "...")`, `typeMismatch(expected: "BOOL", stored: "STRING")`, `emptyKey`.
    std::string description() const;

    /// The message of the log line for `operation` ("set", "get" or "remove") on `key`. The four texts
    /// live here and nowhere else.
    std::string logMessage(std::string_view operation, std::string_view key) const;

    bool operator==(const PersistedStorageError&) const = default;

    Case value;
};

}  // namespace tvm
