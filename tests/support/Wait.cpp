/*
 * Reads this process's threads from the Linux /proc/self/task listing. It counts how many threads
 * carry a given name, and per thread takes the voluntary context switch count. Tests take two
 * snapshots with threadWakeUps and compare them with wakeUpsBetween to measure how often chosen
 * threads woke.
 */
#include "support/Wait.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tvmtest {

int countThreadsNamed(const char* name) {
    int count = 0;
    std::error_code error;
    // A listing that cannot be opened yields an end iterator with error set, so the count is 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

std::optional<std::map<int, ThreadWakeUps>> threadWakeUps() {
    std::map<int, ThreadWakeUps> threads;
    std::error_code error;
    // Advancing with increment(error) ends the loop on a read error instead of throwing, and that
    // error turns the whole result into nullopt below.
    for (std::filesystem::directory_iterator tasks("/proc/self/task", error), end; !error && tasks != end;
         tasks.increment(error)) {
        ThreadWakeUps thread;
        std::getline(std::ifstream(tasks->path() / "comm"), thread.name);
        std::ifstream status(tasks->path() / "status");
        bool found = false;
        for (std::string line; std::getline(status, line);) {
            constexpr std::string_view key = "voluntary_ctxt_switches:";
            if (line.starts_with(key)) {
                // atol skips the whitespace after the colon, so "voluntary_ctxt_switches:\t42"
                // gives 42.
                thread.wakeUps = std::atol(line.c_str() + key.size());
                found = true;
            }
        }
        // A thread that ended between the listing and the read is left out.
        if (found) threads[std::atoi(tasks->path().filename().c_str())] = std::move(thread);
    }
    if (error || threads.empty()) return std::nullopt;
    return threads;
}

long wakeUpsBetween(const std::map<int, ThreadWakeUps>& before, const std::map<int, ThreadWakeUps>& after,
                    const std::function<bool(int, const std::string&)>& counted) {
    long total = 0;
    for (const auto& [id, thread] : after) {
        if (!counted(id, thread.name)) continue;
        const auto earlier = before.find(id);
        // A thread absent from before counts from 0, and one present only in before is never
        // visited; e.g. before 10 and after 14 gives 4, plus a new thread at 3 gives 7.
        total += thread.wakeUps - (earlier == before.end() ? 0 : earlier->second.wakeUps);
    }
    return total;
}

}  // namespace tvmtest
