#include "platform/swiftui/ViewGraph.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include <boost/asio/post.hpp>
#include <boost/container/small_vector.hpp>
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
constexpr std::size_t kMaximumSizesKept = 8;  // sizes of one view for different offers
constexpr CGFloat kInfinity = std::numeric_limits<CGFloat>::infinity();

const oslog::Logger& renderLog() {
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.swiftui", "render");
    return *logger;
}

// Runs code of others (a body, an action, a callback); what it throws is logged and goes no further.
// `whose` names the view the code belongs to, when there is one.
template <typename Body>
bool callOut(Body&& body, std::string_view what, std::string_view whose = {}) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& error) {
        renderLog().fault(fmt::format("{}{}{} threw: {}", what, whose.empty() ? "" : " ", whose, error.what()));
    } catch (...) {
        renderLog().fault(fmt::format("{}{}{} threw", what, whose.empty() ? "" : " ", whose));
    }
    return false;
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

}  // namespace

namespace detail {
struct Record;
}  // namespace detail

namespace {

// An identity: its path, one string shared by its record, its nodes and its parent's list of child
// paths (it is a string to all of them), and a link to its record while it has one, so the graph finds
// the record without hashing the path. (Made by `make_shared` only: a string has no virtual destructor.)
struct Identity : std::string {
    explicit Identity(std::string path) : std::string(std::move(path)) {}
    mutable detail::Record* record = nullptr;  // set and cleared by the graph with its record
};
using PathRef = std::shared_ptr<const Identity>;

// An explicit id within an identity path: a "/" in it would read as a level of the path.
std::string escaped(const std::string& id) {
    if (id.find_first_of("/%") == std::string::npos) return id;
    std::string out;
    for (const char c : id) {
        if (c == '/') {
            out += "%2F";
        } else if (c == '%') {
            out += "%25";
        } else {
            out += c;
        }
    }
    return out;
}

// An identity path made of its parent's and what follows, with no spare room: it is kept as long as
// the identity shows.
std::string joined(std::string_view parent, std::string_view separator, std::string_view rest) {
    std::string path;
    path.reserve(parent.size() + separator.size() + rest.size());
    path.append(parent).append(separator).append(rest);
    return path;
}

// Whether two modifiers describe the same: data compared, functions and bindings only as one shared
// link (`sameModifiers`).
template <typename M>
bool equalModifier(const M& a, const M& b) {
    if constexpr (detail::kIsBoxed<M>) return equalModifier(*a, *b);
    if constexpr (std::is_same_v<M, modifier::Padding>) return a.insets == b.insets;
    if constexpr (std::is_same_v<M, modifier::Frame>) return a.options == b.options;
    if constexpr (std::is_same_v<M, modifier::ForegroundColor>) return a.color == b.color;
    if constexpr (std::is_same_v<M, modifier::FontModifier>) return a.font == b.font;
    if constexpr (std::is_same_v<M, modifier::LineLimit>) return a.limit == b.limit;
    if constexpr (std::is_same_v<M, modifier::MultilineTextAlignment>) return a.alignment == b.alignment;
    if constexpr (std::is_same_v<M, modifier::Opacity>) return a.value == b.value;
    if constexpr (std::is_same_v<M, modifier::CornerRadius>) return a.radius == b.radius;
    if constexpr (std::is_same_v<M, modifier::Disabled>) return a.disabled == b.disabled;
    if constexpr (std::is_same_v<M, modifier::Id> || std::is_same_v<M, modifier::AccessibilityIdentifier> ||
                  std::is_same_v<M, modifier::AccessibilityLabel>)
        return a.value == b.value;
    if constexpr (std::is_same_v<M, modifier::AccessibilityTraitsChange>)
        return a.added == b.added && a.removed == b.removed;
    if constexpr (std::is_same_v<M, modifier::AccessibilityHidden>) return a.hidden == b.hidden;
    if constexpr (std::is_same_v<M, modifier::AccessibilityElement>) return a.children == b.children;
    if constexpr (std::is_same_v<M, modifier::Hidden>) return true;
    if constexpr (std::is_same_v<M, modifier::FixedSize>)
        return a.horizontal == b.horizontal && a.vertical == b.vertical;
    if constexpr (std::is_same_v<M, modifier::Animation>)
        return a.curve == b.curve && a.duration == b.duration && a.trigger == b.trigger;
    return false;
}

bool sameModifiers(const ModifierList& a, const ModifierList& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (&*x == &*y) return true;  // the links inside are shared too
        if (x->index() != y->index()) return false;
        const bool equal = std::visit(
            [&](const auto& left) {
                using M = std::decay_t<decltype(left)>;
                return equalModifier(left, std::get<M>(*y));
            },
            *x);
        if (!equal) return false;
    }
    return true;
}

// Whether `now` is a component with declared inputs equal to those `before` was made with, under equal
// modifiers: then what `before` made still stands.
bool sameInputs(const View& before, const View& now) {
    const auto* a = std::get_if<ComponentProps>(&before.props());
    const auto* b = std::get_if<ComponentProps>(&now.props());
    if (a == nullptr || b == nullptr || a->equalInputs == nullptr || b->equalInputs == nullptr) return false;
    if (a->inputsType == nullptr || b->inputsType == nullptr || *a->inputsType != *b->inputsType)
        return false;
    if (a->name != b->name) return false;
    if (a->inputs != b->inputs && !a->equalInputs(a->inputs.get(), b->inputs.get())) return false;
    return sameModifiers(before.modifiers(), now.modifiers());
}

// An offered size in 16 bytes, as a key of the sizes a record keeps: each length's bits, a quiet NaN
// that no arithmetic makes standing for none. (Compared bit for bit: 0 and -0 differ, which costs a
// measurement at most.)
class ProposalKey {
public:
    ProposalKey() : ProposalKey(ProposedViewSize{}) {}
    explicit ProposalKey(const ProposedViewSize& proposal)
        : width_(bitsOf(proposal.width)), height_(bitsOf(proposal.height)) {}
    friend bool operator==(const ProposalKey&, const ProposalKey&) = default;

private:
    static constexpr std::uint64_t kNone = 0x7ff8'dead'beef'0001ULL;
    static std::uint64_t bitsOf(std::optional<CGFloat> length) {
        return length ? std::bit_cast<std::uint64_t>(*length) : kNone;
    }
    std::uint64_t width_;
    std::uint64_t height_;
};

// A layout's list of what it works out per child, kept on the stack for up to eight children.
template <typename T>
using LayoutScratch = boost::container::small_vector<T, 8>;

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
    SharedFunction<void(uikit::UIView&, const std::shared_ptr<void>&)> dismantle;

    ~RepresentableBox() override {
        if (view && dismantle)
            callOut([&] { dismantle(*view, coordinator); }, "Dismantling a representable view");
    }
};

