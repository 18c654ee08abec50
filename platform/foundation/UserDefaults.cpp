#include "platform/foundation/UserDefaults.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <expected>
#include <map>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileSystem.hpp"
#include "platform/foundation/PropertyListDiagnostics.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace foundation {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kComponent = "UserDefaults";
constexpr std::string_view kStandardFileName = "UserDefaults.plist";
// A defaults file larger than this is not a defaults file; it is moved aside rather than read.
constexpr std::size_t kMaximumFileSize = 64u << 20;

void log(std::string_view message) {
    detail::logStorageLine(kComponent, message);
}

std::string errorText(int error) {
    char buffer[256];
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

struct FileContents {
    enum class Status { missing, read, unreadable, oversized } status;
    PropertyListData bytes;
    std::string problem;
};

// A temporary file of an interrupted write is this old before it is taken for abandoned: a live write
// touches its file far more often than that.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

FileContents readFile(const fs::path& path, const UserDefaults::FileOpener& openFile) {
    // Non-blocking, so that a FIFO (or a device) at the path cannot hold the opening thread; anything but
    // a regular file is refused below before a byte is read.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int fd = openFile ? openFile(path.c_str(), flags) : ::open(path.c_str(), flags);
    if (fd < 0) {
        if (errno == ENOENT) return {FileContents::Status::missing, {}, {}};
        return {FileContents::Status::unreadable, {}, errorText(errno)};
    }
    FileContents contents{FileContents::Status::read, {}, {}};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        contents = {FileContents::Status::unreadable, {}, errorText(errno)};
    } else if (!S_ISREG(info.st_mode)) {
        contents = {FileContents::Status::unreadable, {}, "not a regular file"};
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaximumFileSize) {
        contents = {FileContents::Status::oversized, {}, fmt::format("{} bytes", info.st_size)};
    } else {
        contents.bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < contents.bytes.size()) {
            const ssize_t n = ::read(fd, contents.bytes.data() + done, contents.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                contents = {FileContents::Status::unreadable, {}, errorText(errno)};
                break;
            }
            if (n == 0) {  // shrank while we read it
                contents.bytes.resize(done);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return contents;
}

// Whether `name` is one of the temporary files `writeFileAtomically` makes for `target`:
// ".<target name>.tmp-" and six letters or digits.
bool isTemporaryNameFor(std::string_view name, const fs::path& target) {
    const std::string prefix = fmt::format(".{}.tmp-", target.filename().string());
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
    return std::ranges::all_of(name.substr(prefix.size()), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the temporary files of writes to `target` that were interrupted (a process killed mid-write):
// ours by name and owner, regular files, and untouched for `kStaleTemporaryAge`. Answers how many went.
std::size_t removeStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto now = fs::file_time_type::clock::now();
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& candidate = it->path();
        if (!isTemporaryNameFor(candidate.filename().string(), target)) continue;
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        std::error_code timeError;
        const auto modified = fs::last_write_time(candidate, timeError);
        if (timeError || now - modified < kStaleTemporaryAge) continue;
        reportFileWrite(candidate, FileWriteKind::removed);
        if (::unlink(candidate.c_str()) == 0) ++removed;
    }
    return removed;
}

// Renames the unreadable file to "<name>.corrupt-<UTC time>[-n]" beside it, never over another file.
std::expected<fs::path, std::string> moveAside(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    reportFileWrite(path, FileWriteKind::renamed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path target = path;
        target +=
            fmt::format(".corrupt-{}{}", stamp, attempt == 0 ? std::string() : fmt::format("-{}", attempt));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // The file system cannot refuse to replace; check first instead.
            std::error_code ignored;
            if (fs::exists(target, ignored)) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
        }
        return std::unexpected(errorText(errno));
    }
    return std::unexpected(std::string("no free name to move it to"));
}

// Replaces `path` with `bytes` atomically; the fault injector may stop the write at each stage.
std::expected<void, std::string> replaceFile(const fs::path& path, const PropertyListData& bytes,
                                             const UserDefaults::FaultInjector& faultInjector) {
    AtomicWriteOptions options;
    if (faultInjector) {
        options.stopAt = [&faultInjector](AtomicWriteStage stage) {
            using Stage = UserDefaults::PersistStage;
            switch (stage) {
                case AtomicWriteStage::temporaryCreated:
                    return faultInjector(Stage::temporaryCreated);
                case AtomicWriteStage::temporaryWritten:
                    return faultInjector(Stage::temporaryWritten);
                case AtomicWriteStage::temporarySynced:
                    return faultInjector(Stage::temporarySynced);
                case AtomicWriteStage::replaced:
                    return faultInjector(Stage::replaced);
            }
            return false;
        };
    }
    auto written = writeFileAtomically(path, std::as_bytes(std::span(bytes)), options);
    if (!written) return std::unexpected(std::move(written.error()));
    return {};
}

// A bundle identifier becomes a folder name only when it cannot climb out of the configuration folder.
bool usableFolderName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string executableName() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error && !executable.filename().empty()) return executable.filename().string();
    return "TovenmarkHost";
}

}  // namespace

