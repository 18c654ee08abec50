/*
 * Builds immutable view descriptions and answers queries over rendered node trees. Each factory
 * wraps a kind, its props and its children in a reference-counted Data. Each modifier method
 * returns a View that shares that Data and puts one new link at the head of a persistent modifier
 * chain, so modifying never copies the description; image-only changes copy the Data instead.
 * Searches over Nodes walk depth first, children before attachments. The outline prints one
 * described line per node, indented two spaces a level, with attachments labelled by role.
 */
#include "platform/swiftui/View.hpp"

#include <fmt/format.h>
#include <utility>

#include "platform/foundation/StringUnicode.hpp"

namespace swiftui {

// The name that opens each outline line; a value outside the enumerators prints "View".
std::string_view kindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::empty:
            return "EmptyView";
        case NodeKind::component:
            return "Component";
        case NodeKind::vStack:
            return "VStack";
        case NodeKind::hStack:
            return "HStack";
        case NodeKind::zStack:
            return "ZStack";
        case NodeKind::text:
            return "Text";
        case NodeKind::image:
            return "Image";
        case NodeKind::button:
            return "Button";
        case NodeKind::spacer:
            return "Spacer";
        case NodeKind::progressView:
            return "ProgressView";
        case NodeKind::scrollView:
            return "ScrollView";
        case NodeKind::representable:
            return "Representable";
        case NodeKind::color:
            return "Color";
        case NodeKind::shape:
            return "Shape";
        case NodeKind::geometryReader:
            return "GeometryReader";
        case NodeKind::viewThatFits:
            return "ViewThatFits";
        case NodeKind::layout:
            return "Layout";
        case NodeKind::toolbarItem:
            return "ToolbarItem";
        case NodeKind::textField:
            return "TextField";
        case NodeKind::textEditor:
            return "TextEditor";
        case NodeKind::navigationStack:
            return "NavigationStack";
    }
    return "View";
}

// Every empty view shares one description: records, bodies and placeholders hold one by default.
View::View()
    : data_([] {
          // Allocated once and never freed, so the shared empty Data stays valid for any static
          // View, whatever order statics are destroyed in.
          static const auto* empty = new boost::intrusive_ptr<const Data>(new Data());
          // Each default View copies this pointer and adds a reference instead of allocating.
          return *empty;
      }()) {}

// Every non-empty factory ends here with a fresh Data owning the props and children.
View::View(NodeKind kind, Props props, std::vector<View> children)
    : data_(new Data(kind, std::move(props), std::move(children))) {}

View View::vStack(std::vector<View> children, std::optional<CGFloat> spacing, HorizontalAlignment alignment) {
    // A VStack keeps only the horizontal alignment it is given; its vertical part is fixed at
    // center.
    return View(NodeKind::vStack, StackProps{spacing, Alignment{alignment, VerticalAlignment::center}},
                std::move(children));
}

View View::hStack(std::vector<View> children, std::optional<CGFloat> spacing, VerticalAlignment alignment) {
    // An HStack keeps only the vertical alignment it is given; its horizontal part is fixed at
    // center.
    return View(NodeKind::hStack, StackProps{spacing, Alignment{HorizontalAlignment::center, alignment}},
                std::move(children));
}

View View::zStack(std::vector<View> children, Alignment alignment) {
    // A ZStack takes a full two-axis alignment and has no spacing.
    return View(NodeKind::zStack, StackProps{std::nullopt, alignment}, std::move(children));
}

View View::text(std::string text) {
    TextProps props;
    props.text = std::move(text);
    // Only the text is set; the other TextProps fields keep their defaults.
    return View(NodeKind::text, std::move(props), {});
}

View View::image(std::string name, CGSize size) {
    return View(NodeKind::image, ImageProps{std::move(name), false, false, size}, {});
}

View View::systemImage(std::string name, CGSize size) {
    // Differs from image only in the first flag, which is true here.
    return View(NodeKind::image, ImageProps{std::move(name), true, false, size}, {});
}

