#include "platform/swiftui/ViewGraph.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include <boost/asio/post.hpp>
#include "platform/foundation/StringUnicode.hpp"

#include "platform/concurrency/MainLoop.hpp"
#include "platform/oslog/Logger.hpp"
#include "platform/swiftui/TextInputResponder.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIView.hpp"

namespace swiftui {

namespace {

constexpr CGFloat kDefaultSpacing = 8;
constexpr int kMaximumRendersInARow = 16;
constexpr CGFloat kInfinity = std::numeric_limits<CGFloat>::infinity();

const oslog::Logger& renderLog() {
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.swiftui", "render");
    return *logger;
}

// Runs code of others (a body, an action, a callback); what it throws is logged and goes no further.
template <typename Body>
bool callOut(Body&& body, std::string_view what) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& error) {
        renderLog().fault(fmt::format("{} threw: {}", what, error.what()));
    } catch (...) {
        renderLog().fault(fmt::format("{} threw", what));
    }
    return false;
}

std::string proposalKey(const ProposedViewSize& proposal) {
    const auto part = [](const std::optional<CGFloat>& value) {
        return value ? fmt::format("{}", *value) : std::string("nil");
    };
    return part(proposal.width) + "x" + part(proposal.height);
}

CGFloat along(Axis axis, CGSize size) {
    return axis == Axis::vertical ? size.height : size.width;
}
CGFloat across(Axis axis, CGSize size) {
    return axis == Axis::vertical ? size.width : size.height;
}
std::optional<CGFloat> along(Axis axis, const ProposedViewSize& proposal) {
    return axis == Axis::vertical ? proposal.height : proposal.width;
}
std::optional<CGFloat> across(Axis axis, const ProposedViewSize& proposal) {
    return axis == Axis::vertical ? proposal.width : proposal.height;
}
ProposedViewSize makeProposal(Axis axis, std::optional<CGFloat> main, std::optional<CGFloat> cross) {
    return axis == Axis::vertical ? ProposedViewSize{cross, main} : ProposedViewSize{main, cross};
}
CGSize makeSize(Axis axis, CGFloat main, CGFloat cross) {
    return axis == Axis::vertical ? CGSize{cross, main} : CGSize{main, cross};
}

CGFloat fraction(HorizontalAlignment alignment) {
    return alignment == HorizontalAlignment::leading ? 0 : alignment == HorizontalAlignment::center ? 0.5 : 1;
}
CGFloat fraction(VerticalAlignment alignment) {
    return alignment == VerticalAlignment::top ? 0 : alignment == VerticalAlignment::center ? 0.5 : 1;
}
CGPoint aligned(CGSize inner, CGSize outer, Alignment alignment) {
    return CGPoint{(outer.width - inner.width) * fraction(alignment.horizontal),
                   (outer.height - inner.height) * fraction(alignment.vertical)};
}

std::optional<CGFloat> shrink(std::optional<CGFloat> length, CGFloat by) {
    if (!length) return std::nullopt;
    return std::max<CGFloat>(0, *length - by);
}

std::shared_ptr<const Node> placedAt(const std::shared_ptr<const Node>& node, CGPoint origin) {
    if (node->frame.origin == origin) return node;
    auto copy = std::make_shared<Node>(*node);
    copy->frame.origin = origin;
    return copy;
}

// What the modifiers around a content hand outwards.
struct Layered {
    CGSize size;
    CGPoint contentOrigin;
    PreferenceValues preferences;
};

}  // namespace

namespace detail {

using PreferenceWatch = Node::PreferenceObservation;

// A representable's view and companion, kept under its identity; dismantled when the identity stops
// showing or the graph goes away.
struct RepresentableBox final : StateBoxBase {
    std::shared_ptr<uikit::UIView> view;
    std::shared_ptr<void> coordinator;
    std::function<void(uikit::UIView&, const std::shared_ptr<void>&)> dismantle;

    ~RepresentableBox() override {
        if (view && dismantle)
            callOut([&] { dismantle(*view, coordinator); }, "Dismantling a representable view");
    }
};

struct GraphImpl : std::enable_shared_from_this<GraphImpl> {
    View root;
    EnvironmentValues environment;
    ProposedViewSize proposal;
    std::shared_ptr<const Node> tree;
    bool dirty = true;
    bool rendering = false;
    int batchDepth = 0;
    std::size_t renders = 0;

    std::map<std::string, std::shared_ptr<StateBoxBase>> states;
    std::set<std::string> touchedStates;
    std::map<const ObservableObject*, std::pair<std::weak_ptr<ObservableObject>, combine::AnyCancellable>>
        observations;
    std::set<const ObservableObject*> observedNow;
    std::map<std::string, std::any> preferenceValues;  // the last value each watch saw
    std::vector<ScrollRequest> scrollRequests;
    std::map<std::string, std::any> changeValues;   // the last value each `onChange` saw
    std::string focusedPath;                        // the focused text input; empty: none
    std::shared_ptr<TextInputResponder> responder;  // first responder while a text input is focused
    std::set<std::string> appeared;                 // the appearance actions of what shows now
    std::function<bool()> inputGate;                // empty: input always reaches the views

    bool acceptsInput() const { return !inputGate || inputGate(); }

    // One render pass: nodes by identity and proposal (a node's subtree depends on nothing else within
    // a pass), and the preference watches of each node made.
    std::map<std::string, std::shared_ptr<const Node>> cache;

    void invalidate() {
        dirty = true;
        if (rendering || batchDepth > 0 || !tree) return;
        renderNow();
    }

    void renderNow() {
        uikit::checkMainThread("ViewGraph render");
        int passes = 0;
        while (dirty) {
            if (++passes > kMaximumRendersInARow) {
                renderLog().fault("The view graph kept changing while it rendered; it stopped re-rendering.");
                dirty = false;
                break;
            }
            dirty = false;
            renderPass();
            ++batchDepth;  // what the callbacks change renders in the next turn of this loop
            runPreferenceCallbacks();
            runChangeCallbacks();
            syncFocus();
            runAppearCallbacks();
            --batchDepth;
        }
    }