// ---- the shared state behind one store ----

struct UserDefaults::Store : std::enable_shared_from_this<UserDefaults::Store> {
    // Guarded by `writeMutex`, which every flush holds from snapshot to rename so that writes to the file
    // happen one at a time and in generation order.
    std::mutex writeMutex;
    fs::path path;
    FaultInjector faultInjector;
    FileOpener openFile;
    std::uint64_t persistedGeneration = 0;
    bool lastWriteFailed = false;
    bool closed = false;
    // The standard store finds its file and reads it on first use, not when it is made: making it is part
    // of the first call a host makes into the SDK, often on its main thread.
    std::function<fs::path()> deferredPath;
    std::atomic<bool> loaded{true};

    // Guarded by `mutex`, which no one holds across I/O. Lock order: writeMutex, then mutex.
    mutable std::mutex mutex;
    std::map<std::string, PropertyListValue, std::less<>> values;
    std::uint64_t generation = 0;
    bool writeScheduled = false;
    // false when there is no file to write: no path, or one that could not be read or moved aside
    bool persistent = true;

    // Reads `path` into `values`; the caller holds writeMutex.
    void loadLocked();
    // Finds the file and reads it when that was deferred and has not happened yet.
    void ensureLoaded() {
        if (loaded.load(std::memory_order_acquire)) return;
        std::lock_guard lock(writeMutex);
        ensureLoadedLocked();
    }
    void ensureLoadedLocked() {
        if (loaded.load(std::memory_order_relaxed)) return;
        if (deferredPath) path = std::exchange(deferredPath, nullptr)();
        loadLocked();
        loaded.store(true, std::memory_order_release);
    }
    // Writes the current generation unless it is on disk already; the caller holds writeMutex.
    bool flushLocked(bool fromScheduledWrite);
    bool flush(bool fromScheduledWrite) {
        std::lock_guard lock(writeMutex);
        return flushLocked(fromScheduledWrite);
    }
    // After a change made under `mutex`: answers whether the caller must post a write.
    bool needsScheduledWrite() {
        if (!persistent || writeScheduled) return false;
        writeScheduled = true;
        return true;
    }
    void postWrite();

    // Every open store is enrolled so that process exit can flush it.
    static void enroll(const std::shared_ptr<Store>& store);
    static void flushAllAtExit();

    struct Registry {
        std::mutex mutex;
        std::vector<std::weak_ptr<Store>> stores;
    };
    // Never destroyed: exit handlers and pool threads may use it while static objects are torn down.
    static Registry& registry() {
        static Registry* instance = new Registry();
        return *instance;
    }
};

