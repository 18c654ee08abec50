#include "platform/foundation/PropertyListSerialization.hpp"

#include <algorithm>

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "platform/foundation/PropertyListBinary.hpp"

namespace foundation {
namespace {

using Error = PropertyListError;
using Code = PropertyListError::Code;

struct CodeText {
    Code code;
    std::string_view name;
    std::string_view text;
};

// One table for the kinds and their texts, so codes and messages cannot drift apart.
constexpr CodeText kCodeTexts[] = {
    {Code::notPropertyList, "notPropertyList", "The data is not a property list"},
    {Code::truncated, "truncated", "The property list is truncated"},
    {Code::invalidTrailer, "invalidTrailer", "The property list has an invalid trailer"},
    {Code::offsetOutOfRange, "offsetOutOfRange", "The property list refers outside its data"},
    {Code::invalidObject, "invalidObject", "The property list holds an invalid object"},
    {Code::cyclicReference, "cyclicReference", "The property list refers to itself"},
    {Code::nestingTooDeep, "nestingTooDeep", "The property list is nested too deeply"},
    {Code::tooLarge, "tooLarge", "The property list is too large"},
    {Code::invalidString, "invalidString", "The property list holds invalid text"},
    {Code::invalidKey, "invalidKey", "The property list has a dictionary key that is not text"},
    {Code::integerOutOfRange, "integerOutOfRange", "The property list holds an integer out of range"},
    {Code::unsupportedObject, "unsupportedObject", "The property list holds an unsupported object"},
    {Code::invalidXML, "invalidXML", "The XML property list could not be parsed"},
};

const CodeText& entryFor(Code code) {
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code == code) return entry;
    }
    return kCodeTexts[0];
}

bool isSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the markup whose content starts at `from` ends: the first `terminator` outside double quotes.
// libplist reads a tag's, a processing instruction's and a declaration's double-quoted values as text,
// so a ">" there, or a whole closing tag, neither ends the markup nor closes a container (it has no
// single quotes). With a quote left open, libplist refuses the document, unless it reads that quote
// otherwise; the plain first terminator is then the end, so the count goes on either way.
std::size_t markupEnd(std::string_view xml, std::size_t from, std::string_view terminator) {
    bool quoted = false;
    for (std::size_t k = from; k < xml.size(); ++k) {
        if (xml[k] == '"') {
            quoted = !quoted;
        } else if (!quoted && xml.substr(k).starts_with(terminator)) {
            return k;
        }
    }
    return xml.find(terminator, from);
}

// libplist builds its XML tree without a depth bound of ours, recursively; count the container nesting
// first so absurd nesting is refused before any tree is built. Comments, CDATA, processing instructions
// and the DOCTYPE are skipped so that their text is not taken for tags, each ending where libplist ends
// it: a closing tag the count saw that libplist did not would let nesting through uncounted.
std::expected<void, Error> checkXMLNesting(std::string_view xml, std::size_t maxDepth) {
    std::size_t depth = 0;
    std::size_t i = 0;
    auto skipPast = [&](std::string_view terminator) {
        const std::size_t end = xml.find(terminator, i);
        i = end == std::string_view::npos ? xml.size() : end + terminator.size();
    };
    auto skipMarkup = [&](std::size_t from, std::string_view terminator) {
        const std::size_t end = markupEnd(xml, from, terminator);
        i = end == std::string_view::npos ? xml.size() : end + terminator.size();
    };
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipMarkup(i + 2, "?>");
        } else if (rest.starts_with("<!")) {
            skipMarkup(i + 2, ">");
        } else {
            const std::size_t end = markupEnd(xml, i + 1, ">");
            if (end == std::string_view::npos) break;  // the parser reports the broken tag
            const std::string_view tag = xml.substr(i + 1, end - i - 1);
            const bool closing = tag.starts_with('/');
            const bool selfClosing = tag.ends_with('/');
            std::string_view name = closing ? tag.substr(1) : tag;
            name = name.substr(0, name.find_first_of(" \t\r\n/"));
            if ((name == "dict" || name == "array") && !selfClosing) {
                if (!closing && ++depth > maxDepth) {
                    return Error::failure(Code::nestingTooDeep,
                                          fmt::format("more than {} nested containers", maxDepth));
                }
                if (closing && depth > 0) --depth;
            }
            i = end + 1;
        }
    }
    return {};
}