    void endBatch() {
        if (--batchDepth == 0 && dirty && tree) renderNow();
    }

    void renderPass() {
        rendering = true;
        cache.clear();
        touchedStates.clear();
        observedNow.clear();
        tree = render(root, environment, "root", proposal);
        std::erase_if(states, [&](const auto& entry) { return !touchedStates.contains(entry.first); });
        std::erase_if(observations, [&](const auto& entry) { return !observedNow.contains(entry.first); });
        ++renders;
        rendering = false;
    }

    CGSize measureRoot(const ProposedViewSize& offered) {
        rendering = true;
        cache.clear();
        const auto size = render(root, environment, "root", offered)->frame.size;
        cache.clear();
        rendering = false;
        return size;
    }

    void collectWatches(const Node& node, std::vector<PreferenceWatch>& out) const {
        for (const auto& child : node.children) collectWatches(*child, out);
        for (const auto& attachment : node.attachments) collectWatches(*attachment.node, out);
        out.insert(out.end(), node.preferenceObservations.begin(), node.preferenceObservations.end());
    }

    void runPreferenceCallbacks() {
        std::vector<PreferenceWatch> due;
        if (tree) collectWatches(*tree, due);  // inner views first
        std::set<std::string> seen;
        for (auto& watch : due) {
            seen.insert(watch.key);
            const auto previous = preferenceValues.find(watch.key);
            const auto& before = previous != preferenceValues.end() ? previous->second : watch.defaultValue;
            if (watch.equal(before, watch.value)) continue;
            preferenceValues[watch.key] = watch.value;
            callOut([&] { watch.action(watch.value); }, "A preference-change action");
        }
        std::erase_if(preferenceValues, [&](const auto& entry) { return !seen.contains(entry.first); });
    }

    void collectAppearances(const Node& node,
                            std::vector<std::pair<std::string, std::function<void()>>>& out) {
        for (std::size_t i = 0; i < node.modifiers.size(); ++i) {
            if (const auto* appear = std::get_if<modifier::OnAppear>(&node.modifiers[i])) {
                out.emplace_back(fmt::format("{}|appear{}", node.path, i), appear->action);
            } else if (const auto* task = std::get_if<modifier::TaskModifier>(&node.modifiers[i])) {
                auto key = fmt::format("{}|task{}", node.path, i);
                out.emplace_back(key, deferredTask(key, task->action));
            }
        }
        for (const auto& child : node.children) collectAppearances(*child, out);
        for (const auto& attachment : node.attachments) collectAppearances(*attachment.node, out);
    }

    // A task starts on a later turn of the main loop, unless its view has gone by then.
    std::function<void()> deferredTask(std::string key, std::function<void()> action) {
        if (!action) return {};
        return [weakGraph = weak_from_this(), key = std::move(key), action = std::move(action)] {
            auto start = [weakGraph, key, action] {
                const auto graph = weakGraph.lock();
                if (!graph || !graph->appeared.contains(key)) return;
                callOut(action, "A view's task");
            };
            boost::asio::post(concurrency::MainLoop::shared().executor(), std::move(start));
        };
    }

    // Outer views first; an identity that stopped showing appears anew when it shows again.
    void runAppearCallbacks() {
        std::vector<std::pair<std::string, std::function<void()>>> showing;
        if (tree) collectAppearances(*tree, showing);
        std::set<std::string> now;
        for (const auto& [key, action] : showing) {
            now.insert(key);
            if (appeared.contains(key) || !action) continue;
            callOut(action, "An appearance action");
        }
        appeared = std::move(now);
    }

    std::string childPath(const std::string& parent, std::size_t index, const View& child) const {
        for (auto it = child.modifiers().rbegin(); it != child.modifiers().rend(); ++it) {
            if (const auto* identity = std::get_if<modifier::Id>(&*it))
                return parent + "/#" + identity->value;
        }
        return parent + "/" + std::to_string(index);
    }

    std::shared_ptr<const Node> render(const View& view, const EnvironmentValues& env,
                                       const std::string& path, const ProposedViewSize& offered) {
        const auto key = path + "@" + proposalKey(offered);
        if (const auto found = cache.find(key); found != cache.end()) return found->second;
        auto node = std::make_shared<Node>();
        node->kind = view.kind();
        node->props = view.props();
        node->modifiers = view.modifiers();
        node->path = path;
        const auto layered = renderModifiers(view, view.modifiers().size(), env, offered, *node);
        node->frame = CGRect{{0, 0}, layered.size};
        node->contentOrigin = layered.contentOrigin;
        node->preferences = layered.preferences;
        cache[key] = node;
        return node;
    }

