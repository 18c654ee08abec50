#include "PrivateSide/AutoInit/ObjCAutoInit.hpp"

#include <string>
#include <utility>

#include "PrivateSide/AutoInit/SwiftAutoInit.hpp"
#include "platform/objc/NSException.hpp"
#include "platform/objc/Runtime.hpp"

namespace tvm {

void ObjCAutoInit::load(const objc::Runtime& runtime) {
    const objc::Class* target = runtime.lookUpClass(SwiftAutoInit::className);
    if (target == nullptr || !target->respondsToClassMethod(SwiftAutoInit::performSelector)) {
        objc::NSException::raise(objc::NSInternalInconsistencyException, std::string(missingClassReason));
    }
    (void)target->callClassMethod(SwiftAutoInit::performSelector);
}

bool registerObjCAutoInit(objc::Runtime& runtime) {
    objc::MethodTable methods;
    // The hook looks its partner up in the runtime it was registered in.
    methods.emplace(objc::Runtime::loadSelector,
                    [runtime = &runtime](const objc::Class&, const objc::Arguments&) -> std::any {
                        ObjCAutoInit::load(*runtime);
                        return {};
                    });
    auto registered = runtime.registerClass(std::string(ObjCAutoInit::className),
                                            objc::Runtime::rootClassName, std::move(methods));
    return registered.has_value() ||
           registered.error().kind == objc::RuntimeError::Kind::classAlreadyRegistered;
}

void registerAutoInitClasses(objc::Runtime& runtime) {
    // The target first, so that it is in place whenever the hook can run.
    registerSwiftAutoInit(runtime);
    registerObjCAutoInit(runtime);
}

namespace {

// Registers the classes when the framework's image is loaded, as the platform's runtime does for the
// classes an image carries. Nothing may escape a static initialiser.
[[maybe_unused]] const bool registeredAtLoad = [] {
    try {
        registerAutoInitClasses(objc::Runtime::shared());
        return true;
    } catch (...) {
        return false;
    }
}();

}  // namespace

}  // namespace tvm
