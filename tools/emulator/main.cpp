// tovenmark-emulator --fixtures DIR [--port N] [--print-requests]
//                    [--tls-port N --certificate-out FILE [--tls-name NAME]...]
// Serves the vendor's services on 127.0.0.1 from a fixtures folder until SIGINT or SIGTERM. The first
// line on stdout is "listening 127.0.0.1:PORT", so a script can start it on an ephemeral port. With
// --tls-port the same services are also served over TLS, with a self-signed certificate for "localhost"
// and each --tls-name, written to FILE for the client to trust; the second line is then
// "listening-tls 127.0.0.1:PORT". With --print-requests, each request received follows as one line
// (method, path without its query, a summary of a JSON body).
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/emulator/Emulator.hpp"

namespace {

int usage() {
    std::cerr << "usage: tovenmark-emulator --fixtures DIR [--port N] [--print-requests]\n"
                 "                          [--tls-port N --certificate-out FILE [--tls-name NAME]...]\n";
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

std::optional<std::uint16_t> parsePort(const std::string& value) {
    std::size_t used = 0;
    unsigned long port = 0;
    try {
        port = std::stoul(value, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != value.size() || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

int main(int argc, char** argv) {
    emulator::Emulator::Options options;
    bool printRequests = false;
    std::optional<std::uint16_t> tlsPort;
    std::string certificateOut;
    std::vector<std::string> tlsNames;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--print-requests") {
            printRequests = true;
        } else if (arg == "--fixtures" && i + 1 < argc) {
            options.fixturesDir = argv[++i];
        } else if ((arg == "--port" || arg == "--tls-port") && i + 1 < argc) {
            const auto port = parsePort(argv[++i]);
            if (!port) return usage();
            if (arg == "--port") {
                options.port = *port;
            } else {
                tlsPort = *port;
            }
        } else if (arg == "--certificate-out" && i + 1 < argc) {
            certificateOut = argv[++i];
        } else if (arg == "--tls-name" && i + 1 < argc) {
            tlsNames.emplace_back(argv[++i]);
        } else {
            return usage();
        }
    }
    if (options.fixturesDir.empty() || tlsPort.has_value() == certificateOut.empty()) return usage();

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
    std::optional<emulator::Emulator> tlsServer;
    if (tlsPort) {
        auto certificate = emulator::generateSelfSignedCertificate(tlsNames);
        std::ofstream out(certificateOut, std::ios::trunc);
        if (!certificate || !(out << certificate->certificatePem) || !out.flush()) {
            std::cerr << "tovenmark-emulator: cannot write the certificate to " << certificateOut << "\n";
            return 1;
        }
        auto tlsOptions = options;
        tlsOptions.port = *tlsPort;
        tlsOptions.tls = true;
        tlsOptions.certificatePem = certificate->certificatePem;
        tlsOptions.privateKeyPem = certificate->privateKeyPem;
        tlsServer.emplace(tlsOptions);
        if (auto started = tlsServer->start(); !started) {
            std::cerr << "tovenmark-emulator: " << started.error() << "\n";
            return 1;
        }
    }
    std::cout << "listening 127.0.0.1:" << server.port() << std::endl;
    if (tlsServer) std::cout << "listening-tls 127.0.0.1:" << tlsServer->port() << std::endl;

    if (printRequests) {
        // Wake every 50 ms to write what arrived meanwhile.
        const timespec interval{0, 50'000'000};
        while (sigtimedwait(&stopSignals, nullptr, &interval) < 0) printed.drainTo(std::cout);
    } else {
        int received = 0;
        sigwait(&stopSignals, &received);
    }
    server.stop();
    if (tlsServer) tlsServer->stop();
    printed.drainTo(std::cout);
    std::cerr << "tovenmark-emulator: stopped\n";
    return 0;
}
