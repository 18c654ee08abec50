#include "platform/concurrency/Executor.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace concurrency {

Executor makeStrand(const Executor& executor) {
    if (const auto* context = executor.target<asio::io_context::executor_type>())
        return Executor(asio::make_strand(*context));
    return Executor(asio::make_strand(executor));
}

}  // namespace concurrency
