#pragma once

namespace uikit {

/// The assistive technologies' state the framework adapts to. Headless, nothing runs a screen reader,
/// so the state is whatever the host or a test sets. Safe from any thread.
struct UIAccessibility {
    /// Whether VoiceOver is on; false until set.
    static bool isVoiceOverRunning();
    static void setVoiceOverRunning(bool running);
};

}  // namespace uikit
