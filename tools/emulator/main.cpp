// tovenmark-emulator --fixtures DIR [--port N] [--print-requests]
// Serves the vendor's services on 127.0.0.1 from a fixtures folder until SIGINT or SIGTERM. The first
// line on stdout is "listening 127.0.0.1:PORT", so a script can start it on an ephemeral port. With
// --print-requests, each request received follows as one line (method, path without its query, a
// summary of a JSON body).
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "tools/emulator/Emulator.hpp"

namespace {

int usage() {
    std::cerr << "usage: tovenmark-emulator --fixtures DIR [--port N] [--print-requests]\n";
    return 2;
}

/// Request lines handed from the emulator's thread to the main thread, which writes them: a slow
/// reader of stdout then never stalls serving. Bounded; what does not fit is counted and reported.
class PrintQueue {
public:
    void push(std::string line) {
        std::lock_guard lock(mutex_);
        if (lines_.size() >= kLimit) {
            ++dropped_;
            return;
        }
        lines_.push_back(std::move(line));
    }

    void drainTo(std::ostream& out) {
        std::deque<std::string> lines;
        std::size_t dropped = 0;
        {
            std::lock_guard lock(mutex_);
            lines.swap(lines_);
            dropped = std::exchange(dropped_, 0);
        }
        for (const auto& line : lines) out << line << '\n';
        if (dropped > 0) out << "(" << dropped << " requests not printed)\n";
        out.flush();
    }

private:
    static constexpr std::size_t kLimit = 10'000;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::size_t dropped_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    emulator::Emulator::Options options;
    bool printRequests = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--print-requests") {
            printRequests = true;
        } else if (arg == "--fixtures" && i + 1 < argc) {
            options.fixturesDir = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string value = argv[++i];
            std::size_t used = 0;
            unsigned long port = 0;
            try {
                port = std::stoul(value, &used);
            } catch (const std::exception&) {
                return usage();
            }
            if (used != value.size() || port > 65535) return usage();
            options.port = static_cast<std::uint16_t>(port);
        } else {
            return usage();
        }
    }
    if (options.fixturesDir.empty()) return usage();

    // Block the stop signals before the emulator's thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PrintQueue printed;
    if (printRequests) {
        options.onRequest = [&printed](const emulator::RecordedRequest& request) {
            printed.push(emulator::describeRequest(request));
        };
    }
    emulator::Emulator server(options);
    if (auto started = server.start(); !started) {
        std::cerr << "tovenmark-emulator: " << started.error() << "\n";
        return 1;
    }
    std::cout << "listening 127.0.0.1:" << server.port() << std::endl;

    if (printRequests) {
        // Wake every 50 ms to write what arrived meanwhile.
        const timespec interval{0, 50'000'000};
        while (sigtimedwait(&stopSignals, nullptr, &interval) < 0) printed.drainTo(std::cout);
    } else {
        int received = 0;
        sigwait(&stopSignals, &received);
    }
    server.stop();
    printed.drainTo(std::cout);
    std::cerr << "tovenmark-emulator: stopped\n";
    return 0;
}