    // The modifiers from the `count`-th (outermost first) inwards, then the content.
    Layered renderModifiers(const View& view, std::size_t count, const EnvironmentValues& env,
                            const ProposedViewSize& offered, Node& node) {
        if (count == 0) return renderContent(view, env, offered, node);
        const auto& current = view.modifiers()[count - 1];
        const auto inner = [&](const EnvironmentValues& innerEnv, const ProposedViewSize& innerOffer) {
            return renderModifiers(view, count - 1, innerEnv, innerOffer, node);
        };
        const auto withEnvironment = [&](const std::function<void(EnvironmentValues&)>& change) {
            auto changed = env;
            change(changed);
            return inner(changed, offered);
        };
        const auto attachmentPath = [&](std::string_view role) {
            return fmt::format("{}/{}{}", node.path, role, count - 1);
        };

        if (const auto* padding = std::get_if<modifier::Padding>(&current)) {
            const auto& e = padding->insets;
            auto result = inner(env, {shrink(offered.width, e.leading + e.trailing),
                                      shrink(offered.height, e.top + e.bottom)});
            result.size.width += e.leading + e.trailing;
            result.size.height += e.top + e.bottom;
            result.contentOrigin.x += e.leading;
            result.contentOrigin.y += e.top;
            return result;
        }
        if (const auto* frame = std::get_if<modifier::Frame>(&current)) {
            const auto& f = frame->options;
            // Without a proposal an ideal length stands in for one, kept within the bounds.
            const auto idealOr = [](std::optional<CGFloat> proposed, std::optional<CGFloat> ideal,
                                    std::optional<CGFloat> low,
                                    std::optional<CGFloat> high) -> std::optional<CGFloat> {
                if (proposed || !ideal) return proposed;
                return std::max(low.value_or(0), std::min(*ideal, high.value_or(kInfinity)));
            };
            const ProposedViewSize proposed{idealOr(offered.width, f.idealWidth, f.minWidth, f.maxWidth),
                                            idealOr(offered.height, f.idealHeight, f.minHeight, f.maxHeight)};
            const bool idealWidth = !offered.width && proposed.width;
            const bool idealHeight = !offered.height && proposed.height;
            const auto offer = [](std::optional<CGFloat> fixed, std::optional<CGFloat> proposed,
                                  std::optional<CGFloat> low,
                                  std::optional<CGFloat> high) -> std::optional<CGFloat> {
                if (fixed) return fixed;
                if (!proposed) return std::nullopt;
                return std::max(low.value_or(0), std::min(*proposed, high.value_or(kInfinity)));
            };
            auto result = inner(env, {offer(f.width, proposed.width, f.minWidth, f.maxWidth),
                                      offer(f.height, proposed.height, f.minHeight, f.maxHeight)});
            // A flexible frame takes the offered length limited to its bounds; an unset bound stands
            // for the content's own length.
            const auto length = [](std::optional<CGFloat> fixed, std::optional<CGFloat> proposed,
                                   std::optional<CGFloat> low, std::optional<CGFloat> high, CGFloat content) {
                if (fixed) return *fixed;
                if (!low && !high) return content;
                const CGFloat wanted = proposed.value_or(content);
                return std::max(low.value_or(content), std::min(wanted, high.value_or(content)));
            };
            const CGSize size{idealWidth && !f.width
                                  ? *proposed.width
                                  : length(f.width, offered.width, f.minWidth, f.maxWidth, result.size.width),
                              idealHeight && !f.height ? *proposed.height
                                                       : length(f.height, offered.height, f.minHeight,
                                                                f.maxHeight, result.size.height)};
            const auto shift = aligned(result.size, size, f.alignment);
            result.contentOrigin.x += shift.x;
            result.contentOrigin.y += shift.y;
            result.size = size;
            return result;
        }
        if (const auto* background = std::get_if<modifier::Background>(&current)) {
            auto result = inner(env, offered);
            attach(node, Node::Role::background, background->view, background->alignment, env, result,
                   attachmentPath("background"));
            return result;
        }
        if (const auto* overlay = std::get_if<modifier::Overlay>(&current)) {
            auto result = inner(env, offered);
            attach(node, Node::Role::overlay, overlay->view, overlay->alignment, env, result,
                   attachmentPath("overlay"));
            return result;
        }
        if (const auto* toolbar = std::get_if<modifier::Toolbar>(&current)) {
            auto result = inner(env, offered);
            for (std::size_t i = 0; i < toolbar->items.size(); ++i) {
                node.attachments.push_back(
                    {Node::Role::toolbar,
                     render(toolbar->items[i], env, fmt::format("{}{}", attachmentPath("toolbar"), i), {})});
            }
            return result;
        }
        if (const auto* write = std::get_if<modifier::EnvironmentWrite>(&current)) {
            return withEnvironment(write->apply);
        }
        if (const auto* color = std::get_if<modifier::ForegroundColor>(&current)) {
            return withEnvironment(
                [&](EnvironmentValues& values) { values.set<ForegroundColorKey>(color->color); });
        }
        if (const auto* font = std::get_if<modifier::FontModifier>(&current)) {
            return withEnvironment([&](EnvironmentValues& values) { values.set<FontKey>(font->font); });
        }
        if (const auto* limit = std::get_if<modifier::LineLimit>(&current)) {
            return withEnvironment(
                [&](EnvironmentValues& values) { values.set<LineLimitKey>(limit->limit); });
        }
        if (const auto* alignment = std::get_if<modifier::MultilineTextAlignment>(&current)) {
            return withEnvironment([&](EnvironmentValues& values) {
                values.set<MultilineTextAlignmentKey>(alignment->alignment);
            });
        }
        if (const auto* disabled = std::get_if<modifier::Disabled>(&current)) {
            // Disabling only ever turns the flag off: an enabled view inside a disabled one stays disabled.
            return withEnvironment([&](EnvironmentValues& values) {
                if (disabled->disabled) values.set<IsEnabledKey>(false);
            });
        }
        if (const auto* scheme = std::get_if<modifier::PreferredColorScheme>(&current)) {
            return withEnvironment(
                [&](EnvironmentValues& values) { values.set<ColorSchemeKey>(scheme->scheme); });
        }
        if (const auto* style = std::get_if<modifier::ButtonStyleModifier>(&current)) {
            return withEnvironment(
                [&](EnvironmentValues& values) { values.set<ButtonStyleKey>(style->style); });
        }
        if (const auto* write = std::get_if<modifier::PreferenceWrite>(&current)) {
            auto result = inner(env, offered);
            write->apply(result.preferences);
            return result;
        }
        if (const auto* change = std::get_if<modifier::OnChange>(&current)) {
            auto result = inner(env, offered);
            node.changeObservations.push_back(
                Node::ChangeObservation{fmt::format("{}|change{}", node.path, count - 1), change->value,
                                        change->equal, change->action});
            return result;
        }
        if (const auto* fixed = std::get_if<modifier::FixedSize>(&current)) {
            return inner(env, {fixed->horizontal ? std::nullopt : offered.width,
                               fixed->vertical ? std::nullopt : offered.height});
        }
        if (const auto* change = std::get_if<modifier::OnPreferenceChange>(&current)) {
            auto result = inner(env, offered);
            node.preferenceObservations.push_back(PreferenceWatch{
                fmt::format("{}|preference{}", node.path, count - 1), change->read(result.preferences),
                change->defaultValue, change->equal, change->action});
            return result;
        }
        return inner(env, offered);  // the rest is data only
    }

