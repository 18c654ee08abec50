#pragma once

// The emulator's sample project, as the demo host plays it: for the benchmarks that run the SDK against
// it. Standard headers only, so that a program linking just the public libraries can use it too.

#include <filesystem>
#include <optional>
#include <system_error>

namespace benchsupport {

/// The sample project's fixtures: found from the working folder (scripts/bench runs from the checkout)
/// or from the program's own place in a build folder of the checkout.
inline std::optional<std::filesystem::path> demoFixtures() {
    namespace fs = std::filesystem;
    const fs::path relative = "tools/emulator/fixtures/demo";
    std::error_code error;
    for (fs::path folder = fs::current_path(error); !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_directory(folder / relative, error)) return folder / relative;
        if (folder == folder.parent_path()) break;
    }
    for (fs::path folder = fs::read_symlink("/proc/self/exe", error); !folder.empty();
         folder = folder.parent_path()) {
        if (fs::is_directory(folder / relative, error)) return folder / relative;
        if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
}

}  // namespace benchsupport
