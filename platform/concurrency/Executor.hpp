#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace concurrency {

namespace asio = boost::asio;

/// Every executor of the runtime (the global pool, the main loop, a task's strand) behind one type.
using Executor = asio::any_io_executor;

/// A new strand over `executor`. Over the pool's or the main loop's own executor type where it is one,
/// so that the strand is small enough for `Executor` to hold in place: the many copies a task makes of
/// its executor then allocate nothing. What the strand hands to that executor is a continuation of the
/// handing thread's work, so a pool thread keeps it rather than waking another.
Executor makeStrand(const Executor& executor);

}  // namespace concurrency
