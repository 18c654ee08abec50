#pragma once

#include <functional>
#include <utility>

namespace combine {

/// A subscription's handle: cancels the subscription when it is cancelled, destroyed, or replaced by
/// another handle. Move-only and idempotent. One handle is used from one thread at a time, like any
/// value; the subscription it ends may be running on other threads meanwhile.
class AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

    AnyCancellable(AnyCancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    AnyCancellable& operator=(AnyCancellable&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    AnyCancellable(const AnyCancellable&) = delete;
    AnyCancellable& operator=(const AnyCancellable&) = delete;

    ~AnyCancellable() { cancel(); }

    void cancel() noexcept {
        if (auto action = std::exchange(cancel_, {})) {
            try {
                action();
            } catch (...) {
                // Cancelling never fails towards the caller.
            }
        }
    }

    bool isActive() const noexcept { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

}  // namespace combine