// What the graph keeps for one identity between renders: the inputs it was last worked out with (the
// view, by identity, and the environment, by identity), what came of them (a component's body, sizes
// by offered size, the node), and whether something inside changed since.
struct Record {
    PathRef path;  // the identity, shared with its nodes and the parent's list of its children's paths
    Record* parent = nullptr;
    View view;
    EnvironmentValues environment;
    std::size_t pass = 0;  // the render pass that last reached it
    bool hasInputs = false;
    bool dirty = false;       // its own state or an observed model changed: evaluate it again
    bool dirtyBelow = false;  // something below it is dirty: work the way down to it out again
    bool bodyValid = false;
    bool nodeValid = false;
    bool observes = false;        // its body observes models (`GraphImpl::observedBy`)
    std::uint32_t enteredAt = 0;  // its place in the pass's list of records reached
    View body;                    // a component's body, a button's styled label
    std::size_t bodyPass = 0;     // the pass that last evaluated a component's body
    // A stack offers most of its children three sizes a pass (least, most, their share): those are kept
    // without an allocation.
    boost::container::small_vector<std::pair<ProposalKey, CGSize>, 3> sizes;
    std::shared_ptr<const Node> node;
    ProposalKey nodeProposal;
    std::size_t builtPass = 0;
    std::size_t updatedPass = 0;      // a representable's last update
    std::vector<PathRef> childPaths;  // of its children (a stack's, a body, a label), for its view
    std::vector<Record*> children;    // the identities worked out below it when last built
    // Environments its modifiers derived, so an unchanged view hands the same environment down.
    struct Derived {
        const void* modifier;  // the modifier, by address (kept alive by the record's view)
        EnvironmentValues input;
        EnvironmentValues output;
    };
    std::vector<Derived> environments;
};

struct GraphImpl : std::enable_shared_from_this<GraphImpl> {
    View root;
    EnvironmentValues environment;
    ProposedViewSize proposal;
    std::shared_ptr<const Node> tree;
    const PathRef rootPath = std::make_shared<const Identity>("root");  // each graph's own: it links a record
    bool dirty = true;
    bool rootReplaced = false;  // set again, maybe with the same view: its body evaluates again
    bool rendering = false;
    int batchDepth = 0;
    std::size_t renders = 0;

    std::unordered_map<std::string_view, Record> records;  // by identity path (the record's own string)
    std::size_t pass = 0;
    Record* current = nullptr;     // the record whose view is being worked out
    int reevaluating = 0;          // bodies evaluated again in this pass around what is worked out
    std::vector<Record*> entered;  // the records this pass reached
    // Each identity reached below another in this pass, after the other's `Record::enteredAt`.
    std::vector<std::pair<std::uint32_t, Record*>> reached;
    // The models each observing record's body read (few records observe any).
    std::unordered_map<const Record*, std::vector<const ObservableObject*>> observedBy;
    std::set<std::string> textInputPaths;  // identities of the text inputs shown, checked before a render
    std::set<std::string> representables;  // identities of the representables shown, updated every render

    std::map<std::string, std::shared_ptr<StateBoxBase>> states;
    struct Observation {
        std::weak_ptr<ObservableObject> model;
        combine::AnyCancellable subscription;
        std::set<std::string> observers;  // the identities whose bodies read it
    };
    std::map<const ObservableObject*, Observation> observations;
    std::map<std::string, std::any> preferenceValues;  // the last value each watch saw
    std::vector<ScrollRequest> scrollRequests;
    std::map<std::string, std::any> changeValues;   // the last value each `onChange` saw
    std::string focusedPath;                        // the focused text input; empty: none
    std::shared_ptr<TextInputResponder> responder;  // first responder while a text input is focused
    std::set<std::string> appeared;                 // the appearance actions of what shows now
    std::function<bool()> inputGate;                // empty: input always reaches the views

    GraphImpl() = default;
    GraphImpl(const GraphImpl&) = delete;
    GraphImpl& operator=(const GraphImpl&) = delete;
    ~GraphImpl() {
        // Identities outlive the graph in the nodes a caller keeps: none may point at a record gone.
        for (auto& [path, record] : records) record.path->record = nullptr;
    }

    bool acceptsInput() const { return !inputGate || inputGate(); }

    // Invalidation

    void invalidate() {
        dirty = true;
        if (rendering || batchDepth > 0 || !tree) return;
        renderNow();
    }

    static void markDirty(Record& record) {
        record.dirty = true;
        for (auto* up = record.parent; up != nullptr; up = up->parent) up->dirtyBelow = true;
    }

    void invalidate(const std::string& path) {
        if (const auto found = records.find(path); found != records.end()) markDirty(found->second);
        invalidate();
    }

    void modelChanged(const ObservableObject* model) {
        if (const auto found = observations.find(model); found != observations.end()) {
            for (const auto& path : found->second.observers) {
                if (const auto record = records.find(path); record != records.end()) markDirty(record->second);
            }
        }
        invalidate();
    }

    void observe(Record& record, const std::shared_ptr<ObservableObject>& model) {
        const auto* key = model.get();
        auto& observation = observations[key];
        if (observation.model.expired() || observation.model.lock() != model) {
            std::weak_ptr<GraphImpl> weakGraph = weak_from_this();
            observation.model = model;
            observation.subscription = model->objectWillChange().sink([weakGraph, key](const std::monostate&) {
                if (auto graph = weakGraph.lock()) graph->modelChanged(key);
            });
        }
        if (observation.observers.insert(*record.path).second) {
            observedBy[&record].push_back(key);
            record.observes = true;
        }
    }

    void forgetObservations(Record& record) {
        if (!record.observes) return;
        record.observes = false;
        const auto models = observedBy.find(&record);
        if (models == observedBy.end()) return;
        for (const auto* model : models->second) {
            const auto found = observations.find(model);
            if (found == observations.end()) continue;
            found->second.observers.erase(*record.path);
            if (found->second.observers.empty()) observations.erase(found);
        }
        observedBy.erase(models);
    }

    // A text input shows its binding's text and its focus: when either changed since it was built, it
    // is built again (whatever wrote the binding).
    void checkTextInputs() {
        for (const auto& path : textInputPaths) {
            const auto found = records.find(path);
            if (found == records.end() || !found->second.node) continue;
            auto& record = found->second;
            const auto* props = record.node->get<TextFieldProps>();
            if (props == nullptr) continue;
            std::string value;
            callOut([&] { value = props->text.get(); }, "A text input's binding");
            if (value != props->value || focusOf(*record.node) != props->isFocused) markDirty(record);
        }
    }

    bool focusOf(const Node& node) const {
        bool focused = false;
        if (const auto* focus = node.modifier<modifier::Focused>()) {
            callOut([&] { focused = focus->focus.get(); }, "A focus binding");
        } else {
            focused = !focusedPath.empty() && node.path() == focusedPath;
        }
        return focused;
    }

    // Rendering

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

    void beginPass() {
        rendering = true;
        ++pass;
        entered.clear();
        reached.clear();
        current = nullptr;
    }

    void renderPass() {
        checkTextInputs();
        if (rootReplaced) {
            rootReplaced = false;
            if (const auto found = records.find(*rootPath); found != records.end()) markDirty(found->second);
        }
        beginPass();
        tree = build(root, environment, rootPath, proposal, {0, 0});
        updateRepresentables();
        // The identities a rebuilt view no longer shows go, with their state.
        endPass([&](Record& record, std::span<Record* const> now) {
            if (record.builtPass == pass) {
                for (auto* child : record.children) {
                    if (child->pass != pass) drop(*child);
                }
                record.children.assign(now.begin(), now.end());
            } else {
                addChildren(record, now);
            }
        });
        ++renders;
        rendering = false;
    }

    CGSize measureRoot(const ProposedViewSize& offered) {
        beginPass();
        const auto size = measure(root, environment, rootPath, offered);
        endPass(addChildren);
        rendering = false;
        return size;
    }

