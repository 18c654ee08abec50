/*
 * Checks the legacy theme classes that a host can build or change through the Objective-C style
 * runtime. It checks the default palette and fonts, and that every default is a new object. Each
 * theme class must build itself from its initialiser selector, store each argument in the field of
 * the same name, and refuse a wrong count, kind or null. The plain init answers no object,
 * TovenmarkTheme's setters ignore values of the wrong class, and the web-view theme takes its
 * close image from a bundle's image manifest. Small helpers turn colours, fonts and runtime
 * answers into values that compare directly, with sentinels for missing values.
 */
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/EmbeddedAppFeedbackTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/MobileAppPromptTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkWebviewTheme.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/objc/Runtime.hpp"
#include "support/Paths.hpp"

using namespace tvm;

namespace {

using Rgba = std::array<double, 4>;

// A null colour, or one without RGBA components, becomes {-1,-1,-1,-1}. No real component matches
// that, so a missing field fails the comparison instead of dereferencing null.
Rgba rgbaOf(const uikit::UIColorRef& color) {
    if (!color) return {-1, -1, -1, -1};
    return color->rgbaComponents().value_or(Rgba{-1, -1, -1, -1});
}

// Scales 0–255 channels to the 0–1 range and makes the colour opaque. For example, (0,122,192)
// gives {0, 122/255.0, 192/255.0, 1}. EXPECT_EQ compares the doubles exactly, so a default only
// matches if it comes out as the same quotients.
Rgba rgb255(int red, int green, int blue) {
    return {red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

std::string fontOf(const uikit::UIFontRef& font) {
    if (!font) return "none";
    // The point size is cut down to an int, so 16.7 prints as 16 and fonts that differ only in
    // fractional size read the same.
    return font->fontName() + " " + std::to_string(static_cast<int>(font->pointSize()));
}

// The pointer form of any_cast gives null instead of throwing when the answer holds another type.
// So a runtime error, a non-object answer and a null object all read as nullptr.
std::shared_ptr<objc::Object> answerObject(const std::expected<std::any, objc::RuntimeError>& answer) {
    if (!answer) return nullptr;
    const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&*answer);
    return object ? *object : nullptr;
}

// The palette the defaults are checked against, for example blue = (0,122,192) and systemYellow =
// (255,204,0).
const Rgba white = rgb255(255, 255, 255), black = rgb255(0, 0, 0), darkText = rgb255(34, 34, 34),
           grey = rgb255(81, 85, 89), blue = rgb255(0, 122, 192), paleGrey = rgb255(238, 238, 239),
           inputGrey = rgb255(245, 245, 245), systemYellow = rgb255(255, 204, 0);

}  // namespace

// Table-driven: each row carries the field's path as text, so a failing comparison names the field
// it came from.
TEST(LegacyThemes, DefaultsHoldThePalette) {
    const auto dialog = EmbeddedAppFeedbackTheme::makeDefault();
    const auto prompt = MobileAppPromptTheme::makeDefault();
    const struct {
        const char* field;
        uikit::UIColorRef color;
        Rgba expected;
    } colors[] = {
        {"dialogBackgroundColor", dialog->dialogBackgroundColor, white},
        {"dialogShadowColor", dialog->dialogShadowColor, black},
        {"closeButtonColor", dialog->closeButtonColor, grey},
        {"initialQuestionColor", dialog->initialQuestionColor, darkText},
        {"thankYouTextColor", dialog->thankYouTextColor, darkText},
        {"followup.color", dialog->followupQuestionTheme->color, darkText},
        {"followup.textInputColor", dialog->followupQuestionTheme->textInputColor, black},
        {"followup.textInputBackgroundcolor", dialog->followupQuestionTheme->textInputBackgroundcolor,
         inputGrey},
        {"thumbs.thumbUpColor", dialog->thumbsButtonsTheme->thumbUpColor, blue},
        {"thumbs.thumbDownBackground", dialog->thumbsButtonsTheme->thumbDownBackground, white},
        {"thumbs.pressedThumbColor", dialog->thumbsButtonsTheme->pressedThumbColor, paleGrey},
        {"thumbs.pressedThumbBackground", dialog->thumbsButtonsTheme->pressedThumbBackground, grey},
        {"yesNo.yesButtonBorderColor", dialog->yesNoButtonsTheme->yesButtonBorderColor, blue},
        {"yesNo.noButtonBackgroundColor", dialog->yesNoButtonsTheme->noButtonBackgroundColor, white},
        {"yesNo.pressedButtonColor", dialog->yesNoButtonsTheme->pressedButtonColor, paleGrey},
        {"star.tintColor", dialog->starTheme->tintColor, grey},
        {"star.pressedTintColor", dialog->starTheme->pressedTintColor, paleGrey},
        {"star.pressedBackgroundColor", dialog->starTheme->pressedBackgroundColor, grey},
        {"emoji.backgroundColor", dialog->emojiTheme->backgroundColor, systemYellow},
        {"emoji.borderColor", dialog->emojiTheme->borderColor, grey},
        {"submit.textColor", dialog->submitButtonTheme->textColor, white},
        {"submit.fillColor", dialog->submitButtonTheme->fillColor, blue},
        {"multiple.questionTextColor", dialog->multipleChoiceTheme->questionTextColor, black},
        {"multiple.otherAnswerBackgroundColor", dialog->multipleChoiceTheme->otherAnswerBackgroundColor,
         inputGrey},
        {"radio.textColor", dialog->multipleChoiceTheme->radioButtonsTheme->textColor, black},
        {"radio.backgroundColor", dialog->multipleChoiceTheme->radioButtonsTheme->backgroundColor, white},
        {"radio.selectedBackgroundColor",
         dialog->multipleChoiceTheme->radioButtonsTheme->selectedBackgroundColor, blue},
        {"prompt.headlineTextColor", prompt->headlineTextColor, darkText},
        {"prompt.closeButtonColor", prompt->closeButtonColor, grey},
        {"prompt.buttonOne.textColor", prompt->buttonOneTheme->textColor, blue},
        {"prompt.buttonOne.backgroundColor", prompt->buttonOneTheme->backgroundColor, white},
        {"prompt.buttonTwo.textColor", prompt->buttonTwoTheme->textColor, white},
        {"prompt.buttonTwo.backgroundColor", prompt->buttonTwoTheme->backgroundColor, blue},
        {"prompt.buttonTwo.linkColor", prompt->buttonTwoTheme->linkColor, blue},
    };
    // A null colour in any row shows up here as the -1 sentinel, not as a crash.
    for (const auto& c : colors) EXPECT_EQ(rgbaOf(c.color), c.expected) << c.field;

    // Fonts are compared as "name size" strings, so one row checks both the face and the whole
    // point size.
    const struct {
        const char* field;
        uikit::UIFontRef font;
        const char* expected;
    } fonts[] = {
        {"initialQuestionFont", dialog->initialQuestionFont, ".SFUI-Bold 20"},
        {"thankYouTextFont", dialog->thankYouTextFont, ".SFUI-Bold 20"},
        {"followup.textInputFont", dialog->followupQuestionTheme->textInputFont, ".SFUI-Light 20"},
        {"yesNo.noButtonFont", dialog->yesNoButtonsTheme->noButtonFont, ".SFUI-Bold 16"},
        {"submit.font", dialog->submitButtonTheme->font, ".SFUI-Regular 17"},
        {"multiple.otherAnswerTextFont", dialog->multipleChoiceTheme->otherAnswerTextFont, ".SFUI-Light 20"},
        {"radio.font", dialog->multipleChoiceTheme->radioButtonsTheme->font, ".SFUI-Bold 16"},
        {"prompt.headlineFont", prompt->headlineFont, ".SFUI-Bold 15"},
        {"prompt.descriptionFont", prompt->descriptionFont, ".SFUI-Regular 13"},
        {"prompt.buttonTwo.font", prompt->buttonTwoTheme->font, ".SFUI-Bold 17"},
    };
    for (const auto& f : fonts) EXPECT_EQ(fontOf(f.font), f.expected) << f.field;
}

// Two makeDefault calls must give separate objects down to the nested button themes, not one
// shared instance.
TEST(LegacyThemes, DefaultThemesAreFreshObjectsEachTime) {
    // A host that changes a prompt theme's fields must not change another default set.
    const auto first = MobileAppPromptTheme::makeDefault();
    const auto second = MobileAppPromptTheme::makeDefault();
    // Only the first theme is changed, and the second must keep darkText.
    first->headlineTextColor = uikit::UIColor::black();
    EXPECT_EQ(rgbaOf(second->headlineTextColor), darkText);
    // Compares the nested pointers, so a shallow copy that shares one button theme between
    // defaults fails here.
    EXPECT_NE(first->buttonOneTheme, second->buttonOneTheme);
}

namespace {

// One initialiser as a host sends it: each argument is a distinct object, and `fields` reads back, in the
// selector's argument order, the object that landed in the field of the argument's name.
enum class Kind { color, font, nested };
// Each call to make builds a new object. So when MobileAppPromptTheme takes `button` twice, its
// two nested arguments are still distinct pointers and can be told apart.
struct NestedArgument {
    std::function<std::shared_ptr<objc::Object>()> make;
};
// Describes one initialiser: the runtime class name, the selector, the kind of each argument in
// order, and makers for the nested ones.
struct InitializerCase {
    std::string_view className;
    std::string_view selector;
    std::vector<Kind> arguments;
    std::vector<NestedArgument> nested;  // in order of the nested arguments
    // Gives back raw pointers in the selector's argument order, so they compare one for one with
    // the pointers that were sent.
    std::function<std::vector<const void*>(objc::Object&)> fields;
};

// A reference dynamic_cast throws std::bad_cast when the made object is of another class, and
// gtest reports the exception as a failure.
template <typename Theme>
Theme& as(objc::Object& object) {
    return dynamic_cast<Theme&>(object);
}

// Builds a new vector on each call, so both tests that loop over it get unshared cases.
std::vector<InitializerCase> initializerCases() {
    // Nested theme arguments are passed upcast to objc::Object, the form the runtime's argument
    // list holds them in.
    const NestedArgument radio{[] { return std::shared_ptr<objc::Object>(RadioButtonTheme::makeDefault()); }};
    const NestedArgument button{
        [] { return std::shared_ptr<objc::Object>(ButtonTheme::makeDefaultButtonOne()); }};
    using K = Kind;
    // Each case lists its argument kinds in selector order. The nested list must have exactly as
    // many makers as there are nested kinds.
    return {
        {EmojiButtonTheme::className,
         EmojiButtonTheme::initializerSelector,
         {K::color, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<EmojiButtonTheme>(o);
             return {t.backgroundColor.get(), t.borderColor.get(), t.tintColor.get()};
         }},
        {FollowupQuestionTheme::className,
         FollowupQuestionTheme::initializerSelector,
         {K::color, K::font, K::color, K::font, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<FollowupQuestionTheme>(o);
             return {t.color.get(), t.font.get(), t.textInputColor.get(), t.textInputFont.get(),
                     t.textInputBackgroundcolor.get()};
         }},
        {RadioButtonTheme::className,
         RadioButtonTheme::initializerSelector,
         {K::color, K::font, K::color, K::color, K::color, K::color, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<RadioButtonTheme>(o);
             return {t.textColor.get(),       t.font.get(),
                     t.borderColor.get(),     t.selectedBorderColor.get(),
                     t.backgroundColor.get(), t.selectedBackgroundColor.get(),
                     t.fillColor.get(),       t.selectedFillColor.get()};
         }},
        {MultipleChoiceTheme::className,
         MultipleChoiceTheme::initializerSelector,
         {K::color, K::font, K::color, K::font, K::color, K::nested},
         {radio},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<MultipleChoiceTheme>(o);
             // The nested theme is cast to objc::Object* so it is the same base pointer that was
             // sent as nested.get(). Comparing a pointer to the derived type could differ under
             // multiple inheritance.
             return {
                 t.questionTextColor.get(),          t.questionTextFont.get(),
                 t.otherAnswerTextColor.get(),       t.otherAnswerTextFont.get(),
                 t.otherAnswerBackgroundColor.get(), static_cast<objc::Object*>(t.radioButtonsTheme.get())};
         }},
        {StarButtonTheme::className,
         StarButtonTheme::initializerSelector,
         {K::color, K::color, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<StarButtonTheme>(o);
             return {t.backgroundColor.get(), t.tintColor.get(), t.pressedTintColor.get(),
                     t.pressedBackgroundColor.get()};
         }},
        {SubmitButtonTheme::className,
         SubmitButtonTheme::initializerSelector,
         {K::color, K::font, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<SubmitButtonTheme>(o);
             return {t.textColor.get(), t.font.get(), t.fillColor.get(), t.separatorColor.get()};
         }},
        {ThumbButtonTheme::className,
         ThumbButtonTheme::initializerSelector,
         {K::color, K::color, K::color, K::color, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<ThumbButtonTheme>(o);
             return {t.thumbUpColor.get(),        t.thumbUpBackground.get(), t.thumbDownColor.get(),
                     t.thumbDownBackground.get(), t.pressedThumbColor.get(), t.pressedThumbBackground.get()};
         }},
        {YesNoButtonTheme::className,
         YesNoButtonTheme::initializerSelector,
         {K::color, K::font, K::color, K::color, K::color, K::font, K::color, K::color, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<YesNoButtonTheme>(o);
             return {t.yesButtonTitleColor.get(),      t.yesButtonFont.get(),
                     t.yesButtonBackgroundColor.get(), t.yesButtonBorderColor.get(),
                     t.noButtonTitleColor.get(),       t.noButtonFont.get(),
                     t.noButtonBackgroundColor.get(),  t.noButtonBorderColor.get(),
                     t.pressedButtonColor.get(),       t.pressedButtonBackground.get()};
         }},
        {ButtonTheme::className,
         ButtonTheme::initializerSelector,
         {K::color, K::color, K::font, K::color, K::color},
         {},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<ButtonTheme>(o);
             return {t.textColor.get(), t.linkColor.get(), t.font.get(), t.backgroundColor.get(),
                     t.borderColor.get()};
         }},
        {MobileAppPromptTheme::className,
         MobileAppPromptTheme::initializerSelector,
         {K::color, K::color, K::font, K::color, K::font, K::color, K::nested, K::nested},
         {button, button},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<MobileAppPromptTheme>(o);
             return {t.backgroundColor.get(),
                     t.headlineTextColor.get(),
                     t.headlineFont.get(),
                     t.descriptionTextColor.get(),
                     t.descriptionFont.get(),
                     t.closeButtonColor.get(),
                     static_cast<objc::Object*>(t.buttonOneTheme.get()),
                     static_cast<objc::Object*>(t.buttonTwoTheme.get())};
         }},
        {EmbeddedAppFeedbackTheme::className,
         EmbeddedAppFeedbackTheme::initializerSelector,
         {K::color, K::color, K::color, K::color, K::font, K::color, K::font, K::nested, K::nested, K::nested,
          K::nested, K::nested, K::nested, K::nested},
         {{[] { return std::shared_ptr<objc::Object>(FollowupQuestionTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(ThumbButtonTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(YesNoButtonTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(StarButtonTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(EmojiButtonTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(SubmitButtonTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(MultipleChoiceTheme::makeDefault()); }}},
         [](objc::Object& o) -> std::vector<const void*> {
             auto& t = as<EmbeddedAppFeedbackTheme>(o);
             return {t.dialogBackgroundColor.get(),
                     t.dialogShadowColor.get(),
                     t.closeButtonColor.get(),
                     t.initialQuestionColor.get(),
                     t.initialQuestionFont.get(),
                     t.thankYouTextColor.get(),
                     t.thankYouTextFont.get(),
                     static_cast<objc::Object*>(t.followupQuestionTheme.get()),
                     static_cast<objc::Object*>(t.thumbsButtonsTheme.get()),
                     static_cast<objc::Object*>(t.yesNoButtonsTheme.get()),
                     static_cast<objc::Object*>(t.starTheme.get()),
                     static_cast<objc::Object*>(t.emojiTheme.get()),
                     static_cast<objc::Object*>(t.submitButtonTheme.get()),
                     static_cast<objc::Object*>(t.multipleChoiceTheme.get())};
         }},
        {TovenmarkTheme::className,
         TovenmarkTheme::initializerSelector,
         {K::nested, K::nested},
         {{[] { return std::shared_ptr<objc::Object>(MobileAppPromptTheme::makeDefault()); }},
          {[] { return std::shared_ptr<objc::Object>(EmbeddedAppFeedbackTheme::makeDefault()); }}},
         [](objc::Object& o) -> std::vector<const void*> {
             // TovenmarkTheme is read through its accessor methods, not public fields. The
             // accessors must still give back the very objects that were sent.
             auto& t = as<TovenmarkTheme>(o);
             return {static_cast<objc::Object*>(t.mobileAppPromptTheme().get()),
                     static_cast<objc::Object*>(t.embeddedAppFeedbackTheme().get())};
         }},
    };
}

// Makes sure every class is registered, as the framework's load does.
void registerAllThemes() {
    EmojiButtonTheme::classObject();
    FollowupQuestionTheme::classObject();
    RadioButtonTheme::classObject();
    MultipleChoiceTheme::classObject();
    StarButtonTheme::classObject();
    SubmitButtonTheme::classObject();
    ThumbButtonTheme::classObject();
    YesNoButtonTheme::classObject();
    ButtonTheme::classObject();
    MobileAppPromptTheme::classObject();
    EmbeddedAppFeedbackTheme::classObject();
    TovenmarkTheme::classObject();
    // TovenmarkWebviewTheme has no initialiser case, but the plain-init test calls it by class
    // name, so it must be registered too.
    TovenmarkWebviewTheme::classObject();
}

}  // namespace

// Each argument is a distinct object, so pointer identity shows which field got which argument. A
// swapped pair fails the ordered vector comparison.
TEST(LegacyThemes, EachInitialiserStoresEveryArgumentInTheFieldOfItsName) {
    registerAllThemes();
    auto& runtime = objc::Runtime::shared();
    for (const auto& c : initializerCases()) {
        SCOPED_TRACE(std::string(c.className));
        objc::Arguments arguments;
        std::vector<const void*> sent;
        // The position in c.nested, advanced each time a nested argument is met, so the makers are
        // used in their listed order.
        std::size_t nextNested = 0;
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            switch (c.arguments[i]) {
                case Kind::color: {
                    // The red channel is i/255, so the colours also differ in value. The check,
                    // however, is by pointer, not by value.
                    auto color = uikit::UIColor::rgba(i / 255.0, 0, 0, 1);  // a new object per argument
                    sent.push_back(color.get());
                    arguments.emplace_back(color);
                    break;
                }
                case Kind::font: {
                    // For example, argument 1 becomes font "F1" at 11 points. The name and size
                    // differ by position, like the colours.
                    auto font = std::make_shared<const uikit::UIFont>("F" + std::to_string(i), 10 + i);
                    sent.push_back(font.get());
                    arguments.emplace_back(font);
                    break;
                }
                case Kind::nested: {
                    // at() throws if a case lists fewer makers than it has nested kinds, so a
                    // short list shows up as a failure, not a read past the end.
                    auto nested = c.nested.at(nextNested++).make();
                    sent.push_back(nested.get());
                    arguments.emplace_back(nested);
                    break;
                }
            }
        }
        // Calls the initialiser selector on the class by name, the way a host would.
        const auto made = answerObject(runtime.callClassMethod(c.className, c.selector, arguments));
        ASSERT_NE(made, nullptr);
        // Checks that the initialiser built the named class, not some other one.
        EXPECT_EQ(made->objcClass().name(), c.className);
        EXPECT_EQ(c.fields(*made), sent);

        // A wrong number of arguments, or an argument of another kind, makes nothing.
        objc::Arguments tooFew(arguments.begin(), arguments.end() - 1);
        EXPECT_EQ(answerObject(runtime.callClassMethod(c.className, c.selector, tooFew)), nullptr);
        objc::Arguments wrongKind = arguments;
        // Replaces only the last argument with a string, which is no colour, font or theme.
        wrongKind.back() = std::string("not a theme value");
        EXPECT_EQ(answerObject(runtime.callClassMethod(c.className, c.selector, wrongKind)), nullptr);
        objc::Arguments nullObject = arguments;
        // An empty object pointer goes in first. That is a colour for most classes and the nested
        // prompt theme for TovenmarkTheme.
        nullObject.front() = std::shared_ptr<objc::Object>();
        EXPECT_EQ(answerObject(runtime.callClassMethod(c.className, c.selector, nullObject)), nullptr);
    }
}

// init is a known selector on every theme class, so the call itself succeeds, but it must not
// build a theme without its arguments.
TEST(LegacyThemes, ThePlainInitialiserAnswersNullForEveryThemeClass) {
    registerAllThemes();
    auto& runtime = objc::Runtime::shared();
    for (const auto& c : initializerCases()) {
        const auto answer = runtime.callClassMethod(c.className, "init");
        // has_value tells a known selector from a runtime error, which answerObject alone would
        // also turn into null.
        ASSERT_TRUE(answer.has_value()) << c.className;
        EXPECT_EQ(answerObject(answer), nullptr) << c.className;
    }
    const auto webview = runtime.callClassMethod(TovenmarkWebviewTheme::className, "init");
    ASSERT_TRUE(webview.has_value());
    EXPECT_EQ(answerObject(webview), nullptr);
}

// The getters and setters are reached both directly and through selectors, and each route must see
// what the other stored.
TEST(LegacyThemes, TheCreativeThemeIsReadAndReplacedThroughItsSelectors) {
    const auto theme = TovenmarkTheme::makeDefault();
    const auto replacementDialog = EmbeddedAppFeedbackTheme::makeDefault();
    const auto replacementPrompt = MobileAppPromptTheme::makeDefault();

    // The dialog theme is wrapped as an objc::Object pointer, as the runtime's argument list holds
    // it.
    ASSERT_TRUE(objc::send(
        *theme, "setEmbeddedAppFeedbackTheme:", {std::shared_ptr<objc::Object>(replacementDialog)}));
    ASSERT_TRUE(objc::send(*theme, "setMobileAppPromptTheme:", {replacementPrompt}));
    EXPECT_EQ(theme->embeddedAppFeedbackTheme(), replacementDialog);
    EXPECT_EQ(theme->mobileAppPromptTheme(), replacementPrompt);
    // The getter selectors must answer the very objects stored above, not copies.
    EXPECT_EQ(answerObject(objc::send(*theme, "embeddedAppFeedbackTheme")), replacementDialog);
    EXPECT_EQ(answerObject(objc::send(*theme, "mobileAppPromptTheme")), replacementPrompt);

    // Something that is not a theme of that class leaves the field as it was.
    ASSERT_TRUE(objc::send(
        *theme, "setEmbeddedAppFeedbackTheme:", {std::shared_ptr<objc::Object>(replacementPrompt)}));
    // The send succeeds even when the setter ignores its value, so the ASSERT only checks that the
    // selector exists.
    ASSERT_TRUE(objc::send(*theme, "setMobileAppPromptTheme:", {std::string("red")}));
    // An empty argument list is accepted too, and it must also leave the field unchanged.
    ASSERT_TRUE(objc::send(*theme, "setMobileAppPromptTheme:", {}));
    EXPECT_EQ(theme->embeddedAppFeedbackTheme(), replacementDialog);
    EXPECT_EQ(theme->mobileAppPromptTheme(), replacementPrompt);
}

TEST(LegacyThemes, TheWebViewThemeTakesTheCloseImageOnlyWhenTheBundleHasOne) {
    using foundation::PropertyListDictionary;
    // The manifest names the image "Close", at 24 by 20.
    const auto withClose = foundation::Bundle::make(PropertyListDictionary{
        {"CFBundleIdentifier", "com.example.withClose"},
        {"TVMImageManifest",
         PropertyListDictionary{{"Close", PropertyListDictionary{{"width", 24}, {"height", 20}}}}}});
    // The same manifest with the key "close" in lower case. The lookup tells case apart, so this
    // bundle yields no image.
    const auto withoutClose = foundation::Bundle::make(PropertyListDictionary{
        {"CFBundleIdentifier", "com.example.withoutClose"},
        {"TVMImageManifest",
         PropertyListDictionary{{"close", PropertyListDictionary{{"width", 24}, {"height", 20}}}}}});

    const auto shown = TovenmarkWebviewTheme::makeDefault(withClose);
    ASSERT_NE(shown->closeButtonImage, nullptr);
    EXPECT_EQ(shown->closeButtonImage->name(), "Close");
    // The image size comes from the manifest's width and height entries.
    EXPECT_EQ(shown->closeButtonImage->size(), (uikit::CGSize{24, 20}));
    EXPECT_EQ(rgbaOf(shown->topBarBackgroundColor), white);

    // A bundle without a matching key and a null bundle both leave the image null, while the bar
    // colour still gets its white default.
    for (const auto& bundle : {withoutClose, std::shared_ptr<const foundation::Bundle>()}) {
        const auto theme = TovenmarkWebviewTheme::makeDefault(bundle);
        EXPECT_EQ(theme->closeButtonImage, nullptr);
        EXPECT_EQ(rgbaOf(theme->topBarBackgroundColor), white);
    }

    // The framework's own bundle ships the image under that name, so the survey screen's close button
    // is never blank.
    const auto shipped = TovenmarkWebviewTheme::makeDefault(
        foundation::Bundle::loadFramework(tvmtest::buildDir() / "platform"));
    // Loads the built framework bundle from the build tree, so this checks the manifest the build
    // really produces.
    ASSERT_NE(shipped->closeButtonImage, nullptr);
    EXPECT_EQ(shipped->closeButtonImage->name(), "Close");
}
