#pragma once

#include <algorithm>
#include <any>
#include <concepts>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/uikit/CGGeometry.hpp"

namespace swiftui {

using uikit::CGFloat;

/// A key of the environment: a type naming its value type and its default, the value read wherever no
/// view above has written one. A default may be a process-wide instance:
///
///     struct ThemeKey {
///         using Value = Theme;
///         static Value defaultValue() { return Theme::shared(); }
///     };
template <typename K>
concept EnvironmentKey = requires {
    typename K::Value;
    { K::defaultValue() } -> std::convertible_to<typename K::Value>;
};

/// The values a view reads from above: a map from key types to values. A value type; writing one key
/// leaves the others as they were. Copies share one immutable store (a copy costs a reference count), and
/// a write adds a small store of its own over the one it was made from, so every view of a tree holds its
/// environment without copying what is in it; a long chain of writes is folded into one flat store.
/// Main thread, like every view.
class EnvironmentValues {
public:
    /// The value written for `K`, else its default.
    template <EnvironmentKey K>
    typename K::Value get() const {
        if (const auto* value = find<K>()) return *value;
        return K::defaultValue();
    }
    /// The value written for `K`, or null: read in place, without a copy.
    template <EnvironmentKey K>
    const typename K::Value* find() const {
        const auto* value = lookup(KeyId::of<K>());
        return value != nullptr ? std::any_cast<typename K::Value>(value) : nullptr;
    }
    template <EnvironmentKey K>
    void set(typename K::Value value) {
        assign(Entry{&KeyId::of<K>(), std::make_shared<const std::any>(std::move(value))});
    }
    template <EnvironmentKey K>
    bool contains() const {
        return lookup(KeyId::of<K>()) != nullptr;
    }
    /// Whether both share one store: then they hold the same values. (Equal values written apart are
    /// not identical; the view graph compares environments this way to find what it can keep.)
    bool isIdentical(const EnvironmentValues& other) const { return store_ == other.store_; }
    /// Whether both hold the same values: identical, or the same keys written in the same order over one
    /// store, each value equal to the other's (by `==`; a value of a type without one only when both are
    /// the one written value). A body evaluated again writes its environment anew: equal writes then
    /// leave what is below it as it was.
    bool isEquivalent(const EnvironmentValues& other) const {
        for (const Store *a = store_.get(), *b = other.store_.get(); a != b;
             a = a->below.get(), b = b->below.get()) {
            if (a == nullptr || b == nullptr || !sameEntries(*a, *b)) return false;
        }
        return true;
    }

private:
    // A key's type with its name's hash, worked out once per key: keys are told apart by the hash
    // first, as comparing the types compares their names (a key may be written in one library and read
    // in another).
    struct KeyId {
        std::size_t hash;
        std::type_index type;
        bool (*equal)(const std::any&, const std::any&);  // null: the value type has no `==`
        template <typename K>
        static const KeyId& of() {
            static const KeyId id{std::type_index(typeid(K)).hash_code(), std::type_index(typeid(K)),
                                  equalOf<typename K::Value>()};
            return id;
        }
        template <typename T>
        static constexpr bool (*equalOf())(const std::any&, const std::any&) {
            if constexpr (std::equality_comparable<T>) {
                return [](const std::any& a, const std::any& b) {
                    return *std::any_cast<T>(&a) == *std::any_cast<T>(&b);
                };
            } else {
                return nullptr;
            }
        }
        bool operator==(const KeyId& other) const { return hash == other.hash && type == other.type; }
        bool operator<(const KeyId& other) const {
            return hash != other.hash ? hash < other.hash : type < other.type;
        }
    };
    // Stores a lookup may pass before a write folds them. A fold copies every key, and each view that
    // writes over the same full chain folds it anew: deep enough that a form's views seldom fold.
    static constexpr unsigned kMaximumChain = 16;
    // A value is shared by the stores that hold it: folding copies no value, and a folded store keeps
    // only the values it holds alive, not the stores they were written in.
    struct Entry {
        const KeyId* key;
        std::shared_ptr<const std::any> value;
    };
    // A write's store holds its one entry in place; a folded store holds every key in `folded`.
    struct Store {
        explicit Store(Entry written) : written(std::move(written)) {}
        Entry written;
        std::vector<Entry> folded;  // sorted by key; empty in a store a write added
        std::shared_ptr<const Store> below;
        unsigned chain = 1;
    };

