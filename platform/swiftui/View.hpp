#pragma once

// Views as data. A `View` describes some interface: a kind (stack, text, button, ...), its
// children and the modifiers applied to it, in order, as data. A `ViewGraph` renders a view into a tree
// of `Node`s: components are evaluated with their environment and state, sizes are worked out for the
// offered size, preferences are combined. Tests read the nodes and drive them (tap a button).

#include <any>
#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/swiftui/Environment.hpp"
#include "platform/swiftui/Layout.hpp"
#include "platform/swiftui/Preference.hpp"
#include "platform/swiftui/State.hpp"
#include "platform/swiftui/Style.hpp"

namespace uikit {
class UIView;
}

namespace swiftui {

class View;
class ViewContext;
class ModifierList;
struct Node;
namespace detail {
struct ModifierLink;

/// A kind kept behind a pointer in a variant of kinds: the large and rare ones (a modifier's functions,
/// frames and attached views; a text input's or a representable's properties), so that the variant is
/// as small as the common kinds. A value: a copy copies what it holds.
template <typename M>
class Boxed {
public:
    Boxed(M value) : value_(std::make_unique<M>(std::move(value))) {}  // NOLINT: as the kind itself
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<M>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<M>(*other.value_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;
    const M& operator*() const { return *value_; }
    M& operator*() { return *value_; }
    const M* get() const { return value_.get(); }
    M* get() { return value_.get(); }

private:
    std::unique_ptr<M> value_;
};
template <typename M>
inline constexpr bool kIsBoxed = false;
template <typename M>
inline constexpr bool kIsBoxed<Boxed<M>> = true;

template <typename T, typename Variant>
inline constexpr bool kIsAlternative = false;
template <typename T, typename... Ts>
inline constexpr bool kIsAlternative<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);

/// `variant` as a `T` (read through its box for the boxed kinds), or null.
template <typename T, typename Variant>
auto* alternativeAs(Variant& variant) {
    using Result = std::conditional_t<std::is_const_v<Variant>, const T, T>;
    if constexpr (kIsAlternative<T, std::remove_const_t<Variant>>) {
        return static_cast<Result*>(std::get_if<T>(&variant));
    } else {
        auto* boxed = std::get_if<Boxed<T>>(&variant);
        return static_cast<Result*>(boxed != nullptr ? boxed->get() : nullptr);
    }
}
}  // namespace detail

enum class NodeKind {
    empty,
    component,
    vStack,
    hStack,
    zStack,
    text,
    image,
    button,
    spacer,
    progressView,
    scrollView,
    representable,
    color,
    shape,
    geometryReader,
    viewThatFits,
    layout,
    toolbarItem,
    textField,
    textEditor,
    navigationStack,
};
/// "VStack", "Text", ...
std::string_view kindName(NodeKind kind);

enum class Axis { horizontal, vertical };
enum class Axes : unsigned { horizontal = 1, vertical = 2, both = 3 };

enum class AccessibilityTraits : unsigned {
    none = 0,
    isButton = 1,
    isHeader = 2,
    isSelected = 4,
    isImage = 8,
    isStaticText = 16,
};
constexpr AccessibilityTraits operator|(AccessibilityTraits a, AccessibilityTraits b) {
    return static_cast<AccessibilityTraits>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(AccessibilityTraits set, AccessibilityTraits traits) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(traits)) == static_cast<unsigned>(traits);
}
enum class AccessibilityChildBehavior { ignore, contain, combine };
enum class ToolbarItemPlacement { automatic, topBarLeading, topBarTrailing, bottomBar, keyboard };
enum class TaskPriority { high, userInitiated, medium, low, utility, background };
enum class TitleDisplayMode { automatic, inlineMode, large };
enum class ControlSize { mini, small, regular, large };

namespace modifier {
struct Padding;
struct Frame;
struct Background;
struct Overlay;
struct ForegroundColor;
struct FontModifier;
struct LineLimit;
struct MultilineTextAlignment;
struct Opacity;
struct CornerRadius;
struct ClipShape;
struct ContentShape;
struct Disabled;
struct Id;
struct AccessibilityIdentifier;
struct AccessibilityLabel;
struct AccessibilityTraitsChange;
struct AccessibilityHidden;
struct AccessibilityElement;
struct Hidden;
struct Focused;
struct OnTapGesture;
struct Toolbar;
struct Animation;
struct ButtonStyleModifier;
struct EnvironmentWrite;
struct PreferenceWrite;
struct OnPreferenceChange;
struct OnChange;
struct IgnoresSafeArea;
struct InteractiveDismissDisabled;
struct PreferredColorScheme;
struct NavigationBarTitleDisplayMode;
struct ControlSizeModifier;
struct TaskModifier;
struct FixedSize;
struct OnAppear;
struct AccessibilityFocused;
}  // namespace modifier