View View::button(std::function<void()> action, View label) {
    // The label becomes the button's single child, so searches and the outline reach it under the
    // button.
    return View(NodeKind::button, ButtonProps{std::move(action), {}, false}, {std::move(label)});
}

View View::button(std::string title, std::function<void()> action) {
    // A titled button is a button whose label is a text view of the title.
    return button(std::move(action), text(std::move(title)));
}

View View::spacer(std::optional<CGFloat> minLength) {
    return View(NodeKind::spacer, SpacerProps{minLength}, {});
}

View View::progressView(std::optional<double> fraction) {
    return View(NodeKind::progressView, ProgressProps{fraction}, {});
}

View View::scrollView(View content, Axis axis, bool showsIndicators) {
    return View(NodeKind::scrollView, ScrollProps{axis, showsIndicators}, {std::move(content)});
}

View View::representable(std::string typeName,
                         std::function<std::shared_ptr<uikit::UIView>(ViewContext&)> make,
                         std::function<void(uikit::UIView&, ViewContext&)> update) {
    return View(NodeKind::representable,
                RepresentableProps{std::move(typeName), std::move(make), std::move(update), {}}, {});
}

View View::color(Color color) {
    return View(NodeKind::color, ColorProps{std::move(color)}, {});
}

View View::shape(ShapeRef shape, std::optional<Color> fill) {
    // A filled shape with no stroke colour and a line width of 1. The last flag is true only for
    // strokeBorder, which is otherwise built like stroke.
    return View(NodeKind::shape, ShapeProps{std::move(shape), std::move(fill), std::nullopt, 1, false}, {});
}

View View::strokeBorder(ShapeRef shape, Color color, CGFloat lineWidth) {
    return View(NodeKind::shape,
                ShapeProps{std::move(shape), std::nullopt, std::move(color), lineWidth, true}, {});
}

View View::stroke(ShapeRef shape, Color color, CGFloat lineWidth) {
    return View(NodeKind::shape,
                ShapeProps{std::move(shape), std::nullopt, std::move(color), lineWidth, false}, {});
}

View View::geometryReader(std::function<View(const GeometryProxy&)> content) {
    return View(NodeKind::geometryReader, GeometryProps{std::move(content)}, {});
}

View View::viewThatFits(std::vector<View> children, Axes axes) {
    return View(NodeKind::viewThatFits, ViewThatFitsProps{axes, 0}, std::move(children));
}

View View::layout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    return View(NodeKind::layout, LayoutProps{std::move(layout)}, std::move(children));
}

View View::component(std::string name, std::function<View(ViewContext&)> body) {
    return View(NodeKind::component, ComponentProps{std::move(name), std::move(body)}, {});
}

View View::toolbarItem(ToolbarItemPlacement placement, View content) {
    return View(NodeKind::toolbarItem, ToolbarItemProps{placement}, {std::move(content)});
}

// Only these three fields are set; the focus and value state keep their defaults.
View View::textField(std::string placeholder, Binding<std::string> text, std::optional<Axis> axis) {
    TextFieldProps props;
    props.placeholder = std::move(placeholder);
    props.text = std::move(text);
    props.axis = axis;
    return View(NodeKind::textField, std::move(props), {});
}

View View::textEditor(Binding<std::string> text) {
    TextFieldProps props;
    props.text = std::move(text);
    // A text editor uses the same props as a text field but leaves placeholder and axis unset;
    // describe tells the two apart by kind.
    return View(NodeKind::textEditor, std::move(props), {});
}

View View::navigationStack(View content) {
    // A navigation stack has no props of its own, only its content as the single child.
    return View(NodeKind::navigationStack, std::monostate{}, {std::move(content)});
}

