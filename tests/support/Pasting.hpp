#pragma once

// Pasting as a user does (into whatever has the keyboard focus), the megabyte texts a careless paste
// brings, and the time the main thread is held by it.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UITextInput.hpp"

namespace tvmtest {

/// Puts `text` into the first responder, as the edit menu's Paste does. Answers whether something
/// with the keyboard focus took it.
inline bool pasteIntoFirstResponder(std::string_view text) {
    const auto responder = uikit::UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<uikit::UIKeyInput*>(responder.get());
    if (input == nullptr) return false;
    input->insertText(text);
    return true;
}

/// `unit` repeated to about `bytes` (whole units only).
inline std::string repeatedText(std::string_view unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + unit.size() <= bytes) text += unit;
    return text;
}

/// A pasted megabyte of each kind that costs differently to count and cut: plain ASCII sentences,
/// emoji of several code points each (a family, a flag, a toned thumb), and letters with combining marks.
struct PastedText {
    const char* name;
    std::string text;
};
inline std::vector<PastedText> pastedMegabytes() {
    constexpr std::size_t kMegabyte = 1 << 20;
    return {
        {"plain", repeatedText("The parcel came two days late and the box was open. ", kMegabyte)},
        {"emoji", repeatedText("👨‍👩‍👧‍👦🇨🇭👍🏽 ", kMegabyte)},
        {"combining", repeatedText("e\xCC\x81\xCC\xA3 a\xCC\x8A ", kMegabyte)},
    };
}

/// The longest time the main thread was held: by `action` itself (one turn of the main loop, as a
/// paste is), then by each round of what the main loop had ready afterwards (each round bounds the
/// turns it ran).
inline std::chrono::duration<double, std::milli> longestSlice(const std::function<void()>& action,
                                                              int laterRounds = 8) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    action();
    auto longest = Clock::now() - start;
    for (int round = 0; round < laterRounds; ++round) {
        const auto roundStart = Clock::now();
        concurrency::MainLoop::shared().runPending();
        longest = std::max(longest, Clock::now() - roundStart);
    }
    return longest;
}

}  // namespace tvmtest