    void attach(Node& node, Node::Role role, const View& view, Alignment alignment,
                const EnvironmentValues& env, Layered& content, const std::string& path) {
        auto layer = render(view, env, path, ProposedViewSize::exactly(content.size));
        layer = placedAt(layer, aligned(layer->frame.size, content.size, alignment));
        if (role == Node::Role::background) {
            auto combined = layer->preferences;
            combined.reduce(content.preferences);
            content.preferences = std::move(combined);
        } else {
            content.preferences.reduce(layer->preferences);
        }
        node.attachments.push_back({role, std::move(layer)});
    }

    Layered renderContent(const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                          Node& node) {
        node.environment = env;
        Layered result;
        const auto& children = view.children();
        const auto finish = [&](CGSize size) {
            result.size = size;
            node.contentSize = size;
            for (const auto& child : node.children) result.preferences.reduce(child->preferences);
            return result;
        };
        switch (view.kind()) {
            case NodeKind::empty:
                return finish({});
            case NodeKind::text: {
                auto& props = std::get<TextProps>(node.props);
                props.font = env.get<FontKey>();
                props.pointSize = props.font.pointSize(env);
                props.color = env.get<ForegroundColorKey>();
                props.alignment = env.get<MultilineTextAlignmentKey>();
                props.lineLimit = env.get<LineLimitKey>();
                const auto measure = env.get<TextMeasurerKey>();
                CGSize size;
                callOut([&] { size = measure(props.text, props.pointSize, offered.width, props.lineLimit); },
                        "The text measurer");
                return finish(size);
            }
            case NodeKind::image: {
                const auto& props = std::get<ImageProps>(node.props);
                return finish(props.resizable ? offered.replacingUnspecifiedDimensions(props.size)
                                              : props.size);
            }
            case NodeKind::spacer:
            case NodeKind::color:
            case NodeKind::shape:
                return finish(offered.replacingUnspecifiedDimensions());
            case NodeKind::progressView: {
                const auto& props = std::get<ProgressProps>(node.props);
                return finish(props.fraction ? CGSize{offered.width.value_or(0), 4} : CGSize{20, 20});
            }
            case NodeKind::geometryReader: {
                const auto size = offered.replacingUnspecifiedDimensions();
                View content;
                callOut([&] { content = std::get<GeometryProps>(node.props).content(GeometryProxy{size}); },
                        "A geometry reader's content");
                node.children.push_back(
                    render(content, env, node.path + "/0", ProposedViewSize::exactly(size)));
                return finish(size);
            }
            case NodeKind::component: {
                ViewContext context(*this, env, node.path);
                View body;
                const auto& props = std::get<ComponentProps>(node.props);
                callOut([&] { body = props.body(context); }, fmt::format("The body of {}", props.name));
                // An explicit id on the body is its identity, as for any child: a new id, fresh state.
                node.children.push_back(render(body, env, childPath(node.path, 0, body), offered));
                return finish(node.children.back()->frame.size);
            }
            case NodeKind::representable: {
                auto& props = std::get<RepresentableProps>(node.props);
                ViewContext context(*this, env, node.path);
                const auto key = node.path + "|view";
                auto made = std::dynamic_pointer_cast<RepresentableBox>(context.findState(key));
                if (!made) {
                    made = std::make_shared<RepresentableBox>();
                    if (props.makeCoordinator)
                        callOut([&] { made->coordinator = props.makeCoordinator(); }, "Making a coordinator");
                    context.coordinator_ = made->coordinator;
                    if (props.make)
                        callOut([&] { made->view = props.make(context); }, "Making a representable view");
                    made->dismantle = props.dismantle;
                    context.storeState(key, made);
                }
                context.coordinator_ = made->coordinator;
                props.view = made->view;
                props.coordinator = made->coordinator;
                if (props.view && props.update) {
                    callOut([&] { props.update(*props.view, context); }, "Updating a representable view");
                }
                const CGSize own = props.view ? props.view->frame().size : CGSize{};
                return finish(offered.replacingUnspecifiedDimensions(own));
            }
            case NodeKind::navigationStack: {
                if (!children.empty())
                    node.children.push_back(render(children.front(), env, node.path + "/0", offered));
                return finish(node.children.empty() ? offered.replacingUnspecifiedDimensions()
                                                    : node.children.front()->frame.size);
            }
            case NodeKind::button: {
                auto& props = std::get<ButtonProps>(node.props);
                ViewContext context(*this, env, node.path);
                props.isPressed = context.state<bool>(false).get();
                const auto style = env.get<ButtonStyleKey>();
                const View label = children.empty() ? View() : children.front();
                View body = label;
                if (style) {
                    props.styleName = style->name();
                    callOut(
                        [&] {
                            body = style->makeBody(ButtonStyleConfiguration{label, props.isPressed});
                        },
                        "A button style");
                }
                node.children.push_back(render(body, env, node.path + "/0", offered));
                return finish(node.children.back()->frame.size);
            }
            case NodeKind::textField:
            case NodeKind::textEditor:
                return finish(textInput(view.kind(), env, offered, node));
            case NodeKind::toolbarItem: {
                if (!children.empty())
                    node.children.push_back(render(children.front(), env, node.path + "/0", offered));
                return finish(node.children.empty() ? CGSize{} : node.children.front()->frame.size);
            }
            case NodeKind::scrollView: {
                const auto axis = std::get<ScrollProps>(node.props).axis;
                if (children.empty()) return finish(offered.replacingUnspecifiedDimensions());
                auto content = render(children.front(), env, childPath(node.path, 0, children.front()),
                                      makeProposal(axis, std::nullopt, across(axis, offered)));
                node.children.push_back(content);
                const auto own = content->frame.size;
                return finish(makeSize(axis, along(axis, offered).value_or(along(axis, own)),
                                       across(axis, offered).value_or(across(axis, own))));
            }
            case NodeKind::zStack: {
                const auto alignment = std::get<StackProps>(node.props).alignment;
                std::vector<std::shared_ptr<const Node>> rendered;
                CGSize size{};
                for (std::size_t i = 0; i < children.size(); ++i) {
                    rendered.push_back(
                        render(children[i], env, childPath(node.path, i, children[i]), offered));
                    size.width = std::max(size.width, rendered.back()->frame.size.width);
                    size.height = std::max(size.height, rendered.back()->frame.size.height);
                }
                for (const auto& child : rendered) {
                    node.children.push_back(placedAt(child, aligned(child->frame.size, size, alignment)));
                }
                return finish(size);
            }
            case NodeKind::vStack:
                return finish(stack(Axis::vertical, view, env, offered, node));
            case NodeKind::hStack:
                return finish(stack(Axis::horizontal, view, env, offered, node));
            case NodeKind::viewThatFits: {
                auto& props = std::get<ViewThatFitsProps>(node.props);
                const bool horizontal =
                    (static_cast<unsigned>(props.axes) & static_cast<unsigned>(Axes::horizontal)) != 0;
                const bool vertical =
                    (static_cast<unsigned>(props.axes) & static_cast<unsigned>(Axes::vertical)) != 0;
                const ProposedViewSize ideal{horizontal ? std::nullopt : offered.width,
                                             vertical ? std::nullopt : offered.height};
                if (children.empty()) return finish({});
                props.chosen = children.size() - 1;
                for (std::size_t i = 0; i < children.size(); ++i) {
                    const auto size =
                        render(children[i], env, childPath(node.path, i, children[i]), ideal)->frame.size;
                    const bool fitsWidth = !horizontal || !offered.width || size.width <= *offered.width;
                    const bool fitsHeight = !vertical || !offered.height || size.height <= *offered.height;
                    if (fitsWidth && fitsHeight) {
                        props.chosen = i;
                        break;
                    }
                }
                const auto& chosen = children[props.chosen];
                node.children.push_back(
                    render(chosen, env, childPath(node.path, props.chosen, chosen), offered));
                return finish(node.children.back()->frame.size);
            }
            case NodeKind::layout:
                return finish(customLayout(view, env, offered, node));
        }
        return finish({});
    }

