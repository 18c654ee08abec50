#pragma once

#include <string>
#include <utility>

namespace tvm {

/// Why a native form cannot be mapped. It has no text of its own: where it is logged, its description is
/// the case name with its value, as `emptyForm(formId: "F1")`.
class NAFMappingError {
public:
    enum class Kind { emptyPage, emptyForm, invalidThemeColor };

    /// Declared for completeness: a page without elements is dropped, never reported.
    static NAFMappingError emptyPage(std::string pageId) { return {Kind::emptyPage, std::move(pageId)}; }
    /// No page of the form is left to show.
    static NAFMappingError emptyForm(std::string formId) { return {Kind::emptyForm, std::move(formId)}; }
    /// A theme colour text that is no hexadecimal colour.
    static NAFMappingError invalidThemeColor(std::string hex) {
        return {Kind::invalidThemeColor, std::move(hex)};
    }

    Kind kind() const noexcept { return kind_; }
    /// The page id, form id or colour text the case carries.
    const std::string& value() const noexcept { return value_; }

    /// `emptyPage(pageId: "…")`, `emptyForm(formId: "…")`, `invalidThemeColor(hex: "…")`, the value as an
    /// escaped text literal.
    std::string description() const;

    friend bool operator==(const NAFMappingError&, const NAFMappingError&) = default;

private:
    NAFMappingError(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

    Kind kind_;
    std::string value_;
};

}  // namespace tvm
