/*
 * Percent-encodes text byte by byte with upper-case hex under one of two kept sets: the unreserved
 * set for percentEncodeUnreserved and a wider form-safe set for form fields. formURLEncode first
 * checks each name and value for valid UTF-8 and leaves out any pair that fails. It then encodes
 * both parts and joins the pairs as name=value with "&". Empty input gives an empty string.
 */
#include "PrivateSide/Common/Network/FormEncoding.hpp"

#include <optional>
#include <string_view>

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char byte) {
    out.push_back('%');
    // The high nibble and then the low nibble index the hex digits, so '&' (0x26) becomes "%26".
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0Fu]);
}

bool isUnreserved(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isFormSafe(unsigned char c) noexcept {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // "&", "=", "+" and "%" are not in this set, so inside a field they are always escaped.
    constexpr std::string_view kOthers = "-._~!$'()*,;:[]";
    return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

/// `text` with every byte that `keep` refuses written as %XX.
template <typename Keep>
std::string escapeAllBut(std::string_view text, Keep keep) {
    std::string encoded;
    // This reserves only the minimum, because each escaped byte takes three characters.
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            encoded.push_back(c);
        } else {
            appendEscaped(encoded, byte);
        }
    }
    return encoded;
}

std::optional<std::string> percentEncode(std::string_view text) {
    if (!foundation::isValidUTF8(text)) return std::nullopt;
    return escapeAllBut(text, isFormSafe);
}

}  // namespace

std::string percentEncodeUnreserved(std::string_view text) {
    return escapeAllBut(text, isUnreserved);
}

std::string formURLEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string form;
    for (const auto& [name, value] : fields) {
        auto encodedName = percentEncode(name);
        auto encodedValue = percentEncode(value);
        // The whole pair is skipped, and "&" goes only between written pairs, so a skipped pair
        // leaves no empty or doubled separator.
        if (!encodedName || !encodedValue) continue;
        if (!form.empty()) form.push_back('&');
        form.append(*encodedName).append("=").append(*encodedValue);
    }
    return form;
}

}  // namespace tvm
