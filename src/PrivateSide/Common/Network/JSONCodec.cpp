#include "PrivateSide/Common/Network/JSONCodec.hpp"

#include <cmath>
#include <exception>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"

namespace tvm {
namespace {

// Thrown from the parser's callback to stop at the first container beyond the limit, before the
// parsed tree (or anything recursive over it) grows that deep.
struct NestingTooDeep {};

std::string describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown failure";
    }
}

// Whether `root` holds a NaN or an infinity anywhere; walked with an explicit stack.
bool holdsNonFiniteNumber(const nlohmann::json& root) {
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        if (value->is_number_float()) {
            if (!std::isfinite(value->get<double>())) return true;
        } else if (value->is_structured()) {
            for (const auto& child : *value) pending.push_back(&child);
        }
    }
    return false;
}

}  // namespace

JSONCodec::JSONCodec(std::shared_ptr<TovenmarkLogProtocol> logger) : logger_(std::move(logger)) {}

std::expected<void, ApiError> JSONCodec::decodeDocument(
    std::span<const std::uint8_t> bytes, const std::function<void(const JsonValue&)>& decode) const {
    std::string failure;
    try {
        const nlohmann::json::parser_callback_t limitDepth =
            [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
                const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                                   event == nlohmann::json::parse_event_t::array_start;
                if (opens && depth >= static_cast<int>(maximumNestingDepth)) throw NestingTooDeep{};
                return true;
            };
        const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), limitDepth);
        decode(JsonValue(document));
        return {};
    } catch (const NestingTooDeep&) {
        failure = "the document nests deeper than " + std::to_string(maximumNestingDepth) + " levels";
    } catch (const nlohmann::json::parse_error& error) {
        // Our own wording: the library's message quotes the input.
        failure =
            "the body is not one JSON document (syntax error at byte " + std::to_string(error.byte) + ")";
    } catch (...) {
        failure = describeCurrentException();
    }
    if (logger_) logger_->logError(LogTag::network, "JSON decoding failed", {{"error", failure}}, true);
    return std::unexpected(ApiError::decodingError());
}

std::expected<std::vector<std::uint8_t>, ApiError> JSONCodec::encodeDocument(
    const std::function<nlohmann::json()>& encode) const {
    std::string failure;
    try {
        const nlohmann::json document = encode();
        if (holdsNonFiniteNumber(document)) throw JsonEncodingFailure("a number is not finite");
        // Strict: text that is not valid UTF-8 fails instead of being altered.
        const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        std::vector<std::uint8_t> bytes;
        bytes.reserve(text.size() + text.size() / 8);
        for (const char c : text) {
            // "/" only occurs inside strings in JSON text, so escaping every one is exact.
            if (c == '/') bytes.push_back(static_cast<std::uint8_t>('\\'));
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        return bytes;
    } catch (...) {
        failure = describeCurrentException();
    }
    if (logger_) logger_->logError(LogTag::network, "JSON encoding failed", {{"error", failure}}, true);
    return std::unexpected(ApiError::encodingError());
}

}  // namespace tvm