    // Hands each record this pass reached, with what it reached below it in this pass, to `settle`
    // (in the order entered); then the pass's lists go, so a shown tree keeps no room for them.
    template <typename Settle>
    void endPass(Settle&& settle) {
        // A counting sort by the record reached below: records are numbered in the order entered.
        std::vector<std::uint32_t> start(entered.size() + 1, 0);
        for (const auto& [at, child] : reached) ++start[at + 1];
        for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        std::vector<Record*> below(reached.size());
        auto next = start;
        for (const auto& [at, child] : reached) below[next[at]++] = child;
        for (std::size_t i = 0; i < entered.size(); ++i)
            settle(*entered[i],
                   std::span<Record* const>(below.data() + start[i], below.data() + start[i + 1]));
        entered = {};
        reached = {};
    }

    static void addChildren(Record& record, std::span<Record* const> now) {
        for (auto* child : now) {
            if (std::find(record.children.begin(), record.children.end(), child) == record.children.end())
                record.children.push_back(child);
        }
    }

    // A representable's `update` runs at every render, also when its node was kept.
    void updateRepresentables() {
        for (const auto& path : representables) {
            const auto found = records.find(path);
            if (found == records.end() || found->second.updatedPass == pass || !found->second.node) continue;
            auto& record = found->second;
            const auto* props = detail::alternativeAs<RepresentableProps>(record.view.props());
            const auto* shown = record.node->get<RepresentableProps>();
            if (props == nullptr || shown == nullptr || !shown->view || !props->update) continue;
            record.updatedPass = pass;
            ViewContext context(*this, record.node->environment, record.path);
            context.coordinator_ = shown->coordinator;
            callOut([&] { props->update(*shown->view, context); }, "Updating a representable view");
        }
    }

    // Forgets the identity of `record` and every identity below it, with their state (and takes it off
    // the list of `parent`, when given). What is below an identity is on its list of children.
    void drop(Record& record, Record* parent = nullptr) {
        if (parent != nullptr) std::erase(parent->children, &record);
        const PathRef path = record.path;  // the records' keys go with them
        std::vector<Record*> gone{&record};
        for (std::size_t i = 0; i < gone.size(); ++i) {
            for (auto* child : gone[i]->children) gone.push_back(child);
        }
        for (auto* each : gone) {
            each->path->record = nullptr;
            forgetObservations(*each);
            textInputPaths.erase(*each->path);
            representables.erase(*each->path);
            const PathRef key = each->path;
            records.erase(std::string_view(*key));
        }
        const auto below = *path + "/";
        const auto end = *path + "0";  // the first key after those starting with "path/"
        states.erase(states.lower_bound(*path + "|"), states.lower_bound(*path + "}"));
        states.erase(states.lower_bound(below), states.lower_bound(end));
    }

    // The shared string of the identity `path`: the record's, when there is one.
    PathRef pathRef(std::string path) const {
        if (const auto found = records.find(path); found != records.end()) return found->second.path;
        return std::make_shared<const Identity>(std::move(path));
    }

    // The record of the identity `path`, made when it has none. Only the record's own identity links
    // it: another string of the same path is found by it.
    Record& recordOf(const PathRef& path) {
        auto [it, made] = records.try_emplace(std::string_view(*path));
        Record& record = it->second;
        if (made) record.path = path;
        if (record.path == path) path->record = &record;
        return record;
    }

    // The record of `path`, reached in this pass with `view` and `environment`; the first reach in a
    // pass compares them with what it was last worked out with.
    Record& enter(const PathRef& path, const View& view, const EnvironmentValues& env) {
        Record* found = path->record != nullptr ? path->record : &recordOf(path);
        if (found->pass != pass && found->hasInputs && found->view.kind() != view.kind()) {
            drop(*found, found->parent);  // another kind of view in its place: a new identity
            found = &recordOf(path);
        }
        Record& record = *found;
        if (record.pass == pass) return record;
        record.pass = pass;
        record.parent = current;
        if (current != nullptr) reached.emplace_back(current->enteredAt, &record);
        record.enteredAt = static_cast<std::uint32_t>(entered.size());
        entered.push_back(&record);
        // Below a body evaluated again everything is worked out again: what it hands down may read
        // what changed (a binding, a model) without being a new view.
        // A component with declared inputs is the exception: its body reads nothing else, so equal
        // inputs leave it (and what it made) as it was. It keeps the view it was worked out with, so
        // later it is compared by its inputs too, not only below a body evaluated again. An
        // environment written anew with equal values counts as the one it was worked out with, which
        // it keeps (what it derived stays shared).
        const bool same = record.hasInputs &&
                          ((reevaluating == 0 && record.view.isIdentical(view)) ||
                           (record.view.kind() == NodeKind::component && sameInputs(record.view, view))) &&
                          (record.environment.isIdentical(env) || record.environment.isEquivalent(env));
        if (!same) {
            record.view = view;
            record.environment = env;
            record.hasInputs = true;
            record.environments.clear();
            record.childPaths.clear();
        }
        if (!same || record.dirty) record.bodyValid = false;
        if (!same || record.dirty || record.dirtyBelow) {
            record.sizes.clear();
            record.nodeValid = false;
        }
        record.dirty = false;
        record.dirtyBelow = false;
        return record;
    }

    CGSize measure(const View& view, const EnvironmentValues& env, const PathRef& path,
                   const ProposedViewSize& offered) {
        Record& record = enter(path, view, env);
        const ProposalKey key(offered);
        if (record.nodeValid && record.nodeProposal == key) return record.node->frame.size;
        for (const auto& [proposed, size] : record.sizes) {
            if (proposed == key) return size;
        }
        if (record.sizes.size() >= kMaximumSizesKept) record.sizes.clear();
        Record* const outer = std::exchange(current, &record);
        const auto size = layout(record.view, record.view.modifiers().begin(), record.environment, offered,
                                 record, nullptr)
                              .size;
        current = outer;
        record.sizes.emplace_back(key, size);
        return size;
    }

    std::shared_ptr<const Node> build(const View& view, const EnvironmentValues& env, const PathRef& path,
                                      const ProposedViewSize& offered, CGPoint origin) {
        Record& record = enter(path, view, env);
        if (record.nodeValid && record.nodeProposal == ProposalKey(offered)) {
            if (!(record.node->frame.origin == origin)) {
                auto moved = std::make_shared<Node>(*record.node);
                moved->frame.origin = origin;
                record.node = std::move(moved);
            }
            return record.node;
        }
        auto node = std::make_shared<Node>();
        node->kind = record.view.kind();
        node->props = record.view.props();
        node->modifiers = record.view.modifiers();
        node->identity = record.path;
        Record* const outer = std::exchange(current, &record);
        auto layered =
            layout(record.view, node->modifiers.begin(), record.environment, offered, record, node.get());
        current = outer;
        node->frame = CGRect{origin, layered.size};
        node->contentOrigin = layered.contentOrigin;
        node->preferences = std::move(layered.preferences);
        unsigned holds = 0;
        if (isTextInput(*node)) holds |= Node::textInput;
        if (node->watches && !node->watches->preferences.empty()) holds |= Node::preferenceWatch;
        if (node->watches && !node->watches->changes.empty()) holds |= Node::changeWatch;
        for (const auto& each : node->modifiers) {
            if (std::holds_alternative<modifier::OnAppear>(each) ||
                detail::modifierAs<modifier::TaskModifier>(each) != nullptr)
                holds |= Node::appearance;
        }
        for (const auto& child : node->children) holds |= child->holds;
        for (const auto& attachment : node->attachments) holds |= attachment.node->holds;
        node->holds = holds;
        // (A record keeps its kind: another kind in its place is a new identity, and dropping one takes
        // it off this list.)
        if (isTextInput(*node)) textInputPaths.insert(*path);
        record.node = node;
        record.nodeProposal = ProposalKey(offered);
        record.nodeValid = true;
        record.builtPass = pass;
        return node;
    }

