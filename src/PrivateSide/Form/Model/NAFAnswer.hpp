#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tvm {

/// One answer of a form element: the chosen ids with an optional free text (text and icon choices), a
/// score (NPS) or a text (open text).
struct NAFAnswer {
    struct Choices {
        std::vector<std::string> ids;
        std::optional<std::string> text;  // the free text of an option that asks for one

        bool operator==(const Choices&) const = default;
    };
    struct Number {
        std::int64_t value = 0;

        bool operator==(const Number&) const = default;
    };
    struct Text {
        std::string value;

        bool operator==(const Text&) const = default;
    };

    std::variant<Choices, Number, Text> value;

    bool operator==(const NAFAnswer&) const = default;
};

}  // namespace tvm
