// A host's first calls, on its main thread, for scripts/start-order to record: with "initialize" the
// first call is `Tovenmark::initialize`, with "call" a report comes first and builds the framework; then
// the calls a host makes next. The caller gives a fresh configuration folder (a first run). Ends at once:
// what the start leaves running on the pool is not what the host's thread runs.

#include <cstdlib>
#include <memory>
#include <string_view>

#include "TovenmarkExperience/TovenmarkExperience.hpp"
#include "platform/uikit/UIWindow.hpp"

int main(int argc, char** argv) {
    const bool reportFirst = argc > 1 && std::string_view(argv[1]) == "call";
    auto window = std::make_shared<uikit::UIWindow>();
    if (reportFirst) Tovenmark::reportEvent("launch");
    Tovenmark::initialize("probe-key", window, TovenmarkConfiguration(true, true, true));
    Tovenmark::setStringProperty("plan", "gold");
    static_cast<void>(Tovenmark::getStringProperty("plan"));
    Tovenmark::setNumberProperty("seats", 12);
    Tovenmark::reportEvent("purchase");
    std::_Exit(0);
}
