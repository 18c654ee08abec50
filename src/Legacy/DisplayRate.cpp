/*
 * Registers DisplayRate's runtime class once, with a class method "init" that answers a new
 * instance; each instance is tied to that class.
 */
#include "Legacy/DisplayRate.hpp"

#include <memory>

#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

const objc::Class& DisplayRate::classObject() {
    // The lambda runs only on the first call, so "init" is added a single time.
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        created.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
            return legacyruntime::objectAnswer(std::make_shared<DisplayRate>());
        });
        return created;
    }();
    return cls;
}

DisplayRate::DisplayRate() : objc::Object(classObject()) {}

}  // namespace tvm
