#include "support/Wait.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace tvmtest {

int countThreadsNamed(const char* name) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

}  // namespace tvmtest