    // A stack offers its children, least flexible first, an equal share of the length left along its
    // axis; spacers then share what the others leave (at least their minimum length each).
    CGSize stack(Axis axis, const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                 Node& node) {
        const auto& props = std::get<StackProps>(node.props);
        const auto& children = view.children();
        const CGFloat spacing = props.spacing.value_or(kDefaultSpacing);
        const auto count = children.size();
        if (count == 0) return {};
        const auto mainOffer = along(axis, offered);
        const auto crossOffer = across(axis, offered);
        std::vector<std::string> paths;
        std::vector<std::size_t> others;
        CGFloat spacerMinimum = 0;
        std::size_t spacers = 0;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(childPath(node.path, i, children[i]));
            if (children[i].kind() == NodeKind::spacer) {
                spacerMinimum +=
                    std::get<SpacerProps>(children[i].props()).minLength.value_or(kDefaultSpacing);
                ++spacers;
            } else {
                others.push_back(i);
            }
        }
        std::vector<std::shared_ptr<const Node>> rendered(count);
        CGFloat used = 0;
        if (mainOffer && others.size() > 1) {
            std::vector<std::pair<CGFloat, std::size_t>> flexibility;
            for (const auto i : others) {
                const auto least =
                    render(children[i], env, paths[i], makeProposal(axis, 0, crossOffer))->frame.size;
                const auto most =
                    render(children[i], env, paths[i], makeProposal(axis, kInfinity, crossOffer))->frame.size;
                flexibility.emplace_back(along(axis, most) - along(axis, least), i);
            }
            std::stable_sort(flexibility.begin(), flexibility.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            CGFloat remaining =
                std::max<CGFloat>(0, *mainOffer - spacing * static_cast<CGFloat>(count - 1) - spacerMinimum);
            std::size_t left = others.size();
            for (const auto& [flex, i] : flexibility) {
                (void)flex;
                const CGFloat share = remaining / static_cast<CGFloat>(left--);
                rendered[i] = render(children[i], env, paths[i], makeProposal(axis, share, crossOffer));
                remaining = std::max<CGFloat>(0, remaining - along(axis, rendered[i]->frame.size));
            }
        } else {
            for (const auto i : others) {
                std::optional<CGFloat> share;
                if (mainOffer) {
                    share = std::max<CGFloat>(
                        0, *mainOffer - spacing * static_cast<CGFloat>(count - 1) - spacerMinimum);
                }
                rendered[i] = render(children[i], env, paths[i], makeProposal(axis, share, crossOffer));
            }
        }
        for (const auto i : others) used += along(axis, rendered[i]->frame.size);
        const CGFloat spacingTotal = spacing * static_cast<CGFloat>(count - 1);
        CGFloat spacerLength = 0;
        if (spacers > 0) {
            const CGFloat free = mainOffer ? std::max<CGFloat>(0, *mainOffer - used - spacingTotal) : 0;
            spacerLength = free / static_cast<CGFloat>(spacers);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (children[i].kind() != NodeKind::spacer) continue;
            const CGFloat minimum =
                std::get<SpacerProps>(children[i].props()).minLength.value_or(kDefaultSpacing);
            rendered[i] = render(children[i], env, paths[i],
                                 makeProposal(axis, std::max(minimum, spacerLength), CGFloat{0}));
            used += along(axis, rendered[i]->frame.size);
        }
        CGFloat cross = 0;
        for (const auto& child : rendered) cross = std::max(cross, across(axis, child->frame.size));
        const auto size = makeSize(axis, used + spacingTotal, cross);
        CGFloat position = 0;
        for (const auto& child : rendered) {
            const CGFloat crossFraction = axis == Axis::vertical ? fraction(props.alignment.horizontal)
                                                                 : fraction(props.alignment.vertical);
            const CGFloat crossPosition = (cross - across(axis, child->frame.size)) * crossFraction;
            const CGPoint origin =
                axis == Axis::vertical ? CGPoint{crossPosition, position} : CGPoint{position, crossPosition};
            node.children.push_back(placedAt(child, origin));
            position += along(axis, child->frame.size) + spacing;
        }
        return size;
    }

