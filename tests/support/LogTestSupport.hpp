#pragma once

#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvmtest {

/// The system's random draws, for a logger whose remote sample the test does not look at.
inline tvm::TovenmarkLog::RandomProvider systemDraws() {
    return tvm::TovenmarkLog::drawsFrom(foundation::RandomSource::system());
}

/// The framework's logger at `level`, with the system's draws and clock: for a test that reads its lines,
/// not its sample or the pacing of its summaries.
inline tvm::TovenmarkLog frameworkLog(LogLevel level) {
    return tvm::TovenmarkLog(level, nullptr, systemDraws(), tvm::SystemClock::shared());
}

inline std::shared_ptr<tvm::TovenmarkLog> makeFrameworkLog(LogLevel level) {
    return std::make_shared<tvm::TovenmarkLog>(level, nullptr, systemDraws(), tvm::SystemClock::shared());
}

}  // namespace tvmtest
