#pragma once

// Values views show and change: bindings, published state on view models, and per-view state kept by
// the view graph under the view's identity.

#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "platform/combine/AnyCancellable.hpp"
#include "platform/combine/PassthroughSubject.hpp"

namespace swiftui {

/// Reads and writes a value that lives elsewhere (a state, a published property).
/// Copies share the two functions.
template <typename T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set)
        : access_(std::make_shared<const Access>(Access{std::move(get), std::move(set)})) {}
    /// A binding that always reads `value` and ignores writes.
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    T get() const { return access_->get(); }
    void set(T value) const { access_->set(std::move(value)); }

private:
    struct Access {
        std::function<T()> get;
        std::function<void(T)> set;
    };
    std::shared_ptr<const Access> access_;
};

/// A view model whose changes re-render the views that observe it (`ViewContext::observe`). Held by
/// `std::shared_ptr`. Main thread, like every view.
class ObservableObject : public std::enable_shared_from_this<ObservableObject> {
public:
    virtual ~ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

    /// Sent on every change of a published property, once the new value is stored (rendering here is
    /// synchronous, so the views re-render with the new value).
    const combine::PassthroughSubject<std::monostate>& objectWillChange() const { return changes_; }

protected:
    ObservableObject() = default;
    void sendChange() const { changes_.send(std::monostate{}); }

private:
    template <typename>
    friend class Published;
    combine::PassthroughSubject<std::monostate> changes_;
};

/// A property of a view model whose every write notifies the model's observers (also a write of an
/// equal value, as on the platform). Declared as a member: `Published<int> count{*this, 0};`.
template <typename T>
class Published {
public:
    Published(ObservableObject& owner, T initial) : owner_(owner), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    void set(T value) {
        value_ = std::move(value);
        owner_.sendChange();
    }
    /// A binding that reaches the property while its model lives (the model must be held by a
    /// `std::shared_ptr`); afterwards it reads a default value and ignores writes.
    Binding<T> binding() {
        std::weak_ptr<ObservableObject> owner = owner_.weak_from_this();
        Published* self = this;
        return Binding<T>(
            [owner, self] {
                auto alive = owner.lock();
                return alive ? self->value_ : T{};
            },
            [owner, self](T value) {
                if (auto alive = owner.lock()) self->set(std::move(value));
            });
    }

private:
    ObservableObject& owner_;
    T value_;
};

namespace detail {

struct StateBoxBase {
    virtual ~StateBoxBase() = default;
    std::function<void()> invalidate;  // re-renders the graph that keeps the state
};

template <typename T>
struct StateBox final : StateBoxBase {
    explicit StateBox(T initial) : value(std::move(initial)) {}
    T value;
};

}  // namespace detail

/// Per-view state (`ViewContext::state`): kept by the view graph under the view's identity, so it
/// survives re-renders and starts over when the identity changes. Writing it re-renders the graph.
template <typename T>
class State {
public:
    explicit State(std::shared_ptr<detail::StateBox<T>> box) : box_(std::move(box)) {}
    const T& get() const { return box_->value; }
    void set(T value) const {
        box_->value = std::move(value);
        if (box_->invalidate) box_->invalidate();
    }
    Binding<T> binding() const {
        auto box = box_;
        return Binding<T>([box] { return box->value; }, [box](T value) { State(box).set(std::move(value)); });
    }

private:
    std::shared_ptr<detail::StateBox<T>> box_;
};

/// Focus state: per-view state telling whether the view bound to it (`View::focused`) has the focus.
using FocusState = State<bool>;

}  // namespace swiftui
