#pragma once

// What the targets for service replies share: the SDK's logger made quiet, and the body handling of a
// typed send (`NetworkClientProtocol::send<T>`), so each target decodes exactly as a reply is decoded.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/OSLoggers.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Common/Network/RequestFactory.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "TovenmarkExperience/LogLevel.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace tvmfuzz {

/// The SDK's own logger at level `none`, made once: a decoder logs every refusal, and a line per input
/// would cost more than the decoding. Its remote draw never samples, so no input's path depends on a
/// random number (the engine would see coverage change between runs of one input) and no forwarding
/// task, and so no thread, is ever started.
inline std::shared_ptr<tvm::TovenmarkLog> quietLog() {
    static const auto* const log = new std::shared_ptr<tvm::TovenmarkLog>(std::make_shared<tvm::TovenmarkLog>(
        LogLevel::none, std::make_shared<tvm::OSLoggers>(), [](int bound) { return bound - 1; },
        tvm::SystemClock::shared()));
    return *log;
}

/// The codec of the SDK's network clients, logging through the quiet logger.
inline const tvm::JSONCodec& replyCodec() {
    static const auto* const codec = new tvm::JSONCodec(quietLog());
    return *codec;
}

/// The core service's base address for the requests a reply's ids lead to, and its host.
inline constexpr std::string_view kCoreBase = "https://core.example";
inline constexpr std::string_view kCoreHost = "core.example";

/// The request factory of the SDK's clients, logging through the quiet logger.
inline const tvm::RequestFactory& requestFactory() {
    static const auto* const factory =
        new tvm::RequestFactory(quietLog(), std::make_shared<tvm::JSONCodec>(quietLog()), {}, {});
    return *factory;
}

/// A request built from a reply's ids is either refused as an invalid address or goes to `path` on the
/// core service's host, with no other path, query or fragment. Answers whether it was built.
inline bool requestGoesOnlyTo(const std::expected<foundation::URLRequest, tvm::ApiError>& request,
                              const std::string& path) {
    if (!request) {
        TVM_FUZZ_CHECK(request.error().kind() == tvm::ApiError::Kind::invalidURL);
        return false;
    }
    const auto& url = request->url();
    TVM_FUZZ_CHECK(url.has_value());
    TVM_FUZZ_CHECK(url->host() == std::optional<std::string>(kCoreHost));
    TVM_FUZZ_CHECK(url->path() == path);
    TVM_FUZZ_CHECK(!url->query() && !url->fragment());
    return true;
}

/// `bytes` decoded as the reply body of a typed send: none for an empty body (which the send refuses as
/// `invalidResponse` before decoding), else the codec's answer. A body that does not decode gets the
/// codec's `decodingError` and nothing else; one that decodes was exactly one JSON document.
template <typename T>
std::optional<std::expected<T, tvm::ApiError>> decodeReply(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    auto decoded = replyCodec().decodeResponse<T>(bytes);
    if (decoded) {
        TVM_FUZZ_CHECK(nlohmann::json::accept(bytes.begin(), bytes.end()));
    } else {
        TVM_FUZZ_CHECK(decoded.error().kind() == tvm::ApiError::Kind::decodingError);
    }
    return decoded;
}

/// The document of a body that decoded (so it is one JSON document nested at most the codec's bound),
/// for checks that compare a model with what the body says.
inline nlohmann::json documentOf(std::span<const std::uint8_t> bytes) {
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

}  // namespace tvmfuzz
