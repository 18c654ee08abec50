#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"

namespace foundation {

/// The process's key-value defaults, shared by the host and the SDK. Thread-safe: reads and writes act
/// on memory at once; the file is written behind, off the caller's thread, with writes that pile up
/// coalesced into one. Each write replaces the file atomically (temporary file, fsync, rename), so a
/// crash mid-write leaves the previous file intact. `synchronize()` and process exit flush.
///
/// The file is a binary property list holding one dictionary. A file that cannot be decoded is moved
/// aside (never deleted) and the store starts empty, with one line on the platform log. A file that
/// cannot be read at all (no permission, not a regular file) is left as it is and never written over:
/// the store keeps the defaults in memory only, with one line. Opening never blocks (a FIFO at the path
/// is refused, not waited on). Temporary files that interrupted writes left beside the file are removed
/// when the store loads, once they are old enough that no write can still be using them.
class UserDefaults {
public:
    /// Points of the file replacement, in order, where a fault can be injected.
    enum class PersistStage { temporaryCreated, temporaryWritten, temporarySynced, replaced };
    /// Asked at each stage on the writing thread; answering true stops the write dead at that point, as
    /// a crash would: nothing after it runs, not even the clean-up of the temporary file.
    using FaultInjector = std::function<bool(PersistStage)>;

    /// Opens the file for reading as `::open(path, flags)` does: answers a descriptor, or -1 with errno set.
    using FileOpener = std::function<int(const char* path, int flags)>;

    struct Options {
        FaultInjector faultInjector;
        /// How the file is opened for reading; `::open` when empty. A seam for tests, which can answer
        /// what a process without the permission would see.
        FileOpener openFile;
    };

    /// A store persisted at `file`, which is read now (and created on the first write). An empty path
    /// keeps the store in memory only.
    explicit UserDefaults(std::filesystem::path file, Options options = {});
    /// Flushes what is not on disk yet.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    /// The process-wide store, created on first use and never destroyed. Its file is the one given to
    /// `setStandardFilePath`, else `defaultStandardFilePath()`; it is found and read when the store is
    /// first used (read, written or asked its path), not when it is made.
    static std::shared_ptr<UserDefaults> standard();
    /// Points the standard store at another file: before first use it is simply opened there; after, what
    /// is pending is flushed to the old file and the store reloads from the new one.
    static void setStandardFilePath(std::filesystem::path file);
    /// `configurationDirectory()` / the main bundle's identifier (or the executable's name) /
    /// `UserDefaults.plist`; empty when there is no configuration folder.
    static std::filesystem::path defaultStandardFilePath();

    std::optional<PropertyListValue> object(std::string_view key) const;
    // Each answers the value only when it is stored with that kind.
    std::optional<PropertyListData> data(std::string_view key) const;
    /// Calls `read` with the data stored under `key`, in place, without a copy; false, without calling
    /// it, when no data is stored there. `read` runs under the store's lock: it must be quick and must
    /// not call back into the store.
    bool readData(std::string_view key, const std::function<void(std::span<const std::uint8_t>)>& read) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    /// A real, or an integer as a real.
    std::optional<double> real(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<PropertyListDate> date(std::string_view key) const;
    std::optional<PropertyListArray> array(std::string_view key) const;
    std::optional<PropertyListDictionary> dictionary(std::string_view key) const;
    /// Every entry, ordered by key.
    PropertyListDictionary dictionaryRepresentation() const;

    /// Stores `value` under `key`, replacing what was there. Answers false, storing nothing, for a value
    /// a property list cannot hold (text that is not UTF-8, nesting beyond the codec's maximum).
    bool set(PropertyListValue value, std::string_view key);
    void removeObject(std::string_view key);
    /// Writes what is pending now, on the calling thread. Answers whether the file holds every change.
    bool synchronize();

    std::filesystem::path filePath() const;

private:
    struct Store;
    struct DeferredLoad {};
    UserDefaults(DeferredLoad, std::function<std::filesystem::path()> file);
    void reopen(std::filesystem::path file);

    std::shared_ptr<Store> store_;
};

}  // namespace foundation
