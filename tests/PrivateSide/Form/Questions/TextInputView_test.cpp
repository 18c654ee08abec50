/*
 * Tests the single-line text input (its character limit and counter) and the multiline input's two
 * platform branches. Each test renders views into a ViewGraph and drives it with taps, typing,
 * pastes and resignation of the first responder. Helpers build an input bound to a shared
 * TextModel, render it with or without the host's services and a scroll action, and read the
 * counter as the last text in the tree. The limit and the counter are checked twice: first as the
 * free functions textCutToLimit and characterCounterText, then through the rendered view, where
 * the model's writes log shows the order in which values reach the binding. Tests that count
 * scroll requests pump the main loop, because those requests are deferred to a later turn of it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/Questions/MultilineTextInputView.hpp"
#include "PrivateSide/Form/Views/Questions/TextInputView.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "support/HostServicesTestSupport.hpp"
#include "support/QuestionsTestSupport.hpp"

using namespace tvm;
using namespace questiontest;
using swiftui::NodeKind;
using swiftui::View;
using swiftui::ViewGraph;

namespace {

// Each of these three strings is one user-perceived character spread over several code points and
// many bytes, so the tests can tell a cut or count by grapheme from one by byte or code point.
const std::string kFamily = "👨‍👩‍👧‍👦";  // one character of seven code points
const std::string kFlag = "🇨🇭";                           // two regional indicators
const std::string kMarked = "e\xCC\x81\xCC\xA3";          // "e" with two combining marks

// Builds the input under test, bound to the model's text, with four distinct colors so a test can
// tell which color a node uses; the box test expects the third as the border's fill.
TovenmarkTextInputView input(const std::shared_ptr<TextModel>& model) {
    TovenmarkTextInputView made;
    made.text = model->binding();
    made.placeholder = "Tell us";
    made.colors = {swiftui::Color::rgba(0.1, 0, 0), swiftui::Color::rgba(0.2, 0, 0),
                   swiftui::Color::rgba(0.3, 0, 0), swiftui::Color::rgba(0.4, 0, 0)};
    made.accessibilityLabel = "Why?";
    made.accessibilityIdentifier = "t_input";
    return made;
}

// The input observing its caller's model, with `scroll` as the sheet's action when given, on a screen
// that has the host's services unless `hosted` is false.
std::unique_ptr<ViewGraph> render(const std::shared_ptr<TextModel>& model, const TovenmarkTextInputView& view,
                                  std::optional<ScrollToVisibleAction> scroll = {}, bool hosted = true) {
    // The empty environment has no host services, which the scroll test uses to show that requests
    // are dropped without a host main actor.
    auto environment = hosted ? tvmtest::withHostServices() : swiftui::EnvironmentValues{};
    // The scroll action is placed in the environment under ScrollToVisibleKey only when given;
    // otherwise the environment's default action stays in effect.
    if (scroll) environment.set<ScrollToVisibleKey>(*scroll);
    // The width is fixed at 320 and the height left unproposed, so the box takes its own height,
    // which must be at least its minimum of 120.
    return std::make_unique<ViewGraph>(observing(model, view.view()), environment,
                                       swiftui::ProposedViewSize{320, {}});
}

std::string counter(ViewGraph& graph) {
    const auto texts = graph.root().texts();
    return texts.empty() ? "<none>" : texts.back();
}

// Builds a host bundle whose English Localizable table maps the counter's format key "%lld / %lld"
// to the given translation, so a test can see whether the counter is worded by that bundle.
std::shared_ptr<const foundation::Bundle> hostTranslating(const std::string& translation) {
    foundation::PropertyListDictionary table{{"%lld / %lld", translation}};
    foundation::PropertyListDictionary english{{"Localizable", table}};
    foundation::PropertyListDictionary strings{{"en", english}};
    return foundation::Bundle::make(
        foundation::PropertyListDictionary{{"CFBundleIdentifier", "com.example.host"},
                                           {"CFBundleDevelopmentRegion", "en"},
                                           {std::string(foundation::localizedStringsKey), strings}});
}

}  // namespace

// Each row gives a text, a limit and the expected cut, where nullopt means the text already fits
// and nothing is cut.
TEST(TextInputLimit, CutsWholeUserPerceivedCharacters) {
    struct Row {
        std::string text;
        std::size_t limit;
        std::optional<std::string> cut;
    };
    const std::string long251(251, 'a');
    for (const auto& row : {
             // A text at exactly its limit is not cut ("abc" at 3). Two flags at limit 1 keep the
             // first flag, whose two regional indicators stay together. The family followed by "x"
             // keeps the whole family. "a" at 0 is cut to the empty string, while the empty text
             // at 0 already fits.
             Row{"abc", 5, std::nullopt},
             Row{"abc", 3, std::nullopt},
             Row{"abcdef", 3, "abc"},
             Row{long251, 250, std::string(250, 'a')},
             Row{kFlag + kFlag, 1, kFlag},
             Row{kFlag, 1, std::nullopt},
             Row{kFamily + "x", 1, kFamily},
             Row{"x" + kFamily, 1, "x"},
             Row{kMarked + kMarked + "a", 2, kMarked + kMarked},
             Row{kMarked, 1, std::nullopt},
             Row{"a", 0, ""},
             Row{"", 0, std::nullopt},
         }) {
        EXPECT_EQ(textCutToLimit(row.text, row.limit), row.cut) << row.text << " / " << row.limit;
    }
}

// The counter counts user-perceived characters and words them through the given bundle's format,
// or through the untranslated "%lld / %lld" when the translation doesn't fit two integers.
TEST(TextInputCounter, CountsCharactersThroughTheHostsFormatAndNeverAnUnsafeOne) {
    const auto plain =
        foundation::Bundle::make(foundation::PropertyListDictionary{{"CFBundleIdentifier", "x"}});
    EXPECT_EQ(characterCounterText("twelve chars", 250, *plain), "12 / 250");
    // The family, the flag and the marked "e" count as three characters, though together they span
    // far more code points and bytes.
    EXPECT_EQ(characterCounterText(kFamily + kFlag + kMarked, 250, *plain), "3 / 250");
    EXPECT_EQ(characterCounterText("", 0, *plain), "0 / 0");
    EXPECT_EQ(characterCounterText("abc", 250, *hostTranslating("%lld von %lld")), "3 von 250");
    // Positional specifiers let a translation reorder the numbers: "%2$lld max, %1$lld" puts the
    // limit 250 before the count 3.
    EXPECT_EQ(characterCounterText("abc", 250, *hostTranslating("%2$lld max, %1$lld")), "250 max, 3");
    // Each of these translations has directives that don't take exactly two integers: objects,
    // strings, a write count, a third number, a real, or a width argument. The counter ignores
    // such a translation and falls back to the untranslated wording.
    for (const char* hostile : {"%@ / %@", "%s%s%s%s", "%n / %n", "%lld / %lld / %lld", "%f", "%*d"})
        EXPECT_EQ(characterCounterText("abc", 250, *hostTranslating(hostile)), "3 / 250") << hostile;
}

// Checks the laid-out box, the border's color, the editor's kind and label, and the counter's text
// and accessibility; then, with validation removed, that there is neither a counter nor a limit.
TEST(TextInputView, BoxCounterAndEditingAreaAsLaidOut) {
    auto model = std::make_shared<TextModel>();
    model->text.set("twelve chars");
    auto graph = render(model, input(model));
    const auto& root = graph->root();
    // The box is the one node with the explicit id "tovenmarkTextInput", the same id that scroll
    // requests name.
    const auto boxes = root.findAll(
        [](const swiftui::Node& node) { return node.explicitId() == std::string("tovenmarkTextInput"); });
    ASSERT_EQ(boxes.size(), 1U) << graph->outline();
    const auto* frame = boxes.front()->modifier<swiftui::modifier::Frame>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->options.minHeight, 120);
    EXPECT_GE(boxes.front()->frame.size.height, 120) << "never shorter than its minimum";
    const auto* border = root.findFirst(NodeKind::shape);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->get<swiftui::ShapeProps>()->fill, swiftui::Color::rgba(0.3, 0, 0));
    const auto* editor = root.find("t_input");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->kind, NodeKind::textField);
    EXPECT_EQ(editor->accessibilityLabel(), "Why?");
    EXPECT_EQ(counter(*graph), "12 / 250");
    // The last text node is the counter, the same node counter() reads.
    const auto counters = root.findAll(NodeKind::text);
    ASSERT_FALSE(counters.empty());
    const auto* hidden = counters.back()->modifier<swiftui::modifier::AccessibilityHidden>();
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->hidden) << "the counter is not read by accessibility";

    // Dropping the first graph leaves the new one as the only view observing the shared model.
    graph.reset();
    auto unlimited = input(model);
    // Removing validation removes both the limit of 250 and the counter that shows it.
    unlimited.validation.reset();
    auto free = render(model, unlimited);
    EXPECT_TRUE(free->root().texts().empty()) << "no counter without validation\n" << free->outline();
    ASSERT_TRUE(free->replaceText("t_input", std::string(400, 'x')));
    EXPECT_EQ(model->text.get().size(), 400U) << "no limit without validation";
}

// Typing applies one character per write. With 249 "a" characters, typing "bc" writes 250
// characters and then 251, and the limit then writes the first 250 back, which gives three writes
// in that order.
TEST(TextInputView, TheLimitCutsWithASecondWriteAndTheCounterFollows) {
    auto model = std::make_shared<TextModel>();
    model->text.set(std::string(249, 'a'));
    auto graph = render(model, input(model));
    ASSERT_TRUE(graph->typeText("t_input", "bc"));
    EXPECT_EQ(model->writes,
              (std::vector<std::string>{std::string(249, 'a') + "b", std::string(249, 'a') + "bc",
                                        std::string(249, 'a') + "b"}))
        << "the over-long text is written, then cut to its first 250 characters";
    // After the cut the counter reads the full limit, "250 / 250".
    EXPECT_EQ(counter(*graph), "250 / 250");

    model->writes.clear();
    model->text.set("");
    // A paste is a single replacement, so 300 "p" characters arrive at once and only the first 250
    // are kept.
    ASSERT_TRUE(graph->replaceText("t_input", std::string(300, 'p')));
    EXPECT_EQ(model->text.get(), std::string(250, 'p')) << "a paste keeps its first 250 characters";

    model->text.set("");
    // With 249 "x" characters, one family fits as the 250th character; the second family is
    // dropped whole and never split into its code points.
    ASSERT_TRUE(graph->typeText("t_input", std::string(249, 'x') + kFamily + kFamily));
    EXPECT_EQ(model->text.get(), std::string(249, 'x') + kFamily) << "a character is kept or dropped whole";

    graph.reset();
    auto zero = input(model);
    // A limit of zero keeps the text empty but still shows a counter, "0 / 0".
    zero.validation = TovenmarkTextInputView::Validation{0};
    auto empty = render(model, zero);
    ASSERT_TRUE(empty->typeText("t_input", "q"));
    EXPECT_EQ(model->text.get(), "");
    EXPECT_EQ(counter(*empty), "0 / 0");
}

// Each text change and each gain of focus makes one request to scroll the box's bottom into view,
// run on a later turn of the main loop; the cut back to the limit counts as a change of its own.
TEST(TextInputView, OneDeferredScrollPerChangeAndPerFocusGain) {
    runMainLoop();  // nothing left over from earlier tests
    auto model = std::make_shared<TextModel>();
    ScrollRecorder recorder;
    auto graph = render(model, input(model), recorder.action());
    // Every expected request names the box's explicit id and asks for its bottom edge to be shown.
    const ScrollCall expected{"tovenmarkTextInput", swiftui::UnitPoint::bottom()};

    ASSERT_TRUE(graph->tap("t_input"));
    EXPECT_TRUE(recorder.calls->empty()) << "the request waits for a later turn of the main loop";
    runMainLoop();
    EXPECT_EQ(*recorder.calls, std::vector<ScrollCall>{expected}) << "one for the focus gain";

    // A second tap on the already focused field gains no focus, so the count stays at one.
    ASSERT_TRUE(graph->tap("t_input"));
    runMainLoop();
    EXPECT_EQ(recorder.calls->size(), 1U) << "a tap while focused is no gain of focus";

    recorder.calls->clear();
    // "ab" is two changes, so two requests follow.
    ASSERT_TRUE(graph->typeText("t_input", "ab"));
    runMainLoop();
    EXPECT_EQ(*recorder.calls, std::vector<ScrollCall>(2, expected)) << "one per change";

    recorder.calls->clear();
    model->text.set(std::string(250, 'a'));  // a change from outside the input is a change too
    runMainLoop();
    EXPECT_EQ(recorder.calls->size(), 1U);
    recorder.calls->clear();
    // Typing "z" onto 250 characters writes 251 and then cuts to 250: two changes, so two
    // requests.
    ASSERT_TRUE(graph->typeText("t_input", "z"));
    runMainLoop();
    EXPECT_EQ(*recorder.calls, std::vector<ScrollCall>(2, expected)) << "the cut schedules its own";

    // With the environment's default action nothing scrolls and nothing fails.
    graph.reset();
    recorder.calls->clear();
    // Rendered without a scroll action, the default action neither records into the recorder nor
    // produces requests on the graph.
    auto unscrolled = render(model, input(model));
    ASSERT_TRUE(unscrolled->typeText("t_input", "x"));
    runMainLoop();
    EXPECT_TRUE(unscrolled->scrollRequests().empty());
    EXPECT_TRUE(recorder.calls->empty());

    // Without the host's main actor the requests are dropped: nothing scrolls and nothing fails.
    unscrolled.reset();
    model->text.set("");
    // With hosted false the environment lacks the host's services, yet the tap and the typed text
    // still reach the model; only the scroll requests are lost.
    auto unhosted = render(model, input(model), recorder.action(), false);
    ASSERT_TRUE(unhosted->tap("t_input"));
    ASSERT_TRUE(unhosted->typeText("t_input", "y"));
    runMainLoop();
    EXPECT_EQ(model->text.get(), "y");
    EXPECT_TRUE(recorder.calls->empty());
}

// The counter's format is looked up in the host's main bundle from the environment;
// withHostTranslating maps the format key to a German wording.
TEST(TextInputView, TheCounterSpeaksThroughTheHostsMainBundle) {
    auto model = std::make_shared<TextModel>();
    model->text.set("abc");
    ViewGraph graph(observing(model, input(model).view()),
                    withHostTranslating(tvmtest::withHostServices(), "%lld / %lld", "%lld von %lld"),
                    swiftui::ProposedViewSize{320, {}});
    EXPECT_EQ(counter(graph), "3 von 250");
}

// On the newest platform the multiline input is a vertical text field with font size 14 and line
// spacing 6, filling the proposed 200 points of height. onFocused runs once per gain of focus, not
// once per tap.
TEST(MultilineTextInput, NewestBranchIsAVerticalFieldFocusedByATap) {
    auto model = std::make_shared<TextModel>();
    int focused = 0;
    const MultilineTextInputView view{.text = model->binding(),
                                      .placeholder = "Tell us",
                                      .accessibilityLabel = "Why?",
                                      .accessibilityIdentifier = "area",
                                      .onFocused = [&focused] { ++focused; }};
    ViewGraph graph(observing(model, view.view()), {}, swiftui::ProposedViewSize{300, 200});
    const auto* field = graph.root().find("area");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->kind, NodeKind::textField) << graph.outline();
    const auto& props = *field->get<swiftui::TextFieldProps>();
    EXPECT_EQ(props.axis, swiftui::Axis::vertical);
    EXPECT_EQ(props.placeholder, "Tell us");
    EXPECT_EQ(props.pointSize, 14);
    EXPECT_EQ(props.lineSpacing, 6);
    EXPECT_EQ(field->frame.size.height, 200) << "the field fills the box, padding included";

    ASSERT_TRUE(graph.tap("area"));
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(graph.isFocused("area"));
    ASSERT_TRUE(graph.tap("area"));
    EXPECT_EQ(focused, 1) << "already focused";
    // Resigning the first responder through the shared application ends the field's focus, so the
    // next tap is a new gain and calls onFocused again.
    EXPECT_TRUE(uikit::UIApplication::shared().sendAction(uikit::UIResponder::resignFirstResponderSelector,
                                                          nullptr, nullptr, nullptr));
    EXPECT_FALSE(graph.isFocused("area"));
    EXPECT_EQ(focused, 1) << "losing focus calls nothing";
    ASSERT_TRUE(graph.tap("area"));
    EXPECT_EQ(focused, 2);
}

TEST(MultilineTextInput, OlderBranchIsAnEditorWithItsPlaceholderBehindIt) {
    // Within this test the platform reports version 15.0, so the view takes its older branch.
    swiftui::ScopedPlatformVersion older({15, 0});
    auto model = std::make_shared<TextModel>();
    int focused = 0;
    const MultilineTextInputView view{.text = model->binding(),
                                      .placeholder = "Tell us",
                                      .placeholderColor = swiftui::Color::rgba(0, 0.5, 0),
                                      .accessibilityLabel = "Why?",
                                      .accessibilityIdentifier = "area",
                                      .onFocused = [&focused] { ++focused; },
                                      .fontSize = 30,  // the fallback keeps its own values
                                      .lineSpacing = 1,
                                      .containerPadding = 2};
    ViewGraph graph(observing(model, view.view()), {}, swiftui::ProposedViewSize{300, 200});
    const auto* editor = graph.root().find("area");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->kind, NodeKind::textEditor) << graph.outline();
    // The editor still uses size 14 and spacing 6, not the 30 and 1 passed in.
    EXPECT_EQ(editor->get<swiftui::TextFieldProps>()->pointSize, 14);
    EXPECT_EQ(editor->get<swiftui::TextFieldProps>()->lineSpacing, 6);
    EXPECT_EQ(editor->modifier<swiftui::modifier::Padding>()->insets, (swiftui::EdgeInsets{4, 7, 4, 7}));
    EXPECT_EQ(editor->accessibilityLabel(), "Why?");

    // The placeholder is a separate text layered behind the editor and shown only while the text
    // is empty.
    const auto* placeholder = graph.root().findFirst(NodeKind::text);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->text(), "Tell us");
    EXPECT_EQ(placeholder->get<swiftui::TextProps>()->pointSize, 14);
    EXPECT_EQ(placeholder->get<swiftui::TextProps>()->color, swiftui::Color::rgba(0, 0.5, 0));
    EXPECT_EQ(placeholder->modifier<swiftui::modifier::Padding>()->insets,
              (swiftui::EdgeInsets{12, 17, 12, 17}));
    // Hit testing is off and accessibility hides it, so taps and accessibility both reach the
    // editor beneath.
    EXPECT_FALSE(placeholder->environment.get<swiftui::AllowsHitTestingKey>()) << "taps reach the editor";
    EXPECT_TRUE(placeholder->modifier<swiftui::modifier::AccessibilityHidden>()->hidden);

    // Typing into the editor focuses it first, so onFocused has run once.
    ASSERT_TRUE(graph.typeText("area", "a"));
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(graph.root().texts().empty()) << "the placeholder goes with the first character";
    ASSERT_TRUE(graph.deleteBackward("area"));
    EXPECT_EQ(graph.root().texts(), std::vector<std::string>{"Tell us"})
        << "and returns when the text is empty";
    EXPECT_TRUE(graph.isFocused("area")) << "the editor keeps the focus meanwhile";
    EXPECT_EQ(focused, 1);
}
