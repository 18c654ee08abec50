/*
 * Reads, writes and creates the file holding the vendor identifier. `read` tells a missing file
 * (no value) from one that cannot be opened or read (unreadable) or does not parse (malformed);
 * `store` writes through `foundation::writeFileAtomically`; `loadOrCreate` combines them so that
 * processes creating the file at once settle on one identifier.
 */
#include "platform/uikit/VendorIdentifierStore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "platform/foundation/FileSystem.hpp"

namespace uikit {

namespace {

using Error = VendorIdentifierStoreError;

std::unexpected<Error> failure(Error::Kind kind, const std::string& what, int error) {
    return std::unexpected(Error{kind, what + ": " + std::strerror(error)});
}

/// Closes a descriptor when the scope ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        // A negative descriptor, as from a failed open, has nothing to close.
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

VendorIdentifierStore::VendorIdentifierStore(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::filesystem::path> VendorIdentifierStore::defaultPath() {
    const auto configuration = foundation::configurationDirectory();
    if (!configuration) return std::nullopt;
    return *configuration / "tovenmark-platform" / "identifierForVendor";
}

std::expected<std::optional<foundation::UUID>, Error> VendorIdentifierStore::read() const {
    Descriptor d{::open(file_.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) {
        // A missing file or folder means no identifier yet; other open failures, such as denied
        // permission, are unreadable.
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<foundation::UUID>();  // absent
        return failure(Error::Kind::unreadable, "cannot open " + file_.string(), errno);
    }
    // One byte more than the limit: a size of 257 proves the file exceeds 256 bytes without
    // reading all of it.
    std::string text(maximumFileBytes + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(d.fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(Error::Kind::unreadable, "cannot read " + file_.string(), errno);
        // Zero bytes read means end of file.
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (size > maximumFileBytes) {
        return std::unexpected(Error{Error::Kind::malformed, file_.string() + " is too large"});
    }
    text.resize(size);
    // Surrounding whitespace, including the newline `store` writes, is trimmed; an empty or blank
    // file has `first == npos` and counts as malformed.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    const auto parsed =
        first == std::string::npos
            ? std::nullopt
            : foundation::UUID::fromString(std::string_view(text).substr(first, last - first + 1));
    if (!parsed)
        return std::unexpected(Error{Error::Kind::malformed, file_.string() + " holds no identifier"});
    return parsed;
}

std::expected<bool, Error> VendorIdentifierStore::store(const foundation::UUID& identifier, Mode mode) const {
    const std::string text = identifier.uuidString() + "\n";
    foundation::AtomicWriteOptions options;
    options.createOnly = mode == Mode::createOnly;
    // The folder is the platform's own; only this user reads it.
    options.newFolderPermissions = std::filesystem::perms::owner_all;
    auto written = foundation::writeFileAtomically(file_, std::as_bytes(std::span(text)), options);
    if (!written) return std::unexpected(Error{Error::Kind::unwritable, std::move(written.error())});
    // True only when the writer wrote; with `createOnly` an existing file yields false.
    return *written == foundation::AtomicWriteResult::written;
}

std::expected<void, Error> VendorIdentifierStore::write(const foundation::UUID& identifier) const {
    auto stored = store(identifier, Mode::replace);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return {};
}

std::expected<foundation::UUID, Error> VendorIdentifierStore::loadOrCreate() const {
    auto existing = read();
    if (existing && *existing) return **existing;
    // Unreadable stops here; a malformed or missing file goes on to a fresh identifier.
    if (!existing && existing.error().kind == Error::Kind::unreadable)
        return std::unexpected(existing.error());

    std::optional<foundation::UUID> fresh;
    try {
        // Making a random identifier may throw without a random source, which is reported as
        // unwritable.
        fresh = foundation::UUID();
    } catch (const std::exception& exception) {
        return std::unexpected(
            Error{Error::Kind::unwritable, std::string("no random source: ") + exception.what()});
    }
    // A malformed file is replaced; a missing one is created unless another process does so first.
    const Mode mode = existing ? Mode::createOnly : Mode::replace;
    auto stored = store(*fresh, mode);
    if (!stored) return std::unexpected(std::move(stored.error()));
    if (*stored) return *fresh;
    // The create-only write lost: another process created the file after the read, so its
    // identifier is adopted.
    auto theirs = read();
    if (!theirs) return std::unexpected(std::move(theirs.error()));
    // If that file is gone again, the result is unreadable; a malformed one surfaces as read's
    // malformed error.
    if (!*theirs) return std::unexpected(Error{Error::Kind::unreadable, file_.string() + " vanished"});
    return **theirs;
}

}  // namespace uikit
