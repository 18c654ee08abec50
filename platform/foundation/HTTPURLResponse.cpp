/*
 * Builds an HTTP reply from the field list a transport hands over, merging repeated names
 * case-insensitively into the first spelling's entry, and answers case-insensitive lookups by
 * scanning the stored fields.
 */
#include "platform/foundation/HTTPURLResponse.hpp"

#include <unordered_map>

#include "platform/foundation/URLRequest.hpp"

namespace foundation {

namespace {

// Lowers ASCII A–Z only; other bytes stay as they are, so only names that differ in ASCII letter
// case fold together.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(URL url, int statusCode,
                                 const std::vector<std::pair<std::string, std::string>>& headerFields)
    : url_(std::move(url)), statusCode_(statusCode) {
    // Indexed by the folded name, so a reply with many fields costs no more than a sort.
    std::unordered_map<std::string, std::string*> byFoldedName;
    // "Set-Cookie: a", "set-cookie: b" becomes one field "Set-Cookie" with value "a, b"; the
    // pointer stays valid because std::map nodes never move when others are inserted.
    for (const auto& [name, value] : headerFields) {
        auto [it, inserted] = byFoldedName.try_emplace(folded(name), nullptr);
        if (inserted) {
            it->second = &headers_.emplace(name, value).first->second;
        } else {
            it->second->append(", ").append(value);
        }
    }
}

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
    for (const auto& [name, value] : headers_) {
        // Linear scan comparing with headerNamesEqual; the first match wins.
        if (headerNamesEqual(name, field)) return value;
    }
    return std::nullopt;
}

}  // namespace foundation
