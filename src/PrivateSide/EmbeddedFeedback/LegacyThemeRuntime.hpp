#pragma once

// What the legacy creative themes share: their named colours and fonts, and the base that makes each theme
// class known to the object runtime with its one initialiser.

#include <any>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/objc/Class.hpp"
#include "platform/objc/Object.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/swiftui/State.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

namespace tvm::legacytheme {

/// The module every runtime name of the framework's classes begins with.
inline constexpr std::string_view runtimeModule = "TovenmarkExperience";

// The default palette (components k/255, alpha 1).
uikit::UIColorRef white();      // 255, 255, 255
uikit::UIColorRef black();      // 0, 0, 0
uikit::UIColorRef darkText();   // 34, 34, 34
uikit::UIColorRef grey();       // 81, 85, 89
uikit::UIColorRef blue();       // 0, 122, 192
uikit::UIColorRef paleGrey();   // 238, 238, 239
uikit::UIColorRef inputGrey();  // 245, 245, 245
/// The platform's named system yellow.
uikit::UIColorRef systemYellow();

// The system font in the weights the defaults use.
uikit::UIFontRef boldFont(double pointSize);
uikit::UIFontRef regularFont(double pointSize);
uikit::UIFontRef lightFont(double pointSize);

namespace themeargs {

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

/// One initialiser argument as a host sends it: colours and fonts as the platform's shared objects,
/// nested themes as runtime objects (or their own type). Anything else, or a null object, is none.
template <typename T>
std::optional<T> argument(const objc::Arguments& arguments, std::size_t index) {
    static_assert(IsSharedPtr<T>::value, "initialiser arguments are shared objects");
    using Element = typename IsSharedPtr<T>::Element;
    using Mutable = std::remove_const_t<Element>;
    const std::any& given = arguments[index];
    T value;
    if (const auto* exact = std::any_cast<std::shared_ptr<Element>>(&given)) {
        value = *exact;
    } else if (const auto* writable = std::any_cast<std::shared_ptr<Mutable>>(&given)) {
        value = *writable;
    } else if constexpr (std::is_base_of_v<objc::Object, Mutable>) {
        if (const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&given))
            value = std::dynamic_pointer_cast<Mutable>(*object);
    }
    if (!value) return std::nullopt;
    return value;
}

template <typename Theme, typename... Args, std::size_t... I>
std::shared_ptr<objc::Object> makeFromArguments(const objc::Arguments& arguments, std::index_sequence<I...>) {
    if (arguments.size() != sizeof...(Args)) return nullptr;
    // Null stands for an argument that is missing or of another kind.
    std::tuple<Args...> values{argument<Args>(arguments, I).value_or(nullptr)...};
    if (!(std::get<I>(values) && ...)) return nullptr;
    return std::make_shared<Theme>(std::move(std::get<I>(values))...);
}

}  // namespace themeargs

/// Registers (once) the runtime class `name` for `Theme`, with the class method `initializerSelector`
/// that makes a theme from its arguments (in the selector's order, which is the order of `Args` and of
/// `Theme`'s constructor) and the plain "init", which the themes do not offer. Both answer a
/// `std::shared_ptr<objc::Object>`: null for "init" and for arguments of the wrong number or kind, so a
/// host's mistake never ends the process. Without arguments only the plain "init" is registered.
template <typename Theme, typename... Args>
objc::Class& registerThemeClass(std::string_view name, std::string_view initializerSelector) {
    auto& runtime = objc::Runtime::shared();
    objc::Class& cls = objc::classNamed(name, *runtime.lookUpClass(objc::Runtime::rootClassName));
    if constexpr (sizeof...(Args) > 0) {
        cls.addClassMethod(std::string(initializerSelector),
                           [](const objc::Class&, const objc::Arguments& arguments) -> std::any {
                               return themeargs::makeFromArguments<Theme, Args...>(
                                   arguments, std::index_sequence_for<Args...>{});
                           });
    }
    cls.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
        return std::shared_ptr<objc::Object>();
    });
    return cls;
}

/// The base of every legacy theme class: an object of the runtime class `Theme::className`, registered on
/// first use with the initialiser `Theme::initializerSelector` whose arguments are `Args` (as
/// `registerThemeClass` does), and with what `Theme::addRuntimeMethods(objc::Class&)` adds where a theme
/// has one. A theme states only its names, its argument types here and its constructor, in one order.
template <typename Theme, typename... Args>
class RuntimeTheme : public objc::Object, public swiftui::ObservableObject {
public:
    static const objc::Class& classObject() {
        static const objc::Class& cls = []() -> const objc::Class& {
            objc::Class& made = registerThemeClass<Theme, Args...>(Theme::className, runtimeInitializer());
            if constexpr (requires(objc::Class & c) { Theme::addRuntimeMethods(c); })
                Theme::addRuntimeMethods(made);
            return made;
        }();
        return cls;
    }

protected:
    RuntimeTheme() : objc::Object(classObject()) {}

private:
    static constexpr std::string_view runtimeInitializer() {
        if constexpr (sizeof...(Args) > 0) {
            return Theme::initializerSelector;
        } else {
            return {};
        }
    }
};

}  // namespace tvm::legacytheme
