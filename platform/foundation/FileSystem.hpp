#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace foundation {

/// The user's configuration folder: `$XDG_CONFIG_HOME` when it is absolute, else `.config` in the home
/// folder, which is `$HOME` when it is absolute, else the account's home in the password database. A
/// relative or empty value is ignored: it would name another folder in every working directory. None
/// when no absolute folder is known.
std::optional<std::filesystem::path> configurationDirectory();

/// The same rule over given values, a null pointer standing for an unset variable. `accountHome` is
/// asked only when neither variable is usable.
std::optional<std::filesystem::path> configurationDirectory(
    const char* xdgConfigHome, const char* home,
    const std::function<std::optional<std::string>()>& accountHome);

/// The points of an atomic write, in order.
enum class AtomicWriteStage { temporaryCreated, temporaryWritten, temporarySynced, replaced };

enum class AtomicWriteResult {
    written,
    /// `createOnly` found the file there and left it alone.
    keptExisting,
};

struct AtomicWriteOptions {
    /// Never replace an existing file: of two processes creating it at once, the first one's stays.
    bool createOnly = false;
    /// Given to the target's folder when this write creates it.
    std::optional<std::filesystem::perms> newFolderPermissions;
    /// Asked at each stage; answering true stops the write dead there, as a crash would: nothing after
    /// it runs, not even the removal of the temporary file. For tests of crash safety.
    std::function<bool(AtomicWriteStage)> stopAt;
};

/// Puts `bytes` at `target` so that a reader, or a crash, sees the old file or the new one, never a mix:
/// a temporary file `.<name>.tmp-XXXXXX` (mode 0600) beside the target, written in full, fsynced,
/// renamed over the target, then the folder fsynced. Creates the target's folder when missing. A
/// failure is answered as a message and leaves no temporary file behind; nothing is thrown.
std::expected<AtomicWriteResult, std::string> writeFileAtomically(const std::filesystem::path& target,
                                                                  std::span<const std::byte> bytes,
                                                                  const AtomicWriteOptions& options = {});

/// How the platform changed a file on disk.
enum class FileWriteKind { written, renamed, removed };

/// Told, on the thread that does it, of every change the platform's writers make to a file: an atomic
/// write (reported once, before its temporary file is made), a file moved aside, a stale temporary file
/// removed. For tests that check where files are written (never on the main thread, say); it must be
/// quick and must not throw.
using FileWriteObserver = std::function<void(const std::filesystem::path& path, FileWriteKind kind)>;

/// Installs `observer` process-wide in place of the one before (an empty one removes it). Writes that
/// are under way may still reach the previous observer.
void setFileWriteObserver(FileWriteObserver observer);

/// For the platform's own writers: tells the installed observer, if any, on the calling thread.
void reportFileWrite(const std::filesystem::path& path, FileWriteKind kind) noexcept;

}  // namespace foundation
