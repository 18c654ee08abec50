/*
 * Maps a question view model to its content view by comparing the model's exact dynamic type
 * against each known model type in turn, downcasting on a match and filling in that view's
 * constants. A null pointer or an unknown type becomes an unregisteredViewModelType error that
 * carries a name; typeName builds that name by demangling the runtime type name and stripping its
 * namespaces. makeView calls makeContent and type-erases the result. At load, a static initialiser
 * also registers the framework's resource-bundle class with the object runtime.
 */
#include "PrivateSide/Form/Views/Questions/NAFComponentFactory.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "PrivateSide/Form/Views/Questions/DescriptiveTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
#include "platform/objc/Runtime.hpp"

namespace tvm {

namespace {

template <typename Model>
bool isExactly(const NAFQuestionViewModel& viewModel) {
    // typeid on a polymorphic reference yields the dynamic type, and == matches only that exact
    // type, so a subclass of a known model never matches here.
    return typeid(viewModel) == typeid(Model);
}

template <typename Model>
std::shared_ptr<Model> as(const std::shared_ptr<NAFQuestionViewModel>& viewModel) {
    // Unchecked downcast: valid only after isExactly<Model> has confirmed the dynamic type.
    return std::static_pointer_cast<Model>(viewModel);
}

// "ResourceBundleClass": a private, empty class of the framework, registered with the object runtime
// when the framework's image loads, as the platform's runtime registers the classes an image carries.
// Nothing looks it up: the framework's bundle is found by its identifier. Nothing may escape a static
// initialiser.
[[maybe_unused]] const bool resourceBundleClassRegistered = [] {
    try {
        auto registered =
            objc::Runtime::shared().registerClass(std::string(NAFComponentFactory::resourceBundleClassName));
        // An already registered class also counts as success, so a second registration attempt
        // still yields true.
        return registered.has_value() ||
               registered.error().kind == objc::RuntimeError::Kind::classAlreadyRegistered;
    } catch (...) {
        return false;
    }
}();

}  // namespace

std::string NAFComponentFactory::typeName(const NAFQuestionViewModel& viewModel) {
    // __cxa_demangle returns a malloc'd buffer, which is why it is released with std::free below.
    const char* mangled = typeid(viewModel).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails; freeing a null pointer does nothing.
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    // Without its namespaces, as the type reads in its own code.
    int depth = 0;
    std::size_t start = 0;
    // Tracks the nesting of template and parameter lists so that only a "::" at depth 0 moves the
    // start. For example, "tvm::Box<std::string>" sets start to 5 and gives "Box<std::string>",
    // which keeps the inner std:: qualifier.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<' || name[i] == '(') ++depth;
        if (name[i] == '>' || name[i] == ')') --depth;
        if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

std::expected<NAFQuestionContent, NAFError> NAFComponentFactory::makeContent(
    const std::shared_ptr<NAFQuestionViewModel>& viewModel) const {
    // A null model is reported under the name "nullptr" instead of being dereferenced.
    if (!viewModel) return std::unexpected(NAFError::unregisteredViewModelType("nullptr"));
    const auto& model = *viewModel;
    // Each branch passes its view's constants by position. For example, the NPS view gets top
    // spacing 8, button spacing 8 and a label font size of 14.
    if (isExactly<NPSQuestionViewModel>(model)) {
        return NPSQuestionContentView{as<NPSQuestionViewModel>(viewModel), 8, 8, swiftui::ScaledMetric{14}};
    }
    if (isExactly<IconChoiceQuestionViewModel>(model)) {
        return IconChoiceContentView{as<IconChoiceQuestionViewModel>(viewModel), 8, 24};
    }
    if (isExactly<DescriptiveTextQuestionViewModel>(model)) {
        return DescriptiveTextContentView{as<DescriptiveTextQuestionViewModel>(viewModel)};
    }
    if (isExactly<OpenTextQuestionViewModel>(model)) {
        return OpenTextContentView{as<OpenTextQuestionViewModel>(viewModel), 8};
    }
    if (isExactly<TextChoiceQuestionViewModel>(model)) {
        return TextChoiceContentView{as<TextChoiceQuestionViewModel>(viewModel), 8, 24};
    }
    if (isExactly<NAFUnsupportedElementViewModel>(model)) {
        // The unsupported view keeps only the element's type string, not the model.
        return NAFUnsupportedElementView{as<NAFUnsupportedElementViewModel>(viewModel)->type};
    }
    return std::unexpected(NAFError::unregisteredViewModelType(typeName(model)));
}

std::expected<swiftui::View, NAFError> NAFComponentFactory::makeView(
    const std::shared_ptr<NAFQuestionViewModel>& viewModel) const {
    auto content = makeContent(viewModel);
    if (!content) return std::unexpected(content.error());
    // Every alternative of the variant has a view() member, so one generic lambda serves them all.
    return std::visit([](const auto& made) { return made.view(); }, *content);
}

}  // namespace tvm
