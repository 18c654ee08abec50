#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tvmtest {

/// A file of `contents` in the temporary folder (a certificate for the TLS emulator, say), removed when
/// it goes. Each has a name of its own, also within one process; `suffix` matters to readers that go by
/// the extension (node runs only .js files as scripts).
struct TemporaryFile {
    explicit TemporaryFile(const std::string& contents, const std::string& suffix = ".pem") {
        path = std::filesystem::temp_directory_path() /
               ("tvm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix);
        std::ofstream(path) << contents;
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::filesystem::path path;
    static inline std::atomic<int> counter{0};
};

}  // namespace tvmtest