    // Text inputs

    // A field grows with its text (one line, or by lines along the vertical axis); an editor takes what
    // it is offered.
    CGSize textInput(NodeKind kind, const EnvironmentValues& env, const ProposedViewSize& offered,
                     Node& node) {
        auto& props = std::get<TextFieldProps>(node.props);
        callOut([&] { props.value = props.text.get(); }, "A text input's binding");
        props.font = env.get<FontKey>();
        props.pointSize = props.font.pointSize(env);
        props.color = env.get<ForegroundColorKey>();
        props.lineSpacing = env.get<LineSpacingKey>();
        if (const auto* focus = node.modifier<modifier::Focused>()) {
            callOut([&] { props.isFocused = focus->focus.get(); }, "A focus binding");
        } else {
            props.isFocused = !focusedPath.empty() && node.path == focusedPath;
        }
        const auto measure = env.get<TextMeasurerKey>();
        const bool oneLine = kind == NodeKind::textField && props.axis != Axis::vertical;
        const std::string& shown = props.value.empty() ? props.placeholder : props.value;
        CGSize text;
        callOut(
            [&] {
                text = measure(shown, props.pointSize, oneLine ? std::nullopt : offered.width,
                               oneLine ? std::optional<int>(1) : std::nullopt);
            },
            "The text measurer");
        const CGFloat lineHeight = 1.2 * props.pointSize;
        const CGFloat lines = lineHeight > 0 ? std::max<CGFloat>(1, std::round(text.height / lineHeight)) : 1;
        const CGSize own{text.width, std::max(text.height, lineHeight) + props.lineSpacing * (lines - 1)};
        if (kind == NodeKind::textEditor) return offered.replacingUnspecifiedDimensions(own);
        return CGSize{offered.width.value_or(own.width), own.height};
    }

    void collectChanges(const Node& node, std::vector<Node::ChangeObservation>& out) const {
        for (const auto& child : node.children) collectChanges(*child, out);
        for (const auto& attachment : node.attachments) collectChanges(*attachment.node, out);
        out.insert(out.end(), node.changeObservations.begin(), node.changeObservations.end());
    }

    // After a render: each `onChange` whose value differs from what it saw in the render before runs
    // (inner views first); a watch seen for the first time only records its value.
    void runChangeCallbacks() {
        std::vector<Node::ChangeObservation> watches;
        if (tree) collectChanges(*tree, watches);
        std::set<std::string> seen;
        for (auto& watch : watches) {
            if (!seen.insert(watch.key).second) continue;
            const auto previous = changeValues.find(watch.key);
            if (previous == changeValues.end()) {
                changeValues[watch.key] = watch.value;
                continue;
            }
            if (watch.equal(previous->second, watch.value)) continue;
            previous->second = watch.value;
            callOut([&] { watch.action(watch.value); }, "A change action");
        }
        std::erase_if(changeValues, [&](const auto& entry) { return !seen.contains(entry.first); });
    }

    static bool isTextInput(const Node& node) {
        return node.kind == NodeKind::textField || node.kind == NodeKind::textEditor;
    }

    std::vector<const Node*> textInputs() const {
        if (!tree) return {};
        return tree->findAll([](const Node& node) { return isTextInput(node); });
    }

    TextInputResponder& textInputResponder() {
        if (!responder) {
            std::weak_ptr<GraphImpl> weak = weak_from_this();
            responder = std::make_shared<TextInputResponder>(
                [weak] {
                    if (auto graph = weak.lock()) graph->endEditing();
                },
                [weak](std::string_view text) {
                    if (auto graph = weak.lock()) graph->insertIntoFocused(text);
                });
        }
        return *responder;
    }

    // Follows the focus bindings after a render: a binding that now reads true takes the focus (the
    // input that had it gives it up); the focused input's binding reading false, or the input leaving
    // the tree, ends the editing.
    void syncFocus() {
        const auto inputs = textInputs();
        const Node* current = nullptr;
        for (const auto* input : inputs) {
            if (input->path == focusedPath) current = input;
        }
        if (!focusedPath.empty()) {
            const auto* focus = current ? current->modifier<modifier::Focused>() : nullptr;
            bool stillFocused = current != nullptr;
            if (focus) callOut([&] { stillFocused = focus->focus.get(); }, "A focus binding");
            if (!stillFocused) {
                focusedPath.clear();
                current = nullptr;
                if (responder) (void)responder->resignFirstResponder();
            }
        }
        for (const auto* input : inputs) {
            if (input == current) continue;
            const auto* focus = input->modifier<modifier::Focused>();
            bool wantsFocus = false;
            if (focus) callOut([&] { wantsFocus = focus->focus.get(); }, "A focus binding");
            if (!wantsFocus) continue;
            if (current) {
                if (const auto* old = current->modifier<modifier::Focused>())
                    callOut([&] { old->focus.set(false); }, "A focus binding");
            }
            focusedPath = input->path;
            (void)textInputResponder().becomeFirstResponder();
            break;
        }
    }

    // Gives the focus to the input at `path` (a tap into it, or the keyboard's driver).
    void focusInput(const Node& input) {
        if (input.path == focusedPath) return;
        if (const auto* focus = input.modifier<modifier::Focused>()) {
            callOut([&] { focus->focus.set(true); }, "A focus binding");  // the render after takes it
            dirty = true;
            return;
        }
        for (const auto* other : textInputs()) {
            if (other->path != focusedPath) continue;
            if (const auto* old = other->modifier<modifier::Focused>())
                callOut([&] { old->focus.set(false); }, "A focus binding");
        }
        focusedPath = input.path;
        (void)textInputResponder().becomeFirstResponder();
        dirty = true;
    }

