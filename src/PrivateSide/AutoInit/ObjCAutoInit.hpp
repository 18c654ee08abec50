#pragma once

#include <string_view>

namespace objc {
class Runtime;
}

namespace tvm {

/// The object-runtime class whose load hook starts the automatic start when the application finishes
/// launching. It has no state; its only member is the hook.
class ObjCAutoInit {
public:
    static constexpr std::string_view className = "ObjCAutoInit";
    static constexpr std::string_view missingClassReason =
        "SwiftAutoInit class not found or missing performAutoInitFromObjC method.";

    ObjCAutoInit() = delete;

    /// The load hook: hands over to "TovenmarkExperience.SwiftAutoInit" in `runtime`, or raises
    /// NSInternalInconsistencyException when that class or its class method is missing (a fault of the
    /// framework's own build).
    static void load(const objc::Runtime& runtime);
};

/// Registers "ObjCAutoInit" with its load hook in `runtime`; answers whether the class is there
/// afterwards (a second call changes nothing).
bool registerObjCAutoInit(objc::Runtime& runtime);

/// Registers both classes of the automatic start. Loading the framework does this for the shared
/// runtime; a program that links the framework statically calls it itself. Idempotent.
void registerAutoInitClasses(objc::Runtime& runtime);

}  // namespace tvm
