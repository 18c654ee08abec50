#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace concurrency {

namespace asio = boost::asio;

/// Every executor of the runtime (the global pool, the main loop, a task's strand) behind one type.
using Executor = asio::any_io_executor;

}  // namespace concurrency