View View::representable(std::string typeName, std::function<std::shared_ptr<void>()> makeCoordinator,
                         std::function<std::shared_ptr<uikit::UIView>(ViewContext&)> make,
                         std::function<void(uikit::UIView&, ViewContext&)> update,
                         std::function<void(uikit::UIView&, const std::shared_ptr<void>&)> dismantle) {
    // The aggregate fills the first four fields; the coordinator and dismantle callbacks are
    // assigned after it.
    RepresentableProps props{std::move(typeName), std::move(make), std::move(update), {}};
    props.makeCoordinator = std::move(makeCoordinator);
    props.dismantle = std::move(dismantle);
    return View(NodeKind::representable, std::move(props), {});
}

View View::withModifier(Modifier modifier) const {
    // Shares data_ and makes a new chain head that points at the current one. The receiver, and
    // any other View built from it, keep their own chains, and the last modifier applied heads the
    // new one.
    return View(data_, new detail::ModifierLink(std::move(modifier), modifiers_));
}

View View::padding(EdgeInsets insets) const {
    return withModifier(modifier::Padding{insets});
}
View View::frame(FrameOptions options) const {
    return withModifier(modifier::Frame{options});
}
View View::background(View view, Alignment alignment) const {
    return withModifier(modifier::Background{std::move(view), alignment});
}
View View::overlay(View view, Alignment alignment) const {
    return withModifier(modifier::Overlay{std::move(view), alignment});
}
View View::foregroundColor(Color color) const {
    return withModifier(modifier::ForegroundColor{std::move(color)});
}
View View::font(Font font) const {
    return withModifier(modifier::FontModifier{font});
}
View View::lineLimit(std::optional<int> limit) const {
    return withModifier(modifier::LineLimit{limit});
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return withModifier(modifier::MultilineTextAlignment{alignment});
}
View View::opacity(double value) const {
    return withModifier(modifier::Opacity{value});
}
View View::cornerRadius(CGFloat radius) const {
    return withModifier(modifier::CornerRadius{radius});
}
View View::clipShape(ShapeRef shape) const {
    return withModifier(modifier::ClipShape{std::move(shape)});
}
View View::contentShape(ShapeRef shape) const {
    return withModifier(modifier::ContentShape{std::move(shape)});
}
View View::disabled(bool disabled) const {
    return withModifier(modifier::Disabled{disabled});
}
View View::id(std::string identity) const {
    return withModifier(modifier::Id{std::move(identity)});
}
View View::accessibilityIdentifier(std::string identifier) const {
    return withModifier(modifier::AccessibilityIdentifier{std::move(identifier)});
}
View View::accessibilityLabel(std::string label) const {
    return withModifier(modifier::AccessibilityLabel{std::move(label)});
}
View View::accessibilityAddTraits(AccessibilityTraits traits) const {
    // Adding and removing use one change type; the side left unused is none.
    return withModifier(modifier::AccessibilityTraitsChange{traits, AccessibilityTraits::none});
}
View View::accessibilityRemoveTraits(AccessibilityTraits traits) const {
    return withModifier(modifier::AccessibilityTraitsChange{AccessibilityTraits::none, traits});
}
View View::accessibilityHidden(bool hidden) const {
    return withModifier(modifier::AccessibilityHidden{hidden});
}
View View::accessibilityElement(AccessibilityChildBehavior children) const {
    return withModifier(modifier::AccessibilityElement{children});
}
View View::hidden() const {
    return withModifier(modifier::Hidden{});
}
View View::focused(Binding<bool> focus) const {
    return withModifier(modifier::Focused{std::move(focus)});
}
View View::onTapGesture(std::function<void()> action, int count) const {
    return withModifier(modifier::OnTapGesture{count, std::move(action)});
}
View View::toolbar(std::vector<View> items) const {
    return withModifier(modifier::Toolbar{std::move(items)});
}
View View::animation(std::string curve, double duration, std::string trigger) const {
    return withModifier(modifier::Animation{std::move(curve), duration, std::move(trigger)});
}
View View::buttonStyle(ButtonStyleRef style) const {
    return withModifier(modifier::ButtonStyleModifier{std::move(style)});
}
View View::fixedSize(bool horizontal, bool vertical) const {
    return withModifier(modifier::FixedSize{horizontal, vertical});
}
View View::onAppear(std::function<void()> action) const {
    return withModifier(modifier::OnAppear{std::move(action)});
}
View View::accessibilityFocused(Binding<bool> focus) const {
    return withModifier(modifier::AccessibilityFocused{std::move(focus)});
}

