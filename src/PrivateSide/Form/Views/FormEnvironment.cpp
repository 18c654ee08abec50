#include "PrivateSide/Form/Views/FormEnvironment.hpp"

namespace tvm {

NAFTheme NAFThemeEnvironmentKey::defaultValue() {
    // Copied once, on first use (thread-safe): later reads share the copy.
    static const NAFTheme theme = defaultNAFTheme();
    return theme;
}

}  // namespace tvm
