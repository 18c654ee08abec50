#pragma once

#include <any>
#include <expected>
#include <string_view>

#include "platform/objc/Class.hpp"

namespace objc {

/// An instance of the object runtime: it knows its runtime class, and messages sent to it are looked up
/// in that class's instance-method table (then its superclasses'), so exchanged implementations take
/// effect for every instance at once.
class Object {
public:
    explicit Object(const Class& isa) noexcept : isa_(&isa) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The runtime class; its name is the class name the runtime reports (no module, no C++ mangling).
    const Class& objcClass() const noexcept { return *isa_; }
    bool isKindOfClass(const Class& other) const noexcept { return isa_->isSubclassOf(other); }
    bool respondsToSelector(std::string_view selector) const {
        return isa_->instanceMethod(selector) != nullptr;
    }

private:
    const Class* const isa_;
};

/// Sends `selector` to `receiver`. An unrecognised selector answers an error; an exception raised by the
/// implementation reaches the caller, as with a message send.
std::expected<std::any, RuntimeError> send(Object& receiver, std::string_view selector,
                                           const Arguments& arguments = {});

/// Sends `selector` to `receiver`, looking the implementation up from `startClass` (a message to
/// `super` from a method of `startClass`'s subclass passes `startClass`).
std::expected<std::any, RuntimeError> sendFrom(const Class& startClass, Object& receiver,
                                               std::string_view selector, const Arguments& arguments = {});

/// The class registered under `name`, registering it as a subclass of `superclass` when it does not
/// exist yet. The usual way for a C++ type to obtain its runtime class:
/// `static const objc::Class& cls = objc::classNamed("MyView", UIView::classObject());`
Class& classNamed(std::string_view name, const Class& superclass);

}  // namespace objc
