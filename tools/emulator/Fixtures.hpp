#pragma once

#include <expected>
#include <map>
#include <string>

namespace emulator {

/// Fixture bodies by name relative to their folder, '/'-separated ("intercepts/i1.json").
using FixtureSet = std::map<std::string, std::string>;

/// Reads every "*.json" file under `dir` into memory, so requests never touch the file system (an id
/// in a URL cannot walk out of the folder). A file that is not valid JSON fails the whole load, as do
/// an oversized file, too many files or too deep a tree.
std::expected<FixtureSet, std::string> loadFixtureFolder(const std::string& dir);

}  // namespace emulator
