#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Legacy/CreativeDefinition.hpp"

namespace tvm {

// A pop-over creative: a small dialog with a title, a message and one or two buttons. Only its document
// form exists; nothing in the system reads one. In the document every member is named with a capital
// first letter (the field's name with its first letter raised).

/// The title line; every member required.
struct PopOverTitle {
    std::string text{};
    std::string color{};
    std::string size{};
    std::string alignment{};
    bool bold = false;
    bool operator==(const PopOverTitle&) const = default;
};

/// The message below the title; the same members as the title, every one required.
struct PopOverDescription {
    std::string text{};
    std::string color{};
    std::string size{};
    std::string alignment{};
    bool bold = false;
    bool operator==(const PopOverDescription&) const = default;
};

struct PopOverButton {
    std::string text{};
    std::string color{};
    std::string backgroundColor{};
    std::optional<std::string> borderColor{};
    std::string action{};
    bool operator==(const PopOverButton&) const = default;
};

struct PopOverButtons {
    std::int64_t number = 0;
    std::string buttonStyle{};
    std::string linkColor{};
    std::string linkAlignment{};
    std::optional<std::int64_t> borderRadius{};
    std::string buttonAlignment{};
    PopOverButton buttonOne{};
    std::optional<PopOverButton> buttonTwo{};
    std::optional<std::string> closeButtonColor{};
    bool operator==(const PopOverButtons&) const = default;
};

struct PopOverSizeAndStyle {
    std::string contentSpacing{};
    std::string interceptColor{};
    std::optional<std::int64_t> borderRadius{};
    std::optional<std::string> dropShadow{};
    std::optional<std::string> backgroundScreen{};  // "light", "medium" or "dark" for the pop-over screen
    bool operator==(const PopOverSizeAndStyle&) const = default;
};

struct PopOverOptions {
    PopOverTitle title{};
    PopOverDescription description{};
    PopOverButtons buttons{};
    PopOverSizeAndStyle sizeAndStyle{};
    bool themeOverriddenThroughSdk = false;
    bool operator==(const PopOverOptions&) const = default;
};

class PopOverCreativeDefinition final : public CreativeDefinition, public CreativeProtocol {
public:
    /// A creative of the kind `popOver`.
    PopOverCreativeDefinition(PopOverOptions options, std::string creativeID);

    CreativeType creativeType() const override { return creativeType_; }
    void setCreativeType(CreativeType type) override { creativeType_ = type; }

    const PopOverOptions options;
    const std::string creativeID;

private:
    CreativeType creativeType_ = CreativeType::popOver;
};

PopOverTitle fromJson(const JsonValue& value, std::type_identity<PopOverTitle>);
PopOverDescription fromJson(const JsonValue& value, std::type_identity<PopOverDescription>);
PopOverButton fromJson(const JsonValue& value, std::type_identity<PopOverButton>);
PopOverButtons fromJson(const JsonValue& value, std::type_identity<PopOverButtons>);
PopOverSizeAndStyle fromJson(const JsonValue& value, std::type_identity<PopOverSizeAndStyle>);
PopOverOptions fromJson(const JsonValue& value, std::type_identity<PopOverOptions>);
/// Reads {"CreativeDefinition": {"CreativeID": ..., "Options": {...}}}.
std::shared_ptr<PopOverCreativeDefinition> fromJson(
    const JsonValue& value, std::type_identity<std::shared_ptr<PopOverCreativeDefinition>>);

}  // namespace tvm
