/*
 * Tests how question view models are turned into content views and how those views draw.
 * makeContent returns a variant holding the matching content view with its spacing constants.
 * makeView refuses any unregistered type, even a subclass of a known one, with an error naming
 * that type. Further tests check accessibility identifiers built from kind and index. They also
 * render views into a ViewGraph to inspect the drawn text nodes, including how a host bundle's
 * translation of the bracketed caption is filled in.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Form/Model/NAFTheme.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFComponentFactory.hpp"
#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "support/FlowTestSupport.hpp"

using namespace tvm;
using namespace flowtest;
using swiftui::NodeKind;
using swiftui::ViewGraph;

namespace {

// A subclass of a registered view model. The factory dispatches on the exact dynamic type, so this
// one must be refused instead of drawn as a descriptive text.
class LongerTextViewModel final : public DescriptiveTextQuestionViewModel {
public:
    LongerTextViewModel() : DescriptiveTextQuestionViewModel({"D9", "Long"}) {}
};

// Each known view model must come back in its own content view holding the very same shared
// pointer, with the spacings the view expects. A descriptive text of type MATRIX is carried
// through as the unsupported element's type.
TEST(QuestionViewFactory, DispatchesOnTheExactTypeAndRefusesOthersByName) {
    const NAFComponentFactory factory;
    auto text = descriptive("D1", "Hi");
    const auto descriptiveContent = factory.makeContent(text);
    ASSERT_TRUE(descriptiveContent.has_value());
    ASSERT_TRUE(std::holds_alternative<DescriptiveTextContentView>(*descriptiveContent));
    EXPECT_EQ(std::get<DescriptiveTextContentView>(*descriptiveContent).viewModel, text);

    const auto unsupportedContent =
        factory.makeContent(std::make_shared<NAFUnsupportedElementViewModel>("U1", "MATRIX"));
    ASSERT_TRUE(unsupportedContent.has_value());
    ASSERT_TRUE(std::holds_alternative<NAFUnsupportedElementView>(*unsupportedContent));
    EXPECT_EQ(std::get<NAFUnsupportedElementView>(*unsupportedContent).type, "MATRIX");

    // An NPS question with scale 0 to 10; its view is expected to use spacings of 8 and a label
    // font with base size 14.
    auto nps = std::make_shared<NPSQuestionViewModel>(NPSQuestion{"N1", {"Recommend?", "No", "Yes"}, 0, 10});
    const auto npsContent = factory.makeContent(nps);
    ASSERT_TRUE(npsContent.has_value());
    const auto& npsView = std::get<NPSQuestionContentView>(*npsContent);
    EXPECT_EQ(npsView.viewModel, nps);
    EXPECT_EQ(npsView.questionTopSpacing, 8);
    EXPECT_EQ(npsView.buttonSpacing, 8);
    EXPECT_EQ(npsView.labelFontSize.base, 14);

    auto icons = std::make_shared<IconChoiceQuestionViewModel>(IconChoiceQuestion{"I1", "Thumbs", {}, {}});
    const auto iconContent = factory.makeContent(icons);
    ASSERT_TRUE(iconContent.has_value());
    const auto& iconView = std::get<IconChoiceContentView>(*iconContent);
    EXPECT_EQ(iconView.viewModel, icons);
    EXPECT_EQ(iconView.questionTopSpacing, 8);
    EXPECT_EQ(iconView.questionToIconsSpacing, 24);

    auto open = std::make_shared<OpenTextQuestionViewModel>(OpenTextQuestion{"O1", "Why?", "Tell us"});
    const auto openContent = factory.makeContent(open);
    ASSERT_TRUE(openContent.has_value());
    EXPECT_EQ(std::get<OpenTextContentView>(*openContent).viewModel, open);
    EXPECT_EQ(std::get<OpenTextContentView>(*openContent).questionTopSpacing, 8);

    auto choices = std::make_shared<TextChoiceQuestionViewModel>(
        TextChoiceQuestion{"T1", "Pick", {}, {}, {{"a", "A", false}}}, nullptr);
    const auto choiceContent = factory.makeContent(choices);
    ASSERT_TRUE(choiceContent.has_value());
    const auto& choiceView = std::get<TextChoiceContentView>(*choiceContent);
    EXPECT_EQ(choiceView.viewModel, choices);
    EXPECT_EQ(choiceView.questionTopSpacing, 8);
    EXPECT_EQ(choiceView.questionToChoicesSpacing, 24);

    // Each row pairs a view model the factory does not register with the type name the error must
    // carry.
    struct Refused {
        std::shared_ptr<NAFQuestionViewModel> viewModel;
        std::string typeName;
    };
    for (const auto& row : {Refused{question("Q1"), "FakeQuestion"},
                            Refused{std::make_shared<LongerTextViewModel>(), "LongerTextViewModel"}}) {
        // The refusal is reported through makeView's result: it has no value, and its error is
        // unregisteredViewModelType with the name.
        const auto made = factory.makeView(row.viewModel);
        ASSERT_FALSE(made.has_value()) << row.typeName;
        EXPECT_EQ(made.error(), NAFError::unregisteredViewModelType(row.typeName));
    }
}

// Identifiers follow t_tvm_naf_question_<kind>_<index>; iconChoice at index 1 gives
// t_tvm_naf_question_iconChoice_1, and index 10 shows the index is written as is.
TEST(QuestionViewFactory, QuestionIdentifiersCarryKindAndPosition) {
    struct Row {
        NAFQuestionKind kind;
        int index;
        std::string identifier;
    };
    for (const auto& row : {
             Row{NAFQuestionKind::nps, 0, "t_tvm_naf_question_nps_0"},
             Row{NAFQuestionKind::iconChoice, 1, "t_tvm_naf_question_iconChoice_1"},
             Row{NAFQuestionKind::textChoice, 2, "t_tvm_naf_question_textChoice_2"},
             Row{NAFQuestionKind::descriptiveText, 3, "t_tvm_naf_question_descriptiveText_3"},
             Row{NAFQuestionKind::openText, 0, "t_tvm_naf_question_openText_0"},
             Row{NAFQuestionKind::unsupported, 10, "t_tvm_naf_question_unsupported_10"},
         }) {
        EXPECT_EQ(questionAccessibilityIdentifier(row.kind, row.index), row.identifier);
    }
}

TEST(QuestionViews, ADescriptiveTextIsACentredHeaderOverTheFullWidth) {
    const auto theme = defaultNAFTheme();
    ViewGraph graph(
        NAFComponentFactory{}.makeView(descriptive("D1", "A closing message over lines")).value());
    // A width of 200 and no height, so the text can take as many lines as it needs; it must then
    // fill the whole 200.
    graph.setProposal({200, std::nullopt});
    const auto* text = graph.root().findFirst(NodeKind::text);
    ASSERT_NE(text, nullptr);
    const auto& props = std::get<swiftui::TextProps>(text->props);
    EXPECT_EQ(props.font, questionTitleFont());
    EXPECT_EQ(props.font.textStyle, swiftui::TextStyle::title3);
    EXPECT_EQ(props.color, swiftui::Color(theme.colors.onSurface));
    EXPECT_EQ(props.alignment, swiftui::TextAlignment::center);
    EXPECT_EQ(props.lineLimit, std::nullopt);
    EXPECT_TRUE(swiftui::contains(text->accessibilityTraits(), swiftui::AccessibilityTraits::isHeader));
    // The outline of the laid-out tree is printed only when the width check fails.
    EXPECT_EQ(text->frame.size.width, 200) << graph.outline(true);
}

// An unsupported element of type SLIDER draws "[SLIDER]" in the caption font and the theme's
// onSurfaceVariant colour.
TEST(QuestionViews, AnUnsupportedElementShowsItsTypeInBracketsAsCaption) {
    const auto theme = defaultNAFTheme();
    ViewGraph graph(NAFUnsupportedElementView{"SLIDER"}.view());
    const auto* text = graph.root().findFirst(NodeKind::text);
    ASSERT_NE(text, nullptr);
    const auto& props = std::get<swiftui::TextProps>(text->props);
    EXPECT_EQ(props.text, "[SLIDER]");
    EXPECT_EQ(props.font, swiftui::Font::caption());
    EXPECT_EQ(props.color, swiftui::Color(theme.colors.onSurfaceVariant));
}

// A host main bundle whose English string table holds `translation` under "[%@]".
std::shared_ptr<const foundation::Bundle> translatedBundle(const std::string& translation) {
    using foundation::PropertyListDictionary;
    using foundation::PropertyListValue;
    // The table is nested three deep: the translation under "[%@]" in Localizable, that inside the
    // en entry, and that under the localized strings key of the bundle info, with en as the
    // development region.
    PropertyListDictionary table;
    table.set("[%@]", PropertyListValue(translation));
    PropertyListDictionary english;
    english.set("Localizable", PropertyListValue(table));
    PropertyListDictionary strings;
    strings.set("en", PropertyListValue(english));
    PropertyListDictionary info;
    info.set("CFBundleIdentifier", PropertyListValue("com.example.host"));
    info.set("CFBundleDevelopmentRegion", PropertyListValue("en"));
    info.set(std::string(foundation::localizedStringsKey), PropertyListValue(strings));
    return foundation::Bundle::make(info);
}

// The first %@, or %1$@, takes the element type, and %% still reads as a single %. Other
// conversions such as %s, %n, %d and a second %@ stay as literal text, as the third row shows.
TEST(QuestionViews, TheHostsTranslationOfTheBracketsIsFilledInNeverFormatted) {
    struct Row {
        std::string translation;
        std::string shown;
    };
    for (const auto& row : {Row{"<%@>", "<SLIDER>"}, Row{"%1$@ (?)", "SLIDER (?)"},
                            Row{"%s %n %d %@ %@ 100%%", "%s %n %d SLIDER %@ 100%"}}) {
        const auto bundle = translatedBundle(row.translation);
        // text() is checked directly, then again through the drawn view, which receives the same
        // bundle through the HostMainBundleKey environment value.
        EXPECT_EQ(NAFUnsupportedElementView::text("SLIDER", *bundle), row.shown) << row.translation;
        // The view takes the bundle its presenter hands down.
        ViewGraph graph(NAFUnsupportedElementView{"SLIDER"}.view().environment<HostMainBundleKey>(
            [bundle] { return bundle; }));
        const auto* text = graph.root().findFirst(NodeKind::text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::get<swiftui::TextProps>(text->props).text, row.shown) << row.translation;
    }
}

}  // namespace

// The class is only looked up by name, never created, so the test passes only if loading the
// framework registered it.
TEST(QuestionViewFactory, TheFrameworksResourceBundleClassIsRegisteredWhenItLoads) {
    // Nothing made it here: the framework registers it with its image.
    const objc::Class* cls =
        objc::Runtime::shared().lookUpClass(NAFComponentFactory::resourceBundleClassName);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), "TovenmarkExperience.ResourceBundleClass");
}
