#pragma once

#include <string_view>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Logger/LogTag.hpp"

namespace tvm {

/// The logger as every service holds it (`std::shared_ptr<TovenmarkLogProtocol>`, the shared
/// `TovenmarkLog` in production, a recording fake in tests). Logging never fails towards the caller and
/// may be called from any thread, also while the caller holds a lock of its own.
class TovenmarkLogProtocol {
public:
    virtual ~TovenmarkLogProtocol() = default;

    /// Writes an info line when the current level enables `tag`.
    virtual void logInfo(LogTag tag, std::string_view message, const LogMetadata& metadata = {}) = 0;

    /// Writes an error line unless the level is `none`; with `sendRemote` (what every error line of the
    /// framework passes) the message is also offered to the remote error log, sampled, at every level.
    virtual void logError(LogTag tag, std::string_view message, const LogMetadata& metadata = {},
                          bool sendRemote = true) = 0;

    /// Writes "Succesfully initialized: <name>" or "Succesfully deinitialized: <name>" as an info line
    /// with the tag MEMORY_USE, the name being the first dot-separated segment of the last component of
    /// `file` (typically `__FILE__`).
    virtual void logLifecycle(bool deinitialized, std::string_view file) = 0;

    /// Whether an info line with `tag` would be written now. Callers check it before building costly
    /// metadata; a fake that does not override it receives everything.
    virtual bool isInfoEnabled(LogTag /*tag*/) const { return true; }
};

}  // namespace tvm
