/*
 * Validates and stores a request's method and header fields, keeping at most one entry per header
 * name by comparing names without ASCII case. setValue and addValue both search the list before
 * inserting, so the first spelling of a name is the one kept, and value reads that single entry
 * back. isToken checks every name and method, and isValidHeaderValue checks every value, before
 * anything changes.
 */
#include "platform/foundation/URLRequest.hpp"

#include <algorithm>

namespace foundation {

namespace {

char lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool headerNamesEqual(std::string_view a, std::string_view b) noexcept {
    // The sizes are compared first, which lets std::equal walk b for a's length without running
    // past its end.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

URLRequest::URLRequest(URL url, CachePolicy cachePolicy, std::chrono::milliseconds timeoutInterval)
    : url_(std::move(url)), timeout_(timeoutInterval), cachePolicy_(cachePolicy) {}

bool URLRequest::isToken(std::string_view name) noexcept {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
        switch (c) {
            case '!':
            case '#':
            case '$':
            case '%':
            case '&':
            case '\'':
            case '*':
            case '+':
            case '-':
            case '.':
            case '^':
            case '_':
            case '`':
            case '|':
            case '~':
                return true;
            default:
                return false;
        }
    });
}

bool URLRequest::isValidHeaderValue(std::string_view value) noexcept {
    // The length 3 is needed because a view built from the literal alone would stop at its NUL and
    // never search for it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool URLRequest::setHTTPMethod(std::string method) {
    if (!isToken(method)) return false;
    method_ = std::move(method);
    return true;
}

bool URLRequest::setValue(std::optional<std::string_view> value, std::string_view field) {
    // Both checks run before the list is touched, so a refused call leaves the headers unchanged.
    if (!isToken(field) || (value && !isValidHeaderValue(*value))) return false;
    auto it = std::find_if(headers_.begin(), headers_.end(),
                           [&](const auto& entry) { return headerNamesEqual(entry.first, field); });
    if (!value) {
        // Removing a name that is not set still answers true.
        if (it != headers_.end()) headers_.erase(it);
        return true;
    }
    if (it != headers_.end()) {
        it->second = std::string(*value);
    } else {
        headers_.emplace_back(std::string(field), std::string(*value));
    }
    return true;
}

bool URLRequest::addValue(std::string_view value, std::string_view field) {
    if (!isToken(field) || !isValidHeaderValue(value)) return false;
    auto it = std::find_if(headers_.begin(), headers_.end(),
                           [&](const auto& entry) { return headerNamesEqual(entry.first, field); });
    if (it == headers_.end()) {
        headers_.emplace_back(std::string(field), std::string(value));
    } else {
        // Setting "Accept: a" and then adding "b" under "accept" gives one field, "Accept: a, b".
        it->second.append(", ").append(value);
    }
    return true;
}

std::optional<std::string> URLRequest::value(std::string_view field) const {
    for (const auto& [name, value] : headers_) {
        if (headerNamesEqual(name, field)) return value;
    }
    return std::nullopt;
}

}  // namespace foundation
