#include "PrivateSide/Common/Network/JSONCodec.hpp"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/JsonBytes.hpp"

namespace tvm {
namespace {

// Thrown from the reader below to stop at the first container beyond the limit, before the parsed tree
// (or anything recursive over it) grows that deep.
struct NestingTooDeep {};

// Builds the tree as the plain parser does, counting the containers open on the way. (The parser's
// callback form would do the same but revisits a container's members at each of their ends, which makes
// a wide document cost the square of its size.)
class DepthLimitedReader : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
    using Base::Base;

    bool start_object(std::size_t size) {
        enter();
        return Base::start_object(size);
    }
    bool start_array(std::size_t size) {
        enter();
        return Base::start_array(size);
    }
    bool end_object() {
        --open_;
        return Base::end_object();
    }
    bool end_array() {
        --open_;
        return Base::end_array();
    }

private:
    void enter() {
        if (open_ >= JSONCodec::maximumNestingDepth) throw NestingTooDeep{};
        ++open_;
    }

    std::size_t open_ = 0;
};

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
        nlohmann::json document;
        DepthLimitedReader reader(document);
        // Strict: one document and nothing after it but blanks. A syntax error throws `parse_error`.
        if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader))
            throw std::runtime_error("the body is not one JSON document");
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

std::string jsonText(const nlohmann::json& document) {
    // The library's replacement follows the same rule as the platform's strings: one U+FFFD for each
    // maximal ill-formed subpart.
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // "/" only occurs inside strings in JSON text, so escaping every one is exact.
        if (c == '/') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::vector<std::uint8_t> jsonBytes(const nlohmann::json& document) {
    const std::string text = jsonText(document);
    return {text.begin(), text.end()};
}

std::expected<std::vector<std::uint8_t>, ApiError> JSONCodec::encodeDocument(
    const std::function<nlohmann::json()>& encode) const {
    std::string failure;
    try {
        const nlohmann::json document = encode();
        if (holdsNonFiniteNumber(document)) throw JsonEncodingFailure("a number is not finite");
        return jsonBytes(document);
    } catch (...) {
        failure = describeCurrentException();
    }
    if (logger_) logger_->logError(LogTag::network, "JSON encoding failed", {{"error", failure}}, true);
    return std::unexpected(ApiError::encodingError());
}

}  // namespace tvm
