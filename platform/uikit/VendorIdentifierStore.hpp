#pragma once

#include "platform/foundation/UUID.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace uikit {

struct VendorIdentifierStoreError {
    enum class Kind { unreadable, malformed, unwritable };
    Kind kind;
    std::string message;
};

/// The platform's own small file that keeps the device's identifier for the vendor across restarts:
/// one UUID in upper-case text. Replaced atomically (temporary file, fsync, rename); the first of two
/// processes that create it at once wins and the other adopts its identifier.
class VendorIdentifierStore {
public:
    /// Larger files are not an identifier the store wrote: they count as malformed.
    static constexpr std::size_t maximumFileBytes = 256;

    explicit VendorIdentifierStore(std::filesystem::path file);

    /// `tovenmark-platform/identifierForVendor` in `foundation::configurationDirectory()`; none when there
    /// is no configuration folder.
    static std::optional<std::filesystem::path> defaultPath();

    const std::filesystem::path& path() const noexcept { return file_; }

    /// The stored identifier; no value when the file does not exist.
    std::expected<std::optional<foundation::UUID>, VendorIdentifierStoreError> read() const;

    /// Stores `identifier` in place of whatever is there.
    std::expected<void, VendorIdentifierStoreError> write(const foundation::UUID& identifier) const;

    /// The stored identifier; when there is none, or the file is malformed, a new random one that is
    /// stored first.
    std::expected<foundation::UUID, VendorIdentifierStoreError> loadOrCreate() const;

private:
    enum class Mode { replace, createOnly };
    /// Writes atomically; with `createOnly` an existing file is left alone and answered as false.
    std::expected<bool, VendorIdentifierStoreError> store(const foundation::UUID& identifier,
                                                          Mode mode) const;

    std::filesystem::path file_;
};

}  // namespace uikit