/// What a geometry reader's content is told: the size the reader was given.
struct GeometryProxy {
    CGSize size;
};

/// What a button style makes its body from.
struct ButtonStyleConfiguration;

/// How a button looks: its body built from the label and the pressed state. Immutable and shared.
class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    virtual std::string name() const = 0;
    virtual View makeBody(const ButtonStyleConfiguration& configuration) const = 0;
};
using ButtonStyleRef = std::shared_ptr<const ButtonStyle>;

/// The button style buttons below use; none: the label as it is.
struct ButtonStyleKey {
    using Value = ButtonStyleRef;
    static Value defaultValue() { return nullptr; }
};
/// The text attributes the environment carries down to the texts below.
struct FontKey {
    using Value = Font;
    static Value defaultValue() { return Font::body(); }
};
struct ForegroundColorKey {
    using Value = std::optional<Color>;  // none: the primary label colour
    static Value defaultValue() { return std::nullopt; }
};
struct LineLimitKey {
    using Value = std::optional<int>;
    static Value defaultValue() { return std::nullopt; }
};
struct MultilineTextAlignmentKey {
    using Value = TextAlignment;
    static Value defaultValue() { return TextAlignment::leading; }
};
/// Extra space between the lines of the texts and text inputs below.
struct LineSpacingKey {
    using Value = CGFloat;
    static Value defaultValue() { return 0; }
};
/// False inside a view that lets taps through to what is behind it (`allowsHitTesting(false)`).
struct AllowsHitTestingKey {
    using Value = bool;
    static Value defaultValue() { return true; }
};

/// A function held by shared ownership: a copy shares the one callable instead of copying what it
/// captured, so a view's actions and bodies cost nothing to hand on to the nodes rendered from it.
template <typename Signature>
class SharedFunction;
template <typename R, typename... Args>
class SharedFunction<R(Args...)> {
public:
    SharedFunction() = default;
    SharedFunction(std::nullptr_t) {}
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, SharedFunction> &&
                 std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>)
    SharedFunction(F&& function) {  // NOLINT: as implicit as std::function
        std::function<R(Args...)> made(std::forward<F>(function));
        if (made) function_ = new Held(std::move(made));
    }
    R operator()(Args... args) const { return function_->function(std::forward<Args>(args)...); }
    explicit operator bool() const { return function_ != nullptr; }

private:
    // Counted in place: one allocation, no control block.
    struct Held : boost::intrusive_ref_counter<Held, boost::thread_safe_counter> {
        explicit Held(std::function<R(Args...)> function) : function(std::move(function)) {}
        const std::function<R(Args...)> function;
    };
    boost::intrusive_ptr<const Held> function_;
};

// The properties of each kind of node, as a view describes them and a node shows them once rendered.