    static const std::any* lookupIn(const Store& store, const KeyId& key) {
        if (store.folded.empty()) return *store.written.key == key ? store.written.value.get() : nullptr;
        const auto found =
            std::lower_bound(store.folded.begin(), store.folded.end(), key,
                             [](const Entry& entry, const KeyId& k) { return *entry.key < k; });
        return found != store.folded.end() && *found->key == key ? found->value.get() : nullptr;
    }
    const std::any* lookup(const KeyId& key) const {
        for (const auto* store = store_.get(); store != nullptr; store = store->below.get()) {
            if (const auto* value = lookupIn(*store, key)) return value;
        }
        return nullptr;
    }
    void assign(Entry entry) {
        auto below = store_;
        if (below && below->chain >= kMaximumChain) below = folded(*below);
        auto store = std::make_shared<Store>(std::move(entry));
        store->chain = below ? below->chain + 1 : 1;
        store->below = std::move(below);
        store_ = std::move(store);
    }
    // Every key of `chain` once, the nearest write winning, in one store.
    static std::shared_ptr<const Store> folded(const Store& chain) {
        std::vector<Entry> entries;
        const auto keep = [&](const Entry& kept) {
            const bool known = std::any_of(entries.begin(), entries.end(),
                                           [&](const Entry& made) { return *made.key == *kept.key; });
            if (!known) entries.push_back(kept);
        };
        for (const auto* each = &chain; each != nullptr; each = each->below.get()) {
            if (each->folded.empty()) {
                keep(each->written);
            } else {
                for (const auto& kept : each->folded) keep(kept);
            }
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return *a.key < *b.key; });
        auto store = std::make_shared<Store>(Entry{entries.front().key, nullptr});
        store->folded = std::move(entries);
        return store;
    }

    static bool sameEntry(const Entry& a, const Entry& b) {
        if (!(*a.key == *b.key)) return false;
        if (a.value == b.value) return true;
        return a.value && b.value && a.key->equal != nullptr && a.key->equal(*a.value, *b.value);
    }
    static bool sameEntries(const Store& a, const Store& b) {
        if (a.folded.empty() != b.folded.empty()) return false;
        if (a.folded.empty()) return sameEntry(a.written, b.written);
        return std::equal(a.folded.begin(), a.folded.end(), b.folded.begin(), b.folded.end(), sameEntry);
    }

    std::shared_ptr<const Store> store_;
};

enum class UserInterfaceSizeClass { compact, regular };
enum class ColorScheme { light, dark };
enum class LayoutDirection { leftToRight, rightToLeft };

/// The vertical size class; none outside a normal hierarchy.
struct VerticalSizeClassKey {
    using Value = std::optional<UserInterfaceSizeClass>;
    static Value defaultValue() { return std::nullopt; }
};
struct HorizontalSizeClassKey {
    using Value = std::optional<UserInterfaceSizeClass>;
    static Value defaultValue() { return std::nullopt; }
};
struct ColorSchemeKey {
    using Value = ColorScheme;
    static Value defaultValue() { return ColorScheme::light; }
};
/// False inside a disabled view (`disabled(true)` only ever turns it off for what it wraps).
struct IsEnabledKey {
    using Value = bool;
    static Value defaultValue() { return true; }
};
struct LayoutDirectionKey {
    using Value = LayoutDirection;
    static Value defaultValue() { return LayoutDirection::leftToRight; }
};
/// The user's text size as a factor of the default size (1): text-style fonts and scaled metrics are
/// multiplied by it.
struct TextSizeScaleKey {
    using Value = CGFloat;
    static Value defaultValue() { return 1.0; }
};

/// A length that grows with the user's text size: `value(environment)` is `base` times the
/// environment's text-size scale. (All text styles scale by the one factor here.)
struct ScaledMetric {
    CGFloat base = 0;
    CGFloat value(const EnvironmentValues& environment) const {
        return base * environment.get<TextSizeScaleKey>();
    }
    friend bool operator==(const ScaledMetric&, const ScaledMetric&) = default;
};

}  // namespace swiftui
