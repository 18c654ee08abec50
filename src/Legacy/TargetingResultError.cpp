/*
 * Registers the runtime class of the targeting error and stores its message and kind; the two
 * selectors cast the receiver back and answer null for any other class.
 */
#include "Legacy/TargetingResultError.hpp"

#include <utility>

#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

std::optional<TargetingResultError::ErrorType> TargetingResultError::errorTypeFromRaw(int raw) noexcept {
    // 0, 1 and 2 map to networkError, uninitializedError and internalError; 3 or -1 give none.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<ErrorType>(raw);
}

const objc::Class& TargetingResultError::classObject() {
    // Registered once; every instance built by the constructor shares it.
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        legacyruntime::refusePlainInitializer(created);
        created.addInstanceMethod(
            "getErrorMessage", [](objc::Object& self, const objc::Arguments&) -> std::any {
                const auto* error = dynamic_cast<const TargetingResultError*>(&self);
                return legacyruntime::textAnswer(error ? std::optional(error->getErrorMessage())
                                                       : std::nullopt);
            });
        created.addInstanceMethod("getErrorType", [](objc::Object& self, const objc::Arguments&) -> std::any {
            const auto* error = dynamic_cast<const TargetingResultError*>(&self);
            if (error == nullptr) return {};
            return error->getErrorType();
        });
        return created;
    }();
    return cls;
}

TargetingResultError::TargetingResultError(std::string message, ErrorType type)
    : objc::Object(classObject()), message(std::move(message)), type(type) {}

}  // namespace tvm