struct StackProps {
    std::optional<CGFloat> spacing;  // none: 8
    Alignment alignment;             // the cross axis' part applies
};
struct TextProps {
    std::string text;
    // Resolved from the environment when rendered:
    Font font;
    CGFloat pointSize = 0;
    std::optional<Color> color;
    TextAlignment alignment = TextAlignment::leading;
    std::optional<int> lineLimit;
};
struct ImageProps {
    std::string name;
    bool systemName = false;
    bool resizable = false;
    CGSize size{24, 24};       // the image's own size
    bool isTemplate = false;   // drawn in the foreground colour instead of its own
    bool scaledToFit = false;  // a resizable image keeps its aspect ratio inside what it is offered
};
struct ButtonProps {
    SharedFunction<void()> action;
    // Resolved when rendered:
    std::string styleName;
    bool isPressed = false;
};
struct SpacerProps {
    std::optional<CGFloat> minLength;  // none: 8
};
struct ProgressProps {
    std::optional<double> fraction;  // none: indeterminate
};
struct ScrollProps {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
};
struct RepresentableProps {
    std::string typeName;
    SharedFunction<std::shared_ptr<uikit::UIView>(ViewContext&)> make;
    SharedFunction<void(uikit::UIView&, ViewContext&)> update;
    std::shared_ptr<uikit::UIView> view;  // made once per identity, when rendered
    /// Made once per identity before `make` (which reads it from `ViewContext::coordinator`), kept with
    /// the view; none when not given.
    SharedFunction<std::shared_ptr<void>()> makeCoordinator{};
    /// Runs when the identity stops showing (or the graph goes away), with the view and its coordinator.
    SharedFunction<void(uikit::UIView&, const std::shared_ptr<void>&)> dismantle{};
    std::shared_ptr<void> coordinator{};  // resolved when rendered
};
struct ColorProps {
    Color color;
};
struct ShapeProps {
    ShapeRef shape;
    std::optional<Color> fill;
    std::optional<Color> stroke;
    CGFloat lineWidth = 1;
    bool strokeInside = false;  // a border: the shape inset by half the line width, then stroked
};
struct GeometryProps {
    SharedFunction<View(const GeometryProxy&)> content;
};
struct ViewThatFitsProps {
    Axes axes = Axes::both;
    std::size_t chosen = 0;  // resolved when rendered
};
struct LayoutProps {
    std::shared_ptr<const Layout> layout;
};
struct ComponentProps {
    std::string name;
    SharedFunction<View(ViewContext&)> body;
    /// What a component made with declared inputs was made from (its inputs and its body), compared
    /// with `equalInputs`; null for a component whose body may read anything it captured.
    std::shared_ptr<const void> inputs{};
    const std::type_info* inputsType = nullptr;
    bool (*equalInputs)(const void*, const void*) = nullptr;
};
struct ToolbarItemProps {
    ToolbarItemPlacement placement = ToolbarItemPlacement::automatic;
};
/// An editable text: a text field (with a placeholder; one line, or growing by lines along the
/// vertical axis) or a text editor. It edits the caller's binding; the view graph's typing drivers
/// write it as the keyboard would.
struct TextFieldProps {
    std::string placeholder;  // a text field's title, shown while the text is empty; none for an editor
    Binding<std::string> text = Binding<std::string>::constant({});
    std::optional<Axis> axis;  // text fields only; vertical: wraps and grows by lines
    // Resolved when rendered:
    std::string value;
    Font font;
    CGFloat pointSize = 0;
    std::optional<Color> color;
    CGFloat lineSpacing = 0;
    bool isFocused = false;
};

using Props = std::variant<std::monostate, StackProps, TextProps, ImageProps, ButtonProps, SpacerProps,
                           ProgressProps, ScrollProps, detail::Boxed<RepresentableProps>, ColorProps,
                           ShapeProps, GeometryProps, ViewThatFitsProps, LayoutProps, ComponentProps,
                           ToolbarItemProps, detail::Boxed<TextFieldProps>>;

/// A view: a shared, immutable description. Modifier functions answer a new view.
class View {
public:
    /// Nothing.
    View();

