#include "platform/foundation/FileSystem.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace foundation {
namespace {

namespace fs = std::filesystem;

std::string errorText(int error) {
    char buffer[256];
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

bool absolute(const char* value) {
    return value != nullptr && value[0] == '/';
}

std::optional<std::string> accountHomeFromPasswordDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

/// The temporary file of one write: removed when the write gives up, unless it is kept as a crash would.
class Temporary {
public:
    Temporary(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    /// Closes the file and answers errno, 0 on success.
    int close() {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }
    /// The file has been renamed or linked away, or is left behind on purpose.
    void release() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        path_.clear();
    }

private:
    std::string path_;
    int fd_;
};

int writeAll(int fd, std::span<const std::byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // a regular file that takes nothing would loop forever
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int syncFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Moves the temporary file to `target` unless a file is there already. Answers errno, 0 on success.
int createWithoutReplacing(const std::string& temporary, const fs::path& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without no-replace renames: a hard link also fails when the name exists.
    if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
}

// The installed observer; read on every write, replaced rarely (tests).
std::atomic<std::shared_ptr<const FileWriteObserver>>& fileWriteObserver() {
    static auto* observer = new std::atomic<std::shared_ptr<const FileWriteObserver>>();  // never destroyed
    return *observer;
}

std::expected<AtomicWriteResult, std::string> write(const fs::path& target, std::span<const std::byte> bytes,
                                                    const AtomicWriteOptions& options) {
    reportFileWrite(target, FileWriteKind::written);
    const auto stop = [&](AtomicWriteStage stage) { return options.stopAt && options.stopAt(stage); };
    const auto stopped = [] { return std::unexpected(std::string("stopped by an injected fault")); };

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    if (fs::create_directories(folder, error) && options.newFolderPermissions) {
        fs::permissions(folder, *options.newFolderPermissions, error);
    }
    if (error) return std::unexpected(fmt::format("cannot create {}: {}", folder.string(), error.message()));

    std::string pattern = (folder / fmt::format(".{}.tmp-XXXXXX", target.filename().string())).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(
            fmt::format("cannot create a temporary file in {}: {}", folder.string(), errorText(errno)));
    }
    Temporary temporary(std::move(pattern), fd);
    const auto crash = [&] {
        temporary.release();
        return stopped();
    };
    if (stop(AtomicWriteStage::temporaryCreated)) return crash();

    if (const int cause = writeAll(temporary.fd(), bytes); cause != 0)
        return std::unexpected(fmt::format("cannot write {}: {}", temporary.path(), errorText(cause)));
    if (stop(AtomicWriteStage::temporaryWritten)) return crash();
    if (const int cause = syncFile(temporary.fd()); cause != 0)
        return std::unexpected(fmt::format("cannot sync {}: {}", temporary.path(), errorText(cause)));
    if (stop(AtomicWriteStage::temporarySynced)) return crash();
    if (const int cause = temporary.close(); cause != 0)
        return std::unexpected(fmt::format("cannot close {}: {}", temporary.path(), errorText(cause)));

    if (options.createOnly) {
        const int cause = createWithoutReplacing(temporary.path(), target);
        if (cause == EEXIST) return AtomicWriteResult::keptExisting;  // the temporary goes with its guard
        if (cause != 0)
            return std::unexpected(fmt::format("cannot create {}: {}", target.string(), errorText(cause)));
    } else if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        return std::unexpected(fmt::format("cannot replace {}: {}", target.string(), errorText(errno)));
    }
    temporary.release();
    if (stop(AtomicWriteStage::replaced)) return stopped();

    // Make the rename itself durable. Failing here loses nothing the rename has not already shown.
    if (const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        syncFile(folderFd);
        ::close(folderFd);
    }
    return AtomicWriteResult::written;
}

}  // namespace

std::optional<fs::path> configurationDirectory(
    const char* xdgConfigHome, const char* home,
    const std::function<std::optional<std::string>()>& accountHome) {
    if (absolute(xdgConfigHome)) return fs::path(xdgConfigHome);
    if (absolute(home)) return fs::path(home) / ".config";
    if (accountHome) {
        if (const auto fromAccount = accountHome(); fromAccount && absolute(fromAccount->c_str()))
            return fs::path(*fromAccount) / ".config";
    }
    return std::nullopt;
}

std::optional<fs::path> configurationDirectory() {
    return configurationDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                  &accountHomeFromPasswordDatabase);
}

void setFileWriteObserver(FileWriteObserver observer) {
    fileWriteObserver().store(observer ? std::make_shared<const FileWriteObserver>(std::move(observer))
                                       : nullptr);
}

void reportFileWrite(const fs::path& path, FileWriteKind kind) noexcept {
    const auto observer = fileWriteObserver().load();
    if (!observer) return;
    try {
        (*observer)(path, kind);
    } catch (...) {
        // An observer is for tests and must not throw; a write never fails because of one.
    }
}

std::expected<AtomicWriteResult, std::string> writeFileAtomically(const fs::path& target,
                                                                  std::span<const std::byte> bytes,
                                                                  const AtomicWriteOptions& options) {
    try {
        return write(target, bytes, options);
    } catch (const std::bad_alloc&) {
        // While naming a path or a message; the guard has removed the temporary file.
        return std::unexpected(std::string("out of memory"));
    } catch (const std::exception& exception) {  // from `stopAt`
        return std::unexpected(fmt::format("cannot write {}: {}", target.string(), exception.what()));
    }
}

}  // namespace foundation
