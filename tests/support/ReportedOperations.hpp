#pragma once

#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/concurrency/MainLoop.hpp"
#include "tools/emulator/Emulator.hpp"

namespace tvmtest {

/// The operations ("display", "engage", ...) of every interaction report the emulator has received
/// whose segments are exactly `segments` (a JSON array text).
inline std::multiset<std::string> reportedOperations(const emulator::Emulator& emu,
                                                     std::string_view segments) {
    const auto wanted = nlohmann::json::parse(segments);
    std::multiset<std::string> operations;
    for (const auto& request : emu.requests()) {
        if (request.path() != "/brevola-reporting-service/report") continue;
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("events")) continue;
        for (const auto& event : body.at("events")) {
            if (event.value("segments", nlohmann::json()) == wanted)
                operations.insert(event.value("operation", std::string("?")));
        }
    }
    return operations;
}

/// The operations reported for `segments` once at least `count` have come (the main loop runs for them,
/// 20 s at most) and `settle` more has passed, so that one more coming late shows too; what came by then
/// when fewer did.
inline std::multiset<std::string> awaitReportedOperations(const emulator::Emulator& emu,
                                                          std::string_view segments, std::size_t count,
                                                          std::chrono::milliseconds settle = {}) {
    auto& loop = concurrency::MainLoop::shared();
    std::multiset<std::string> operations;
    const auto reported = [&] {
        operations = reportedOperations(emu, segments);
        return operations.size() >= count;
    };
    if (loop.runUntil(reported, std::chrono::seconds(20)) && settle.count() > 0) {
        loop.runUntil([] { return false; }, settle);
        reported();
    }
    return operations;
}

}  // namespace tvmtest
