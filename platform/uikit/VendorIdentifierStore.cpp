#include "platform/uikit/VendorIdentifierStore.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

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
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncDirectory(const std::filesystem::path& directory) {
    Descriptor d{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0) ::fsync(d.fd);
}

}  // namespace

VendorIdentifierStore::VendorIdentifierStore(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::filesystem::path> VendorIdentifierStore::defaultPath() {
    std::filesystem::path configuration;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        configuration = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        configuration = std::filesystem::path(home) / ".config";
    } else {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
            found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
            return std::nullopt;
        }
        configuration = std::filesystem::path(found->pw_dir) / ".config";
    }
    return configuration / "tovenmark-platform" / "identifierForVendor";
}

std::expected<std::optional<foundation::UUID>, Error> VendorIdentifierStore::read() const {
    Descriptor d{::open(file_.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<foundation::UUID>();  // absent
        return failure(Error::Kind::unreadable, "cannot open " + file_.string(), errno);
    }
    std::string text(maximumFileBytes + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(d.fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(Error::Kind::unreadable, "cannot read " + file_.string(), errno);
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (size > maximumFileBytes) {
        return std::unexpected(Error{Error::Kind::malformed, file_.string() + " is too large"});
    }
    text.resize(size);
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
    const std::filesystem::path directory = file_.parent_path().empty() ? "." : file_.parent_path();
    std::error_code error;
    if (std::filesystem::create_directories(directory, error)) {
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all, error);
    }
    if (error) {
        return std::unexpected(
            Error{Error::Kind::unwritable, "cannot create " + directory.string() + ": " + error.message()});
    }

    std::string temporary = (directory / (file_.filename().string() + ".XXXXXX")).string();
    Descriptor d{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (d.fd < 0)
        return failure(Error::Kind::unwritable, "cannot create a file in " + directory.string(), errno);
    const std::string text = identifier.uuidString() + "\n";
    if (!writeAll(d.fd, text) || ::fsync(d.fd) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        return failure(Error::Kind::unwritable, "cannot write " + temporary, cause);
    }
    ::close(std::exchange(d.fd, -1));

    bool created = true;
    int result = 0;
    if (mode == Mode::createOnly) {
        result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file_.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without no-replace renames: a hard link also fails when the name exists.
            result = ::link(temporary.c_str(), file_.c_str());
            if (result == 0) ::unlink(temporary.c_str());
        }
        if (result != 0 && errno == EEXIST) {
            created = false;
            result = 0;
            ::unlink(temporary.c_str());
        }
    } else {
        result = ::rename(temporary.c_str(), file_.c_str());
    }
    if (result != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        return failure(Error::Kind::unwritable, "cannot store " + file_.string(), cause);
    }
    syncDirectory(directory);
    return created;
}

std::expected<void, Error> VendorIdentifierStore::write(const foundation::UUID& identifier) const {
    auto stored = store(identifier, Mode::replace);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return {};
}

std::expected<foundation::UUID, Error> VendorIdentifierStore::loadOrCreate() const {
    auto existing = read();
    if (existing && *existing) return **existing;
    if (!existing && existing.error().kind == Error::Kind::unreadable)
        return std::unexpected(existing.error());

    std::optional<foundation::UUID> fresh;
    try {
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
    auto theirs = read();
    if (!theirs) return std::unexpected(std::move(theirs.error()));
    if (!*theirs) return std::unexpected(Error{Error::Kind::unreadable, file_.string() + " vanished"});
    return **theirs;
}

}  // namespace uikit
