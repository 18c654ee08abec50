/*
 * Checks the LegacyTovenmark facade the way a host reaches it through the objc runtime: classes
 * registered by name at load, the shared instance with its properties store and default themes,
 * the two theme setters, instances made with init, and which theme the embedded dialog reads.
 * Tests that need untouched load-time state run inside tvmtest::inFreshProcess. The others either
 * use an instance of their own or put the shared instance's theme back before they end. objectOf
 * turns a runtime send result into an object pointer so results can be compared by identity.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "Legacy/LegacyTovenmark.hpp"
#include "PrivateSide/AutoInit/ObjCAutoInit.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "support/FreshProcess.hpp"

using namespace tvm;

namespace {

// Returns null both when the send failed and when it succeeded with something other than a
// shared_ptr<objc::Object>, such as a string or an empty any, so one ASSERT_NE in a caller catches
// either case.
std::shared_ptr<objc::Object> objectOf(const std::expected<std::any, objc::RuntimeError>& sent) {
    if (!sent) return nullptr;
    // Passing the address of the contained any selects the pointer form of any_cast, which yields
    // null on a type mismatch instead of throwing bad_any_cast.
    const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&*sent);
    return object ? *object : nullptr;
}

}  // namespace

// The shared instance's themes are the defaults only until a host sets its own: a process of its own.
TEST(LegacyTovenmark, AHostFindsTheSharedInstanceByNameWithTheStoreAndDefaultThemes) {
    // A fresh process means no earlier test has used the class or set a host theme, so the lookups
    // and theme values below reflect only what loading the framework did.
    tvmtest::inFreshProcess([] {
        auto& runtime = objc::Runtime::shared();
        // Registered when the framework is loaded, before anything has used the class.
        ASSERT_NE(runtime.lookUpClass("TovenmarkExperience.LegacyTovenmark"), nullptr);
        // EXPECT rather than ASSERT, with the name streamed, so every missing class is reported in
        // one run rather than only the first.
        for (const char* name : {"TovenmarkExperience.TovenmarkTheme", "TovenmarkExperience.RadioButtonTheme",
                                 "TovenmarkExperience.TovenmarkProperties",
                                 "TovenmarkExperience.TargetingResult", "TovenmarkExperience.ViewCounter"}) {
            EXPECT_NE(runtime.lookUpClass(name), nullptr) << name;
        }

        // Reached by class name, as a host would, and then compared by pointer with the C++
        // accessor: both paths must yield the very same object, not equal copies.
        const auto shared =
            objectOf(runtime.callClassMethod("TovenmarkExperience.LegacyTovenmark", "shared"));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared, std::shared_ptr<objc::Object>(LegacyTovenmark::shared()));
        // shared_ptr equality compares addresses, so this proves the shared instance holds the
        // shared properties store itself.
        EXPECT_EQ(objectOf(objc::send(*shared, "properties")),
                  std::shared_ptr<objc::Object>(TovenmarkProperties::shared()));

        const auto theme =
            std::dynamic_pointer_cast<TovenmarkTheme>(objectOf(objc::send(*shared, "tovenmarkTheme")));
        ASSERT_NE(theme, nullptr);
        const auto closeColor = theme->embeddedAppFeedbackTheme()->closeButtonColor->rgbaComponents();
        ASSERT_TRUE(closeColor.has_value());
        // The default close colour is compared as exact 0–1 components with an alpha of 1.
        EXPECT_EQ(*closeColor, (std::array<double, 4>{81 / 255.0, 85 / 255.0, 89 / 255.0, 1}));
        EXPECT_EQ(theme->embeddedAppFeedbackTheme()->initialQuestionFont->pointSize(), 20);
        const auto webview =
            std::dynamic_pointer_cast<TovenmarkWebviewTheme>(objectOf(objc::send(*shared, "webviewTheme")));
        ASSERT_NE(webview, nullptr);
        // The image being non-null shows the lookup in the framework bundle found a resource; the
        // name check then confirms which one.
        ASSERT_NE(webview->closeButtonImage, nullptr);  // the framework bundle's "Close" image
        EXPECT_EQ(webview->closeButtonImage->name(), "Close");
    });
}

// setTovenmarkTheme: and setCreativeThemeTo: are two selectors writing one field, and both the
// direct accessor and the tovenmarkTheme selector read it back.
TEST(LegacyTovenmark, BothThemeSettersReplaceTheSameField) {
    // A local facade on the shared store, so the themes set here never reach the shared instance
    // or other tests.
    LegacyTovenmark facade(TovenmarkProperties::shared());
    // Two separately made defaults, so pointer comparison can tell which setter's argument is in
    // the field.
    const auto first = TovenmarkTheme::makeDefault();
    const auto second = TovenmarkTheme::makeDefault();
    ASSERT_TRUE(objc::send(facade, "setTovenmarkTheme:", {std::shared_ptr<objc::Object>(first)}));
    EXPECT_EQ(facade.tovenmarkTheme(), first);
    // Passed as shared_ptr<TovenmarkTheme> without the upcast used for the first setter, so the
    // setter is expected to accept either static type of the same object.
    ASSERT_TRUE(objc::send(facade, "setCreativeThemeTo:", {second}));
    EXPECT_EQ(facade.tovenmarkTheme(), second);
    EXPECT_EQ(objectOf(objc::send(facade, "tovenmarkTheme")), std::shared_ptr<objc::Object>(second));

    const auto webview = TovenmarkWebviewTheme::makeDefault(nullptr);
    ASSERT_TRUE(objc::send(facade, "setWebviewTheme:", {std::shared_ptr<objc::Object>(webview)}));
    EXPECT_EQ(facade.webviewTheme(), webview);

    // Anything but a theme of the right class leaves the field as it was.
    ASSERT_TRUE(objc::send(facade, "setTovenmarkTheme:", {std::shared_ptr<objc::Object>(webview)}));
    // An empty argument list here and a string on the next line still count as successful sends;
    // only the unchanged fields show that the arguments were ignored.
    ASSERT_TRUE(objc::send(facade, "setCreativeThemeTo:", {}));
    ASSERT_TRUE(objc::send(facade, "setWebviewTheme:", {std::string("white")}));
    EXPECT_EQ(facade.tovenmarkTheme(), second);
    EXPECT_EQ(facade.webviewTheme(), webview);
}

// init builds a separate LegacyTovenmark that shares the properties store but not the theme
// objects.
TEST(LegacyTovenmark, AnInstanceMadeWithInitHasThemesOfItsOwnAndTheSharedStore) {
    const auto made = std::dynamic_pointer_cast<LegacyTovenmark>(
        objectOf(objc::Runtime::shared().callClassMethod(LegacyTovenmark::className, "init")));
    ASSERT_NE(made, nullptr);
    const auto shared = LegacyTovenmark::shared();
    EXPECT_NE(made, shared);
    EXPECT_EQ(made->properties(), shared->properties());
    // Distinct theme pointers show init makes its own defaults rather than pointing at the shared
    // instance's.
    EXPECT_NE(made->tovenmarkTheme(), shared->tovenmarkTheme());

    // Setting a theme on the made instance must leave the shared instance's theme pointer as it
    // was.
    const auto before = shared->tovenmarkTheme();
    made->setTovenmarkTheme(TovenmarkTheme::makeDefault());
    EXPECT_EQ(shared->tovenmarkTheme(), before);
}

// The embedded dialog takes its theme through currentEmbeddedAppFeedbackTheme, which follows the
// embeddedAppFeedbackTheme part of whatever theme is set on the shared instance.
TEST(LegacyTovenmark, TheDialogDrawsWithTheCreativeThemeTheHostSetOnTheSharedInstance) {
    const auto shared = LegacyTovenmark::shared();
    // Kept so the shared instance, which outlives this test in the process, can be put back at the
    // end.
    const auto original = shared->tovenmarkTheme();
    const auto hosts = TovenmarkTheme::makeDefault();
    ASSERT_TRUE(objc::send(*shared, "setCreativeThemeTo:", {std::shared_ptr<objc::Object>(hosts)}));
    EXPECT_EQ(currentEmbeddedAppFeedbackTheme(), hosts->embeddedAppFeedbackTheme());

    // A theme set on another instance is not what the dialog reads.
    LegacyTovenmark other(TovenmarkProperties::shared());
    other.setTovenmarkTheme(TovenmarkTheme::makeDefault());
    EXPECT_EQ(currentEmbeddedAppFeedbackTheme(), hosts->embeddedAppFeedbackTheme());

    // Restoring through the C++ setter also moves the dialog's theme back, which the last check
    // confirms.
    shared->setTovenmarkTheme(original);
    EXPECT_EQ(currentEmbeddedAppFeedbackTheme(), original->embeddedAppFeedbackTheme());
}

// Every class a host may look up by name is in the runtime as soon as the framework is loaded: checked
// first thing in a fresh process, before anything of the framework has run but its load.
TEST(RuntimeClassesAtLoad, EveryClassAHostReachesByNameIsRegisteredBeforeFirstUse) {
    tvmtest::inFreshProcess([] {
        auto& runtime = objc::Runtime::shared();
        // Most registered classes are expected to sit directly under the runtime's root class.
        const std::string root = objc::Runtime::rootClassName;
        const std::string viewController = uikit::UIViewController::classObject().name();
        // The embedded feedback base is itself a listed class, and two dialog classes are expected
        // to derive from it.
        const std::string dialogBase = "TovenmarkEmbeddedFeedbackViewControllerBase";
        struct Case {
            const char* name;
            std::string superclass;
        };
        // Each case pairs a class name with the expected name of its direct superclass; names are
        // compared, not class pointers.
        const Case cases[] = {
            // The older interface, its properties store, results and counters.
            {"TovenmarkExperience.LegacyTovenmark", root},
            {"TovenmarkExperience.TovenmarkProperties", root},
            {"TovenmarkExperience.TargetingResult", root},
            {"TovenmarkExperience.TargetingResultError", root},
            {"TovenmarkExperience.LegacyInitializationResult", root},
            {"TovenmarkExperience.DisplayRate", root},
            {"TovenmarkExperience.DurationTimer", root},
            {"TovenmarkExperience.ViewCounter", root},
            // The themes.
            {"TovenmarkExperience.TovenmarkTheme", root},
            {"TovenmarkExperience.TovenmarkWebviewTheme", root},
            {"TovenmarkExperience.MobileAppPromptTheme", root},
            {"TovenmarkExperience.ButtonTheme", root},
            {"TovenmarkExperience.EmbeddedAppFeedbackTheme", root},
            {"TovenmarkExperience.FollowupQuestionTheme", root},
            {"TovenmarkExperience.ThumbButtonTheme", root},
            {"TovenmarkExperience.YesNoButtonTheme", root},
            {"TovenmarkExperience.StarButtonTheme", root},
            {"TovenmarkExperience.EmojiButtonTheme", root},
            {"TovenmarkExperience.SubmitButtonTheme", root},
            {"TovenmarkExperience.MultipleChoiceTheme", root},
            {"TovenmarkExperience.RadioButtonTheme", root},
            // Screens and views.
            {"TovenmarkSurveyViewController", viewController},
            {"TovenmarkPopOverViewController", viewController},
            {"TovenmarkEmbeddedFeedbackViewControllerBase", viewController},
            {"TovenmarkEmbeddedFeedbackViewController", dialogBase},
            {"EmbeddedFeedbackFollowupQuestionViewController", dialogBase},
            {"RadioButton", uikit::UIButton::classObject().name()},
            {"TovenmarkViewController", viewController},
            {"NAFSheetBackgroundInteractionHandler", root},
            // The framework's own: its resource bundle's class and the automatic start.
            {"TovenmarkExperience.ResourceBundleClass", root},
            {"ObjCAutoInit", root},
            {"TovenmarkExperience.SwiftAutoInit", root},
        };
        for (const Case& c : cases) {
            const objc::Class* cls = runtime.lookUpClass(c.name);
            ASSERT_NE(cls, nullptr) << c.name;
            // ASSERT on the superclass stops the case before a null superclass would be
            // dereferenced on the next line.
            ASSERT_NE(cls->superclass(), nullptr) << c.name;
            EXPECT_EQ(cls->superclass()->name(), c.superclass) << c.name;
        }
        // Beyond being registered, the survey view controller must answer this class method, which
        // hosts call by selector.
        EXPECT_TRUE(runtime.lookUpClass("TovenmarkSurveyViewController")
                        ->respondsToClassMethod("initWithUrl:autoCloseSurvey:"));

        // Registering again, as a program linking the framework statically may, changes nothing. (The
        // calls also keep both registering objects in this statically linked program, as the shared
        // library carries every object.)
        const auto before = runtime.classNames();
        registerLegacyInterfaceClasses();
        registerAutoInitClasses(runtime);
        // Equal name lists before and after show the second registration added and replaced
        // nothing by name.
        EXPECT_EQ(runtime.classNames(), before);
    });
}
