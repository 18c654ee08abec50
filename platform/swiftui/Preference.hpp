#pragma once

#include <any>
#include <concepts>
#include <map>
#include <typeindex>
#include <utility>

namespace swiftui {

/// A key of the values views hand up to their ancestors: its value type, the value of a subtree that
/// sets none, and how two values of one subtree combine (`reduce(current, next)`, in tree order).
template <typename K>
concept PreferenceKey = requires(typename K::Value& current, typename K::Value next) {
    { K::defaultValue() } -> std::convertible_to<typename K::Value>;
    K::reduce(current, next);
};

/// The preference values of a subtree, by key. A value type.
class PreferenceValues {
public:
    /// The value set in the subtree, else the key's default.
    template <PreferenceKey K>
    typename K::Value get() const {
        const auto found = entries_.find(std::type_index(typeid(K)));
        if (found != entries_.end()) {
            if (const auto* value = std::any_cast<typename K::Value>(&found->second.value)) return *value;
        }
        return K::defaultValue();
    }
    /// Whether the subtree sets no preference at all.
    bool isEmpty() const { return entries_.empty(); }
    template <PreferenceKey K>
    bool contains() const {
        return entries_.contains(std::type_index(typeid(K)));
    }
    /// Sets the subtree's value of `K`, in place of what its descendants set.
    template <PreferenceKey K>
    void set(typename K::Value value) {
        entries_[std::type_index(typeid(K))] = Entry{std::move(value), &reduceAs<K>};
    }
    /// Combines `next` (a later sibling's values) into these, key by key; a key only `next` has starts
    /// from its default.
    void reduce(const PreferenceValues& next) {
        for (const auto& [key, entry] : next.entries_) {
            auto found = entries_.find(key);
            if (found == entries_.end()) {
                found = entries_.emplace(key, Entry{std::any(), entry.reduce}).first;
                entry.reduce(found->second.value, std::any());  // the default
            }
            entry.reduce(found->second.value, entry.value);
        }
    }

private:
    using Reduce = void (*)(std::any& current, const std::any& next);
    struct Entry {
        std::any value;
        Reduce reduce;
    };

    // With an empty `next`, resets `current` to the default; with an empty `current`, starts from it.
    template <PreferenceKey K>
    static void reduceAs(std::any& current, const std::any& next) {
        if (!next.has_value()) {
            current = typename K::Value(K::defaultValue());
            return;
        }
        auto* value = std::any_cast<typename K::Value>(&current);
        const auto* added = std::any_cast<typename K::Value>(&next);
        if (value == nullptr) {
            current = typename K::Value(K::defaultValue());
            value = std::any_cast<typename K::Value>(&current);
        }
        if (added != nullptr) K::reduce(*value, *added);
    }

    std::map<std::type_index, Entry> entries_;
};

}  // namespace swiftui