    const PathRef& childPath(Record& record, std::size_t index) {
        const auto& children = record.view.children();
        if (record.childPaths.size() != children.size()) {
            record.childPaths.clear();
            record.childPaths.reserve(children.size());
            for (std::size_t i = 0; i < children.size(); ++i)
                record.childPaths.push_back(pathRef(childPath(*record.path, i, children[i])));
        }
        return record.childPaths[index];
    }

    static std::string childPath(const std::string& parent, std::size_t index, const View& child) {
        if (const auto* identity = explicitId(child)) return joined(parent, "/#", escaped(identity->value));
        return joined(parent, "/", std::to_string(index));
    }

    static const modifier::Id* explicitId(const View& view) {
        for (const auto& each : view.modifiers()) {
            if (const auto* identity = detail::modifierAs<modifier::Id>(each)) return identity;
        }
        return nullptr;
    }

    // The path of the one view below a button, a container of one or a geometry reader, kept with it.
    const PathRef& onlyChildPath(Record& record) {
        if (record.childPaths.size() != 1)
            record.childPaths.assign(1, pathRef(joined(*record.path, "/0", {})));
        return record.childPaths.front();
    }

    // The path of a component's body, kept with it while the body it names it after is the same: a body
    // evaluated again keeps it unless an explicit id changed it.
    const PathRef& bodyPath(Record& record, const View& body) {
        auto& paths = record.childPaths;
        if (paths.size() == 1) {
            const auto& kept = *paths.front();
            const auto& parent = *record.path;
            if (record.bodyPass != pass) return paths.front();
            const auto* identity = explicitId(body);
            if (identity == nullptr && kept.size() == parent.size() + 2 && kept.starts_with(parent) &&
                kept.ends_with("/0"))
                return paths.front();
            if (identity != nullptr && kept == childPath(parent, 0, body)) return paths.front();
        }
        paths.assign(1, pathRef(childPath(*record.path, 0, body)));
        return paths.front();
    }

    // The environment a modifier hands inwards, kept while the view and what it was given stay the same.
    template <typename Change>
    EnvironmentValues derive(Record& record, const void* link, const EnvironmentValues& env,
                             Change&& change) {
        for (const auto& derived : record.environments) {
            if (derived.modifier == link && derived.input.isIdentical(env)) return derived.output;
        }
        auto changed = env;
        change(changed);
        record.environments.push_back(Record::Derived{link, env, changed});
        return changed;
    }

    // One modifier being laid out: what it was given, and the way on to the modifiers inside it.
    struct ModifierStep {
        const View& view;
        ModifierList::iterator link;
        const EnvironmentValues& env;
        const ProposedViewSize& offered;
        Record& record;
        Node* node;  // null while measuring
    };

    // The modifiers from `link` (outermost first) inwards, then the content: the size for `offered`, and
    // with `node` the node's children, attachments and observations.
    Layered layout(const View& view, ModifierList::iterator link, const EnvironmentValues& env,
                   const ProposedViewSize& offered, Record& record, Node* node) {
        if (link == ModifierList::iterator()) return content(view, env, offered, record, node);
        const ModifierStep step{view, link, env, offered, record, node};
        return std::visit([&](const auto& modifier) { return apply(modifier, step); }, *link);
    }

    // What is inside the step's modifier, given `env` and offered `offer`.
    Layered inner(const ModifierStep& step, const EnvironmentValues& env, const ProposedViewSize& offer) {
        auto next = step.link;
        ++next;
        return layout(step.view, next, env, offer, step.record, step.node);
    }

    // What is inside, with the environment `change` makes of the step's (kept with the record).
    template <typename Change>
    Layered withEnvironment(const ModifierStep& step, Change&& change) {
        return inner(step, derive(step.record, &*step.link, step.env, std::forward<Change>(change)),
                     step.offered);
    }

    static std::string attachmentPath(const ModifierStep& step, std::string_view role) {
        return joined(*step.record.path, "/", std::string(role) + std::to_string(step.link.index()));
    }

    static Node::Watches& watchesOf(Node& node) {
        if (!node.watches) node.watches = std::make_shared<Node::Watches>();
        return *node.watches;
    }

    template <typename Modifier>
    Layered apply(const Boxed<Modifier>& boxed, const ModifierStep& step) {
        return apply(*boxed, step);
    }

    // The rest is data only: read from the node.
    template <typename Modifier>
    Layered apply(const Modifier&, const ModifierStep& step) {
        return inner(step, step.env, step.offered);
    }

    Layered apply(const modifier::Padding& padding, const ModifierStep& step) {
        const auto& e = padding.insets;
        const auto& offered = step.offered;
        auto result =
            inner(step, step.env,
                  {shrink(offered.width, e.leading + e.trailing), shrink(offered.height, e.top + e.bottom)});
        result.size.width += e.leading + e.trailing;
        result.size.height += e.top + e.bottom;
        result.contentOrigin.x += e.leading;
        result.contentOrigin.y += e.top;
        return result;
    }

