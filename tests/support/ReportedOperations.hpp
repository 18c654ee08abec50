#pragma once

#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

}  // namespace tvmtest