View View::imageWith(const std::function<void(ImageProps&)>& change) const {
    // Only an image view is changed; any other kind comes back as it is, modifiers included.
    if (!std::holds_alternative<ImageProps>(data_->props)) return *this;
    // The Data may be shared by other views, so it is copied before the change rather than edited
    // in place.
    boost::intrusive_ptr<Data> copy(new Data(*data_));
    change(std::get<ImageProps>(copy->props));
    // The result keeps the receiver's modifier chain and gets the changed copy as its description.
    View result = *this;
    result.data_ = std::move(copy);
    return result;
}

View View::resizable() const {
    return imageWith([](ImageProps& props) { props.resizable = true; });
}

View View::renderingModeTemplate() const {
    return imageWith([](ImageProps& props) { props.isTemplate = true; });
}

View View::scaledToFit() const {
    return imageWith([](ImageProps& props) { props.scaledToFit = true; });
}

View View::ignoresSafeArea(Edges edges) const {
    return withModifier(modifier::IgnoresSafeArea{edges});
}

View View::interactiveDismissDisabled(bool disabled) const {
    return withModifier(modifier::InteractiveDismissDisabled{disabled});
}

View View::preferredColorScheme(ColorScheme scheme) const {
    return withModifier(modifier::PreferredColorScheme{scheme});
}

View View::navigationBarTitleDisplayMode(TitleDisplayMode mode) const {
    return withModifier(modifier::NavigationBarTitleDisplayMode{mode});
}

View View::controlSize(ControlSize size) const {
    return withModifier(modifier::ControlSizeModifier{size});
}

View View::task(std::function<void()> action, TaskPriority priority) const {
    return withModifier(modifier::TaskModifier{priority, std::move(action)});
}

NodeKind View::kind() const {
    return data_->kind;
}
const Props& View::props() const {
    return data_->props;
}
const std::vector<View>& View::children() const {
    return data_->children;
}
ModifierList View::modifiers() const {
    return ModifierList(modifiers_);
}

// Node

std::optional<std::string> Node::accessibilityIdentifier() const {
    // Absent when the node carries no identifier modifier.
    if (const auto* found = modifier<modifier::AccessibilityIdentifier>()) return found->value;
    return std::nullopt;
}

std::optional<std::string> Node::accessibilityLabel() const {
    if (const auto* found = modifier<modifier::AccessibilityLabel>()) return found->value;
    return std::nullopt;
}

std::optional<std::string> Node::explicitId() const {
    if (const auto* found = modifier<modifier::Id>()) return found->value;
    return std::nullopt;
}

AccessibilityTraits Node::accessibilityTraits() const {
    // A button starts with the button trait. Each change then adds its traits before removing its
    // others, so a trait that one change both adds and removes ends up removed.
    unsigned traits = kind == NodeKind::button ? static_cast<unsigned>(AccessibilityTraits::isButton) : 0U;
    // In the order applied: the innermost first.
    std::vector<const modifier::AccessibilityTraitsChange*> changes;
    for (const auto& each : modifiers) {
        if (const auto* change = std::get_if<modifier::AccessibilityTraitsChange>(&each)) changes.push_back(change);
    }
    // Walks the collected changes backwards, so the innermost is applied first and outer ones
    // override it: accessibilityAddTraits(x) followed by accessibilityRemoveTraits(x) ends without
    // x.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        traits |= static_cast<unsigned>((*it)->added);
        traits &= ~static_cast<unsigned>((*it)->removed);
    }
    return static_cast<AccessibilityTraits>(traits);
}

