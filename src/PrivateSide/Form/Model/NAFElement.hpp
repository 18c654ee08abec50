#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tvm {

// The question and text kinds of a native form page, as the screens show them: texts already chosen for
// the display's language (an optional text that was not sent is empty). Immutable values.

struct NPSQuestionTexts {
    std::string questionText;
    std::string leftLabel;
    std::string rightLabel;

    bool operator==(const NPSQuestionTexts&) const = default;
};

struct NPSQuestion {
    std::string id;
    NPSQuestionTexts texts;
    std::int64_t minScore = 0;
    std::int64_t maxScore = 10;

    bool operator==(const NPSQuestion&) const = default;
};

enum class SelectedHighlight { individual, cumulative };

struct IconChoiceElementOptions {
    SelectedHighlight selectedHighlight = SelectedHighlight::individual;

    bool operator==(const IconChoiceElementOptions&) const = default;
};

/// Where an icon is drawn from: only the framework's own catalogue.
enum class IconSourceType { sdk };

struct IconSource {
    IconSourceType sourceType = IconSourceType::sdk;
    std::string sourceKey;  // a key of the icon catalogue (`iconRenderingByName`)

    bool operator==(const IconSource&) const = default;
};

struct IconStates {
    std::vector<IconSource> unselected;
    std::vector<IconSource> selected;

    bool operator==(const IconStates&) const = default;
};

struct IconChoiceOption {
    std::string id;
    std::string accessibilityLabel;
    IconStates icon;

    bool operator==(const IconChoiceOption&) const = default;
};

struct IconChoiceQuestion {
    std::string id;
    std::string questionText;
    IconChoiceElementOptions elementOptions;
    std::vector<IconChoiceOption> choices;

    bool operator==(const IconChoiceQuestion&) const = default;
};

enum class TextChoiceButtonVariant { filled, outline };
enum class TextChoiceLayout { vertical, horizontal };

struct TextChoiceOption {
    std::string id;
    std::string label;
    bool isOpenText = false;  // choosing it asks for a free text

    bool operator==(const TextChoiceOption&) const = default;
};

struct TextChoiceQuestion {
    std::string id;
    std::string questionText;
    TextChoiceButtonVariant buttonVariant = TextChoiceButtonVariant::outline;
    TextChoiceLayout choicesLayoutOnPortrait = TextChoiceLayout::vertical;
    std::vector<TextChoiceOption> choices;

    bool operator==(const TextChoiceQuestion&) const = default;
};

struct OpenTextQuestion {
    std::string id;
    std::string questionText;  // also the input's accessibility label
    std::string placeholder;

    bool operator==(const OpenTextQuestion&) const = default;
};

struct DescriptiveTextQuestion {
    std::string id;
    std::string title;

    bool operator==(const DescriptiveTextQuestion&) const = default;
};

/// An element kind this version cannot show. The mapping never makes one (decoding already drops unknown
/// kinds); the screens have a view for it.
struct NAFUnsupportedElement {
    std::string id;
    std::string type;

    bool operator==(const NAFUnsupportedElement&) const = default;
};

/// One element of a page, identified by its `id()`.
struct NAFElement {
    std::variant<NPSQuestion, IconChoiceQuestion, TextChoiceQuestion, DescriptiveTextQuestion,
                 OpenTextQuestion, NAFUnsupportedElement>
        value;

    const std::string& id() const {
        return std::visit([](const auto& element) -> const std::string& { return element.id; }, value);
    }

    bool operator==(const NAFElement&) const = default;
};

}  // namespace tvm
