// Form bodies of the remote log and the legacy service, from log text, answers and host properties. The
// input is lines, each a field: its name, a tab, its value (no tab: an empty value). The body holds only
// the characters a form keeps as they are, escapes in upper-case hexadecimal, and "&" and "=" as the
// only separators, so it reads back (with Boost.URL's percent-decoding) to exactly the fields that are
// UTF-8, in order. The whole input, escaped as one path segment or value, holds only unreserved
// characters and escapes, and reads back to itself.
#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Network/FormEncoding.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Whether `text` holds only what `keep` allows and "%XX" escapes with upper-case digits.
template <typename Keep>
bool onlyKeptAndEscapes(std::string_view text, Keep keep) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || !isUpperHex(text[i + 1]) || !isUpperHex(text[i + 2])) return false;
            i += 2;
        } else if (!keep(text[i])) {
            return false;
        }
    }
    return true;
}

bool isFormKept(char c) {
    return isAlphanumeric(c) || std::string_view("-._~!$'()*,;:[]").find(c) != std::string_view::npos;
}

bool isUnreserved(char c) {
    return isAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string decoded(std::string_view text) {
    const auto escaped =
        boost::urls::make_pct_string_view(boost::urls::string_view(text.data(), text.size()));
    TVM_FUZZ_CHECK(escaped.has_value());
    return escaped->decode();
}

Fields parse(std::string_view text) {
    Fields fields;
    if (text.empty()) return fields;
    for (;;) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const auto tab = line.find('\t');
        fields.emplace_back(std::string(line.substr(0, tab)), tab == std::string_view::npos
                                                                  ? std::string()
                                                                  : std::string(line.substr(tab + 1)));
        if (end == std::string_view::npos) return fields;
        text.remove_prefix(end + 1);
    }
}

// The form's fields as a server reads them.
Fields readForm(std::string_view form) {
    Fields fields;
    if (form.empty()) return fields;
    for (;;) {
        const auto end = form.find('&');
        const std::string_view pair = form.substr(0, end);
        const auto equals = pair.find('=');
        TVM_FUZZ_CHECK(equals != std::string_view::npos &&
                       pair.find('=', equals + 1) == std::string_view::npos);
        fields.emplace_back(decoded(pair.substr(0, equals)), decoded(pair.substr(equals + 1)));
        if (end == std::string_view::npos) return fields;
        form.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Fields fields = parse(text);
    const std::string form = tvm::formURLEncode(fields);
    TVM_FUZZ_CHECK(onlyKeptAndEscapes(form, [](char c) { return isFormKept(c) || c == '&' || c == '='; }));
    Fields kept;
    std::ranges::copy_if(fields, std::back_inserter(kept), [](const auto& field) {
        return foundation::isValidUTF8(field.first) && foundation::isValidUTF8(field.second);
    });
    TVM_FUZZ_CHECK(readForm(form) == kept);

    const std::string segment = tvm::percentEncodeUnreserved(text);
    TVM_FUZZ_CHECK(onlyKeptAndEscapes(segment, isUnreserved));
    TVM_FUZZ_CHECK(decoded(segment) == text);
    return 0;
}
