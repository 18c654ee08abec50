/*
 * Looks up translations stored in a bundle's info dictionary under localizedStringsKey, choosing
 * the localization through Bundle::preferredLocalizations and Locale::preferredLanguages. It also
 * formats integers and strings into possibly translated format texts. Both formatters parse the
 * format by hand and, for integers, build a fixed printf directive. A format that could read a
 * missing argument or an unsupported conversion answers none for integers, or is copied literally
 * for strings.
 */
#include "platform/foundation/LocalizedString.hpp"

#include <cstdio>
#include <vector>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"

namespace foundation {

namespace {

// Null when the key is absent or its value gives no dictionary, so each level of the lookup can
// fail softly.
const PropertyListDictionary* dictionaryIn(const PropertyListDictionary& parent, std::string_view key) {
    const PropertyListValue* found = parent.find(key);
    return found != nullptr ? found->dictionary() : nullptr;
}

// Walks localization, then table, then key; a missing level at any step answers none, and only the
// single best localization is searched, so a key missing there does not fall back to a second
// choice.
std::optional<std::string> translation(const Bundle& bundle, std::string_view key, std::string_view table) {
    const PropertyListDictionary* strings = dictionaryIn(bundle.infoDictionary(), localizedStringsKey);
    if (strings == nullptr) return std::nullopt;
    std::vector<std::string> available;
    // The candidate localizations are the top-level keys of the strings dictionary, such as "en"
    // or "de".
    for (const auto& entry : *strings) available.push_back(entry.first);
    std::optional<std::string> developmentRegion;
    if (const PropertyListValue* region = bundle.object("CFBundleDevelopmentRegion");
        region && region->string())
        developmentRegion = *region->string();
    const auto chosen =
        Bundle::preferredLocalizations(available, Locale::preferredLanguages(), developmentRegion);
    if (chosen.empty()) return std::nullopt;
    const PropertyListDictionary* localization = dictionaryIn(*strings, chosen.front());
    const PropertyListDictionary* texts = localization ? dictionaryIn(*localization, table) : nullptr;
    const PropertyListValue* text = texts ? texts->find(key) : nullptr;
    if (text == nullptr || text->string() == nullptr) return std::nullopt;
    return *text->string();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// At most three digits from `at`; none read answers 0. Answers false for a fourth digit.
bool readNumber(std::string_view text, std::size_t& at, int& number) {
    number = 0;
    int digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        // Capping at three digits keeps each number at or below 999, so no int overflow and widths
        // and precisions fit the output buffer.
        if (++digits > 3) return false;
        number = number * 10 + (text[at] - '0');
        ++at;
    }
    return true;
}

}  // namespace

std::string localizedString(const Bundle& bundle, std::string_view key, std::string_view value,
                            std::string_view table) {
    // A found translation is used even when it is the empty string.
    if (auto found = translation(bundle, key, table)) return std::move(*found);
    return std::string(value.empty() ? key : value);
}

std::optional<std::string> formatIntegers(std::string_view format, std::span<const std::int64_t> arguments) {
    std::string out;
    std::size_t nextArgument = 0;
    // The first conversion fixes the mode; "%1$d %d" fails at the second conversion, as does "%d
    // %1$d".
    enum class Numbering { unknown, positional, sequential } numbering = Numbering::unknown;
    std::size_t at = 0;
    while (at < format.size()) {
        const char c = format[at++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (at < format.size() && format[at] == '%') {
            out += '%';
            ++at;
            continue;
        }
        // An optional "n$".
        std::size_t index = 0;
        const std::size_t start = at;
        int number = 0;
        if (!readNumber(format, at, number)) return std::nullopt;
        // The '$' counts only after at least one digit; "%0$d" is refused below because positions
        // start at 1.
        if (at < format.size() && format[at] == '$' && at > start) {
            if (numbering == Numbering::sequential || number < 1) return std::nullopt;
            numbering = Numbering::positional;
            index = static_cast<std::size_t>(number - 1);
            ++at;
        } else {
            // Without '$' the digits are read again as a width: for "%5d", 5 is read, no '$'
            // follows, and the position is reset so 5 becomes the width.
            at = start;
            if (numbering == Numbering::positional) return std::nullopt;
            numbering = Numbering::sequential;
            index = nextArgument++;
        }
        std::string flags;
        while (at < format.size() && std::string_view("-+ 0#").find(format[at]) != std::string_view::npos)
            flags += format[at++];
        std::string directive;
        int width = 0;
        const std::size_t widthStart = at;
        if (!readNumber(format, at, width)) return std::nullopt;
        // The width goes into the directive only when digits were read, so "%d" carries no width.
        if (at > widthStart) directive += std::to_string(width);
        if (at < format.size() && format[at] == '.') {
            ++at;
            int precision = 0;
            // A '.' without digits still gives ".0", which printf treats as precision zero.
            if (!readNumber(format, at, precision)) return std::nullopt;
            directive += '.';
            directive += std::to_string(precision);
        }
        // Any length: the value is read whole.
        for (const std::string_view length : {"ll", "l", "hh", "h", "q", "z", "t", "j"}) {
            if (format.substr(at, length.size()) == length) {
                at += length.size();
                break;
            }
        }
        // A '%' with nothing after its flags, width or length, such as one at the end, answers
        // none.
        if (at >= format.size()) return std::nullopt;
        const char conversion = format[at++];
        if (std::string_view("diuxXo").find(conversion) == std::string_view::npos) return std::nullopt;
        if (index >= arguments.size()) return std::nullopt;
        const bool isSigned = conversion == 'd' || conversion == 'i';
        if (isSigned) std::erase(flags, '#');  // "#" is only defined for the unsigned conversions
        std::string printfFormat = "%";
        printfFormat += flags;
        printfFormat += directive;
        // The directive always says "ll", whatever length the format named, so the full 64-bit
        // value is printed: "%2$05lld" with {7, 42} becomes "%05lld" and gives "00042", and -1
        // under "%x" gives "ffffffffffffffff".
        printfFormat += "ll";
        printfFormat += conversion;
        char buffer[1200];  // a width and a precision of at most 999, plus sign and prefix
        const int written = isSigned ? std::snprintf(buffer, sizeof buffer, printfFormat.c_str(),
                                                     static_cast<long long>(arguments[index]))
                                     : std::snprintf(buffer, sizeof buffer, printfFormat.c_str(),
                                                     static_cast<unsigned long long>(arguments[index]));
        // An encoding error, or output that would not fit, answers none rather than a cut-off
        // text.
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof buffer) return std::nullopt;
        out.append(buffer, static_cast<std::size_t>(written));
    }
    return out;
}

std::string localizedFormat(const Bundle& bundle, std::string_view key,
                            std::span<const std::int64_t> arguments) {
    // With no translation, this answers the key itself, since the value is empty.
    const std::string translated = localizedString(bundle, key);
    if (auto formatted = formatIntegers(translated, arguments)) return std::move(*formatted);
    // When the translation is not a valid integer format, the key is tried as the format.
    if (auto formatted = formatIntegers(key, arguments)) return std::move(*formatted);
    return std::string(key);
}

std::string formatStrings(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < format.size()) {
        const char c = format[at];
        // A '%' as the last character is copied literally.
        if (c != '%' || at + 1 >= format.size()) {
            out += c;
            ++at;
            continue;
        }
        if (format[at + 1] == '%') {
            out += '%';
            at += 2;
            continue;
        }
        if (format[at + 1] == '@') {
            // A "%@" beyond the arguments is written back as "%@".
            out += next < arguments.size() ? arguments[next++] : std::string("%@");
            at += 2;
            continue;
        }
        // "%n$@": a positional argument.
        std::size_t end = at + 1;
        int position = 0;
        const bool read = readNumber(format, end, position);
        // "%2$@" with {"a", "b"} writes "b"; positional use does not advance `next`, so "%1$@ %@"
        // writes the first argument twice.
        if (read && end > at + 1 && end + 1 < format.size() && format[end] == '$' && format[end + 1] == '@' &&
            position >= 1 && static_cast<std::size_t>(position) <= arguments.size()) {
            out += arguments[static_cast<std::size_t>(position) - 1];
            at = end + 2;
            continue;
        }
        // Any other '%' is copied and scanning resumes at the next character, so the rest of that
        // sequence appears as written.
        out += c;
        ++at;
    }
    return out;
}

}  // namespace foundation
