#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvm {

/// `document` as the platform's encoder writes it: compact, with every "/" written "\/". Every body
/// and every remote log entry the SDK sends is written here. Text that is not well-formed UTF-8 is
/// written as a string of the platform would hold it: each ill-formed sequence becomes one U+FFFD
/// (the rule of `foundation::replacingInvalidUTF8`), so no body is lost to the bytes of its text.
std::string jsonText(const nlohmann::json& document);

/// `jsonText(document)` as bytes.
std::vector<std::uint8_t> jsonBytes(const nlohmann::json& document);

}  // namespace tvm