    // Text put in through the responder (typing, a paste) goes at the end of the focused input's text,
    // in one write, ill-formed UTF-8 replaced.
    void insertIntoFocused(std::string_view text) {
        if (focusedPath.empty() || !tree) return;
        const auto keep = tree;  // the binding lives in the tree's nodes
        for (const auto* input : textInputs()) {
            if (input->path != focusedPath) continue;
            const auto& binding = input->get<TextFieldProps>()->text;
            std::string updated;
            const auto read = [&] {
                updated = binding.get();
                updated.reserve(updated.size() + text.size());
                foundation::appendReplacingInvalidUTF8(updated, text);
            };
            if (!callOut(read, "A text input's binding")) return;
            ++batchDepth;
            callOut([&] { binding.set(std::move(updated)); }, "A text input's binding");
            endBatch();
            return;
        }
    }

    // The first responder was asked to resign: the focused input stops editing.
    void endEditing() {
        if (focusedPath.empty()) return;
        ++batchDepth;
        for (const auto* input : textInputs()) {
            if (input->path != focusedPath) continue;
            if (const auto* focus = input->modifier<modifier::Focused>())
                callOut([&] { focus->focus.set(false); }, "A focus binding");
        }
        focusedPath.clear();
        dirty = true;
        endBatch();
    }

    CGSize customLayout(const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                        Node& node) {
        const auto& layout = std::get<LayoutProps>(node.props).layout;
        const auto& children = view.children();
        LayoutSubviews subviews;
        std::vector<std::shared_ptr<std::optional<LayoutSubview::Placement>>> placements;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < children.size(); ++i) {
            paths.push_back(childPath(node.path, i, children[i]));
            placements.push_back(std::make_shared<std::optional<LayoutSubview::Placement>>());
            subviews.emplace_back(
                [this, &env, child = children[i], path = paths.back()](const ProposedViewSize& proposal) {
                    return render(child, env, path, proposal)->frame.size;
                },
                placements.back(), env.get<LayoutDirectionKey>());
        }
        if (!layout) return {};
        CGSize size{};
        callOut([&] { size = layout->sizeThatFits(offered, subviews); }, "A layout's sizeThatFits");
        callOut(
            [&] {
                layout->placeSubviews(CGRect{{0, 0}, size}, offered, subviews);
            },
            "A layout's placeSubviews");
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto& placement = *placements[i];
            const auto proposal = placement ? placement->proposal : ProposedViewSize{};
            auto child = render(children[i], env, paths[i], proposal);
            const auto childSize = child->frame.size;
            const CGPoint origin =
                placement ? CGPoint{placement->position.x - placement->anchor.x * childSize.width,
                                    placement->position.y - placement->anchor.y * childSize.height}
                          : aligned(childSize, size, Alignment::center());
            node.children.push_back(placedAt(child, origin));
        }
        return size;
    }
};

}  // namespace detail

// ScrollViewProxy and ViewContext

void ScrollViewProxy::scrollTo(std::string id, std::optional<UnitPoint> anchor) const {
    if (auto graph = graph_.lock()) graph->scrollRequests.push_back(ScrollRequest{std::move(id), anchor});
}

void ViewContext::observe(const std::shared_ptr<ObservableObject>& model) {
    if (!model) return;
    const auto* key = model.get();
    graph_.observedNow.insert(key);
    auto found = graph_.observations.find(key);
    if (found != graph_.observations.end() && !found->second.first.expired()) return;
    std::weak_ptr<detail::GraphImpl> weakGraph = graph_.weak_from_this();
    auto subscription = model->objectWillChange().sink([weakGraph](const std::monostate&) {
        if (auto graph = weakGraph.lock()) graph->invalidate();
    });
    graph_.observations[key] = {model, std::move(subscription)};
}

ScrollViewProxy ViewContext::scrollViewProxy() const {
    return ScrollViewProxy(graph_.weak_from_this());
}

std::shared_ptr<detail::StateBoxBase> ViewContext::findState(const std::string& key) {
    graph_.touchedStates.insert(key);
    const auto found = graph_.states.find(key);
    return found != graph_.states.end() ? found->second : nullptr;
}

void ViewContext::storeState(const std::string& key, std::shared_ptr<detail::StateBoxBase> box) {
    std::weak_ptr<detail::GraphImpl> weakGraph = graph_.weak_from_this();
    box->invalidate = [weakGraph] {
        if (auto graph = weakGraph.lock()) graph->invalidate();
    };
    graph_.touchedStates.insert(key);
    graph_.states[key] = std::move(box);
}

// ViewGraph

ViewGraph::ViewGraph(View root, EnvironmentValues environment, ProposedViewSize proposal)
    : impl_(std::make_shared<detail::GraphImpl>()) {
    impl_->root = std::move(root);
    impl_->environment = std::move(environment);
    impl_->proposal = proposal;
}

ViewGraph::~ViewGraph() = default;

std::shared_ptr<const Node> ViewGraph::tree() {
    if (impl_->dirty || !impl_->tree) {
        if (impl_->batchDepth == 0 && !impl_->rendering) {
            impl_->dirty = true;
            impl_->renderNow();
        }
    }
    if (!impl_->tree) impl_->tree = std::make_shared<Node>();  // asked for while rendering: nothing yet
    return impl_->tree;
}

const Node& ViewGraph::root() {
    return *tree();
}

const View& ViewGraph::rootView() const {
    return impl_->root;
}

void ViewGraph::setRootView(View root) {
    impl_->root = std::move(root);
    impl_->invalidate();
}

const EnvironmentValues& ViewGraph::environment() const {
    return impl_->environment;
}

void ViewGraph::setEnvironment(EnvironmentValues environment) {
    impl_->environment = std::move(environment);
    impl_->invalidate();
}