    static View vStack(std::vector<View> children, std::optional<CGFloat> spacing = {},
                       HorizontalAlignment alignment = HorizontalAlignment::center);
    static View hStack(std::vector<View> children, std::optional<CGFloat> spacing = {},
                       VerticalAlignment alignment = VerticalAlignment::center);
    static View zStack(std::vector<View> children, Alignment alignment = {});
    static View text(std::string text);
    static View image(std::string name, CGSize size = {24, 24});
    static View systemImage(std::string name, CGSize size = {24, 24});
    static View button(std::function<void()> action, View label);
    static View button(std::string title, std::function<void()> action);
    static View spacer(std::optional<CGFloat> minLength = {});
    static View progressView(std::optional<double> fraction = {});
    static View scrollView(View content, Axis axis = Axis::vertical, bool showsIndicators = true);
    /// A UIKit view in the tree: `make` runs once per identity, `update` at every render.
    static View representable(std::string typeName,
                              std::function<std::shared_ptr<uikit::UIView>(ViewContext&)> make,
                              std::function<void(uikit::UIView&, ViewContext&)> update = {});
    static View color(Color color);
    static View shape(ShapeRef shape, std::optional<Color> fill);
    /// The outline of `shape` drawn inside it (`strokeBorder`).
    static View strokeBorder(ShapeRef shape, Color color, CGFloat lineWidth);
    /// The outline of `shape` drawn along its path, half inside and half outside (`stroke`).
    static View stroke(ShapeRef shape, Color color, CGFloat lineWidth);
    static View geometryReader(std::function<View(const GeometryProxy&)> content);
    /// Shows the first child whose ideal size along `axes` fits the offered size, else the last.
    static View viewThatFits(std::vector<View> children, Axes axes = Axes::both);
    static View layout(std::shared_ptr<const Layout> layout, std::vector<View> children);
    /// A view of its own type: `body` is evaluated at each render with the environment and state of the
    /// place the view has in the tree.
    static View component(std::string name, std::function<View(ViewContext&)> body);
    /// A component whose body reads nothing but `inputs` and its context (environment, state, observed
    /// models): below a body evaluated again, it keeps what it made while its inputs and modifiers equal
    /// those it was last worked out with, as a view whose stored properties did not change.
    template <std::equality_comparable Inputs>
    static View component(std::string name, Inputs inputs, View (*body)(const Inputs&, ViewContext&));
    static View toolbarItem(ToolbarItemPlacement placement, View content);
    /// A text field titled `placeholder` editing `text`; with the vertical axis it wraps and grows by
    /// lines instead of scrolling sideways.
    static View textField(std::string placeholder, Binding<std::string> text, std::optional<Axis> axis = {});
    /// A text editor: a scrolling region of several lines editing `text`, without a placeholder.
    static View textEditor(Binding<std::string> text);
    /// A navigation container showing `content` with its navigation bar (one column).
    static View navigationStack(View content);
    /// A UIKit view with a companion object (`makeCoordinator`, made before `make`) and a last step
    /// (`dismantle`) when the view leaves the tree.
    static View representable(std::string typeName, std::function<std::shared_ptr<void>()> makeCoordinator,
                              std::function<std::shared_ptr<uikit::UIView>(ViewContext&)> make,
                              std::function<void(uikit::UIView&, ViewContext&)> update,
                              std::function<void(uikit::UIView&, const std::shared_ptr<void>&)> dismantle);

    // Modifiers, as data, in the order applied (the last is the outermost).

    View padding(CGFloat length = 16) const { return padding(Edges::all, length); }
    View padding(Edges edges, CGFloat length) const { return padding(EdgeInsets::on(edges, length)); }
    View padding(EdgeInsets insets) const;
    struct FrameOptions {
        std::optional<CGFloat> width{};
        std::optional<CGFloat> height{};
        std::optional<CGFloat> minWidth{};
        std::optional<CGFloat> maxWidth{};
        std::optional<CGFloat> minHeight{};
        std::optional<CGFloat> maxHeight{};
        Alignment alignment{};
        /// The length taken when the parent proposes none (the ideal length), within the bounds above.
        std::optional<CGFloat> idealWidth{};
        std::optional<CGFloat> idealHeight{};
        friend bool operator==(const FrameOptions&, const FrameOptions&) = default;
    };
    View frame(FrameOptions options) const;
    View frame(std::optional<CGFloat> width, std::optional<CGFloat> height, Alignment alignment = {}) const {
        return frame(FrameOptions{width, height, {}, {}, {}, {}, alignment});
    }
    View background(View view, Alignment alignment = {}) const;
    View background(Color color) const { return background(View::color(std::move(color))); }
    View overlay(View view, Alignment alignment = {}) const;
    View foregroundColor(Color color) const;
    View font(Font font) const;
    View lineLimit(std::optional<int> limit) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View opacity(double value) const;
    View cornerRadius(CGFloat radius) const;
    View clipShape(ShapeRef shape) const;
    View contentShape(ShapeRef shape) const;
    View disabled(bool disabled) const;
    /// An explicit identity: per-view state below starts over when it changes.
    View id(std::string identity) const;
    View accessibilityIdentifier(std::string identifier) const;
    View accessibilityLabel(std::string label) const;
    View accessibilityAddTraits(AccessibilityTraits traits) const;
    View accessibilityRemoveTraits(AccessibilityTraits traits) const;
    View accessibilityHidden(bool hidden) const;
    View accessibilityElement(AccessibilityChildBehavior children) const;
    View hidden() const;
    View focused(Binding<bool> focus) const;
    View onTapGesture(std::function<void()> action, int count = 1) const;
    View toolbar(std::vector<View> items) const;
    /// Recorded only: nothing is animated.
    View animation(std::string curve, double duration, std::string trigger) const;
    View buttonStyle(ButtonStyleRef style) const;
    /// Image options; other views stay as they are.
    View resizable() const;
    View renderingModeTemplate() const;
    View scaledToFit() const;
    /// Recorded only: there are no safe areas here.
    View ignoresSafeArea(Edges edges = Edges::all) const;
    /// Whether the system's interactive dismissal (a swipe down) of the presented screen is off.
    View interactiveDismissDisabled(bool disabled = true) const;
    /// The colour scheme the screen is drawn in, whatever the device's: the subtree reads it.
    View preferredColorScheme(ColorScheme scheme) const;
    View navigationBarTitleDisplayMode(TitleDisplayMode mode) const;
    View controlSize(ControlSize size) const;
    /// Runs `action` on the main loop, on a later turn, each time the view appears (shows in a render
    /// after a render without it).
    View task(std::function<void()> action, TaskPriority priority = TaskPriority::userInitiated) const;
    /// Proposes nothing along the fixed axes, so the view takes its ideal length there whatever it is
    /// offered.
    View fixedSize(bool horizontal, bool vertical) const;
    /// Runs `action` after the first render that shows this view under its identity (again after it
    /// stopped showing and shows anew).
    View onAppear(std::function<void()> action) const;
    /// Binds the assistive technologies' focus: the view has it while `focus` reads true.
    View accessibilityFocused(Binding<bool> focus) const;

