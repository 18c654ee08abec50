#include "platform/objc/Class.hpp"

#include <utility>

namespace objc {

Class::Class(std::string name, const Class* superclass, MethodTable classMethods)
    : name_(std::move(name)), superclass_(superclass), classMethods_(std::move(classMethods)) {}

bool Class::isSubclassOf(const Class& other) const noexcept {
    for (const Class* c = this; c != nullptr; c = c->superclass_) {
        if (c == &other) return true;
    }
    return false;
}

bool Class::addClassMethod(std::string selector, ClassMethod method) {
    if (selector.empty() || !method) return false;
    std::lock_guard lock(mutex_);
    return classMethods_.try_emplace(std::move(selector), std::move(method)).second;
}

ClassMethod Class::ownClassMethod(std::string_view selector) const {
    std::lock_guard lock(mutex_);
    const auto found = classMethods_.find(selector);
    return found == classMethods_.end() ? ClassMethod() : found->second;
}

bool Class::respondsToClassMethod(std::string_view selector) const {
    for (const Class* c = this; c != nullptr; c = c->superclass_) {
        std::lock_guard lock(c->mutex_);
        if (c->classMethods_.contains(selector)) return true;
    }
    return false;
}

ClassMethod Class::classMethod(std::string_view selector) const {
    for (const Class* c = this; c != nullptr; c = c->superclass_) {
        if (auto method = c->ownClassMethod(selector)) return method;
    }
    return {};
}

std::expected<std::any, RuntimeError> Class::callClassMethod(std::string_view selector,
                                                             const Arguments& arguments) const {
    // Called outside the table's lock: the method may itself register classes or add methods.
    const ClassMethod method = classMethod(selector);
    if (!method) {
        return std::unexpected(RuntimeError{
            RuntimeError::Kind::unrecognizedSelector,
            "+[" + name_ + " " + std::string(selector) + "]: unrecognized selector sent to class"});
    }
    return method(*this, arguments);
}

}  // namespace objc
