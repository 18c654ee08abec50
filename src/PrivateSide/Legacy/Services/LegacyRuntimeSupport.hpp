#pragma once

// How the classes of the older interface meet the object runtime: their runtime classes, and the
// arguments a host sends them read defensively (a missing argument or one of another kind is none, so a
// host's mistake never ends the process).

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/objc/Class.hpp"
#include "platform/objc/Object.hpp"

namespace tvm::legacyruntime {

/// The class registered under `name` (a subclass of the root class), registering it when needed.
objc::Class& classNamed(std::string_view name);

/// The argument at `index` as text, each ill-formed UTF-8 sequence replaced by U+FFFD: every text a host
/// hands the older interface comes in here, so nothing it stores or sends is refused for its encoding.
std::optional<std::string> stringArgument(const objc::Arguments& arguments, std::size_t index);

/// The argument at `index` as a number: a double, or an integer or a Boolean (1 or 0) taken as one.
std::optional<double> numberArgument(const objc::Arguments& arguments, std::size_t index);

/// The argument at `index` as an optional number object holding a Boolean: a Boolean, or a number that is
/// true when it is 1 (none for anything else).
std::optional<bool> flagArgument(const objc::Arguments& arguments, std::size_t index);

/// The argument at `index` as a runtime object of class `T` (sent as a runtime object or as `T`).
template <typename T>
std::shared_ptr<T> objectArgument(const objc::Arguments& arguments, std::size_t index) {
    if (index >= arguments.size()) return nullptr;
    const std::any& given = arguments[index];
    if (const auto* exact = std::any_cast<std::shared_ptr<T>>(&given)) return *exact;
    if (const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&given))
        return std::dynamic_pointer_cast<T>(*object);
    return nullptr;
}

/// A runtime object as answers carry it (a null object answers a null pointer).
inline std::any objectAnswer(std::shared_ptr<objc::Object> object) {
    return object;
}

/// Text as answers carry it: a `std::string`, or an empty answer for null.
inline std::any textAnswer(const std::optional<std::string>& text) {
    if (!text) return {};
    return *text;
}

/// Registers the plain class selector "init" answering a null object: for the classes the framework
/// builds with all their fields, so that a host asking for an empty one gets null, not a crash.
void refusePlainInitializer(objc::Class& cls);

}  // namespace tvm::legacyruntime