    Layered apply(const modifier::Frame& frame, const ModifierStep& step) {
        const auto& f = frame.options;
        const auto& offered = step.offered;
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
        auto result = inner(step, step.env,
                            {offer(f.width, proposed.width, f.minWidth, f.maxWidth),
                             offer(f.height, proposed.height, f.minHeight, f.maxHeight)});
        // A flexible frame takes the offered length limited to its bounds; an unset bound stands for the
        // content's own length.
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

    Layered apply(const modifier::Background& background, const ModifierStep& step) {
        auto result = inner(step, step.env, step.offered);
        if (step.node != nullptr)
            attach(*step.node, Node::Role::background, background.view, background.alignment, step.env,
                   result, pathRef(attachmentPath(step, "background")));
        return result;
    }

    Layered apply(const modifier::Overlay& overlay, const ModifierStep& step) {
        auto result = inner(step, step.env, step.offered);
        if (step.node != nullptr)
            attach(*step.node, Node::Role::overlay, overlay.view, overlay.alignment, step.env, result,
                   pathRef(attachmentPath(step, "overlay")));
        return result;
    }

    Layered apply(const modifier::Toolbar& toolbar, const ModifierStep& step) {
        auto result = inner(step, step.env, step.offered);
        if (step.node != nullptr) {
            const auto base = attachmentPath(step, "toolbar");
            for (std::size_t i = 0; i < toolbar.items.size(); ++i) {
                step.node->attachments.push_back(
                    {Node::Role::toolbar,
                     build(toolbar.items[i], step.env, pathRef(joined(base, "", std::to_string(i))), {}, {})});
            }
        }
        return result;
    }

    Layered apply(const modifier::EnvironmentWrite& write, const ModifierStep& step) {
        return withEnvironment(step, write.apply);
    }

    Layered apply(const modifier::ForegroundColor& color, const ModifierStep& step) {
        return withEnvironment(
            step, [&](EnvironmentValues& values) { values.set<ForegroundColorKey>(color.color); });
    }

    Layered apply(const modifier::FontModifier& font, const ModifierStep& step) {
        return withEnvironment(step, [&](EnvironmentValues& values) { values.set<FontKey>(font.font); });
    }

    Layered apply(const modifier::LineLimit& limit, const ModifierStep& step) {
        return withEnvironment(step,
                               [&](EnvironmentValues& values) { values.set<LineLimitKey>(limit.limit); });
    }

    Layered apply(const modifier::MultilineTextAlignment& alignment, const ModifierStep& step) {
        return withEnvironment(step, [&](EnvironmentValues& values) {
            values.set<MultilineTextAlignmentKey>(alignment.alignment);
        });
    }

    Layered apply(const modifier::Disabled& disabled, const ModifierStep& step) {
        // Disabling only ever turns the flag off: an enabled view inside a disabled one stays disabled.
        if (!disabled.disabled) return inner(step, step.env, step.offered);
        return withEnvironment(step, [](EnvironmentValues& values) { values.set<IsEnabledKey>(false); });
    }

    Layered apply(const modifier::PreferredColorScheme& scheme, const ModifierStep& step) {
        return withEnvironment(step,
                               [&](EnvironmentValues& values) { values.set<ColorSchemeKey>(scheme.scheme); });
    }

    Layered apply(const modifier::ButtonStyleModifier& style, const ModifierStep& step) {
        return withEnvironment(step,
                               [&](EnvironmentValues& values) { values.set<ButtonStyleKey>(style.style); });
    }

    Layered apply(const modifier::PreferenceWrite& write, const ModifierStep& step) {
        auto result = inner(step, step.env, step.offered);
        if (step.node != nullptr) write.apply(result.preferences);
        return result;
    }

    Layered apply(const modifier::OnChange& change, const ModifierStep& step) {
        auto result = inner(step, step.env, step.offered);
        if (step.node != nullptr)
            watchesOf(*step.node)
                .changes.push_back(Node::ChangeObservation{
                    fmt::format("{}|change{}", *step.record.path, step.link.index()), &change});
        return result;
    }

    Layered apply(const modifier::FixedSize& fixed, const ModifierStep& step) {
        return inner(step, step.env,
                     {fixed.horizontal ? std::nullopt : step.offered.width,
                      fixed.vertical ? std::nullopt : step.offered.height});
    }

    Layered apply(const modifier::OnPreferenceChange& change, const ModifierStep& step) {
        auto result = inner(step, step.env, step.offered);
        if (step.node != nullptr)
            watchesOf(*step.node)
                .preferences.push_back(PreferenceWatch{
                    fmt::format("{}|preference{}", *step.record.path, step.link.index()),
                    change.read(result.preferences), change.defaultValue, change.equal, change.action});
        return result;
    }

    void attach(Node& node, Node::Role role, const View& view, Alignment alignment,
                const EnvironmentValues& env, Layered& content, const PathRef& path) {
        const auto offer = ProposedViewSize::exactly(content.size);
        const auto size = measure(view, env, path, offer);
        auto layer = build(view, env, path, offer, aligned(size, content.size, alignment));
        if (role == Node::Role::background) {
            auto combined = layer->preferences;
            combined.reduce(content.preferences);
            content.preferences = std::move(combined);
        } else {
            content.preferences.reduce(layer->preferences);
        }
        node.attachments.push_back({role, std::move(layer)});
    }

    // A component's body, evaluated again only when its view, environment or state changed.
    // (`env`: what the view's modifiers hand its content, the same while the record's inputs are.)
    const View& componentBody(Record& record, const EnvironmentValues& env) {
        if (record.bodyValid) return record.body;
        forgetObservations(record);
        ViewContext context(*this, env, record.path);
        View body;
        const auto& props = std::get<ComponentProps>(record.view.props());
        callOut(
            [&] {
                if (props.body) body = props.body(context);
            },
            "The body of", props.name);
        record.body = std::move(body);
        record.bodyValid = true;
        record.bodyPass = pass;
        return record.body;
    }

    // A button's first state slot holds whether it is pressed (`ViewGraph::setPressed`).
    std::shared_ptr<StateBox<bool>> pressedState(Record& record) {
        const auto key = *record.path + "|state0";
        if (const auto found = states.find(key); found != states.end())
            return std::dynamic_pointer_cast<StateBox<bool>>(found->second);
        ViewContext context(*this, record.environment, record.path);
        (void)context.state<bool>(false);
        return std::dynamic_pointer_cast<StateBox<bool>>(states[key]);
    }

    // A button's label as its style draws it.
    const View& buttonBody(Record& record, const EnvironmentValues& env) {
        if (record.bodyValid) return record.body;
        const auto& children = record.view.children();
        const View label = children.empty() ? View() : children.front();
        View body = label;
        const auto* style = env.find<ButtonStyleKey>();
        if (style != nullptr && *style) {
            const auto pressed = pressedState(record);
            const bool isPressed = pressed && pressed->value;
            callOut([&] { body = (*style)->makeBody(ButtonStyleConfiguration{label, isPressed}); },
                    "A button style");
        }
        record.body = std::move(body);
        record.bodyValid = true;
        return record.body;
    }

    // One child at `path`, at the parent's content origin: measured, or with `node` built into it.
    CGSize single(const View& child, const EnvironmentValues& env, const PathRef& path,
                  const ProposedViewSize& offered, Node* node) {
        if (node == nullptr) return measure(child, env, path, offered);
        node->children.push_back(build(child, env, path, offered, {0, 0}));
        return node->children.back()->frame.size;
    }

    // A view's content being laid out, inside its modifiers.
    struct ContentStep {
        const View& view;
        const EnvironmentValues& env;
        const ProposedViewSize& offered;
        Record& record;
        Node* node;  // null while measuring
    };

    Layered content(const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                    Record& record, Node* node) {
        if (node != nullptr) node->environment = env;
        Layered result;
        result.size = contentSize(ContentStep{view, env, offered, record, node});
        if (node != nullptr) {
            node->contentSize = result.size;
            for (const auto& child : node->children) {
                if (child->preferences.isEmpty()) continue;
                result.preferences.reduce(child->preferences);
            }
        }
        return result;
    }

    CGSize contentSize(const ContentStep& step) {
        switch (step.view.kind()) {
            case NodeKind::empty:
                return {};
            case NodeKind::text:
                return textContent(step);
            case NodeKind::image:
                return imageContent(step);
            case NodeKind::spacer:
            case NodeKind::color:
            case NodeKind::shape:
                return step.offered.replacingUnspecifiedDimensions();
            case NodeKind::progressView:
                return progressContent(step);
            case NodeKind::geometryReader:
                return geometryReaderContent(step);
            case NodeKind::component:
                return componentContent(step);
            case NodeKind::representable:
                return representable(step.view, step.env, step.offered, step.record, step.node);
            case NodeKind::navigationStack:
                return onlyChildContent(step, step.offered.replacingUnspecifiedDimensions());
            case NodeKind::button:
                return buttonContent(step);
            case NodeKind::textField:
            case NodeKind::textEditor:
                return textInput(step.view, step.env, step.offered, step.node);
            case NodeKind::toolbarItem:
                return onlyChildContent(step, {});
            case NodeKind::scrollView:
                return scrollContent(step);
            case NodeKind::zStack:
                return zStackContent(step);
            case NodeKind::vStack:
                return stack(Axis::vertical, step.view, step.env, step.offered, step.record, step.node);
            case NodeKind::hStack:
                return stack(Axis::horizontal, step.view, step.env, step.offered, step.record, step.node);
            case NodeKind::viewThatFits:
                return viewThatFitsContent(step);
            case NodeKind::layout:
                return customLayout(step.view, step.env, step.offered, step.record, step.node);
        }
        return {};
    }

    CGSize textContent(const ContentStep& step) {
        const auto& env = step.env;
        const auto& text = std::get<TextProps>(step.view.props()).text;
        const auto font = env.get<FontKey>();
        const auto pointSize = font.pointSize(env);
        const auto lineLimit = env.get<LineLimitKey>();
        CGSize size;
        const auto* measurer = env.find<TextMeasurerKey>();
        const auto width = step.offered.width;
        callOut(
            [&] {
                size = measurer != nullptr ? (*measurer)(text, pointSize, width, lineLimit)
                                           : defaultTextMeasure(text, pointSize, width, lineLimit);
            },
            "The text measurer");
        if (step.node != nullptr) {
            auto& props = std::get<TextProps>(step.node->props);
            props.font = font;
            props.pointSize = pointSize;
            props.color = env.get<ForegroundColorKey>();
            props.alignment = env.get<MultilineTextAlignmentKey>();
            props.lineLimit = lineLimit;
        }
        return size;
    }

    static CGSize imageContent(const ContentStep& step) {
        const auto& props = std::get<ImageProps>(step.view.props());
        return props.resizable ? step.offered.replacingUnspecifiedDimensions(props.size) : props.size;
    }

    static CGSize progressContent(const ContentStep& step) {
        const auto& props = std::get<ProgressProps>(step.view.props());
        return props.fraction ? CGSize{step.offered.width.value_or(0), 4} : CGSize{20, 20};
    }

    CGSize geometryReaderContent(const ContentStep& step) {
        const auto size = step.offered.replacingUnspecifiedDimensions();
        if (step.node != nullptr) {
            View content;
            const auto& make = std::get<GeometryProps>(step.view.props()).content;
            callOut(
                [&] {
                    if (make) content = make(GeometryProxy{size});
                },
                "A geometry reader's content");
            step.node->children.push_back(
                build(content, step.env, onlyChildPath(step.record), ProposedViewSize::exactly(size), {}));
        }
        return size;
    }

    CGSize componentContent(const ContentStep& step) {
        // An explicit id on the body is its identity, as for any child: a new id, fresh state.
        const View body = componentBody(step.record, step.env);
        // Below a body evaluated again everything is worked out again; below one kept (its declared
        // inputs unchanged), views are compared by identity again.
        const int outer = std::exchange(reevaluating, step.record.bodyPass == pass ? reevaluating + 1 : 0);
        const auto size = single(body, step.env, bodyPath(step.record, body), step.offered, step.node);
        reevaluating = outer;
        return size;
    }

    // A container of one child (a navigation stack, a toolbar item); `none` without it.
    CGSize onlyChildContent(const ContentStep& step, CGSize none) {
        const auto& children = step.view.children();
        if (children.empty()) return none;
        return single(children.front(), step.env, onlyChildPath(step.record), step.offered, step.node);
    }

    CGSize buttonContent(const ContentStep& step) {
        const View body = buttonBody(step.record, step.env);
        if (step.node != nullptr) {
            auto& props = std::get<ButtonProps>(step.node->props);
            if (const auto* style = step.env.find<ButtonStyleKey>(); style != nullptr && *style)
                props.styleName = (*style)->name();
            const auto pressed = pressedState(step.record);
            props.isPressed = pressed && pressed->value;
        }
        return single(body, step.env, onlyChildPath(step.record), step.offered, step.node);
    }

    CGSize scrollContent(const ContentStep& step) {
        const auto& children = step.view.children();
        const auto& offered = step.offered;
        const auto axis = std::get<ScrollProps>(step.view.props()).axis;
        if (children.empty()) return offered.replacingUnspecifiedDimensions();
        const auto own = single(children.front(), step.env, childPath(step.record, 0),
                                makeProposal(axis, std::nullopt, across(axis, offered)), step.node);
        return makeSize(axis, along(axis, offered).value_or(along(axis, own)),
                        across(axis, offered).value_or(across(axis, own)));
    }

    CGSize zStackContent(const ContentStep& step) {
        const auto& children = step.view.children();
        const auto alignment = std::get<StackProps>(step.view.props()).alignment;
        LayoutScratch<CGSize> sizes;
        CGSize size{};
        for (std::size_t i = 0; i < children.size(); ++i) {
            sizes.push_back(measure(children[i], step.env, childPath(step.record, i), step.offered));
            size.width = std::max(size.width, sizes.back().width);
            size.height = std::max(size.height, sizes.back().height);
        }
        if (step.node != nullptr) {
            for (std::size_t i = 0; i < children.size(); ++i)
                step.node->children.push_back(build(children[i], step.env, childPath(step.record, i),
                                                    step.offered, aligned(sizes[i], size, alignment)));
        }
        return size;
    }

    CGSize viewThatFitsContent(const ContentStep& step) {
        const auto& children = step.view.children();
        const auto& offered = step.offered;
        const auto axes = std::get<ViewThatFitsProps>(step.view.props()).axes;
        const bool horizontal = (static_cast<unsigned>(axes) & static_cast<unsigned>(Axes::horizontal)) != 0;
        const bool vertical = (static_cast<unsigned>(axes) & static_cast<unsigned>(Axes::vertical)) != 0;
        const ProposedViewSize ideal{horizontal ? std::nullopt : offered.width,
                                     vertical ? std::nullopt : offered.height};
        if (children.empty()) return {};
        std::size_t chosen = children.size() - 1;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto size = measure(children[i], step.env, childPath(step.record, i), ideal);
            const bool fitsWidth = !horizontal || !offered.width || size.width <= *offered.width;
            const bool fitsHeight = !vertical || !offered.height || size.height <= *offered.height;
            if (fitsWidth && fitsHeight) {
                chosen = i;
                break;
            }
        }
        if (step.node != nullptr) std::get<ViewThatFitsProps>(step.node->props).chosen = chosen;
        return single(children[chosen], step.env, childPath(step.record, chosen), offered, step.node);
    }