void UserDefaults::Store::flushAllAtExit() {
    std::vector<std::shared_ptr<Store>> open;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto& weak : registry().stores) {
            if (auto store = weak.lock()) open.push_back(std::move(store));
        }
    }
    for (const auto& store : open) store->flush(false);
}

void UserDefaults::Store::enroll(const std::shared_ptr<Store>& store) {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&Store::flushAllAtExit); });
    std::lock_guard lock(registry().mutex);
    std::erase_if(registry().stores, [](const std::weak_ptr<Store>& weak) { return weak.expired(); });
    registry().stores.push_back(store);
}

void UserDefaults::Store::loadLocked() {
    std::map<std::string, PropertyListValue, std::less<>> loaded;
    bool canPersist = !path.empty();
    if (path.empty()) {
        log("no file for the defaults; they are kept in memory only");
    } else {
        if (const std::size_t removed = removeStaleTemporaries(path); removed > 0) {
            log(fmt::format("removed {} temporary file(s) of interrupted writes beside {}", removed,
                            path.string()));
        }
        FileContents contents = readFile(path, openFile);
        std::string problem;
        if (contents.status == FileContents::Status::unreadable) {
            // It may hold the host's data that we merely cannot see: never write over it.
            canPersist = false;
            log(
                fmt::format("cannot read {} ({}); the file is left as it is and the defaults are kept in "
                            "memory only",
                            path.string(), contents.problem));
        } else if (contents.status == FileContents::Status::oversized) {
            problem = fmt::format("it is too large ({})", contents.problem);
        } else if (contents.status == FileContents::Status::read) {
            auto decoded = PropertyListSerialization::propertyList(contents.bytes);
            if (!decoded) {
                problem = decoded.error().description();
            } else if (PropertyListDictionary* dictionary = decoded->dictionary()) {
                for (const auto& [key, value] : *dictionary) loaded.insert_or_assign(key, value);
            } else {
                problem = fmt::format("its top object is a {}, not a dictionary", toString(decoded->kind()));
            }
        }
        if (!problem.empty()) {
            auto target = moveAside(path);
            if (target) {
                log(fmt::format("{} is unreadable ({}); moved it to {} and started empty", path.string(),
                                problem, target->string()));
            } else {
                // Writing would destroy the only copy: keep the defaults in memory instead.
                canPersist = false;
                log(fmt::format(
                    "{} is unreadable ({}) and could not be moved aside ({}); the defaults are kept "
                    "in memory only",
                    path.string(), problem, target.error()));
            }
        }
    }
    std::lock_guard lock(mutex);
    values = std::move(loaded);
    persistent = canPersist;
    ++generation;
    persistedGeneration = generation;
}

bool UserDefaults::Store::flushLocked(bool fromScheduledWrite) {
    if (closed) return false;
    std::vector<PropertyListDictionary::Entry> snapshot;
    std::uint64_t snapshotGeneration = 0;
    {
        std::lock_guard lock(mutex);
        if (fromScheduledWrite) writeScheduled = false;
        if (!persistent) return false;
        if (generation == persistedGeneration) return true;
        snapshot.assign(values.begin(), values.end());
        snapshotGeneration = generation;
    }
    auto bytes = PropertyListSerialization::data(PropertyListDictionary(std::move(snapshot)));
    if (!bytes) {
        // `set` refuses what cannot be encoded, so this is out of memory or a bug; say so once.
        if (!lastWriteFailed) log(fmt::format("cannot encode the defaults: {}", bytes.error().description()));
        lastWriteFailed = true;
        return false;
    }
    auto written = replaceFile(path, *bytes, faultInjector);
    if (!written) {
        // One line per run of failures; the next change or synchronize tries again.
        if (!lastWriteFailed) log(fmt::format("cannot write {}: {}", path.string(), written.error()));
        lastWriteFailed = true;
        return false;
    }
    if (lastWriteFailed) log(fmt::format("{} is written again", path.string()));
    lastWriteFailed = false;
    persistedGeneration = snapshotGeneration;
    return true;
}

