#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvm {

/// `document` as the platform's encoder writes it: compact, with every "/" written "\/". Throws on text
/// that is not UTF-8.
std::vector<std::uint8_t> jsonBytes(const nlohmann::json& document);

}  // namespace tvm
