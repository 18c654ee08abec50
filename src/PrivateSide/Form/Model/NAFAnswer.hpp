#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

/// What a question reports to its page: an answer given, or an answer taken back.
struct NAFQuestionEvent {
    struct Answered {
        std::string elementId;
        NAFAnswer answer;

        bool operator==(const Answered&) const = default;
    };
    struct Cleared {
        std::string elementId;

        bool operator==(const Cleared&) const = default;
    };

    std::variant<Answered, Cleared> value;

    static NAFQuestionEvent answered(std::string elementId, NAFAnswer answer) {
        return {Answered{std::move(elementId), std::move(answer)}};
    }
    static NAFQuestionEvent cleared(std::string elementId) { return {Cleared{std::move(elementId)}}; }
    const std::string& elementId() const {
        return std::visit([](const auto& event) -> const std::string& { return event.elementId; }, value);
    }

    bool operator==(const NAFQuestionEvent&) const = default;
};

/// One element's answer as a page hands it on when it is left.
struct NAFElementAnswer {
    std::string elementId;
    NAFAnswer answer;

    bool operator==(const NAFElementAnswer&) const = default;
};

}  // namespace tvm
