# Shared compile settings: warnings for our own code, sanitizers for everything.

add_library(tvm_warnings INTERFACE)
target_compile_options(tvm_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

# Asio and Beast are compiled once, inside the platform library, instead of in every object.
add_library(tvm_boost INTERFACE)
target_link_libraries(tvm_boost INTERFACE Boost::headers Boost::url Threads::Threads)
target_compile_definitions(tvm_boost INTERFACE
  BOOST_ASIO_SEPARATE_COMPILATION
  BOOST_BEAST_SEPARATE_COMPILATION
  BOOST_ASIO_NO_DEPRECATED)

if(TVM_SANITIZE STREQUAL "address,undefined")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TVM_SANITIZE STREQUAL "thread")
  # g++ 12 warns that TSan cannot model atomic_thread_fence, which Asio uses.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-error=tsan -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(NOT TVM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown TVM_SANITIZE value '${TVM_SANITIZE}'")
endif()

if(TVM_FUZZ)
  # Coverage hooks for the fuzzing engine: tests/fuzz/FuzzCoverage.cpp counts every edge.
  add_compile_options(-fsanitize-coverage=trace-pc)
endif()

# Heavy headers every test includes, compiled once per configuration.
set(TVM_PCH_HEADERS
  <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp> <boost/asio/io_context.hpp>
  <boost/asio/strand.hpp> <boost/asio/steady_timer.hpp> <boost/asio/post.hpp>
  <boost/asio/use_awaitable.hpp> <nlohmann/json.hpp>
  <string> <vector> <map> <memory> <functional> <optional> <expected> <mutex> <chrono>)


include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TVM_HAVE_LLD)
# lld links a test program in a quarter of the time the default linker takes.
if(TVM_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A host's first call runs a few hundred functions of the two shared libraries once; scattered over
# their code, each first touch of a code page is a page fault, and those faults were about half of
# `initialize`. The libraries' objects are compiled with a section per function (-ffunction-sections)
# and lld lays out the functions that call runs, together, in the order of cmake/StartPath.order
# (written by scripts/start-order; a stale entry is skipped, so an old list only costs speed). Without
# lld the default layout is kept.
set(TVM_START_ORDER_FILE "${PROJECT_SOURCE_DIR}/cmake/StartPath.order")
function(tvm_order_start_path target)
  if(TVM_HAVE_LLD)
    target_link_options(${target} PRIVATE
      "LINKER:--symbol-ordering-file=${TVM_START_ORDER_FILE}" "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${TVM_START_ORDER_FILE}")
  else()
    message(STATUS "${target}: no lld, so the start path keeps the default layout")
  endif()
endfunction()