ProposedViewSize ViewGraph::proposal() const {
    return impl_->proposal;
}

void ViewGraph::setProposal(ProposedViewSize proposal) {
    if (proposal == impl_->proposal) return;
    impl_->proposal = proposal;
    impl_->invalidate();
}

CGSize ViewGraph::sizeThatFits(const ProposedViewSize& proposal) {
    if (impl_->rendering) return {};
    return impl_->measureRoot(proposal);
}

std::size_t ViewGraph::renderCount() const {
    return impl_->renders;
}

std::string ViewGraph::outline(bool sizes) {
    return swiftui::outline(root(), sizes);
}

void ViewGraph::setInputGate(std::function<bool()> gate) {
    impl_->inputGate = std::move(gate);
}

bool ViewGraph::tap(std::string_view accessibilityIdentifier) {
    if (!impl_->acceptsInput()) return false;
    const auto tree = this->tree();  // kept alive while the action runs
    const auto path = tree->pathTo(accessibilityIdentifier);
    std::function<void()> action;
    if (std::any_of(path.begin(), path.end(), [](const Node* node) { return node->isHidden(); }))
        return false;
    if (!path.empty() && !path.back()->environment.get<AllowsHitTestingKey>()) return false;
    for (auto it = path.rbegin(); it != path.rend() && !action; ++it) {
        const Node& node = **it;
        if (const auto* button = node.get<ButtonProps>()) {
            if (!node.isEnabled()) return false;
            action = button->action ? button->action : [] {};
            break;
        }
        for (auto m = node.modifiers.rbegin(); m != node.modifiers.rend(); ++m) {
            if (const auto* gesture = std::get_if<modifier::OnTapGesture>(&*m);
                gesture && gesture->count == 1) {
                if (node.isEnabled()) action = gesture->action ? gesture->action : [] {};
                break;
            }
        }
        if (!action && detail::GraphImpl::isTextInput(node)) {
            if (!node.isEnabled()) return false;
            action = [impl = impl_, &node] { impl->focusInput(node); };
        }
    }
    if (!action) return false;
    ++impl_->batchDepth;
    callOut(action, "A tapped view's action");
    impl_->endBatch();
    return true;
}

bool ViewGraph::setPressed(std::string_view accessibilityIdentifier, bool pressed) {
    if (!impl_->acceptsInput()) return false;
    const auto tree = this->tree();
    const auto path = tree->pathTo(accessibilityIdentifier);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if ((*it)->kind != NodeKind::button) continue;
        const auto key = (*it)->path + "|state0";  // the button's own first slot holds its pressed state
        const auto found = impl_->states.find(key);
        if (found == impl_->states.end()) return false;
        auto box = std::dynamic_pointer_cast<detail::StateBox<bool>>(found->second);
        if (!box) return false;
        State<bool>(box).set(pressed);
        return true;
    }
    return false;
}

std::vector<ScrollRequest> ViewGraph::scrollRequests() const {
    return impl_->scrollRequests;
}

}  // namespace swiftui

namespace swiftui {

namespace {

// The text input the identifier names: that view, or the first text input inside it.
const Node* textInputNamed(const Node& root, std::string_view accessibilityIdentifier) {
    const auto* named = root.find(accessibilityIdentifier);
    if (named == nullptr) return nullptr;
    const auto inputs = named->findAll([](const Node& node) {
        return node.kind == NodeKind::textField || node.kind == NodeKind::textEditor;
    });
    return inputs.empty() ? nullptr : inputs.front();
}

}  // namespace

bool ViewGraph::focus(std::string_view accessibilityIdentifier) {
    if (!impl_->acceptsInput()) return false;
    const auto tree = this->tree();
    const auto* input = textInputNamed(*tree, accessibilityIdentifier);
    if (input == nullptr || !input->isEnabled()) return false;
    ++impl_->batchDepth;
    impl_->focusInput(*input);
    impl_->endBatch();
    return true;
}

bool ViewGraph::isFocused(std::string_view accessibilityIdentifier) {
    const auto tree = this->tree();
    const auto* input = textInputNamed(*tree, accessibilityIdentifier);
    return input != nullptr && input->get<TextFieldProps>()->isFocused;
}

bool ViewGraph::edit(std::string_view accessibilityIdentifier,
                     const std::function<std::string(const std::string&)>& change) {
    if (!focus(accessibilityIdentifier)) return false;
    const auto tree = this->tree();
    const auto* input = textInputNamed(*tree, accessibilityIdentifier);
    if (input == nullptr) return false;
    const auto& props = *input->get<TextFieldProps>();
    std::string current;
    if (!callOut([&] { current = props.text.get(); }, "A text input's binding")) return false;
    ++impl_->batchDepth;
    callOut([&] { props.text.set(change(current)); }, "A text input's binding");
    impl_->endBatch();
    return true;
}

bool ViewGraph::typeText(std::string_view accessibilityIdentifier, std::string_view text) {
    if (!focus(accessibilityIdentifier)) return false;
    const std::string typed = foundation::replacingInvalidUTF8(text);
    // One character after the other, each found from where the last one ended.
    for (std::string_view rest = typed; !rest.empty();) {
        const auto character = foundation::graphemePrefix(rest, 1);
        if (character.empty()) return false;
        rest.remove_prefix(character.size());
        if (!edit(accessibilityIdentifier, [&](const std::string& current) { return current + character; }))
            return false;
    }
    return true;
}

bool ViewGraph::replaceText(std::string_view accessibilityIdentifier, std::string text) {
    text = foundation::replacingInvalidUTF8(text);
    return edit(accessibilityIdentifier, [&](const std::string&) { return text; });
}

bool ViewGraph::deleteBackward(std::string_view accessibilityIdentifier) {
    return edit(accessibilityIdentifier, [](const std::string& current) {
        const auto count = foundation::graphemeCount(current);
        return count == 0 ? current : foundation::graphemePrefix(current, count - 1);
    });
}

}  // namespace swiftui
