#include "platform/concurrency/Executor.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace concurrency {

Executor makeStrand(const Executor& executor) {
    // What a strand hands on to its executor (its next handler, queued while one ran) continues the work
    // of the thread that ran it: from a pool thread it stays queued there rather than waking another.
    if (const auto* context = executor.target<asio::io_context::executor_type>())
        return Executor(
            asio::make_strand(asio::prefer(*context, asio::execution::relationship.continuation)));
    return Executor(asio::make_strand(executor));
}

}  // namespace concurrency
