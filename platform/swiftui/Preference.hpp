#pragma once

#include <algorithm>
#include <any>
#include <concepts>
#include <typeindex>
#include <utility>
#include <vector>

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
        if (const auto* found = find(std::type_index(typeid(K)))) {
            if (const auto* value = std::any_cast<typename K::Value>(&found->value)) return *value;
        }
        return K::defaultValue();
    }
    /// Whether the subtree sets no preference at all.
    bool isEmpty() const { return entries_.empty(); }
    template <PreferenceKey K>
    bool contains() const {
        return find(std::type_index(typeid(K))) != nullptr;
    }
    /// Sets the subtree's value of `K`, in place of what its descendants set.
    template <PreferenceKey K>
    void set(typename K::Value value) {
        entryFor(std::type_index(typeid(K)), &reduceAs<K>) = std::move(value);
    }
    /// Combines `next` (a later sibling's values) into these, key by key; a key only `next` has starts
    /// from its default.
    void reduce(const PreferenceValues& next) {
        for (const auto& entry : next.entries_) {
            const bool had = find(entry.key) != nullptr;
            auto& value = entryFor(entry.key, entry.reduce);
            if (!had) entry.reduce(value, std::any());  // the default
            entry.reduce(value, entry.value);
        }
    }

private:
    using Reduce = void (*)(std::any& current, const std::any& next);
    struct Entry {
        std::type_index key;
        std::any value;
        Reduce reduce;
    };

    // A few keys at most: a sorted vector is smaller than a map (every node holds one).
    const Entry* find(std::type_index key) const {
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                         [](const Entry& entry, std::type_index k) { return entry.key < k; });
        return at != entries_.end() && at->key == key ? &*at : nullptr;
    }
    std::any& entryFor(std::type_index key, Reduce reduce) {
        auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& entry, std::type_index k) { return entry.key < k; });
        if (at == entries_.end() || at->key != key) at = entries_.insert(at, Entry{key, std::any(), reduce});
        at->reduce = reduce;
        return at->value;
    }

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

    std::vector<Entry> entries_;
};

}  // namespace swiftui