// XML goes through libplist's parser; its tree is then written as bplist00 by libplist and read back
// by our reader, so both formats meet one set of checks and one conversion (libplist's accessors
// would cut dates to 32-bit seconds).
std::expected<PropertyListValue, Error> readXML(std::string_view xml) {
    if (xml.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Error::failure(Code::tooLarge, fmt::format("{} bytes of XML", xml.size()));
    }
    if (auto ok = checkXMLNesting(xml, PropertyListSerialization::maximumDepth); !ok) {
        return std::unexpected(ok.error());
    }
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    if (root == nullptr) return Error::failure(Code::invalidXML, "not a well-formed XML property list");
    std::unique_ptr<void, void (*)(plist_t)> rootOwner(root, plist_free);
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    if (binary == nullptr || length == 0) {
        return Error::failure(Code::invalidXML,
                              "the XML property list holds objects that cannot be converted");
    }
    std::unique_ptr<char, void (*)(char*)> binaryOwner(binary, plist_to_bin_free);
    return BinaryPropertyListReader::read(std::span(reinterpret_cast<const std::uint8_t*>(binary), length),
                                          PropertyListSerialization::maximumDepth);
}

}  // namespace

std::string_view toString(PropertyListError::Code code) noexcept {
    return entryFor(code).name;
}

std::string PropertyListError::description() const {
    const std::string_view text = entryFor(code).text;
    if (detail.empty()) return std::string(text);
    return fmt::format("{}: {}", text, detail);
}

std::expected<PropertyListData, PropertyListError> PropertyListSerialization::data(
    const PropertyListValue& value) {
    return BinaryPropertyListWriter::write(value, maximumDepth);
}

std::expected<PropertyListValue, PropertyListError> PropertyListSerialization::propertyList(
    std::span<const std::uint8_t> bytes) {
    const std::string_view magic = BinaryPropertyListReader::magic;
    if (bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0) {
        return BinaryPropertyListReader::read(bytes, maximumDepth);
    }
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "bplist", 6) == 0) {
        return Error::failure(Code::notPropertyList, "unsupported binary property list version");
    }
    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;  // BOM
    while (start < bytes.size() && isSpace(bytes[start])) ++start;
    if (start < bytes.size() && bytes[start] == '<') {
        // libplist does not skip a byte-order mark itself.
        const std::size_t bom = start >= 3 && bytes[0] == 0xEF ? 3 : 0;
        return readXML(
            std::string_view(reinterpret_cast<const char*>(bytes.data()) + bom, bytes.size() - bom));
    }
    return Error::failure(Code::notPropertyList,
                          bytes.empty() ? "no data" : "neither a binary nor an XML property list");
}

std::expected<PropertyListValue, PropertyListError> PropertyListSerialization::propertyList(
    std::string_view bytes) {
    return propertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

std::expected<void, Error> validateValue(const PropertyListValue& value, std::size_t depth) {
    if (depth > PropertyListSerialization::maximumDepth) {
        return Error::failure(Code::nestingTooDeep, fmt::format("more than {} nested containers",
                                                                PropertyListSerialization::maximumDepth));
    }
    auto validText = [](const std::string& text) -> std::expected<void, Error> {
        // ASCII is valid UTF-8 as it stands: no conversion to find that out.
        if (std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return {};
        auto utf16 = detail::utf16FromUtf8(text);
        if (!utf16) return std::unexpected(utf16.error());
        return {};
    };
    if (const std::string* text = value.string()) return validText(*text);
    if (const PropertyListArray* array = value.array()) {
        for (const PropertyListValue& element : *array) {
            if (auto ok = validateValue(element, depth + 1); !ok) return ok;
        }
    }
    if (const PropertyListDictionary* dictionary = value.dictionary()) {
        for (const auto& [key, element] : *dictionary) {
            if (auto ok = validText(key); !ok) return ok;
            if (auto ok = validateValue(element, depth + 1); !ok) return ok;
        }
    }
    return {};
}

}  // namespace

std::expected<void, PropertyListError> PropertyListSerialization::validate(const PropertyListValue& value) {
    return validateValue(value, 1);
}

}  // namespace foundation
