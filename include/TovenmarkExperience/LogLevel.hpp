#pragma once

#include <optional>
#include <string_view>

#include "TovenmarkExperience/Export.hpp"

/// How much the SDK writes to the log. The level starts at `info` in every process.
///
/// | level   | what is written                                                              |
/// |---------|------------------------------------------------------------------------------|
/// | `debug` | info lines of every tag and every error line; each line names its tag         |
/// | `info`  | info lines of the tags LIFECYCLE, EVALUATION and VOC, and every error line   |
/// | `error` | error lines only                                                             |
/// | `none`  | nothing                                                                      |
enum class LogLevel { debug, info, error, none };

/// The level whose raw value is `rawValue` ("debug", "info", "error" or "none", compared exactly,
/// letter case included), or no value for any other text.
TVM_EXPORT std::optional<LogLevel> LogLevelFromRawValue(std::string_view rawValue) noexcept;

/// The raw value of `level`: "debug", "info", "error" or "none".
TVM_EXPORT std::string_view LogLevelRawValue(LogLevel level) noexcept;
