// tovenmark-emulator --fixtures DIR [--port N]
// Serves the vendor's services on 127.0.0.1 from a fixtures folder until SIGINT or SIGTERM. The first
// line on stdout is "listening 127.0.0.1:PORT", so a script can start it on an ephemeral port.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/emulator/Emulator.hpp"

namespace {

int usage() {
    std::cerr << "usage: tovenmark-emulator --fixtures DIR [--port N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    emulator::Emulator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fixtures" && i + 1 < argc) {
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

    emulator::Emulator server(options);
    if (auto started = server.start(); !started) {
        std::cerr << "tovenmark-emulator: " << started.error() << "\n";
        return 1;
    }
    std::cout << "listening 127.0.0.1:" << server.port() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    std::cerr << "tovenmark-emulator: stopped\n";
    return 0;
}
