#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "support/Paths.hpp"
#include "support/RecordingLog.hpp"

namespace legacytest {

/// The checkout form's legacy-format reply, as the service sends it.
inline std::string checkoutReply() {
    std::ifstream file(tvmtest::fixturesDir() / "legacy" / "checkout.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline nlohmann::json checkoutDocument() {
    return nlohmann::json::parse(checkoutReply());
}

/// `json` decoded as `T` through the codec, its failure line going to `log` when one is given.
template <typename T>
std::expected<T, tvm::ApiError> decode(std::string_view json,
                                       std::shared_ptr<tvmtest::RecordingLog> log = nullptr) {
    const tvm::JSONCodec codec(std::move(log));
    const std::vector<std::uint8_t> bytes(json.begin(), json.end());
    return codec.decodeResponse<T>(bytes);
}

}  // namespace legacytest
