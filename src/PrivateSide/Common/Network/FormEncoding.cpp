#include "PrivateSide/Common/Network/FormEncoding.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tvm {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char byte) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0Fu]);
}

bool isUnreserved(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isFormSafe(unsigned char c) noexcept {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view kOthers = "-._~!$'()*,;:[]";
    return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000)) return false;  // overlong
        if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

/// `text` with every byte that `keep` refuses written as %XX.
template <typename Keep>
std::string escapeAllBut(std::string_view text, Keep keep) {
    std::string encoded;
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
    if (!isValidUTF8(text)) return std::nullopt;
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
        if (!encodedName || !encodedValue) continue;
        if (!form.empty()) form.push_back('&');
        form.append(*encodedName).append("=").append(*encodedValue);
    }
    return form;
}

}  // namespace tvm
