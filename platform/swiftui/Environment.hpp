#pragma once

#include <any>
#include <concepts>
#include <map>
#include <optional>
#include <typeindex>
#include <utility>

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
/// leaves the others as they were. Main thread, like every view.
class EnvironmentValues {
public:
    /// The value written for `K`, else its default.
    template <EnvironmentKey K>
    typename K::Value get() const {
        const auto found = values_.find(std::type_index(typeid(K)));
        if (found != values_.end()) {
            if (const auto* value = std::any_cast<typename K::Value>(&found->second)) return *value;
        }
        return K::defaultValue();
    }
    template <EnvironmentKey K>
    void set(typename K::Value value) {
        values_[std::type_index(typeid(K))] = std::move(value);
    }
    template <EnvironmentKey K>
    bool contains() const {
        return values_.contains(std::type_index(typeid(K)));
    }

private:
    std::map<std::type_index, std::any> values_;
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
};

}  // namespace swiftui