void UserDefaults::Store::postWrite() {
    try {
        auto self = shared_from_this();
        boost::asio::post(concurrency::GlobalExecutor::executor(), [self] { self->flush(true); });
    } catch (...) {
        // Could not queue the write (out of memory): let the next change try again.
        std::lock_guard lock(mutex);
        writeScheduled = false;
    }
}

// ---- UserDefaults ----

UserDefaults::UserDefaults(std::filesystem::path file, Options options) : store_(std::make_shared<Store>()) {
    std::lock_guard lock(store_->writeMutex);
    store_->path = std::move(file);
    store_->faultInjector = std::move(options.faultInjector);
    store_->openFile = std::move(options.openFile);
    store_->loadLocked();
    Store::enroll(store_);
}

UserDefaults::~UserDefaults() {
    std::lock_guard lock(store_->writeMutex);
    store_->flushLocked(false);
    // A write still queued on the pool finds the store closed, and never calls a fault injector that
    // may have gone with its owner.
    store_->closed = true;
    store_->faultInjector = nullptr;
    store_->openFile = nullptr;
}

UserDefaults::UserDefaults(DeferredLoad, std::function<std::filesystem::path()> file)
    : store_(std::make_shared<Store>()) {
    std::lock_guard lock(store_->writeMutex);
    store_->deferredPath = std::move(file);
    store_->loaded.store(false, std::memory_order_release);
    Store::enroll(store_);
}

void UserDefaults::reopen(std::filesystem::path file) {
    std::lock_guard lock(store_->writeMutex);
    store_->flushLocked(false);
    store_->deferredPath = nullptr;
    store_->path = std::move(file);
    store_->lastWriteFailed = false;
    store_->loadLocked();
    store_->loaded.store(true, std::memory_order_release);
}

