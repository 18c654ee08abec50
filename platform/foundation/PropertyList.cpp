/*
 * Implements the insertion-ordered property-list dictionary and the kind names used in messages.
 * Entries live in one vector, and find, set and erase scan it linearly. The vector constructor and
 * equality instead build temporary hash indexes of string views into existing keys, so bulk
 * building and comparing stay linear. set replaces a value at its key's existing position, which
 * keeps keys unique for every later lookup and for equality.
 */
#include "platform/foundation/PropertyList.hpp"

#include <algorithm>
#include <unordered_map>

namespace foundation {

PropertyListDictionary::PropertyListDictionary(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    // Going through set makes a repeated key keep its first position and take the later value, at
    // a cost quadratic in the number of entries.
    for (const auto& [key, value] : entries) set(key, value);
}

PropertyListDictionary::PropertyListDictionary(std::vector<Entry> entries) {
    // Maps each kept key to its index in entries_. A duplicate overwrites the value at that index
    // and is otherwise dropped, so a:1, b:2, a:3 becomes a:3, b:2.
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(entries.size());
    // Reserving the full size means push_back never reallocates, which the string views stored in
    // positions depend on.
    entries_.reserve(entries.size());
    for (auto& entry : entries) {
        if (const auto it = positions.find(entry.first); it != positions.end()) {
            entries_[it->second].second = std::move(entry.second);
            continue;
        }
        entries_.push_back(std::move(entry));
        positions.emplace(entries_.back().first,
                          entries_.size() - 1);  // views into entries_, which do not move
    }
}

const PropertyListValue* PropertyListDictionary::find(std::string_view key) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [key](const Entry& entry) { return entry.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

PropertyListValue* PropertyListDictionary::find(std::string_view key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [key](const Entry& entry) { return entry.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

void PropertyListDictionary::set(std::string key, PropertyListValue value) {
    // The key is searched as a view and moved into the vector only when it is new.
    if (PropertyListValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool PropertyListDictionary::erase(std::string_view key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [key](const Entry& entry) { return entry.first == key; });
    if (it == entries_.end()) return false;
    // Vector erase shifts the later entries down, so the remaining insertion order is kept.
    entries_.erase(it);
    return true;
}

bool operator==(const PropertyListDictionary& a, const PropertyListDictionary& b) {
    // With equal sizes and unique keys on both sides, finding every key of a with an equal value
    // in b is enough: no key of b can be left unmatched.
    if (a.size() != b.size()) return false;
    // Hash one side so that large dictionaries do not compare in quadratic time.
    std::unordered_map<std::string_view, const PropertyListValue*> index;
    index.reserve(b.size());
    for (const auto& [key, value] : b.entries_) index.emplace(key, &value);
    for (const auto& [key, value] : a.entries_) {
        const auto it = index.find(key);
        // Values compare through PropertyListValue's variant equality, which descends into nested
        // dictionaries and arrays.
        if (it == index.end() || !(*it->second == value)) return false;
    }
    return true;
}

std::string_view toString(PropertyListValue::Kind kind) noexcept {
    switch (kind) {
        case PropertyListValue::Kind::dictionary:
            return "dictionary";
        case PropertyListValue::Kind::array:
            return "array";
        case PropertyListValue::Kind::string:
            return "string";
        case PropertyListValue::Kind::data:
            return "data";
        case PropertyListValue::Kind::integer:
            return "integer";
        case PropertyListValue::Kind::real:
            return "real";
        case PropertyListValue::Kind::boolean:
            return "boolean";
        case PropertyListValue::Kind::date:
            return "date";
    }
    // Reached only for a Kind value outside the named enumerators, such as one cast from an
    // integer.
    return "unknown";
}

}  // namespace foundation
