#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tvmtest {

/// Random draws answered from a script, in order, from any thread; records each draw and the bound it
/// was asked for. A draw past the end of the script answers `afterScript`, or fails the test when there
/// is none.
template <typename T>
class ScriptedDraws {
public:
    explicit ScriptedDraws(std::deque<T> script = {}, std::optional<T> afterScript = std::nullopt)
        : script_(std::move(script)), afterScript_(afterScript) {}

    /// Draws without a bound, as the sampling resolver asks for them.
    std::function<T()> provider() {
        return [this] { return draw(std::nullopt); };
    }
    /// Draws below a bound, as the logger asks for them.
    std::function<T(int)> boundedProvider() {
        return [this](int bound) { return draw(bound); };
    }

    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::vector<int> bounds() const {
        std::lock_guard lock(mutex_);
        return bounds_;
    }

private:
    T draw(std::optional<int> bound) {
        std::lock_guard lock(mutex_);
        ++count_;
        if (bound) bounds_.push_back(*bound);
        if (script_.empty()) {
            if (!afterScript_) ADD_FAILURE() << "more draws than scripted";
            return afterScript_.value_or(T{});
        }
        const T value = script_.front();
        script_.pop_front();
        return value;
    }

    mutable std::mutex mutex_;
    std::deque<T> script_;
    std::optional<T> afterScript_;
    int count_ = 0;
    std::vector<int> bounds_;
};

}  // namespace tvmtest
