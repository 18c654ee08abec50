/*
 * Registers the start-up result's runtime class: it is handed to refusePlainInitializer, and
 * "getMessage" and "passed" are answered through the C++ accessors.
 */
#include "Legacy/LegacyInitializationResult.hpp"

#include <utility>

#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

const objc::Class& LegacyInitializationResult::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        legacyruntime::refusePlainInitializer(created);
        created.addInstanceMethod("getMessage", [](objc::Object& self, const objc::Arguments&) -> std::any {
            // For a receiver of another class, "getMessage" answers no text and "passed" answers
            // false.
            const auto* result = dynamic_cast<const LegacyInitializationResult*>(&self);
            return legacyruntime::textAnswer(result ? result->getMessage() : std::nullopt);
        });
        created.addInstanceMethod("passed", [](objc::Object& self, const objc::Arguments&) -> std::any {
            const auto* result = dynamic_cast<const LegacyInitializationResult*>(&self);
            // passed() returns false, so this answers false for every receiver.
            return result != nullptr && result->passed();
        });
        return created;
    }();
    return cls;
}

LegacyInitializationResult::LegacyInitializationResult(bool result, std::optional<std::string> message)
    : objc::Object(classObject()), result(result), message(std::move(message)) {}

}  // namespace tvm
