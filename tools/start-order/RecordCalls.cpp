// The -finstrument-functions hook for the probe: every function the main thread enters is written once,
// in the order first entered, as "<object file> <offset in hex>" to the file named by
// TVM_RECORD_CALLS_TO. Other threads are not recorded. The hooks themselves are not instrumented.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Open addressing over function addresses; a start enters a few thousand, so it never fills.
constexpr std::size_t kSlots = std::size_t{1} << 20;
void* seen[kSlots];
std::size_t recorded = 0;
int output = -1;

enum class Thread : unsigned char { unknown, main, other };
thread_local Thread thisThread = Thread::unknown;

[[gnu::no_instrument_function]] bool firstEntry(void* function) {
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(function) >> 4) * 0x9E3779B97F4A7C15ull >> 44;
    for (;; ++slot) {
        slot &= kSlots - 1;
        if (seen[slot] == function) return false;
        if (seen[slot] == nullptr) break;
    }
    if (recorded + 1 >= kSlots / 2) return false;
    seen[slot] = function;
    ++recorded;
    return true;
}

[[gnu::no_instrument_function]] void record(void* function) {
    if (output == -1) {
        const char* path = std::getenv("TVM_RECORD_CALLS_TO");
        output = path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -2;
    }
    Dl_info info{};
    if (output < 0 || ::dladdr(function, &info) == 0 || info.dli_fname == nullptr) return;
    char line[4096];
    const int length =
        std::snprintf(line, sizeof line, "%s %lx\n", info.dli_fname,
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(function) -
                                                 reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
    if (length > 0 && static_cast<std::size_t>(length) < sizeof line)
        static_cast<void>(::write(output, line, static_cast<std::size_t>(length)));
}

}  // namespace

extern "C" [[gnu::no_instrument_function]] void __cyg_profile_func_enter(void* function, void*) {
    if (thisThread == Thread::unknown)
        thisThread = ::syscall(SYS_gettid) == ::getpid() ? Thread::main : Thread::other;
    if (thisThread == Thread::main && firstEntry(function)) record(function);
}

extern "C" [[gnu::no_instrument_function]] void __cyg_profile_func_exit(void*, void*) {}