    /// Extra space between lines of the texts and text inputs below.
    View lineSpacing(CGFloat spacing) const { return environment<LineSpacingKey>(spacing); }
    /// With false, the view and its content take no taps (they reach what is behind).
    View allowsHitTesting(bool enabled) const { return environment<AllowsHitTestingKey>(enabled); }
    /// Calls `action` with the new value after a render in which `value` differs from what the same view
    /// showed in the render before (not for the first render of the view).
    template <typename T>
    View onChange(T value, std::function<void(const T&)> action) const;

    template <EnvironmentKey K>
    View environment(typename K::Value value) const;
    /// Sets the preference `K` of this view's subtree (in place of what its descendants set).
    template <PreferenceKey K>
    View preference(typename K::Value value) const;
    /// Calls `action` with the subtree's value of `K` after the render that first gives it a value other
    /// than the default, and after every render that changes it.
    template <PreferenceKey K>
    View onPreferenceChange(std::function<void(const typename K::Value&)> action) const;

    using Modifier = std::variant<
        modifier::Padding, detail::Boxed<modifier::Frame>, detail::Boxed<modifier::Background>,
        detail::Boxed<modifier::Overlay>, modifier::ForegroundColor, modifier::FontModifier,
        modifier::LineLimit, modifier::MultilineTextAlignment, modifier::Opacity, modifier::CornerRadius,
        modifier::ClipShape, modifier::ContentShape, modifier::Disabled, modifier::Id,
        modifier::AccessibilityIdentifier, modifier::AccessibilityLabel, modifier::AccessibilityTraitsChange,
        modifier::AccessibilityHidden, modifier::AccessibilityElement, modifier::Hidden, modifier::Focused,
        detail::Boxed<modifier::OnTapGesture>, modifier::Toolbar, detail::Boxed<modifier::Animation>,
        modifier::ButtonStyleModifier, detail::Boxed<modifier::EnvironmentWrite>,
        detail::Boxed<modifier::PreferenceWrite>, detail::Boxed<modifier::OnPreferenceChange>,
        detail::Boxed<modifier::OnChange>, modifier::IgnoresSafeArea, modifier::InteractiveDismissDisabled,
        modifier::PreferredColorScheme, modifier::NavigationBarTitleDisplayMode,
        modifier::ControlSizeModifier, detail::Boxed<modifier::TaskModifier>, modifier::FixedSize,
        modifier::OnAppear, modifier::AccessibilityFocused>;

    /// This view with `modifier` outside it. The view's content and modifiers are shared, not copied.
    View withModifier(Modifier modifier) const;

