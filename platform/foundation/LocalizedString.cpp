#include "platform/foundation/LocalizedString.hpp"

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/foundation/PropertyListSerialization.hpp"

namespace foundation {

namespace {

constexpr std::uintmax_t kMaximumTableSize = 4 * 1024 * 1024;

std::optional<std::string> readTable(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaximumTableSize) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return bytes;
}

}  // namespace

std::optional<std::string> localizedString(const Bundle& bundle, std::string_view key,
                                           std::string_view table) {
    if (bundle.bundlePath().empty()) return std::nullopt;
    for (const auto& localization : bundle.preferredLocalizations()) {
        const auto file = bundle.bundlePath() / (localization + ".lproj") / (std::string(table) + ".strings");
        const auto bytes = readTable(file);
        if (!bytes) continue;
        const auto list = PropertyListSerialization::propertyList(std::string_view(*bytes));
        if (!list || !list->dictionary()) continue;
        if (const auto* value = list->dictionary()->find(key); value && value->string())
            return *value->string();
    }
    return std::nullopt;
}

std::string formatLocalized(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (format[i + 1] == '@') {
            if (next < arguments.size()) {
                out += arguments[next++];
            } else {
                out += "%@";
            }
            i += 2;
            continue;
        }
        // "%n$@": a positional argument.
        std::size_t j = i + 1;
        std::size_t position = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && position < 1000) {
            position = position * 10 + static_cast<std::size_t>(format[j] - '0');
            ++j;
        }
        if (j > i + 1 && j + 1 < format.size() && format[j] == '$' && format[j + 1] == '@' && position >= 1 &&
            position <= arguments.size()) {
            out += arguments[position - 1];
            i = j + 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace foundation
