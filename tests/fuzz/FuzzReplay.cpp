// Replays inputs through one fuzz target, as the test command does with every checked-in corpus, so an
// input that once found a fault keeps being run without a fuzzing engine. Each argument is a file or a
// folder of files. A fault aborts through the sanitizers or the target's own checks, after the input's
// path was printed; an argument that holds no input fails, so a moved corpus cannot pass silently.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& argument) {
    std::error_code error;
    if (!std::filesystem::is_directory(argument, error)) return {argument};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argument, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz-replay: cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A buffer of exactly the input's size, so AddressSanitizer sees a read one byte past it.
    const auto bytes = std::make_unique<std::uint8_t[]>(contents.size());
    std::copy(contents.begin(), contents.end(), bytes.get());
    std::fprintf(stderr, "fuzz-replay: %s (%zu bytes)\n", file.c_str(), contents.size());
    LLVMFuzzerTestOneInput(bytes.get(), contents.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const auto files = inputsIn(argv[i]);
        if (files.empty()) {
            std::fprintf(stderr, "fuzz-replay: no input in %s\n", argv[i]);
            return 1;
        }
        for (const auto& file : files) {
            if (!replay(file)) return 1;
        }
    }
    return 0;
}