    NodeKind kind() const;
    const Props& props() const;
    const std::vector<View>& children() const;
    /// The modifiers, the outermost (the last applied) first.
    ModifierList modifiers() const;
    /// Whether both are the same description: copies of one view (equal views made apart are not).
    bool isIdentical(const View& other) const {
        return data_ == other.data_ && modifiers_ == other.modifiers_;
    }

private:
    struct Data;
    View(NodeKind kind, Props props, std::vector<View> children);
    View(boost::intrusive_ptr<const Data> data, boost::intrusive_ptr<const detail::ModifierLink> modifiers)
        : data_(std::move(data)), modifiers_(std::move(modifiers)) {}
    View imageWith(const std::function<void(ImageProps&)>& change) const;
    // Counted in place (one allocation each, no control block): a form holds thousands of both.
    boost::intrusive_ptr<const Data> data_;                       // kind, properties, children
    boost::intrusive_ptr<const detail::ModifierLink> modifiers_;  // the outermost modifier; null: none
};

namespace modifier {

struct Padding {
    EdgeInsets insets;
};
struct Frame {
    View::FrameOptions options;
};
struct Background {
    View view;
    Alignment alignment;
};
struct Overlay {
    View view;
    Alignment alignment;
};
struct ForegroundColor {
    Color color;
};
struct FontModifier {
    Font font;
};
struct LineLimit {
    std::optional<int> limit;
};
struct MultilineTextAlignment {
    TextAlignment alignment;
};
struct Opacity {
    double value;
};
struct CornerRadius {
    CGFloat radius;
};
struct ClipShape {
    ShapeRef shape;
};
struct ContentShape {
    ShapeRef shape;
};
struct Disabled {
    bool disabled;
};
struct Id {
    std::string value;
};
struct AccessibilityIdentifier {
    std::string value;
};
struct AccessibilityLabel {
    std::string value;
};
struct AccessibilityTraitsChange {
    AccessibilityTraits added;
    AccessibilityTraits removed;
};
struct AccessibilityHidden {
    bool hidden;
};
struct AccessibilityElement {
    AccessibilityChildBehavior children;
};
struct Hidden {};
struct Focused {
    Binding<bool> focus;
};
struct OnTapGesture {
    int count;
    std::function<void()> action;
};
struct Toolbar {
    std::vector<View> items;
};
struct Animation {
    std::string curve;
    double duration;
    std::string trigger;
};
struct ButtonStyleModifier {
    ButtonStyleRef style;
};
struct EnvironmentWrite {
    std::string_view key;  // the key type's name, which lives as long as the program
    std::function<void(EnvironmentValues&)> apply;
};
struct PreferenceWrite {
    std::string_view key;  // the key type's name, which lives as long as the program
    std::function<void(PreferenceValues&)> apply;
};
struct OnPreferenceChange {
    std::string_view key;  // the key type's name, which lives as long as the program
    std::function<std::any(const PreferenceValues&)> read;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::any defaultValue;
    std::function<void(const std::any&)> action;
};
struct OnChange {
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&)> action;
};
struct IgnoresSafeArea {
    Edges edges;
};
struct InteractiveDismissDisabled {
    bool disabled;
};
struct PreferredColorScheme {
    ColorScheme scheme;
};
struct NavigationBarTitleDisplayMode {
    TitleDisplayMode mode;
};
struct ControlSizeModifier {
    ControlSize size;
};
struct TaskModifier {
    TaskPriority priority;
    std::function<void()> action;
};
struct FixedSize {
    bool horizontal;
    bool vertical;
};
struct OnAppear {
    std::function<void()> action;
};
struct AccessibilityFocused {
    Binding<bool> focus;
};

}  // namespace modifier

template <std::equality_comparable Inputs>
View View::component(std::string name, Inputs inputs, View (*body)(const Inputs&, ViewContext&)) {
    struct Declared {
        Inputs inputs;
        View (*body)(const Inputs&, ViewContext&);
    };
    auto declared = std::make_shared<const Declared>(Declared{std::move(inputs), body});
    ComponentProps props{std::move(name), [declared](ViewContext& context) {
                             return declared->body(declared->inputs, context);
                         }};
    props.inputs = declared;
    props.inputsType = &typeid(Declared);
    props.equalInputs = [](const void* a, const void* b) {
        const auto& x = *static_cast<const Declared*>(a);
        const auto& y = *static_cast<const Declared*>(b);
        return x.body == y.body && x.inputs == y.inputs;
    };
    return View(NodeKind::component, std::move(props), {});
}

