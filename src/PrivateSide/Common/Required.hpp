#pragma once

#include <concepts>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

/// A collaborator that was not supplied is a wiring fault of whoever built the holder (the composition
/// root, or a test): it is reported and the process stops where the holder is made, not at some later
/// use far from the cause.
[[noreturn]] inline void missingCollaborator(std::string_view what) noexcept {
    concurrency::reportFault(what);
    std::abort();
}

/// A collaborator its holder always has: a shared pointer checked once, when the holder is made, so the
/// holder uses it without a check. A literal null does not compile. Copies only: a moved-from value
/// would be null.
template <typename T>
class Required {
public:
    template <typename U>
    requires std::convertible_to<std::shared_ptr<U>, std::shared_ptr<T>> Required(std::shared_ptr<U> pointer)
    noexcept : pointer_(std::move(pointer)) {
        if (!pointer_) missingCollaborator("a required collaborator is missing");
    }
    Required(std::nullptr_t) = delete;
    Required(const Required&) = default;
    Required& operator=(const Required&) = default;

    T& operator*() const noexcept { return *pointer_; }
    T* operator->() const noexcept { return pointer_.get(); }
    T* get() const noexcept { return pointer_.get(); }
    const std::shared_ptr<T>& pointer() const noexcept { return pointer_; }
    operator const std::shared_ptr<T>&() const noexcept { return pointer_; }

private:
    std::shared_ptr<T> pointer_;
};

/// `function`, checked once where its holder is made: a callable collaborator that must be there.
template <typename Function>
Function requiredCallable(Function function, std::string_view what) noexcept {
    if (!function) missingCollaborator(what);
    return function;
}

}  // namespace tvm
