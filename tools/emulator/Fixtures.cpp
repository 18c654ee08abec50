/*
 * Reads every ".json" file under a folder into an in-memory map keyed by its '/'-separated
 * relative name. Each file is checked as JSON, and the first error of any kind ends the whole load
 * with a message. The folder walk uses the error_code overloads of std::filesystem, so I/O
 * failures come back as errors rather than exceptions.
 */
#include "tools/emulator/Fixtures.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace emulator {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxFiles = 10'000;
constexpr int kMaxDepth = 8;

}  // namespace

std::expected<FixtureSet, std::string> loadFixtureFolder(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return std::unexpected("fixtures folder not found: " + dir);

    FixtureSet fixtures;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
    if (ec) return std::unexpected("cannot read " + dir + ": " + ec.message());
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::unexpected("cannot read " + dir + ": " + ec.message());
        // Depth 0 holds the folder's direct children. An entry at depth 8 or deeper is skipped,
        // and if it is a directory the walk does not descend into it.
        if (it.depth() >= kMaxDepth) {
            it.disable_recursion_pending();
            continue;
        }
        const auto& path = it->path();
        if (!it->is_regular_file(ec) || path.extension() != ".json") continue;
        // generic_string uses '/' on every platform, so names match routes such as
        // "intercepts/i1.json".
        const auto name = fs::relative(path, dir, ec).generic_string();
        if (ec) return std::unexpected("cannot name " + path.string() + ": " + ec.message());
        // The check runs before the insert, so exactly 10'000 files load and the next one fails.
        if (fixtures.size() >= kMaxFiles) return std::unexpected("too many fixture files in " + dir);
        const auto size = it->file_size(ec);
        if (ec || size > kMaxFileBytes) return std::unexpected("fixture too large or unreadable: " + name);

        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) return std::unexpected("cannot read fixture: " + name);
        auto body = std::move(text).str();
        // With exceptions disabled, a parse failure returns a discarded value instead of throwing.
        if (nlohmann::json::parse(body, nullptr, false).is_discarded()) {
            return std::unexpected("fixture is not valid JSON: " + name);
        }
        fixtures.emplace(name, std::move(body));
    }
    return fixtures;
}

}  // namespace emulator