template <typename T>
View View::onChange(T value, std::function<void(const T&)> action) const {
    // The value is shared, not copied, wherever the modifier, the node and the graph keep it: a value may
    // be a megabyte of pasted text.
    using Shared = std::shared_ptr<const T>;
    return withModifier(modifier::OnChange{std::any(std::make_shared<const T>(std::move(value))),
                                           [](const std::any& a, const std::any& b) {
                                               const auto* x = std::any_cast<Shared>(&a);
                                               const auto* y = std::any_cast<Shared>(&b);
                                               return x != nullptr && y != nullptr && **x == **y;
                                           },
                                           [action = std::move(action)](const std::any& changed) {
                                               if (const auto* typed = std::any_cast<Shared>(&changed);
                                                   typed != nullptr && action)
                                                   action(**typed);
                                           }});
}

template <EnvironmentKey K>
View View::environment(typename K::Value value) const {
    return withModifier(modifier::EnvironmentWrite{
        typeid(K).name(), [value](EnvironmentValues& values) { values.set<K>(value); }});
}

template <PreferenceKey K>
View View::preference(typename K::Value value) const {
    return withModifier(modifier::PreferenceWrite{
        typeid(K).name(), [value](PreferenceValues& values) { values.set<K>(value); }});
}

template <PreferenceKey K>
View View::onPreferenceChange(std::function<void(const typename K::Value&)> action) const {
    using Value = typename K::Value;
    return withModifier(modifier::OnPreferenceChange{
        typeid(K).name(), [](const PreferenceValues& values) { return std::any(values.get<K>()); },
        [](const std::any& a, const std::any& b) {
            const auto* x = std::any_cast<Value>(&a);
            const auto* y = std::any_cast<Value>(&b);
            return x != nullptr && y != nullptr && *x == *y;
        },
        std::any(Value(K::defaultValue())),
        [action](const std::any& value) {
            if (const auto* typed = std::any_cast<Value>(&value)) action(*typed);
        }});
}

namespace detail {
/// One modifier of a view and the view's modifiers inside it: views made by adding a modifier share
/// everything inside it.
/// The count is atomic: views are made on any thread and shared.
struct ModifierLink : boost::intrusive_ref_counter<ModifierLink, boost::thread_safe_counter> {
    ModifierLink(View::Modifier modifier, boost::intrusive_ptr<const ModifierLink> inner)
        : index(inner ? inner->index + 1 : 0), modifier(std::move(modifier)), inner(std::move(inner)) {}
    std::uint32_t index;  // its position in the order applied (the innermost is 0); beside the count
    View::Modifier modifier;
    boost::intrusive_ptr<const ModifierLink> inner;
};

/// `modifier` as a modifier of kind `M` (read through its box for the boxed kinds), or null.
template <typename M>
const M* modifierAs(const View::Modifier& modifier) {
    return alternativeAs<M>(modifier);
}
}  // namespace detail

/// The modifiers of a view, shared with it; iterated from the outermost (the last applied) inwards.
class ModifierList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = View::Modifier;
        using difference_type = std::ptrdiff_t;
        using pointer = const View::Modifier*;
        using reference = const View::Modifier&;

        iterator() = default;
        explicit iterator(const detail::ModifierLink* link) : link_(link) {}
        reference operator*() const { return link_->modifier; }
        pointer operator->() const { return &link_->modifier; }
        iterator& operator++() {
            link_ = link_->inner.get();
            return *this;
        }
        iterator operator++(int) {
            auto before = *this;
            ++*this;
            return before;
        }
        /// The modifier's position in the order applied (the innermost is 0).
        std::size_t index() const { return link_->index; }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        const detail::ModifierLink* link_ = nullptr;
    };

    ModifierList() = default;
    explicit ModifierList(boost::intrusive_ptr<const detail::ModifierLink> outermost)
        : outermost_(std::move(outermost)) {}
    iterator begin() const { return iterator(outermost_.get()); }
    iterator end() const { return {}; }
    std::size_t size() const { return outermost_ ? outermost_->index + 1 : 0; }
    bool empty() const { return !outermost_; }

private:
    boost::intrusive_ptr<const detail::ModifierLink> outermost_;
};

/// What a view describes besides its modifiers, shared by the views made from it by adding modifiers.
struct View::Data : boost::intrusive_ref_counter<View::Data, boost::thread_safe_counter> {
    Data() = default;
    Data(NodeKind kind, Props props, std::vector<View> children)
        : kind(kind), props(std::move(props)), children(std::move(children)) {}
    NodeKind kind = NodeKind::empty;  // beside the count
    Props props;
    std::vector<View> children;
};

