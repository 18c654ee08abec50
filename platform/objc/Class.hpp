#pragma once

#include <any>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace objc {

class Class;
class Object;

/// The arguments of a message, and the implementation of a class method (the receiving class comes
/// first, so an inherited method knows which class it was sent to).
using Arguments = std::vector<std::any>;
using ClassMethod = std::function<std::any(const Class& self, const Arguments& arguments)>;
using MethodTable = std::map<std::string, ClassMethod, std::less<>>;

/// The implementation of an instance method: the receiver, then the message's arguments.
using Implementation = std::function<std::any(Object& self, const Arguments& arguments)>;

/// One instance method of one class: a selector bound to an implementation. Exchanging two methods'
/// implementations rebinds both selectors, for every object whose lookup reaches them. A `Method*` stays
/// valid for the life of the process (methods are never freed, also when removed from their class).
class Method {
public:
    Method(std::string selector, Implementation implementation);
    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    const std::string& selector() const noexcept { return selector_; }
    /// The implementation bound now (a copy, so a concurrent exchange cannot pull it from under a call).
    std::shared_ptr<const Implementation> implementation() const;

    /// Swaps the implementations of `a` and `b` atomically with respect to every lookup.
    friend void exchangeImplementations(Method& a, Method& b) noexcept;

private:
    const std::string selector_;
    std::shared_ptr<const Implementation> implementation_;
};

void exchangeImplementations(Method& a, Method& b) noexcept;

struct RuntimeError {
    enum class Kind {
        invalidName,
        classAlreadyRegistered,
        unknownSuperclass,
        unknownClass,
        unrecognizedSelector
    };
    Kind kind;
    std::string message;
};

/// A class of the object runtime: its name, its superclass and its class-method table. Created and
/// owned by a `Runtime`, which keeps it for as long as the runtime lives, so a `Class*` stays valid.
class Class {
public:
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const noexcept { return name_; }
    /// Null for a root class.
    const Class* superclass() const noexcept { return superclass_; }
    /// True for this class itself and every class that derives from it.
    bool isSubclassOf(const Class& other) const noexcept;

    /// Adds a class method; answers false, changing nothing, when this class already has one so named.
    bool addClassMethod(std::string selector, ClassMethod method);

    /// Whether the class or one of its superclasses implements `selector`.
    bool respondsToClassMethod(std::string_view selector) const;

    /// The implementation that a message `selector` reaches (this class first, then its superclasses);
    /// an empty function when there is none.
    ClassMethod classMethod(std::string_view selector) const;

    /// Sends `selector` to the class. Unrecognised selectors answer an error; an exception raised by the
    /// method itself reaches the caller, as with a message send.
    std::expected<std::any, RuntimeError> callClassMethod(std::string_view selector,
                                                          const Arguments& arguments = {}) const;

    /// Adds an instance method to this class; answers false, changing nothing, when this class itself
    /// already has one so named (an inherited one is overridden).
    bool addInstanceMethod(std::string selector, Implementation implementation);

    /// The instance method that a message `selector` to an instance reaches (this class first, then its
    /// superclasses), or null.
    Method* instanceMethod(std::string_view selector) const;

    /// Removes this class's own method `selector`; lookups then reach an inherited one, if any. For tests
    /// that need a lookup to fail. Answers whether there was one.
    bool removeInstanceMethod(std::string_view selector);

private:
    friend class Runtime;
    Class(std::string name, const Class* superclass, MethodTable classMethods);

    /// The class's own implementation, not an inherited one.
    ClassMethod ownClassMethod(std::string_view selector) const;

    const std::string name_;
    const Class* const superclass_;
    mutable std::mutex mutex_;
    MethodTable classMethods_;
    std::map<std::string, std::unique_ptr<Method>, std::less<>> instanceMethods_;
    std::vector<std::unique_ptr<Method>> removedMethods_;  // kept: a `Method*` never dangles
};

}  // namespace objc
