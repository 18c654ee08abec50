/*
 * Tests the icon-choice question at two levels: free helpers that pick an icon's size, highlight
 * flags, rendering and row layout, and the IconChoiceContentView rendered through a ViewGraph over
 * a shared IconChoiceQuestionViewModel. The local helpers build star questions, turn a zero-based
 * position into the identifier the view gives each icon, and read back what every icon draws. View
 * tests tap icons by that identifier, collect the events emitted through onEvent with an EventLog,
 * and compare the tree's nodes before and after. One test registers a framework bundle with its
 * own image manifest and unregisters it at its end; while it is registered, icon sizes are looked
 * up in that manifest.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceContentView.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIImage.hpp"
#include "support/QuestionsTestSupport.hpp"

using namespace tvm;
using namespace questiontest;
using swiftui::Node;
using swiftui::NodeKind;
using swiftui::ViewGraph;
using Highlights = std::vector<IconChoiceHighlight>;

namespace {

// The label is "Label " followed by the id, and each state holds exactly one SDK source. For
// example, option("s1", "StarOutlinedIcon", "StarFilledIcon") has the label "Label s1".
IconChoiceOption option(const std::string& id, const std::string& unselected, const std::string& selected) {
    return IconChoiceOption{id, "Label " + id,
                            IconStates{{IconSource{IconSourceType::sdk, unselected}},
                                       {IconSource{IconSourceType::sdk, selected}}}};
}

// Choice ids are one-based ("s1" to "s<count>") while icon positions from iconId are zero-based,
// so iconId(2) is the icon of choice "s3".
IconChoiceQuestion stars(std::size_t count, SelectedHighlight highlight) {
    IconChoiceQuestion question{"Q_ICON", "Rate us", IconChoiceElementOptions{highlight}, {}};
    for (std::size_t index = 0; index < count; ++index)
        question.choices.push_back(
            option("s" + std::to_string(index + 1), "StarOutlinedIcon", "StarFilledIcon"));
    return question;
}

// Icons are found, read and tapped only through this identifier, so it must match the one the view
// assigns.
std::string iconId(std::size_t index) {
    return "t_tvm_naf_iconChoice_" + std::to_string(index);
}

// The row's item holding the icon at `index` (identified by its choice's id).
const Node* item(const Node& root, std::size_t index) {
    // Walks back from the icon toward the root and returns the nearest node with an explicit id,
    // which is the row item. Its frame includes the tap area, not just the image. Returns nullptr
    // if no node on the path has one.
    const auto path = root.pathTo(iconId(index));
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if ((*it)->explicitId()) return *it;
    }
    return nullptr;
}

// A compact vertical size class stands for landscape and a regular one for portrait. The views
// read only this key to pick their layout.
swiftui::EnvironmentValues orientation(bool landscape) {
    swiftui::EnvironmentValues environment;
    environment.set<swiftui::VerticalSizeClassKey>(landscape ? swiftui::UserInterfaceSizeClass::compact
                                                             : swiftui::UserInterfaceSizeClass::regular);
    return environment;
}

// The image each icon of the row draws, and its tint ("" for the image's own colours).
std::vector<std::string> drawn(const Node& root, std::size_t count) {
    std::vector<std::string> images;
    for (std::size_t index = 0; index < count; ++index) {
        const auto* button = root.find(iconId(index));
        const auto* image = button ? button->findFirst(NodeKind::image) : nullptr;
        if (image == nullptr) {
            images.emplace_back("<none>");
            continue;
        }
        // A ForegroundColor modifier means the image is tinted. Without one, the image keeps its
        // own colours, as an Original rendering does.
        const auto* tint = image->modifier<swiftui::modifier::ForegroundColor>();
        images.push_back(image->get<swiftui::ImageProps>()->name + (tint ? " tinted" : ""));
    }
    return images;
}

}  // namespace

// All rows fit this rule: asset width times the scale, with the scale held between 1.0 and 1.5,
// the result capped at 84, and 48 used when there is no asset. For example, 60 × 1.5 = 90 becomes
// 84, and a missing asset at scale 2.0 gives 48 × 1.5 = 72.
TEST(IconChoiceSize, BaseWidthGrowsWithTheTextScaleWithinTheCaps) {
    struct Row {
        std::optional<swiftui::CGFloat> assetWidth;
        swiftui::CGFloat scale;
        swiftui::CGFloat size;
    };
    for (const auto& row : {
             Row{40, 1.0, 40},  // the default text size keeps the asset's width
             Row{40, 0.8, 40},  // never smaller than the asset
             Row{40, 1.25, 50},
             Row{48, 3.0, 72},            // the scale stops at 1.5
             Row{60, 1.5, 84},            // the size stops at 84
             Row{std::nullopt, 1.0, 48},  // a missing image: 48
             Row{std::nullopt, 2.0, 72},
             Row{100, 1.0, 84},
         }) {
        // A missing asset width prints as -1, so a failure still names its row.
        EXPECT_EQ(iconChoiceIconSize(row.assetWidth, row.scale), row.size)
            << (row.assetWidth ? *row.assetWidth : -1) << " at " << row.scale;
    }
    EXPECT_EQ(iconBaseSize(ImageAsset::starOutlined), 40) << "the framework bundle's manifest";
}

// Each highlight is a pair of flags. The tapped icon gets both flags, cumulative mode also sets
// the first flag on every icon before it, and a default-constructed value means the icon is
// untouched.
TEST(IconChoiceHighlight, IndividualFillsTheTappedOneCumulativeFillsUpToIt) {
    const Highlights none(5);
    EXPECT_EQ(iconChoiceHighlights(stars(5, SelectedHighlight::individual), "s3"),
              (Highlights{{}, {}, {true, true}, {}, {}}));
    EXPECT_EQ(iconChoiceHighlights(stars(5, SelectedHighlight::cumulative), "s4"),
              (Highlights{{true, false}, {true, false}, {true, false}, {true, true}, {}}));
    // Neither an empty selection nor an id that matches no choice highlights anything.
    EXPECT_EQ(iconChoiceHighlights(stars(5, SelectedHighlight::cumulative), std::nullopt), none);
    EXPECT_EQ(iconChoiceHighlights(stars(5, SelectedHighlight::cumulative), "unknown"), none);
    // The ids become s1, s2, s1, and only the first icon with the selected id is highlighted.
    auto repeated = stars(3, SelectedHighlight::individual);
    repeated.choices[2].id = "s1";
    EXPECT_EQ(iconChoiceHighlights(repeated, "s1"), (Highlights{{true, true}, {}, {}})) << "the first match";
}

// Only the first source of the state's list is looked up, and the key must match exactly. Unknown
// keys, different case and empty lists all fall back to the outlined star tinted onSurfaceVariant.
TEST(IconChoiceRendering, FirstSourceOfTheStateElseTheDefault) {
    using Monochrome = NAFIconRendering::Monochrome;
    const auto defaultStar =
        NAFIconRendering{Monochrome{ImageAsset::starOutlined, NAFIconColorRole::onSurfaceVariant}};
    const auto thumbs = option("t", "ThumbsUpIcon", "ThumbsUpSelectedIcon_Brevola");
    EXPECT_EQ(
        iconChoiceRendering(thumbs, false),
        (NAFIconRendering{Monochrome{ImageAsset::thumbsUpOutlined, NAFIconColorRole::onSurfaceVariant}}));
    // The selected thumb keeps the outlined asset but draws it two-tone on a rounded square. The
    // later bundle test shows the square filled with accentContainer.
    EXPECT_EQ(iconChoiceRendering(thumbs, true),
              (NAFIconRendering{NAFIconRendering::RoundedSquareTwoTone{ImageAsset::thumbsUpOutlined,
                                                                       NAFIconColorRole::onAccentContainer,
                                                                       NAFIconColorRole::accentContainer}}));
    EXPECT_EQ(iconChoiceRendering(option("x", "thumbsupicon", "Nope"), false), defaultStar)
        << "keys match exactly";
    EXPECT_EQ(iconChoiceRendering(option("x", "a", "b"), true), defaultStar);
    // Empty icon states in both the selected and unselected cases.
    IconChoiceOption empty{"e", "Empty", {}};
    EXPECT_EQ(iconChoiceRendering(empty, false), defaultStar);
    // EmojiColorOKIcon maps to an Original rendering, drawn in the image's own colours. The
    // ThumbsDownIcon appended after it is ignored.
    auto two = option("two", "EmojiColorOKIcon", "StarFilledIcon");
    two.icon.unselected.push_back(IconSource{IconSourceType::sdk, "ThumbsDownIcon"});
    EXPECT_EQ(iconChoiceRendering(two, false),
              (NAFIconRendering{NAFIconRendering::Original{ImageAsset::emojiColorOK}}))
        << "only the first source counts";

    // Each colour role maps to the theme colour of the same name.
    const auto& colors = defaultNAFTheme().colors;
    EXPECT_EQ(iconColor(NAFIconColorRole::accent, colors), colors.accent);
    EXPECT_EQ(iconColor(NAFIconColorRole::onSurfaceVariant, colors), colors.onSurfaceVariant);
    EXPECT_EQ(iconColor(NAFIconColorRole::accentContainer, colors), colors.accentContainer);
    EXPECT_EQ(iconColor(NAFIconColorRole::onAccentContainer, colors), colors.onAccentContainer);
}

// Rows of up to three icons keep 40 points between items. From four icons on, the spacing is 0 and
// the items share the width equally.
TEST(IconChoiceRow, SpacingByCountWithEqualWidthsFromFour) {
    EXPECT_EQ(iconChoiceRowLayout(1), (IconChoiceRowLayout{40, false}));
    EXPECT_EQ(iconChoiceRowLayout(3), (IconChoiceRowLayout{40, false}));
    EXPECT_EQ(iconChoiceRowLayout(4), (IconChoiceRowLayout{0, true}));
    EXPECT_EQ(iconChoiceRowLayout(7), (IconChoiceRowLayout{0, true}));

    for (const std::size_t count : {3U, 5U}) {
        const auto viewModel =
            std::make_shared<IconChoiceQuestionViewModel>(stars(count, SelectedHighlight::individual));
        // The proposal is 390 wide and leaves the height open.
        ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(false),
                        swiftui::ProposedViewSize{390, {}});
        const auto& root = graph.root();
        const auto first = item(root, 0)->frame.size.width;
        for (std::size_t index = 0; index < count; ++index)
            EXPECT_DOUBLE_EQ(item(root, index)->frame.size.width, first) << count << " icons";
        if (count == 3) {
            EXPECT_EQ(first, 44) << "a 40-point star in its 44-point tap area";
            // The distance between origins is one item width plus the spacing: 44 + 40 = 84.
            EXPECT_EQ(item(root, 1)->frame.origin.x - item(root, 0)->frame.origin.x, 44 + 40)
                << "40 points apart";
        } else {
            // With five items, 390 / 5 = 78 each. The outline is printed only on failure.
            EXPECT_DOUBLE_EQ(first, 390.0 / 5) << "each takes an equal share\n" << graph.outline(true);
        }
    }
}

TEST(IconChoiceQuestion, IndividualTapFillsOneAndAnswersWithItsId) {
    // Ids are the face names; unselected icons use the mono emoji and selected ones the colour
    // emoji.
    IconChoiceQuestion question{"Q_ICON", "How was it?", {SelectedHighlight::individual}, {}};
    for (const char* face : {"Angry", "NotGreat", "OK", "Happy", "Happiest"})
        question.choices.push_back(option(face, std::string("EmojiMono") + face + "Icon",
                                          std::string("EmojiColor") + face + "Icon"));
    const auto viewModel = std::make_shared<IconChoiceQuestionViewModel>(question);
    EventLog log;
    std::vector<std::optional<std::string>> selectionWhenAnswered;
    // The wrapper records selectedId at the moment each event arrives, which shows that the
    // selection is stored before the answer is sent. The log's handler is captured by value.
    viewModel->onEvent = [&, handler = log.handler()](const NAFQuestionEvent& event) {
        selectionWhenAnswered.push_back(viewModel->selectedId.get());
        handler(event);
    };
    ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(false));
    EXPECT_EQ(
        drawn(graph.root(), 5),
        (std::vector<std::string>{"EmojiMonoAngry tinted", "EmojiMonoNotGreat tinted", "EmojiMonoOK tinted",
                                  "EmojiMonoHappy tinted", "EmojiMonoHappiest tinted"}));
    // Tapping choice "OK" swaps only that icon to its colour emoji, drawn untinted; the other four
    // stay mono and tinted.
    ASSERT_TRUE(graph.tap(iconId(2)));
    EXPECT_EQ(drawn(graph.root(), 5),
              (std::vector<std::string>{"EmojiMonoAngry tinted", "EmojiMonoNotGreat tinted", "EmojiColorOK",
                                        "EmojiMonoHappy tinted", "EmojiMonoHappiest tinted"}));
    // A second tap on the selected icon doesn't clear the selection; it answers "OK" again.
    ASSERT_TRUE(graph.tap(iconId(2)));
    ASSERT_TRUE(graph.tap(iconId(4)));
    const auto answered = [](const char* id) {
        // The answer carries a single choice id and no second value.
        return NAFQuestionEvent::answered("Q_ICON", NAFAnswer{NAFAnswer::Choices{{id}, std::nullopt}});
    };
    EXPECT_EQ(*log.events,
              (std::vector<NAFQuestionEvent>{answered("OK"), answered("OK"), answered("Happiest")}));
    EXPECT_EQ(selectionWhenAnswered, (std::vector<std::optional<std::string>>{"OK", "OK", "Happiest"}));
    const auto* last = graph.root().find(iconId(4));
    // The accessibility label comes from option(): "Label " plus the id.
    EXPECT_EQ(last->accessibilityLabel(), "Label Happiest");
    EXPECT_TRUE(swiftui::contains(last->accessibilityTraits(), swiftui::AccessibilityTraits::isSelected));
}

TEST(IconChoiceQuestion, ARepeatedChoiceIdStillGivesEachIconItsOwnDrawingAndTap) {
    const auto face = [](const char* id, const char* label, const std::string& name) {
        auto choice = option(id, "EmojiMono" + name + "Icon", "EmojiColor" + name + "Icon");
        choice.accessibilityLabel = label;
        return choice;
    };
    // Two choices share "good". The explicit accessibilityLabel replaces the default "Label good"
    // built by option().
    const auto viewModel = std::make_shared<IconChoiceQuestionViewModel>(IconChoiceQuestion{
        "Q_ICON",
        "How was it?",
        {SelectedHighlight::individual},
        {face("good", "Happy", "Happy"), face("good", "Fine", "OK"),
         face("good#1", "Angry", "Angry")}});  // an id like the one a repeat could be given
    EventLog log;
    viewModel->onEvent = log.handler();
    ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(false));

    // Icons are compared by position, so each icon must draw its own image even though the ids
    // repeat.
    EXPECT_EQ(drawn(graph.root(), 3), (std::vector<std::string>{"EmojiMonoHappy tinted", "EmojiMonoOK tinted",
                                                                "EmojiMonoAngry tinted"}))
        << graph.outline();
    std::vector<std::string> labels;
    for (std::size_t index = 0; index < 3; ++index) {
        const auto* button = graph.root().find(iconId(index));
        labels.push_back(button ? button->accessibilityLabel().value_or("") : "<none>");
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Happy", "Fine", "Angry"}));
    // Each answer carries the tapped choice's own id. The second icon answers "good", and the
    // third, whose id is literally "good#1", answers that.
    ASSERT_TRUE(graph.tap(iconId(1)));
    ASSERT_TRUE(graph.tap(iconId(2)));
    const auto answered = [](const char* id) {
        return NAFQuestionEvent::answered("Q_ICON", NAFAnswer{NAFAnswer::Choices{{id}, std::nullopt}});
    };
    EXPECT_EQ(*log.events, (std::vector<NAFQuestionEvent>{answered("good"), answered("good#1")}));
}

TEST(IconChoiceQuestion, CumulativeTapFillsUpToItWithTheSelectedTraitOnItAlone) {
    const auto viewModel =
        std::make_shared<IconChoiceQuestionViewModel>(stars(5, SelectedHighlight::cumulative));
    ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(false));
    // Tapping position 3, which is choice "s4", fills the first four stars and leaves the fifth
    // outlined.
    ASSERT_TRUE(graph.tap(iconId(3)));
    EXPECT_EQ(drawn(graph.root(), 5),
              (std::vector<std::string>{"StarColorFilled tinted", "StarColorFilled tinted",
                                        "StarColorFilled tinted", "StarColorFilled tinted",
                                        "StarOutlined tinted"}));
    for (std::size_t index = 0; index < 5; ++index) {
        // The isSelected trait goes only to the tapped icon, never to the filled icons before it.
        EXPECT_EQ(swiftui::contains(graph.root().find(iconId(index))->accessibilityTraits(),
                                    swiftui::AccessibilityTraits::isSelected),
                  index == 3)
            << index;
    }
    viewModel->onEvent = nullptr;  // no callback: the selection still changes
    ASSERT_TRUE(graph.tap(iconId(0)));
    // Position 0 is choice "s1".
    EXPECT_EQ(viewModel->selectedId.get(), "s1");
}

// A tap renders again the icons whose look it changes; the others keep the nodes they had.
TEST(IconChoiceQuestion, ATapLeavesTheIconsItDoesNotChangeAsTheyWere) {
    struct Case {
        SelectedHighlight highlight;
        // Individual: the second icon loses its selection and the fourth gains it. Cumulative: the
        // third becomes filled and the second stays filled but loses the selected flag, so icons 1
        // to 3 change, while the first and fifth look the same.
        std::vector<bool> changed;  // by icon, after a tap on the second then one on the fourth
    };
    for (const auto& c : {Case{SelectedHighlight::individual, {false, true, false, true, false}},
                          Case{SelectedHighlight::cumulative, {false, true, true, true, false}}}) {
        SCOPED_TRACE(c.highlight == SelectedHighlight::individual ? "individual" : "cumulative");
        const auto viewModel = std::make_shared<IconChoiceQuestionViewModel>(stars(5, c.highlight));
        ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(false));
        ASSERT_TRUE(graph.tap(iconId(1)));
        const auto before = graph.tree();  // kept, so no node of it is freed and made again
        ASSERT_TRUE(graph.tap(iconId(3)));
        for (std::size_t index = 0; index < 5; ++index) {
            const auto* was = before->find(iconId(index));
            ASSERT_NE(was, nullptr) << index;
            // Pointer identity tells whether a node was kept or rebuilt, which is why the earlier
            // tree must stay alive.
            EXPECT_EQ(graph.root().find(iconId(index)) == was, !c.changed[index]) << index;
        }
    }
}

TEST(IconChoiceQuestion, UnknownKeysAndMissingImagesDrawTheDefaultStar) {
    // A framework bundle whose manifest lacks the outlined star: the icon sizes itself from 48.
    foundation::PropertyListDictionary images{
        {"ThumbsUpOutlined", foundation::PropertyListDictionary{{"width", 30}, {"height", 30}}}};
    // The manifest lists only ThumbsUpOutlined at 30 by 30, so any other asset has no width and
    // falls back to 48.
    foundation::Bundle::registerBundle(foundation::Bundle::make(foundation::PropertyListDictionary{
        {"CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier)},
        {std::string(uikit::UIImage::imageManifestKey), images}}));
    IconChoiceQuestion question{"Q",
                                "Thumbs",
                                {SelectedHighlight::individual},
                                {option("up", "ThumbsUpIcon", "ThumbsUpSelectedIcon_Brevola"),
                                 option("odd", "thumbsupicon", "thumbsupicon")}};
    const auto viewModel = std::make_shared<IconChoiceQuestionViewModel>(question);
    ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(false));
    const auto* odd = graph.root().find(iconId(1))->findFirst(NodeKind::image);
    EXPECT_EQ(odd->get<swiftui::ImageProps>()->name, "StarOutlined");
    EXPECT_EQ(odd->modifier<swiftui::modifier::ForegroundColor>()->color,
              swiftui::Color(defaultNAFTheme().colors.onSurfaceVariant));
    EXPECT_EQ(odd->get<swiftui::ImageProps>()->size.width, 48) << "no such image in the bundle";
    const auto* thumb = graph.root().find(iconId(0))->findFirst(NodeKind::image);
    // The image uses the manifest's 30-point width, while its frame still fills the 44-point tap
    // area.
    EXPECT_EQ(thumb->get<swiftui::ImageProps>()->size.width, 30);
    EXPECT_EQ(thumb->frame.size.width, 44) << "within its 44-point tap area";

    // Once selected, the thumb uses its two-tone rendering, which adds a shape node under the
    // button.
    ASSERT_TRUE(graph.tap(iconId(0)));
    const auto* square = graph.root().find(iconId(0))->findFirst(NodeKind::shape);
    ASSERT_NE(square, nullptr) << "a two-tone icon sits on a rounded square\n" << graph.outline();
    EXPECT_EQ(square->get<swiftui::ShapeProps>()->fill,
              swiftui::Color(defaultNAFTheme().colors.accentContainer));
    // Removing the registration lets later tests size icons from the default manifest again.
    foundation::Bundle::unregisterBundle(foundation::Bundle::frameworkIdentifier);
}

TEST(IconChoiceQuestion, QuestionTextAndRowFollowTheOrientation) {
    const auto viewModel =
        std::make_shared<IconChoiceQuestionViewModel>(stars(5, SelectedHighlight::cumulative));
    // A compact size class means landscape, in an 800-point proposal.
    ViewGraph graph(IconChoiceContentView{.viewModel = viewModel}.view(), orientation(true),
                    swiftui::ProposedViewSize{800, {}});
    // Items share the row equally, so one item's width times five is the row's width.
    const auto rowWidth = [&] { return item(graph.root(), 0)->frame.size.width * 5; };
    // Landscape caps the row at 400 (80 per item) and centres the title.
    EXPECT_EQ(rowWidth(), 400) << "at most 400 points in landscape\n" << graph.outline(true);
    const auto* title = graph.root().findAll(NodeKind::text).front();
    EXPECT_EQ(title->text(), "Rate us");
    EXPECT_EQ(title->modifier<swiftui::modifier::Frame>()->options.alignment, swiftui::Alignment::center());
    EXPECT_TRUE(swiftui::contains(title->accessibilityTraits(), swiftui::AccessibilityTraits::isHeader));

    // Only the environment changes; the 800-point proposal stays, so in portrait the row fills all
    // 800 points and the title is aligned leading.
    graph.setEnvironment(orientation(false));
    EXPECT_EQ(rowWidth(), 800);
    EXPECT_EQ(
        graph.root().findAll(NodeKind::text).front()->modifier<swiftui::modifier::Frame>()->options.alignment,
        swiftui::Alignment::leading());
}