struct ButtonStyleConfiguration {
    View label;
    bool isPressed = false;
};

/// A rendered view: what a test reads. Immutable once the render that made it is over; a later render
/// keeps (shares) the nodes whose view, environment and offered size did not change.
struct Node {
    NodeKind kind = NodeKind::empty;
    Props props;
    /// Shared with the view rendered, the outermost first.
    ModifierList modifiers;
    std::vector<std::shared_ptr<const Node>> children;
    /// Backgrounds, overlays and toolbar items, in the order of their modifiers.
    enum class Role { background, overlay, toolbar };
    struct Attachment {
        Role role;
        std::shared_ptr<const Node> node;
    };
    std::vector<Attachment> attachments;
    /// The environment the view's content was rendered with.
    EnvironmentValues environment;
    /// The identity: the structural path, with explicit ids in place of positions. One string per
    /// identity, shared by its nodes and the graph's record of it.
    std::shared_ptr<const std::string> identity;
    const std::string& path() const;
    /// In the parent's content coordinates; the size with every modifier (padding, frame, ...).
    CGRect frame;
    /// Where the content sits within the frame, and its size.
    CGPoint contentOrigin;
    CGSize contentSize;
    /// What the subtree hands up.
    PreferenceValues preferences;
    /// What each `onPreferenceChange` of the view saw in this render.
    struct PreferenceObservation {
        std::string key;  // the watch's identity: the node's path and the modifier's position
        std::any value;
        std::any defaultValue;
        std::function<bool(const std::any&, const std::any&)> equal;
        std::function<void(const std::any&)> action;
    };
    /// Each `onChange` of the view (the key: the node's path and the modifier's position). The modifier
    /// is the view's own, kept alive by `modifiers`: its value is what the render saw.
    struct ChangeObservation {
        std::string key;
        const modifier::OnChange* change = nullptr;
    };
    struct Watches {
        std::vector<PreferenceObservation> preferences;
        std::vector<ChangeObservation> changes;
    };
    /// The view's watches; null for the many views that have none.
    std::shared_ptr<Watches> watches;
    /// What the graph visits after each render, held by this node or below it (a set of `Holds`): those
    /// walks skip the subtrees that hold none.
    enum Holds : unsigned { textInput = 1, preferenceWatch = 2, changeWatch = 4, appearance = 8 };
    unsigned holds = 0;

    template <typename P>
    const P* get() const {
        return detail::alternativeAs<P>(props);
    }
    /// The last modifier of type `M`, or null.
    template <typename M>
    const M* modifier() const {
        for (const auto& each : modifiers) {
            if (const auto* found = detail::modifierAs<M>(each)) return found;
        }
        return nullptr;
    }
    std::optional<std::string> accessibilityIdentifier() const;
    std::optional<std::string> accessibilityLabel() const;
    std::optional<std::string> explicitId() const;
    AccessibilityTraits accessibilityTraits() const;
    bool isEnabled() const { return environment.get<IsEnabledKey>(); }
    bool isHidden() const { return modifier<modifier::Hidden>() != nullptr; }
    /// The product of the view's own opacity modifiers.
    double opacity() const;
    /// The text of a Text node, else none.
    std::optional<std::string> text() const;

    /// Depth first, this node first, children before attachments.
    const Node* find(std::string_view accessibilityIdentifier) const;
    const Node* findFirst(NodeKind kind) const;
    std::vector<const Node*> findAll(NodeKind kind) const;
    std::vector<const Node*> findAll(const std::function<bool(const Node&)>& matches) const;
    /// The nodes from this one down to the first whose accessibility identifier is `identifier`; empty
    /// when there is none.
    std::vector<const Node*> pathTo(std::string_view accessibilityIdentifier) const;
    /// Every text shown below, in order.
    std::vector<std::string> texts() const;
};

/// A readable outline of a rendered tree: one node a line, indented two spaces a level, with its kind,
/// its name or text, its identifiers and its states, e.g.
///
///     VStack
///       Text "Title" #title [header]
///       Button #send [disabled]
///         Text "Send"
///
/// Attachments follow the children, introduced by "background:", "overlay:" or "toolbar:". With
/// `sizes`, each line ends with the node's size ("@ 120x48").
std::string outline(const Node& node, bool sizes = false);

}  // namespace swiftui
