#include "platform/uikit/VendorIdentifierStore.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <boost/uuid/random_generator.hpp>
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

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string uppercaseUUIDString(const boost::uuids::uuid& identifier) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    std::size_t index = 0;
    for (const std::uint8_t byte : identifier) {
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
        ++index;
    }
    return text;
}

std::optional<boost::uuids::uuid> parseUUID(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    boost::uuids::uuid identifier{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        identifier.data[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return identifier;
}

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

std::expected<std::optional<boost::uuids::uuid>, Error> VendorIdentifierStore::read() const {
    Descriptor d{::open(file_.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<boost::uuids::uuid>();  // absent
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
    const auto parsed = first == std::string::npos
                            ? std::nullopt
                            : parseUUID(std::string_view(text).substr(first, last - first + 1));
    if (!parsed)
        return std::unexpected(Error{Error::Kind::malformed, file_.string() + " holds no identifier"});
    return parsed;
}

std::expected<bool, Error> VendorIdentifierStore::store(const boost::uuids::uuid& identifier,
                                                        Mode mode) const {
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
    const std::string text = uppercaseUUIDString(identifier) + "\n";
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

std::expected<void, Error> VendorIdentifierStore::write(const boost::uuids::uuid& identifier) const {
    auto stored = store(identifier, Mode::replace);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return {};
}

std::expected<boost::uuids::uuid, Error> VendorIdentifierStore::loadOrCreate() const {
    auto existing = read();
    if (existing && *existing) return **existing;
    if (!existing && existing.error().kind == Error::Kind::unreadable)
        return std::unexpected(existing.error());

    boost::uuids::uuid fresh{};
    try {
        fresh = boost::uuids::random_generator()();
    } catch (const std::exception& exception) {
        return std::unexpected(
            Error{Error::Kind::unwritable, std::string("no random source: ") + exception.what()});
    }
    // A malformed file is replaced; a missing one is created unless another process does so first.
    const Mode mode = existing ? Mode::createOnly : Mode::replace;
    auto stored = store(fresh, mode);
    if (!stored) return std::unexpected(std::move(stored.error()));
    if (*stored) return fresh;
    auto theirs = read();
    if (!theirs) return std::unexpected(std::move(theirs.error()));
    if (!*theirs) return std::unexpected(Error{Error::Kind::unreadable, file_.string() + " vanished"});
    return **theirs;
}

}  // namespace uikit
