#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "PrivateSide/Form/Views/Questions/DescriptiveTextContentView.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceContentView.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementView.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionContentView.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceContentView.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// The content view a question view model is shown with, its constants filled in.
/// In the factory's order.
using NAFQuestionContent =
    std::variant<NPSQuestionContentView, IconChoiceContentView, DescriptiveTextContentView,
                 OpenTextContentView, TextChoiceContentView, NAFUnsupportedElementView>;

/// Makes the view of a page's question by the exact type of its view model (a subclass of a known type
/// is refused, since its view would not show what the subclass adds). Stateless.
struct NAFComponentFactory {
    /// The runtime name of the framework's empty resource-bundle class, registered when the framework loads.
    static constexpr std::string_view resourceBundleClassName = "TovenmarkExperience.ResourceBundleClass";

    /// The content view, or `unregisteredViewModelType` with the type's name.
    std::expected<NAFQuestionContent, NAFError> makeContent(
        const std::shared_ptr<NAFQuestionViewModel>& viewModel) const;
    /// `makeContent`'s view, type-erased.
    std::expected<swiftui::View, NAFError> makeView(
        const std::shared_ptr<NAFQuestionViewModel>& viewModel) const;

    /// The unqualified name of `viewModel`'s dynamic type, as the error carries it.
    static std::string typeName(const NAFQuestionViewModel& viewModel);
};

}  // namespace tvm
