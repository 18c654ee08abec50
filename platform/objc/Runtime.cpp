/*
 * Implements the class registry. One mutex guards the owning vector of classes in registration
 * order, the name index and the load-hook cursor. Registration checks the name and superclass,
 * filters the class-method table and publishes the class to both containers under that lock.
 * Lookups answer raw pointers, which stay valid because classes are never removed. Class-method
 * queries and calls find the class under the registry lock, then go to the class outside it.
 */
#include "platform/objc/Runtime.hpp"

#include <exception>
#include <utility>

#include "platform/objc/NSException.hpp"
#include "platform/oslog/Logger.hpp"

namespace objc {

namespace {

const oslog::Logger& logger() {
    // Created on first use and never freed, like the shared runtime below.
    static const auto* instance = new oslog::Logger("tovenmark.platform", "objc");
    return *instance;
}

}  // namespace

Runtime& Runtime::shared() {
    static auto* instance = new Runtime();  // never destroyed
    return *instance;
}

Runtime::Runtime() {
    (void)registerClass(rootClassName, "");
}

Runtime::~Runtime() = default;

std::expected<Class*, RuntimeError> Runtime::registerClass(std::string name, std::string_view superclassName,
                                                           MethodTable classMethods) {
    if (name.empty())
        return std::unexpected(RuntimeError{RuntimeError::Kind::invalidName, "empty class name"});
    std::lock_guard lock(mutex_);
    if (byName_.contains(name)) {
        return std::unexpected(RuntimeError{RuntimeError::Kind::classAlreadyRegistered,
                                            "class " + name + " is already registered"});
    }
    const Class* superclass = nullptr;
    if (!superclassName.empty()) {
        const auto found = byName_.find(superclassName);
        if (found == byName_.end()) {
            return std::unexpected(RuntimeError{
                RuntimeError::Kind::unknownSuperclass,
                "superclass " + std::string(superclassName) + " of " + name + " is not registered"});
        }
        superclass = found->second;
    }
    // Drops entries with an empty selector or an empty function, so the table follows the same
    // rule as addClassMethod.
    std::erase_if(classMethods, [](const auto& entry) { return entry.first.empty() || !entry.second; });
    // Created with new because the constructor is private and reachable only by Runtime, which
    // std::make_unique cannot reach. The Class copies name here, so name is still intact when it
    // is moved into the map key below.
    std::unique_ptr<Class> owned(new Class(name, superclass, std::move(classMethods)));
    Class* created = owned.get();
    classes_.push_back(std::move(owned));
    byName_.emplace(std::move(name), created);
    return created;
}

Class* Runtime::lookUpClass(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

bool Runtime::respondsToClassMethod(std::string_view className, std::string_view selector) const {
    const Class* found = lookUpClass(className);
    return found != nullptr && found->respondsToClassMethod(selector);
}

std::expected<std::any, RuntimeError> Runtime::callClassMethod(std::string_view className,
                                                               std::string_view selector,
                                                               const Arguments& arguments) const {
    const Class* found = lookUpClass(className);
    if (found == nullptr) {
        return std::unexpected(
            RuntimeError{RuntimeError::Kind::unknownClass, "no class named " + std::string(className)});
    }
    return found->callClassMethod(selector, arguments);
}

std::vector<std::string> Runtime::classNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(classes_.size());
    for (const auto& c : classes_) names.push_back(c->name());
    return names;
}

std::size_t Runtime::runLoadHooks() {
    std::size_t ran = 0;
    for (;;) {
        Class* candidate = nullptr;
        {
            // Each class is taken by exactly one caller; the hook then runs outside the lock, so it may
            // register further classes (whose hooks this same loop then reaches).
            std::lock_guard lock(mutex_);
            // The cursor only grows, so a class registered by a hook lands past it and is reached
            // by this same loop. For example, with three classes and the cursor at 1, the loop
            // takes classes 1 and 2 and then stops.
            if (nextLoadCandidate_ == classes_.size()) break;
            candidate = classes_[nextLoadCandidate_++].get();
        }
        // Only the class's own load is called; a subclass that merely inherits it is skipped.
        const ClassMethod load = candidate->ownClassMethod(loadSelector);
        if (!load) continue;
        ++ran;
        const std::string hookName = "+[" + candidate->name() + " load]";
        // Every exception is caught here, so one failing hook does not stop the loop, and the
        // cursor has already moved past the class.
        try {
            load(*candidate, {});
        } catch (const NSException& exception) {
            logger().error(hookName + " raised " + exception.name() + ": " + exception.reason());
        } catch (const std::exception& exception) {
            logger().error(hookName + " threw: " + exception.what());
        } catch (...) {
            logger().error(hookName + " threw an unknown exception");
        }
    }
    return ran;
}

}  // namespace objc
