/*
 * Helpers shared by the runtime classes of the older interface. They look up or register a class
 * under the root class, and read arguments stored as std::any by trying each accepted C++ type in
 * turn. They also give a class an init that answers null.
 */
#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

#include "platform/foundation/StringUnicode.hpp"
#include "platform/objc/Runtime.hpp"

namespace tvm::legacyruntime {

objc::Class& classNamed(std::string_view name) {
    auto& runtime = objc::Runtime::shared();
    // The root class is looked up and dereferenced, so it must already be registered before any
    // class is named.
    return objc::classNamed(name, *runtime.lookUpClass(objc::Runtime::rootClassName));
}

std::optional<std::string> stringArgument(const objc::Arguments& arguments, std::size_t index) {
    if (index >= arguments.size()) return std::nullopt;
    // As a string of the platform holds it: ill-formed UTF-8 reads as U+FFFD.
    if (const auto* text = std::any_cast<std::string>(&arguments[index]))
        return foundation::replacingInvalidUTF8(*text);
    return std::nullopt;
}

std::optional<double> numberArgument(const objc::Arguments& arguments, std::size_t index) {
    if (index >= arguments.size()) return std::nullopt;
    const std::any& given = arguments[index];
    // any_cast matches exact types only, so each accepted type is tried in turn; a float or an
    // unsigned argument reads as none.
    if (const auto* real = std::any_cast<double>(&given)) return *real;
    // A Boolean is a number object too, 1 or 0, as the facade reads its flags.
    if (const auto* flag = std::any_cast<bool>(&given)) return *flag ? 1.0 : 0.0;
    if (const auto* integer = std::any_cast<int>(&given)) return static_cast<double>(*integer);
    if (const auto* wide = std::any_cast<std::int64_t>(&given)) return static_cast<double>(*wide);
    return std::nullopt;
}

std::optional<bool> flagArgument(const objc::Arguments& arguments, std::size_t index) {
    if (index >= arguments.size()) return std::nullopt;
    const std::any& given = arguments[index];
    if (const auto* flag = std::any_cast<bool>(&given)) return *flag;
    // Only exactly 1 is true; 0, 2 or 0.5 read as false, not as none.
    if (const auto* real = std::any_cast<double>(&given)) return *real == 1.0;
    if (const auto* integer = std::any_cast<int>(&given)) return *integer == 1;
    if (const auto* wide = std::any_cast<std::int64_t>(&given)) return *wide == 1;
    return std::nullopt;
}

void refusePlainInitializer(objc::Class& cls) {
    // The replacement init ignores its arguments and answers an empty object pointer wrapped in
    // std::any.
    cls.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
        return std::shared_ptr<objc::Object>();
    });
}

}  // namespace tvm::legacyruntime
