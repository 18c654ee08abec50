/*
 * Builds the legacy facade and its runtime class, and registers every runtime class of the older
 * interface when the image loads. Each selector finds its C++ receiver with a dynamic_cast, so a
 * selector sent to another class answers null or does nothing. The theme setters ignore null, and
 * the constructor fills in defaults, so the facade keeps a theme in each slot. Registration also
 * points the dialog's theme source at the shared facade; that source reads its creative theme anew
 * each time it is called.
 */
#include "Legacy/LegacyTovenmark.hpp"

#include <utility>

#include "Legacy/DisplayRate.hpp"
#include "Legacy/DurationTimer.hpp"
#include "Legacy/LegacyInitializationResult.hpp"
#include "Legacy/LegacyTovenmarkFacade.hpp"
#include "Legacy/TargetingResult.hpp"
#include "Legacy/TovenmarkPopOverViewController.hpp"
#include "Legacy/TovenmarkSurveyViewController.hpp"
#include "Legacy/ViewCounter.hpp"
#include "PrivateSide/EmbeddedFeedback/ButtonTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedAppFeedbackTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"
#include "PrivateSide/EmbeddedFeedback/MobileAppPromptTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/RadioButton.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewControllerBase.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"
#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkViewController.hpp"
#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

namespace {

// Null when a facade selector reaches an object that is not a LegacyTovenmark.
LegacyTovenmark* facadeReceiver(objc::Object& self) {
    return dynamic_cast<LegacyTovenmark*>(&self);
}

}  // namespace

// A null theme argument is replaced by that theme's default.
LegacyTovenmark::LegacyTovenmark(Required<TovenmarkProperties> properties,
                                 std::shared_ptr<TovenmarkWebviewTheme> webviewTheme,
                                 std::shared_ptr<TovenmarkTheme> tovenmarkTheme)
    : objc::Object(classObject()),
      properties_(std::move(properties)),
      webviewTheme_(webviewTheme ? std::move(webviewTheme) : TovenmarkWebviewTheme::makeDefault()),
      tovenmarkTheme_(tovenmarkTheme ? std::move(tovenmarkTheme) : TovenmarkTheme::makeDefault()) {}

std::shared_ptr<LegacyTovenmark> LegacyTovenmark::shared() {
    // Held on the heap and never destroyed. "shared" answers this one object, while "init" makes a
    // new facade over the same properties store.
    static const auto* instance = new std::shared_ptr<LegacyTovenmark>(
        std::make_shared<LegacyTovenmark>(TovenmarkProperties::shared()));
    return *instance;
}

const objc::Class& LegacyTovenmark::classObject() {
    using namespace legacyruntime;
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        created.addClassMethod("shared", [](const objc::Class&, const objc::Arguments&) -> std::any {
            return objectAnswer(LegacyTovenmark::shared());
        });
        created.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
            return objectAnswer(std::make_shared<LegacyTovenmark>(TovenmarkProperties::shared()));
        });
        created.addInstanceMethod("properties", [](objc::Object& self, const objc::Arguments&) -> std::any {
            auto* facade = facadeReceiver(self);
            return objectAnswer(facade ? facade->properties() : nullptr);
        });
        created.addInstanceMethod("webviewTheme", [](objc::Object& self, const objc::Arguments&) -> std::any {
            auto* facade = facadeReceiver(self);
            return objectAnswer(facade ? facade->webviewTheme() : nullptr);
        });
        created.addInstanceMethod(
            "setWebviewTheme:", [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                // The receiver is checked first, so a receiver that is not a facade never has its
                // arguments read.
                if (auto* facade = facadeReceiver(self))
                    facade->setWebviewTheme(objectArgument<TovenmarkWebviewTheme>(arguments, 0));
                return {};
            });
        created.addInstanceMethod("tovenmarkTheme",
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      auto* facade = facadeReceiver(self);
                                      return objectAnswer(facade ? facade->tovenmarkTheme() : nullptr);
                                  });
        // Both selectors install the same body, which calls setTovenmarkTheme directly, just as
        // setCreativeThemeTo does in C++.
        for (const char* selector : {"setTovenmarkTheme:", "setCreativeThemeTo:"}) {
            created.addInstanceMethod(
                selector, [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                    if (auto* facade = facadeReceiver(self))
                        facade->setTovenmarkTheme(objectArgument<TovenmarkTheme>(arguments, 0));
                    return {};
                });
        }
        // The selectors from legacyfacade::installSelectors are added to the same class after this
        // file's own.
        legacyfacade::installSelectors(created);
        return created;
    }();
    return cls;
}

void LegacyTovenmark::setWebviewTheme(std::shared_ptr<TovenmarkWebviewTheme> theme) {
    // A null theme is ignored and the previous one stays.
    if (theme) webviewTheme_ = std::move(theme);
}

void LegacyTovenmark::setTovenmarkTheme(std::shared_ptr<TovenmarkTheme> theme) {
    if (theme) tovenmarkTheme_ = std::move(theme);
}

void LegacyTovenmark::setCreativeThemeTo(std::shared_ptr<TovenmarkTheme> theme) {
    setTovenmarkTheme(std::move(theme));
}

void registerLegacyInterfaceClasses() {
    // Each classObject registers its class on the first call through its function-local static and
    // only returns it afterwards, which is why calling this again changes nothing.
    LegacyTovenmark::classObject();
    TovenmarkProperties::classObject();
    TovenmarkTheme::classObject();
    TovenmarkWebviewTheme::classObject();
    MobileAppPromptTheme::classObject();
    ButtonTheme::classObject();
    EmbeddedAppFeedbackTheme::classObject();
    FollowupQuestionTheme::classObject();
    ThumbButtonTheme::classObject();
    YesNoButtonTheme::classObject();
    StarButtonTheme::classObject();
    EmojiButtonTheme::classObject();
    SubmitButtonTheme::classObject();
    MultipleChoiceTheme::classObject();
    RadioButtonTheme::classObject();
    TargetingResult::classObject();
    TargetingResultError::classObject();
    LegacyInitializationResult::classObject();
    DisplayRate::classObject();
    DurationTimer::classObject();
    ViewCounter::classObject();
    // The screens and views the runtime knows by name: only their classes, no view is built here.
    TovenmarkSurveyViewController::classObject();
    TovenmarkPopOverViewController::classObject();
    TovenmarkEmbeddedFeedbackViewControllerBase::classObject();
    TovenmarkEmbeddedFeedbackViewController::classObject();
    EmbeddedFeedbackFollowupQuestionViewController::classObject();
    RadioButton::classObject();
    TovenmarkViewController::classObject();
    NAFSheetBackgroundInteractionHandler::classObject();
    // The dialog draws with the creative theme the host set on the shared instance.
    setTovenmarkThemeSource([] { return LegacyTovenmark::shared()->tovenmarkTheme(); });
}

namespace {

// The runtime knows the classes an image carries as soon as it is loaded. Nothing may escape a static
// initialiser.
[[maybe_unused]] const bool registeredAtLoad = [] {
    // An exception stops registration at the class that threw. A class whose initialisation threw
    // is tried again on its next classObject call, because a throwing function-local static counts
    // as uninitialised.
    try {
        registerLegacyInterfaceClasses();
        return true;
    } catch (...) {
        return false;
    }
}();

}  // namespace

}  // namespace tvm