    CGSize representable(const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                         Record& record, Node* node) {
        const auto& props = *detail::alternativeAs<RepresentableProps>(view.props());
        ViewContext context(*this, env, record.path);
        const auto key = *record.path + "|view";
        auto made = std::dynamic_pointer_cast<RepresentableBox>(context.findState(key));
        if (!made) {
            made = std::make_shared<RepresentableBox>();
            if (props.makeCoordinator)
                callOut([&] { made->coordinator = props.makeCoordinator(); }, "Making a coordinator");
            context.coordinator_ = made->coordinator;
            if (props.make) callOut([&] { made->view = props.make(context); }, "Making a representable view");
            made->dismantle = props.dismantle;
            context.storeState(key, made);
        }
        context.coordinator_ = made->coordinator;
        if (made->view && props.update && record.updatedPass != pass) {
            record.updatedPass = pass;
            callOut([&] { props.update(*made->view, context); }, "Updating a representable view");
        }
        representables.insert(*record.path);
        if (node != nullptr) {
            auto& resolved = *detail::alternativeAs<RepresentableProps>(node->props);
            resolved.view = made->view;
            resolved.coordinator = made->coordinator;
        }
        const CGSize own = made->view ? made->view->frame().size : CGSize{};
        return offered.replacingUnspecifiedDimensions(own);
    }

