#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

namespace {

void appendHexEscape(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u{";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
    out += '}';
}

}  // namespace

void appendQuotedTextLiteral(std::string& out, std::string_view text) {
    // This reserve is only a lower bound, because escapes lengthen the text.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            appendHexEscape(out, byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls, are two bytes in UTF-8.
            appendHexEscape(out, static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            // Multi-byte UTF-8 sequences pass through byte by byte, and their validity is not
            // checked.
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

std::string quotedTextLiteral(std::string_view text) {
    std::string out;
    appendQuotedTextLiteral(out, text);
    return out;
}

void appendRenderedMetadata(std::string& out, const LogMetadata& metadata) {
    if (metadata.empty()) {
        out += "[:]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto& [key, value] : metadata) {
        if (!first) out += ", ";
        first = false;
        appendQuotedTextLiteral(out, key);
        out += ": ";
        appendQuotedTextLiteral(out, value);
    }
    out += ']';
}

std::string renderMetadata(const LogMetadata& metadata) {
    std::string out;
    appendRenderedMetadata(out, metadata);
    return out;
}

}  // namespace tvm
