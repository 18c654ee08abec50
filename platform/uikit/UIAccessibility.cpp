/*
 * Keeps the VoiceOver flag in one atomic, so a value stored on any thread is seen by later reads
 * on others.
 */
#include "platform/uikit/UIAccessibility.hpp"

#include <atomic>

namespace uikit {

namespace {

std::atomic<bool> voiceOverRunning{false};

}  // namespace

bool UIAccessibility::isVoiceOverRunning() {
    return voiceOverRunning.load();
}

void UIAccessibility::setVoiceOverRunning(bool running) {
    voiceOverRunning.store(running);
}

}  // namespace uikit
