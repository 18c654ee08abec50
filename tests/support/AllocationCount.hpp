#pragma once

// Counts the heap allocations made on the calling thread while a piece of code runs, through the malloc
// hook of the sanitizer the test programs are built with (AddressSanitizer or ThreadSanitizer). Without
// a sanitizer there is nothing to count with, and the count answers nothing.

#include <cstddef>
#include <optional>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace tvmtest {

namespace allocationcount {

// The counter of the thread being watched; null on every other thread.
inline thread_local std::size_t* tCounter = nullptr;

inline void onAllocation(const volatile void* /*pointer*/, std::size_t /*size*/) {
    if (tCounter != nullptr) ++*tCounter;
}

inline void onFree(const volatile void* /*pointer*/) {}

/// Installs the hook once per process (a sanitizer takes only a few); false without a sanitizer.
inline bool hooked() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onFree) != 0;
    return installed;
}

}  // namespace allocationcount

/// The heap allocations `body` makes on this thread (other threads' are not counted), or nothing when
/// the program has no sanitizer to count them.
template <typename Body>
std::optional<std::size_t> allocationsDuring(Body&& body) {
    if (!allocationcount::hooked()) return std::nullopt;
    std::size_t count = 0;
    struct Watch {
        explicit Watch(std::size_t* counter) { allocationcount::tCounter = counter; }
        ~Watch() { allocationcount::tCounter = nullptr; }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
    };
    {
        Watch watch(&count);
        body();
    }
    return count;
}

}  // namespace tvmtest