namespace {

struct StandardState {
    std::mutex mutex;
    std::shared_ptr<UserDefaults> instance;
    std::optional<std::filesystem::path> path;
};

StandardState& standardState() {
    static StandardState* state = new StandardState();
    return *state;
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    StandardState& state = standardState();
    std::lock_guard lock(state.mutex);
    if (!state.instance) {
        auto file = [path = state.path] { return path ? *path : defaultStandardFilePath(); };
        state.instance = std::shared_ptr<UserDefaults>(new UserDefaults(DeferredLoad{}, std::move(file)));
    }
    return state.instance;
}

void UserDefaults::setStandardFilePath(std::filesystem::path file) {
    StandardState& state = standardState();
    std::lock_guard lock(state.mutex);
    state.path = file;
    if (state.instance) state.instance->reopen(std::move(file));
}

std::filesystem::path UserDefaults::defaultStandardFilePath() {
    const auto base = configurationDirectory();
    if (!base) return {};
    std::string folder;
    if (const auto identifier = Bundle::main()->bundleIdentifier();
        identifier && usableFolderName(*identifier)) {
        folder = *identifier;
    } else {
        folder = executableName();
    }
    return *base / folder / kStandardFileName;
}

std::optional<PropertyListValue> UserDefaults::object(std::string_view key) const {
    store_->ensureLoaded();
    std::lock_guard lock(store_->mutex);
    const auto it = store_->values.find(key);
    if (it == store_->values.end()) return std::nullopt;
    return it->second;
}

namespace {

template <typename T, typename Accessor>
std::optional<T> typed(const std::optional<PropertyListValue>& value, Accessor accessor) {
    if (!value) return std::nullopt;
    if (const auto* typedValue = ((*value).*accessor)()) return *typedValue;
    return std::nullopt;
}

}  // namespace

std::optional<PropertyListData> UserDefaults::data(std::string_view key) const {
    // Copies the bytes once, not the whole value first.
    store_->ensureLoaded();
    std::lock_guard lock(store_->mutex);
    const auto it = store_->values.find(key);
    if (it == store_->values.end()) return std::nullopt;
    if (const PropertyListData* bytes = it->second.data()) return *bytes;
    return std::nullopt;
}

bool UserDefaults::readData(std::string_view key,
                            const std::function<void(std::span<const std::uint8_t>)>& read) const {
    store_->ensureLoaded();
    std::lock_guard lock(store_->mutex);
    const auto it = store_->values.find(key);
    if (it == store_->values.end()) return false;
    const PropertyListData* bytes = it->second.data();
    if (bytes == nullptr) return false;
    read(*bytes);
    return true;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    return typed<std::string>(object(key), &PropertyListValue::string);
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    return typed<std::int64_t>(object(key), &PropertyListValue::integer);
}

std::optional<double> UserDefaults::real(std::string_view key) const {
    const auto value = object(key);
    if (!value) return std::nullopt;
    if (const double* real = value->real()) return *real;
    if (const std::int64_t* integer = value->integer()) return static_cast<double>(*integer);
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    return typed<bool>(object(key), &PropertyListValue::boolean);
}

std::optional<PropertyListDate> UserDefaults::date(std::string_view key) const {
    return typed<PropertyListDate>(object(key), &PropertyListValue::date);
}

std::optional<PropertyListArray> UserDefaults::array(std::string_view key) const {
    return typed<PropertyListArray>(
        object(key),
        static_cast<const PropertyListArray* (PropertyListValue::*)() const>(&PropertyListValue::array));
}

std::optional<PropertyListDictionary> UserDefaults::dictionary(std::string_view key) const {
    return typed<PropertyListDictionary>(
        object(key), static_cast<const PropertyListDictionary* (PropertyListValue::*)() const>(
                         &PropertyListValue::dictionary));
}

PropertyListDictionary UserDefaults::dictionaryRepresentation() const {
    store_->ensureLoaded();
    std::vector<PropertyListDictionary::Entry> entries;
    {
        std::lock_guard lock(store_->mutex);
        entries.assign(store_->values.begin(), store_->values.end());
    }
    return PropertyListDictionary(std::move(entries));
}

bool UserDefaults::set(PropertyListValue value, std::string_view key) {
    // Refuse here what the writer would refuse later, or one bad value would block every future write.
    if (auto valid = PropertyListSerialization::validate(value); !valid) {
        log(fmt::format("refused the value for \"{}\": {}", key, valid.error().description()));
        return false;
    }
    if (!isAscii(key)) {
        if (auto validKey = PropertyListSerialization::validate(PropertyListValue(key)); !validKey) {
            log(fmt::format("refused a key: {}", validKey.error().description()));
            return false;
        }
    }
    store_->ensureLoaded();
    bool post = false;
    {
        std::lock_guard lock(store_->mutex);
        // Replacing an entry needs no new key.
        if (const auto it = store_->values.find(key); it != store_->values.end()) {
            it->second = std::move(value);
        } else {
            store_->values.emplace(std::string(key), std::move(value));
        }
        ++store_->generation;
        post = store_->needsScheduledWrite();
    }
    if (post) store_->postWrite();
    return true;
}

void UserDefaults::removeObject(std::string_view key) {
    store_->ensureLoaded();
    bool post = false;
    {
        std::lock_guard lock(store_->mutex);
        const auto it = store_->values.find(key);
        if (it == store_->values.end()) return;
        store_->values.erase(it);
        ++store_->generation;
        post = store_->needsScheduledWrite();
    }
    if (post) store_->postWrite();
}

bool UserDefaults::synchronize() {
    store_->ensureLoaded();
    return store_->flush(false);
}

std::filesystem::path UserDefaults::filePath() const {
    std::lock_guard lock(store_->writeMutex);
    store_->ensureLoadedLocked();
    return store_->path;
}

}  // namespace foundation