    // A stack offers its children, least flexible first, an equal share of the length left along its
    // axis; spacers then share what the others leave (at least their minimum length each).
    CGSize stack(Axis axis, const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                 Record& record, Node* node) {
        const auto& props = std::get<StackProps>(view.props());
        const auto& children = view.children();
        const CGFloat spacing = props.spacing.value_or(kDefaultSpacing);
        const auto count = children.size();
        if (count == 0) return {};
        const auto mainOffer = along(axis, offered);
        const auto crossOffer = across(axis, offered);
        // Scratch of this layout: on the stack for the usual few children.
        LayoutScratch<std::size_t> others;
        CGFloat spacerMinimum = 0;
        std::size_t spacers = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (children[i].kind() == NodeKind::spacer) {
                spacerMinimum += std::get<SpacerProps>(children[i].props()).minLength.value_or(kDefaultSpacing);
                ++spacers;
            } else {
                others.push_back(i);
            }
        }
        LayoutScratch<ProposedViewSize> proposals(count);
        LayoutScratch<CGSize> sizes(count);
        const auto place = [&](std::size_t i, const ProposedViewSize& proposal) {
            proposals[i] = proposal;
            sizes[i] = measure(children[i], env, childPath(record, i), proposal);
        };
        if (mainOffer && others.size() > 1) {
            LayoutScratch<std::pair<CGFloat, std::size_t>> flexibility;
            for (const auto i : others) {
                const auto& path = childPath(record, i);
                const auto least = measure(children[i], env, path, makeProposal(axis, 0, crossOffer));
                const auto most = measure(children[i], env, path, makeProposal(axis, kInfinity, crossOffer));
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
                place(i, makeProposal(axis, share, crossOffer));
                remaining = std::max<CGFloat>(0, remaining - along(axis, sizes[i]));
            }
        } else {
            std::optional<CGFloat> share;
            if (mainOffer)
                share = std::max<CGFloat>(0, *mainOffer - spacing * static_cast<CGFloat>(count - 1) - spacerMinimum);
            for (const auto i : others) place(i, makeProposal(axis, share, crossOffer));
        }
        CGFloat used = 0;
        for (const auto i : others) used += along(axis, sizes[i]);
        const CGFloat spacingTotal = spacing * static_cast<CGFloat>(count - 1);
        CGFloat spacerLength = 0;
        if (spacers > 0) {
            const CGFloat free = mainOffer ? std::max<CGFloat>(0, *mainOffer - used - spacingTotal) : 0;
            spacerLength = free / static_cast<CGFloat>(spacers);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (children[i].kind() != NodeKind::spacer) continue;
            const CGFloat minimum = std::get<SpacerProps>(children[i].props()).minLength.value_or(kDefaultSpacing);
            place(i, makeProposal(axis, std::max(minimum, spacerLength), CGFloat{0}));
            used += along(axis, sizes[i]);
        }
        CGFloat cross = 0;
        for (const auto& size : sizes) cross = std::max(cross, across(axis, size));
        const auto size = makeSize(axis, used + spacingTotal, cross);
        if (node == nullptr) return size;
        const CGFloat crossFraction =
            axis == Axis::vertical ? fraction(props.alignment.horizontal) : fraction(props.alignment.vertical);
        CGFloat position = 0;
        node->children.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const CGFloat crossPosition = (cross - across(axis, sizes[i])) * crossFraction;
            const CGPoint origin =
                axis == Axis::vertical ? CGPoint{crossPosition, position} : CGPoint{position, crossPosition};
            node->children.push_back(build(children[i], env, childPath(record, i), proposals[i], origin));
            position += along(axis, sizes[i]) + spacing;
        }
        return size;
    }

    // Text inputs

    // A field grows with its text (one line, or by lines along the vertical axis); an editor takes what
    // it is offered.
    CGSize textInput(const View& view, const EnvironmentValues& env, const ProposedViewSize& offered, Node* node) {
        const auto kind = view.kind();
        const auto& props = *detail::alternativeAs<TextFieldProps>(view.props());
        std::string value;
        callOut([&] { value = props.text.get(); }, "A text input's binding");
        const auto font = env.get<FontKey>();
        const auto pointSize = font.pointSize(env);
        const auto lineSpacing = env.get<LineSpacingKey>();
        const auto* measurer = env.find<TextMeasurerKey>();
        const bool oneLine = kind == NodeKind::textField && props.axis != Axis::vertical;
        const std::string& shown = value.empty() ? props.placeholder : value;
        CGSize text;
        callOut(
            [&] {
                const auto width = oneLine ? std::nullopt : offered.width;
                const auto lines = oneLine ? std::optional<int>(1) : std::nullopt;
                text = measurer != nullptr ? (*measurer)(shown, pointSize, width, lines)
                                           : defaultTextMeasure(shown, pointSize, width, lines);
            },
            "The text measurer");
        const CGFloat lineHeight = 1.2 * pointSize;
        const CGFloat lines = lineHeight > 0 ? std::max<CGFloat>(1, std::round(text.height / lineHeight)) : 1;
        const CGSize own{text.width, std::max(text.height, lineHeight) + lineSpacing * (lines - 1)};
        if (node != nullptr) {
            auto& resolved = *detail::alternativeAs<TextFieldProps>(node->props);
            resolved.value = std::move(value);
            resolved.font = font;
            resolved.pointSize = pointSize;
            resolved.color = env.get<ForegroundColorKey>();
            resolved.lineSpacing = lineSpacing;
            resolved.isFocused = focusOf(*node);
        }
        if (kind == NodeKind::textEditor) return offered.replacingUnspecifiedDimensions(own);
        return CGSize{offered.width.value_or(own.width), own.height};
    }

    CGSize customLayout(const View& view, const EnvironmentValues& env, const ProposedViewSize& offered,
                        Record& record, Node* node) {
        const auto& layout = std::get<LayoutProps>(view.props()).layout;
        const auto& children = view.children();
        LayoutSubviews subviews;
        std::vector<std::shared_ptr<std::optional<LayoutSubview::Placement>>> placements;
        for (std::size_t i = 0; i < children.size(); ++i) {
            placements.push_back(std::make_shared<std::optional<LayoutSubview::Placement>>());
            subviews.emplace_back(
                [this, &env, &child = children[i], &path = childPath(record, i)](const ProposedViewSize& proposal) {
                    return measure(child, env, path, proposal);
                },
                placements.back(), env.get<LayoutDirectionKey>());
        }
        if (!layout) return {};
        CGSize size{};
        callOut([&] { size = layout->sizeThatFits(offered, subviews); }, "A layout's sizeThatFits");
        if (node == nullptr) return size;
        callOut([&] { layout->placeSubviews(CGRect{{0, 0}, size}, offered, subviews); },
                "A layout's placeSubviews");
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto& placement = *placements[i];
            const auto proposal = placement ? placement->proposal : ProposedViewSize{};
            const auto& path = childPath(record, i);
            const auto childSize = measure(children[i], env, path, proposal);
            const CGPoint origin =
                placement ? CGPoint{placement->position.x - placement->anchor.x * childSize.width,
                                    placement->position.y - placement->anchor.y * childSize.height}
                          : aligned(childSize, size, Alignment::center());
            node->children.push_back(build(children[i], env, path, proposal, origin));
        }
        return size;
    }

    // After a render

    // Visits the nodes holding `what`, in depth-first order (children before attachments), skipping the
    // subtrees that hold none; `pre` chooses whether a node comes before or after what is below it.
    template <typename Visit>
    static void walk(const Node& node, unsigned what, bool pre, const Visit& visit) {
        if ((node.holds & what) == 0) return;
        if (pre) visit(node);
        for (const auto& child : node.children) walk(*child, what, pre, visit);
        for (const auto& attachment : node.attachments) walk(*attachment.node, what, pre, visit);
        if (!pre) visit(node);
    }

    void runPreferenceCallbacks() {
        std::vector<PreferenceWatch> due;
        if (tree) {
            walk(*tree, Node::preferenceWatch, false, [&](const Node& node) {
                if (node.watches)
                    due.insert(due.end(), node.watches->preferences.begin(), node.watches->preferences.end());
            });  // inner views first
        }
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
        if (tree) {
            walk(*tree, Node::appearance, true, [&](const Node& node) {
                std::vector<std::pair<std::string, std::function<void()>>> own;
                for (auto it = node.modifiers.begin(); it != node.modifiers.end(); ++it) {
                    if (const auto* appear = detail::modifierAs<modifier::OnAppear>(*it)) {
                        own.emplace_back(fmt::format("{}|appear{}", node.path(), it.index()), appear->action);
                    } else if (const auto* task = detail::modifierAs<modifier::TaskModifier>(*it)) {
                        auto key = fmt::format("{}|task{}", node.path(), it.index());
                        own.emplace_back(key, deferredTask(key, task->action));
                    }
                }
                showing.insert(showing.end(), std::make_move_iterator(own.rbegin()),
                               std::make_move_iterator(own.rend()));  // in the order applied
            });
        }
        std::set<std::string> now;
        for (const auto& [key, action] : showing) {
            now.insert(key);
            if (appeared.contains(key) || !action) continue;
            callOut(action, "An appearance action");
        }
        appeared = std::move(now);
    }

    // After a render: each `onChange` whose value differs from what it saw in the render before runs
    // (inner views first); a watch seen for the first time only records its value.
    void runChangeCallbacks() {
        // Read in place from the nodes (kept alive here): copying every watch of the tree, its key and
        // its functions, cost more than the rest of a render after one answer.
        const auto keep = tree;
        std::vector<const Node::ChangeObservation*> watches;
        if (keep) {
            walk(*keep, Node::changeWatch, false, [&](const Node& node) {
                if (!node.watches) return;
                for (const auto& watch : node.watches->changes) watches.push_back(&watch);
            });
        }
        std::unordered_set<std::string_view> seen;
        seen.reserve(watches.size());
        for (const auto* watch : watches) {
            if (!seen.insert(watch->key).second) continue;
            const auto previous = changeValues.find(watch->key);
            if (previous == changeValues.end()) {
                changeValues.emplace(watch->key, watch->change->value);
                continue;
            }
            const auto& change = *watch->change;
            if (change.equal(previous->second, change.value)) continue;
            previous->second = change.value;
            callOut([&] { change.action(change.value); }, "A change action");
        }
        std::erase_if(changeValues, [&](const auto& entry) { return !seen.contains(entry.first); });
    }

    static bool isTextInput(const Node& node) {
        return node.kind == NodeKind::textField || node.kind == NodeKind::textEditor;
    }

    std::vector<const Node*> textInputs() const {
        std::vector<const Node*> found;
        if (tree) {
            walk(*tree, Node::textInput, true, [&](const Node& node) {
                if (isTextInput(node)) found.push_back(&node);
            });
        }
        return found;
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
            if (input->path() == focusedPath) current = input;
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
            focusedPath = input->path();
            (void)textInputResponder().becomeFirstResponder();
            break;
        }
    }

    // Gives the focus to the input at `path` (a tap into it, or the keyboard's driver).
    void focusInput(const Node& input) {
        if (input.path() == focusedPath) return;
        if (const auto* focus = input.modifier<modifier::Focused>()) {
            callOut([&] { focus->focus.set(true); }, "A focus binding");  // the render after takes it
            dirty = true;
            return;
        }
        for (const auto* other : textInputs()) {
            if (other->path() != focusedPath) continue;
            if (const auto* old = other->modifier<modifier::Focused>())
                callOut([&] { old->focus.set(false); }, "A focus binding");
        }
        focusedPath = input.path();
        (void)textInputResponder().becomeFirstResponder();
        dirty = true;
    }

    // Text put in through the responder (typing, a paste) goes at the end of the focused input's text,
    // in one write, ill-formed UTF-8 replaced.
    void insertIntoFocused(std::string_view text) {
        if (focusedPath.empty() || !tree) return;
        const auto keep = tree;  // the binding lives in the tree's nodes
        for (const auto* input : textInputs()) {
            if (input->path() != focusedPath) continue;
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
            if (input->path() != focusedPath) continue;
            if (const auto* focus = input->modifier<modifier::Focused>())
                callOut([&] { focus->focus.set(false); }, "A focus binding");
        }
        focusedPath.clear();
        dirty = true;
        endBatch();
    }
};

}  // namespace detail

