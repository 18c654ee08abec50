/*
 * Builds a one-line description of any `Event` and answers its timestamp and kind name, each by
 * visiting the variant. `description` picks the fields of each kind with `if constexpr` and feeds
 * them to a `DescriptionBuilder`. The builder writes the kind, an opening parenthesis and then
 * "name: value" pairs joined by ", ". `finish` closes the text and moves it out, so each builder
 * serves one description. Texts go through `appendQuotedTextLiteral` from the log metadata code,
 * and floats through `appendFloat`.
 */
#include "PrivateSide/Common/Events/Event.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

namespace {

// Shortest text that reads back as the same float, with ".0" on whole numbers as the platform prints
// floating-point values ("2.0", "1.5", "nan", "inf").
void appendFloat(std::string& out, float value) {
    // NaN and the infinities are spelled here and return early, because their texts contain
    // neither "." nor "e" and would otherwise get ".0" appended.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[64];
    // `to_chars` with no format argument writes the shortest text that reads back as the same
    // float; 64 bytes is more than any float needs.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) {
        out += "?";
        return;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // Example: 2.0f gives "2", which becomes "2.0"; 1.5f stays "1.5"; 1e+20f stays "1e+20" because
    // it has an exponent.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

/// Builds "Kind(name: value, ...)" one field at a time.
class DescriptionBuilder {
public:
    explicit DescriptionBuilder(std::string_view kind) {
        out_ += kind;
        out_ += '(';
    }

    DescriptionBuilder& text(std::string_view name, std::string_view value) {
        label(name);
        appendQuotedTextLiteral(out_, value);
        return *this;
    }
    DescriptionBuilder& raw(std::string_view name, std::string_view value) {
        label(name);
        out_ += value;
        return *this;
    }
    DescriptionBuilder& integer(std::string_view name, std::int64_t value) {
        label(name);
        out_ += std::to_string(value);
        return *this;
    }
    DescriptionBuilder& target(std::string_view name, const Target& value) {
        label(name);
        out_ += "Target(x: ";
        appendFloat(out_, value.x);
        out_ += ", y: ";
        appendFloat(out_, value.y);
        out_ += ')';
        return *this;
    }
    // An empty hierarchy is written as "[]".
    DescriptionBuilder& hierarchy(std::string_view name, const std::vector<ScreenHierarchyElement>& screens) {
        label(name);
        out_ += '[';
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (i > 0) out_ += ", ";
            out_ += "ScreenHierarchyElement(screenName: ";
            appendQuotedTextLiteral(out_, screens[i].screenName);
            out_ += ", screenType: ";
            appendQuotedTextLiteral(out_, screens[i].screenType);
            out_ += ')';
        }
        out_ += ']';
        return *this;
    }

    // This moves `out_` out, so the builder is spent after one call.
    std::string finish() {
        out_ += ')';
        return std::move(out_);
    }

private:
    // `first_` puts the ", " separator only between fields, never before the first one.
    void label(std::string_view name) {
        if (!first_) out_ += ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
    }

    std::string out_;
    bool first_ = true;
};

// The compile-time name of each kind, shared by `kindName` and `description` so both always give
// the same name.
template <typename T>
constexpr std::string_view nameOf() {
    if constexpr (std::is_same_v<T, ButtonTapEvent>) return "ButtonTapEvent";
    if constexpr (std::is_same_v<T, ScreenChangeEvent>) return "ScreenChangeEvent";
    if constexpr (std::is_same_v<T, CustomEvent>) return "CustomEvent";
    if constexpr (std::is_same_v<T, TapInteractionEvent>) return "TapInteractionEvent";
    if constexpr (std::is_same_v<T, DeadTapSignalEvent>) return "DeadTapSignalEvent";
    if constexpr (std::is_same_v<T, RageTapSignalEvent>) return "RageTapSignalEvent";
}

}  // namespace

std::int64_t timestamp(const Event& event) noexcept {
    return std::visit([](const auto& e) { return e.timestamp; }, event);
}

std::string_view kindName(const Event& event) noexcept {
    return std::visit([](const auto& e) { return nameOf<std::decay_t<decltype(e)>>(); }, event);
}

// Fields are written in declaration order, so a `CustomEvent` starts with its key, not its
// timestamp.
std::string description(const Event& event) {
    return std::visit(
        [](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            DescriptionBuilder builder(nameOf<T>());
            if constexpr (std::is_same_v<T, ButtonTapEvent>) {
                builder.integer("timestamp", e.timestamp)
                    .text("buttonIdentifier", e.buttonIdentifier)
                    .raw("detectionType", toRaw(e.detectionType));
            } else if constexpr (std::is_same_v<T, ScreenChangeEvent>) {
                builder.integer("timestamp", e.timestamp)
                    .hierarchy("screenHierarchy", e.screenHierarchy)
                    .raw("changeType", toRaw(e.changeType))
                    .raw("detectionType", toRaw(e.detectionType));
            } else if constexpr (std::is_same_v<T, CustomEvent>) {
                builder.text("key", e.key).integer("timestamp", e.timestamp).text("value", e.value);
            } else {
                // This branch covers the remaining three kinds, `TapInteractionEvent`,
                // `DeadTapSignalEvent` and `RageTapSignalEvent`, each written as its timestamp and
                // then its target.
                builder.integer("timestamp", e.timestamp).target("target", e.target);
            }
            return builder.finish();
        },
        event);
}

}  // namespace tvm
