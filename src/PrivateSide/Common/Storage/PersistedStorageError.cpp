/*
 * Renders a PersistedStorageError in two forms by visiting its variant with one lambda per case.
 * `description` gives a compact, call-like text with every string quoted. `logMessage` builds the
 * full sentence "Failed to <operation> \"<key>\" property: <reason>".
 */
#include "PrivateSide/Common/Storage/PersistedStorageError.hpp"

#include <string>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Overloaded.hpp"

namespace tvm {

std::string PersistedStorageError::description() const {
    return std::visit(
        Overloaded{
            [](const ReservedKey& e) { return "reservedKey(key: " + quotedTextLiteral(e.key) + ")"; },
            [](const Coding& e) { return "coding(message: " + quotedTextLiteral(e.message) + ")"; },
            [](const TypeMismatch& e) {
                return "typeMismatch(expected: " + quotedTextLiteral(e.expected) +
                       ", stored: " + quotedTextLiteral(e.stored) + ")";
            },
            [](const EmptyKey&) { return std::string("emptyKey"); },
        },
        value);
}

std::string PersistedStorageError::logMessage(std::string_view operation, std::string_view key) const {
    const std::string head = "Failed to " + std::string(operation);
    const auto quoted = [](std::string_view text) { return " \"" + std::string(text) + "\" property: "; };
    return std::visit(Overloaded{
                          [&](const ReservedKey& e) {
                              // This case quotes the key held in the error, not the `key`
                              // argument. For "set" it gives: Failed to set "SDK_VERSION"
                              // property: Key is reserved…
                              return head + quoted(e.key) +
                                     "Key is reserved and cannot be used as a custom property.";
                          },
                          [&](const Coding& e) { return head + quoted(key) + e.message; },
                          [&](const TypeMismatch& e) {
                              // The type names go in unquoted. For example, expected "BOOL" and
                              // stored "STRING" end the line with "Property accessed as BOOL but
                              // stored as STRING."
                              return head + quoted(key) + "Property accessed as " + e.expected +
                                     " but stored as " + e.stored + ".";
                          },
                          // An empty key has nothing worth quoting, so its line names none.
                          [&](const EmptyKey&) { return head + " property: Key cannot be empty."; },
                      },
                      value);
}

}  // namespace tvm