double Node::opacity() const {
    // Every opacity modifier multiplies in: 0.5 applied twice gives 0.25, and no modifier gives 1.
    double value = 1;
    for (const auto& each : modifiers) {
        if (const auto* found = std::get_if<modifier::Opacity>(&each)) value *= found->value;
    }
    return value;
}

const std::string& Node::path() const {
    // A never-freed empty string, so nodes without an identity return a reference that stays valid
    // even while statics are being destroyed.
    static const auto* none = new std::string();
    return identity ? *identity : *none;
}

std::optional<std::string> Node::text() const {
    // Only nodes with text props have a text; every other node gives nullopt.
    if (const auto* props = get<TextProps>()) return props->text;
    return std::nullopt;
}

namespace {

void visit(const Node& node, const std::function<bool(const Node&)>& body) {
    // The body returns false to skip a node's whole subtree. Children are walked before
    // attachments, depth first.
    if (!body(node)) return;
    for (const auto& child : node.children) visit(*child, body);
    for (const auto& attachment : node.attachments) visit(*attachment.node, body);
}

bool pathTo(const Node& node, std::string_view identifier, std::vector<const Node*>& path) {
    // Pushes the node before testing it and pops it on a miss. On success, path runs from the root
    // to the match; the first match in depth-first order, children before attachments, wins.
    path.push_back(&node);
    if (const auto* found = node.modifier<modifier::AccessibilityIdentifier>(); found && found->value == identifier)
        return true;
    for (const auto& child : node.children) {
        if (pathTo(*child, identifier, path)) return true;
    }
    for (const auto& attachment : node.attachments) {
        if (pathTo(*attachment.node, identifier, path)) return true;
    }
    path.pop_back();
    return false;
}

// An outline shows the start of a long text (a paste of megabytes) and its length, not all of it.
constexpr std::size_t kOutlinedTextBytes = 512;

std::string quotedText(std::string_view text) {
    // When shown is shorter than the text, the full byte length follows the closing quote: a
    // 2000-byte paste prints its first part, then "… (2000 bytes)".
    const auto shown = foundation::utf8PrefixWithin(text, kOutlinedTextBytes);
    std::string result = "\"";
    for (const char c : shown) {
        // A newline is written as \n so that every node stays on one outline line.
        if (c == '\n') {
            result += "\\n";
        } else {
            // Quotes and backslashes are escaped so the quoted text can be told apart from what
            // follows it.
            if (c == '"' || c == '\\') result += '\\';
            result += c;
        }
    }
    result += '"';
    if (shown.size() < text.size()) result += fmt::format("… ({} bytes)", text.size());
    return result;
}

// Appended piece by piece: g++ 12 takes `" " + text` for a copy beyond the largest object size.
std::string describe(const Node& node) {
    // The line is the kind name, then whichever props the node has, then its identifier, id and
    // label, then a bracketed list of states.
    std::string line(kindName(node.kind));
    if (const auto* component = node.get<ComponentProps>()) line.append(" ").append(component->name);
    if (const auto* text = node.get<TextProps>()) line.append(" ").append(quotedText(text->text));
    if (const auto* image = node.get<ImageProps>()) line.append(" ").append(quotedText(image->name));
    if (const auto* shape = node.get<ShapeProps>(); shape && shape->shape)
        line.append(" ").append(shape->shape->name());
    if (const auto* layout = node.get<LayoutProps>(); layout && layout->layout)
        line.append(" ").append(layout->layout->name());
    if (const auto* representable = node.get<RepresentableProps>())
        line.append(" ").append(representable->typeName);
    if (const auto* field = node.get<TextFieldProps>()) {
        // Only a text field prints a placeholder. Both a field and an editor print their value.
        if (node.kind == NodeKind::textField) line.append(" ").append(quotedText(field->placeholder));
        if (field->axis == Axis::vertical) line += " axis=vertical";
        line.append(" value=").append(quotedText(field->value));
    }
    if (const auto identifier = node.accessibilityIdentifier()) line.append(" #").append(*identifier);
    if (const auto identity = node.explicitId()) line.append(" id=").append(*identity);
    if (const auto label = node.accessibilityLabel()) line.append(" label=").append(quotedText(*label));
    std::vector<std::string> states;
    const auto traits = node.accessibilityTraits();
    if (contains(traits, AccessibilityTraits::isHeader)) states.emplace_back("header");
    if (contains(traits, AccessibilityTraits::isSelected)) states.emplace_back("selected");
    // The disabled state is listed only for buttons.
    if (!node.isEnabled() && node.kind == NodeKind::button) states.emplace_back("disabled");
    if (const auto* button = node.get<ButtonProps>(); button && button->isPressed)
        states.emplace_back("pressed");
    if (node.isHidden()) states.emplace_back("hidden");
    if (const auto* field = node.get<TextFieldProps>(); field && field->isFocused)
        states.emplace_back("focused");
    if (const auto* focus = node.modifier<modifier::AccessibilityFocused>(); focus && focus->focus.get())
        states.emplace_back("accessibilityFocused");
    // A pressed, disabled button with identifier save prints "Button #save [disabled, pressed]".
    if (!states.empty()) line += fmt::format(" [{}]", fmt::join(states, ", "));
    return line;
}

void outlineInto(const Node& node, int depth, bool sizes, std::string& out, std::string_view prefix = {}) {
    // Indents two spaces per level of depth: a grandchild of the root starts with four spaces.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += prefix;
    out += describe(node);
    // Sizes are appended as " @ 100x44" from the node's frame.
    if (sizes) out += fmt::format(" @ {}x{}", node.frame.size.width, node.frame.size.height);
    out += '\n';
    for (const auto& child : node.children) outlineInto(*child, depth + 1, sizes, out);
    for (const auto& attachment : node.attachments) {
        // Any role other than background or overlay is labelled as a toolbar.
        const char* role = attachment.role == Node::Role::background ? "background: "
                           : attachment.role == Node::Role::overlay  ? "overlay: "
                                                                     : "toolbar: ";
        outlineInto(*attachment.node, depth + 1, sizes, out, role);
    }
}

}  // namespace

