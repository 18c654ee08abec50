/*
 * Registers DurationTimer's runtime class with an "init" class method and keeps one process-wide
 * instance. Constructing any instance calls classObject, so the first instance also registers the
 * class.
 */
#include "Legacy/DurationTimer.hpp"

#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

const objc::Class& DurationTimer::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        created.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
            return legacyruntime::objectAnswer(std::make_shared<DurationTimer>());
        });
        return created;
    }();
    return cls;
}

DurationTimer::DurationTimer() : objc::Object(classObject()) {}

std::shared_ptr<DurationTimer> DurationTimer::shared() {
    // Held on the heap and never freed. "init" from the runtime makes a separate instance, not
    // this one.
    static const auto* instance = new std::shared_ptr<DurationTimer>(std::make_shared<DurationTimer>());
    return *instance;
}

}  // namespace tvm
