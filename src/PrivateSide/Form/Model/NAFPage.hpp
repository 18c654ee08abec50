#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Form/Model/NAFElement.hpp"

namespace tvm {

struct NAFAdvanceButton {
    std::string id;
    std::string label;

    bool operator==(const NAFAdvanceButton&) const = default;
};

/// One footer element, identified by its `id()`: only the advance button.
struct NAFFooterElement {
    std::variant<NAFAdvanceButton> value;

    const std::string& id() const { return std::get<NAFAdvanceButton>(value).id; }

    bool operator==(const NAFFooterElement&) const = default;
};

struct NAFFooter {
    std::vector<NAFFooterElement> elements;  // possibly empty

    bool operator==(const NAFFooter&) const = default;
};

/// One displayable page of a native form, identified by its `id`.
struct NAFPage {
    std::string id;
    std::vector<NAFElement> elements;  // never empty
    std::optional<NAFFooter> footer;

    bool operator==(const NAFPage&) const = default;
};

}  // namespace tvm
