// Built only against the installed package: its public header, the platform headers it ships and the
// imported target. Exits 0 when the SDK and the platform loaded from the prefix answer as documented.
#include <chrono>
#include <cstdio>
#include <string>

#include "TovenmarkExperience/TovenmarkExperience.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "package-host: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    if (TovenmarkExperienceVersionNumber != 1.0) return fail("unexpected version number");
    if (LogLevelRawValue(Tovenmark::logLevel()) != "info")
        return fail("the log level does not start at info");
    Tovenmark::setLogLevel(LogLevel::error);
    if (Tovenmark::logLevel() != LogLevel::error) return fail("the log level was not kept");

    // Properties are kept before any start, in the host's user defaults.
    Tovenmark::setStringProperty("plan", "premium");
    if (Tovenmark::getStringProperty("plan") != "premium") return fail("a property was not kept");
    Tovenmark::reportEvent("package_host_started");

    // The framework bundle's settings were installed beside the platform library.
    const auto framework = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    const auto* version = framework ? framework->object("TVM_SDK_VERSION") : nullptr;
    if (version == nullptr || version->string() == nullptr)
        return fail("the framework Info.plist was not found beside the platform library");
    if (framework->bundlePath().parent_path() != foundation::Bundle::platformLibraryDirectory())
        return fail("the framework bundle does not come from the installed prefix");

    // The host's main thread runs the SDK's main loop.
    int turns = 0;
    concurrency::MainLoop::shared().post([&turns] { ++turns; });
    concurrency::MainLoop::shared().runUntil([&turns] { return turns == 1; }, std::chrono::seconds(5));
    if (turns != 1) return fail("the main loop did not run posted work");

    std::printf("package-host: SDK %s from %s\n", version->string()->c_str(),
                foundation::Bundle::platformLibraryDirectory().c_str());
    return 0;
}
