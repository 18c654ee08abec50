#pragma once

#include <filesystem>

// Folders the tests read from, fixed when the build is configured. They live in one generated source
// of the build folder rather than in compile definitions, so that every other object compiles the same
// wherever the checkout is (and a clone in another folder hits the compiler cache).
namespace tvmtest {

std::filesystem::path fixturesDir();          // tests/fixtures
std::filesystem::path emulatorFixturesDir();  // the emulator's sample project
std::filesystem::path buildDir();             // the build folder
std::filesystem::path emulatorExecutable();   // tovenmark-emulator

}  // namespace tvmtest