const Node* Node::find(std::string_view accessibilityIdentifier) const {
    // The match is the last node of its path from this node.
    const auto path = pathTo(accessibilityIdentifier);
    return path.empty() ? nullptr : path.back();
}

std::vector<const Node*> Node::pathTo(std::string_view accessibilityIdentifier) const {
    std::vector<const Node*> path;
    // An empty path means that no node in this tree carries the identifier.
    if (!swiftui::pathTo(*this, accessibilityIdentifier, path)) path.clear();
    return path;
}

const Node* Node::findFirst(NodeKind wanted) const {
    // Collects every match and takes the first in visit order, so this node itself comes before
    // any descendant.
    const auto all = findAll(wanted);
    return all.empty() ? nullptr : all.front();
}

std::vector<const Node*> Node::findAll(NodeKind wanted) const {
    return findAll([wanted](const Node& node) { return node.kind == wanted; });
}

std::vector<const Node*> Node::findAll(const std::function<bool(const Node&)>& matches) const {
    std::vector<const Node*> found;
    // The body always returns true, so the whole tree is walked, this node included.
    visit(*this, [&](const Node& node) {
        if (matches(node)) found.push_back(&node);
        return true;
    });
    return found;
}

std::vector<std::string> Node::texts() const {
    std::vector<std::string> found;
    // Texts are returned in visit order: depth first, children before attachments.
    for (const auto* node : findAll(NodeKind::text)) found.push_back(*node->text());
    return found;
}

std::string outline(const Node& node, bool sizes) {
    std::string out;
    // The root is printed at depth 0 with no role prefix.
    outlineInto(node, 0, sizes, out);
    return out;
}

}  // namespace swiftui
