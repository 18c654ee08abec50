#include "platform/objc/Object.hpp"

#include <string>

#include "platform/objc/Runtime.hpp"

namespace objc {

std::expected<std::any, RuntimeError> sendFrom(const Class& startClass, Object& receiver,
                                               std::string_view selector, const Arguments& arguments) {
    const Method* method = startClass.instanceMethod(selector);
    if (method == nullptr) {
        return std::unexpected(RuntimeError{RuntimeError::Kind::unrecognizedSelector,
                                            "-[" + receiver.objcClass().name() + " " + std::string(selector) +
                                                "]: unrecognized selector sent to instance"});
    }
    // Called outside every lock: the implementation may send further messages or exchange methods.
    const auto implementation = method->implementation();
    return (*implementation)(receiver, arguments);
}

std::expected<std::any, RuntimeError> send(Object& receiver, std::string_view selector,
                                           const Arguments& arguments) {
    return sendFrom(receiver.objcClass(), receiver, selector, arguments);
}

Class& classNamed(std::string_view name, const Class& superclass) {
    auto& runtime = Runtime::shared();
    if (Class* existing = runtime.lookUpClass(name)) return *existing;
    auto registered = runtime.registerClass(std::string(name), superclass.name());
    if (registered) return **registered;
    // Another thread registered it between the two calls; an unusable (empty) name falls back to the
    // superclass rather than leaving the object without a class.
    Class* raced = runtime.lookUpClass(name);
    return raced != nullptr ? *raced : const_cast<Class&>(superclass);
}

}  // namespace objc
