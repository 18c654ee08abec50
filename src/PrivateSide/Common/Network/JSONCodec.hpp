#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ApiError.hpp"
#include "PrivateSide/Common/Network/ApiResponse.hpp"
#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Common/Network/JsonEncoding.hpp"

namespace tvm {

/// Decodes reply bodies into wire models and encodes request bodies, with the platform coders'
/// default behaviour (see `JsonValue` and `encodeJsonValue` for how a model declares its form). Never
/// throws: a failure is logged once here ("JSON decoding failed" / "JSON encoding failed", tag NETWORK)
/// and answered as `decodingError` / `encodingError`. Stateless and safe to use from any thread.
///
/// Parsing accepts exactly one JSON document (blanks around it allowed) in UTF-8, nested at most
/// `maximumNestingDepth` arrays and objects deep; deeper input is refused before anything recursive
/// touches it. Encoding writes compact output, "/" as "\/", text as UTF-8 (ill-formed sequences as
/// U+FFFD, see `jsonText`), and refuses non-finite numbers.
class JSONCodec {
public:
    static constexpr std::size_t maximumNestingDepth = 64;

    /// The failures are logged through `logger`; a null one writes no line.
    explicit JSONCodec(std::shared_ptr<TovenmarkLogProtocol> logger = nullptr);

    template <typename T>
    std::expected<T, ApiError> decodeResponse(std::span<const std::uint8_t> bytes) const {
        std::optional<T> result;
        const std::function<void(const JsonValue&)> decode = [&result](const JsonValue& root) {
            result.emplace(root.as<T>());
        };
        if (auto decoded = decodeDocument(bytes, decode); !decoded) return std::unexpected(decoded.error());
        return std::move(*result);
    }

    template <typename T>
    std::expected<std::vector<std::uint8_t>, ApiError> encodeBody(const T& value) const {
        const std::function<nlohmann::json()> encode = [&value] { return encodeJsonValue(value); };
        return encodeDocument(encode);
    }

private:
    // Parses `bytes` and runs `decode` on the root, turning every failure into a logged decodingError.
    std::expected<void, ApiError> decodeDocument(std::span<const std::uint8_t> bytes,
                                                 const std::function<void(const JsonValue&)>& decode) const;
    // Runs `encode` and writes the result, turning every failure into a logged encodingError.
    std::expected<std::vector<std::uint8_t>, ApiError> encodeDocument(
        const std::function<nlohmann::json()>& encode) const;

    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
