/*
 * Implements the method tables of the object runtime. Each Class guards its own class-method and
 * instance-method maps with its own mutex, and lookups walk the superclass chain taking one
 * class's lock at a time. All methods' implementation pointers share one process-wide mutex: a
 * caller copies its implementation under it, and an exchange swaps two pointers under it. Removed
 * methods move to a kept list, so Method pointers already handed out stay usable.
 */
#include "platform/objc/Class.hpp"

#include <utility>

namespace objc {

namespace {

// Guards every method's implementation pointer; held only to copy or swap a pointer.
std::mutex& implementationMutex() {
    static auto* mutex = new std::mutex();  // never destroyed: methods live as long as the process
    return *mutex;
}

}  // namespace

Method::Method(std::string selector, Implementation implementation)
    : selector_(std::move(selector)),
      implementation_(std::make_shared<const Implementation>(std::move(implementation))) {}

std::shared_ptr<const Implementation> Method::implementation() const {
    std::lock_guard lock(implementationMutex());
    return implementation_;
}

void exchangeImplementations(Method& a, Method& b) noexcept {
    // Exchanging a method with itself changes nothing, so it returns without taking the lock.
    if (&a == &b) return;
    std::lock_guard lock(implementationMutex());
    a.implementation_.swap(b.implementation_);
}

Class::Class(std::string name, const Class* superclass, MethodTable classMethods)
    : name_(std::move(name)), superclass_(superclass), classMethods_(std::move(classMethods)) {}

bool Class::isSubclassOf(const Class& other) const noexcept {
    // Identity goes by address, and the walk starts at this class, so a class counts as its own
    // subclass.
    for (const Class* c = this; c != nullptr; c = c->superclass_) {
        if (c == &other) return true;
    }
    return false;
}

bool Class::addClassMethod(std::string selector, ClassMethod method) {
    // Empty selectors and empty functions are refused before locking, which is the same rule
    // registerClass applies to its initial table.
    if (selector.empty() || !method) return false;
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing entry untouched, and its bool answers whether the insert
    // happened.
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
        // Each step locks only that class, through ownClassMethod, and the function found is
        // returned as a copy.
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

bool Class::addInstanceMethod(std::string selector, Implementation implementation) {
    if (selector.empty() || !implementation) return false;
    std::lock_guard lock(mutex_);
    if (instanceMethods_.contains(selector)) return false;
    // The selector is copied into the Method here, before it is moved into the map key below.
    auto method = std::make_unique<Method>(selector, std::move(implementation));
    instanceMethods_.emplace(std::move(selector), std::move(method));
    return true;
}

Method* Class::instanceMethod(std::string_view selector) const {
    for (const Class* c = this; c != nullptr; c = c->superclass_) {
        std::lock_guard lock(c->mutex_);
        const auto found = c->instanceMethods_.find(selector);
        if (found != c->instanceMethods_.end()) return found->second.get();
    }
    return nullptr;
}

bool Class::removeInstanceMethod(std::string_view selector) {
    std::lock_guard lock(mutex_);
    const auto found = instanceMethods_.find(selector);
    if (found == instanceMethods_.end()) return false;
    // Moved rather than destroyed, so a Method* from an earlier lookup still points at a live
    // object.
    removedMethods_.push_back(std::move(found->second));
    instanceMethods_.erase(found);
    return true;
}

}  // namespace objc
