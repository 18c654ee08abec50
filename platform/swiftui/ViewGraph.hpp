#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/swiftui/View.hpp"

namespace swiftui {

namespace detail {
struct GraphImpl;
}

/// A request to scroll so that the view with `id` shows, recorded by a `ScrollViewProxy`.
struct ScrollRequest {
    std::string id;
    std::optional<UnitPoint> anchor;
    friend bool operator==(const ScrollRequest&, const ScrollRequest&) = default;
};

/// Scrolls the scroll views of a graph to an identified view; here it records the requests
/// (`ViewGraph::scrollRequests`). Safe to keep in an action after the graph is gone (it then records
/// nothing).
class ScrollViewProxy {
public:
    explicit ScrollViewProxy(std::weak_ptr<detail::GraphImpl> graph) : graph_(std::move(graph)) {}
    void scrollTo(std::string id, std::optional<UnitPoint> anchor = {}) const;

private:
    std::weak_ptr<detail::GraphImpl> graph_;
};

/// What a component's body is evaluated with: the environment of its place in the tree, and the state
/// kept under its identity.
class ViewContext {
public:
    const EnvironmentValues& environment() const { return environment_; }
    template <EnvironmentKey K>
    typename K::Value get() const {
        return environment_.get<K>();
    }

    /// The body's next state slot (slots are numbered in the order the body asks for them), made with
    /// `initial` the first time this identity asks. A slot asked for with another type starts over.
    template <typename T>
    State<T> state(T initial) {
        const auto key = slotKey();
        auto typed = std::dynamic_pointer_cast<detail::StateBox<T>>(findState(key));
        if (!typed) {
            typed = std::make_shared<detail::StateBox<T>>(std::move(initial));
            storeState(key, typed);
        }
        return State<T>(typed);
    }
    /// Focus state: false until a focused view (or a test) sets it.
    FocusState focusState() { return state<bool>(false); }
    /// Re-renders the graph whenever `model` publishes a change (for as long as a render observes it).
    void observe(const std::shared_ptr<ObservableObject>& model);
    ScrollViewProxy scrollViewProxy() const;
    /// The identity of the view being evaluated.
    const std::string& path() const { return *path_; }
    /// The companion object of the representable being made or updated (its `makeCoordinator`), or null.
    template <typename T>
    std::shared_ptr<T> coordinator() const {
        return std::static_pointer_cast<T>(coordinator_);
    }

private:
    friend struct detail::GraphImpl;
    // `path`: the identity's own string, shared (a body is evaluated without copying it).
    ViewContext(detail::GraphImpl& graph, EnvironmentValues environment,
                std::shared_ptr<const std::string> path)
        : graph_(graph), environment_(std::move(environment)), path_(std::move(path)) {}

    std::string slotKey() { return *path_ + "|state" + std::to_string(nextSlot_++); }
    std::shared_ptr<detail::StateBoxBase> findState(const std::string& key);
    void storeState(const std::string& key, std::shared_ptr<detail::StateBoxBase> box);

    detail::GraphImpl& graph_;
    EnvironmentValues environment_;
    std::shared_ptr<const std::string> path_;
    int nextSlot_ = 0;
    std::shared_ptr<void> coordinator_;
};

/// Renders a root view into a tree of nodes and keeps it current: a change of published state the tree
/// observes, of per-view state, of the root, the environment or the offered size re-renders it at once
/// (changes made while rendering, or inside a driven action, render once afterwards). After each render
/// the preference-change actions run; what they change renders again (at most 16 renders in a row,
/// then a fault is logged); then the appearance actions of what shows for the first time. Per-view state
/// whose identity no longer shows is dropped. No exception escapes: a body, action or callback that throws is
/// logged and stands for nothing. Main thread only.
class ViewGraph {
public:
    explicit ViewGraph(View root = {}, EnvironmentValues environment = {}, ProposedViewSize proposal = {});
    ~ViewGraph();
    ViewGraph(const ViewGraph&) = delete;
    ViewGraph& operator=(const ViewGraph&) = delete;

    /// The rendered tree (rendered first when something changed).
    const Node& root();
    std::shared_ptr<const Node> tree();

    const View& rootView() const;
    void setRootView(View root);
    const EnvironmentValues& environment() const;
    void setEnvironment(EnvironmentValues environment);
    template <EnvironmentKey K>
    void setEnvironmentValue(typename K::Value value) {
        auto values = environment();
        values.set<K>(std::move(value));
        setEnvironment(std::move(values));
    }
    ProposedViewSize proposal() const;
    void setProposal(ProposedViewSize proposal);
    /// The root's size for `proposal`, leaving the rendered tree as it is.
    CGSize sizeThatFits(const ProposedViewSize& proposal);

    std::size_t renderCount() const;
    /// `outline(root())`.
    std::string outline(bool sizes = false);

    /// Whether the drivers below may act: while `gate` answers false, taps, presses and the keyboard
    /// reach nothing and answer false (a screen that is still coming in or already leaving takes no
    /// input). Empty: always.
    void setInputGate(std::function<bool()> gate);

    // Drivers for tests and hosts.

    /// Taps the view with this accessibility identifier: the nearest enabled button on the way up from
    /// it runs its action, else the nearest tap gesture of one tap. Answers whether something ran
    /// (false for an unknown identifier, a disabled or hidden button, or one in a view that allows no
    /// hit testing).
    bool tap(std::string_view accessibilityIdentifier);
    /// Holds the finger down on (or lifts it from) the button with this identifier, so its style shows
    /// it pressed. Answers whether there is such a button.
    bool setPressed(std::string_view accessibilityIdentifier, bool pressed);
    /// What the scroll view proxies were asked, in order.
    std::vector<ScrollRequest> scrollRequests() const;

    // The keyboard. Each driver names a text input by its accessibility identifier (the input itself or
    // a view holding it; then its first input) and answers false when there is none or it is disabled.
    // A tap on an input focuses it too. While an input is focused, the graph's responder is the UIKit
    // first responder, so "resignFirstResponder" sent to the first responder ends the editing, and text
    // put in through it (`uikit::UIKeyInput::insertText`, as a paste does) goes at the end of the input's
    // text in one write. Text entering through these drivers has ill-formed UTF-8 replaced by U+FFFD.

    /// Gives the input the keyboard focus (its focus binding, if it has one, becomes true).
    bool focus(std::string_view accessibilityIdentifier);
    bool isFocused(std::string_view accessibilityIdentifier);
    /// Focuses the input, then types `text` one user-perceived character at a time: each character is
    /// one write of the input's binding, and the graph renders after each.
    bool typeText(std::string_view accessibilityIdentifier, std::string_view text);
    /// Focuses the input and writes `text` in place of its text in one write (a paste over a selection
    /// of all, or dictation).
    bool replaceText(std::string_view accessibilityIdentifier, std::string text);
    /// Focuses the input and removes its last user-perceived character (nothing when it is empty).
    bool deleteBackward(std::string_view accessibilityIdentifier);

private:
    bool edit(std::string_view accessibilityIdentifier,
              const std::function<std::string(const std::string&)>& change);

    std::shared_ptr<detail::GraphImpl> impl_;
};

}  // namespace swiftui