// ScrollViewProxy and ViewContext

void ScrollViewProxy::scrollTo(std::string id, std::optional<UnitPoint> anchor) const {
    if (auto graph = graph_.lock()) graph->scrollRequests.push_back(ScrollRequest{std::move(id), anchor});
}

void ViewContext::observe(const std::shared_ptr<ObservableObject>& model) {
    if (!model) return;
    const auto found = graph_.records.find(*path_);
    if (found != graph_.records.end()) graph_.observe(found->second, model);
}

ScrollViewProxy ViewContext::scrollViewProxy() const {
    return ScrollViewProxy(graph_.weak_from_this());
}

std::shared_ptr<detail::StateBoxBase> ViewContext::findState(const std::string& key) {
    const auto found = graph_.states.find(key);
    return found != graph_.states.end() ? found->second : nullptr;
}

void ViewContext::storeState(const std::string& key, std::shared_ptr<detail::StateBoxBase> box) {
    std::weak_ptr<detail::GraphImpl> weakGraph = graph_.weak_from_this();
    box->invalidate = [weakGraph, path = path_] {
        if (auto graph = weakGraph.lock()) graph->invalidate(*path);  // its view evaluates again
    };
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
    impl_->rootReplaced = true;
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
            if (button->action) {
                action = button->action;
            } else {
                action = [] {};
            }
            break;
        }
        for (auto m = node.modifiers.begin(); m != node.modifiers.end(); ++m) {
            if (const auto* gesture = detail::modifierAs<modifier::OnTapGesture>(*m);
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
        const auto key = (*it)->path() + "|state0";  // the button's own first slot holds its pressed state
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
