/*
 * Implements the selectors the older interface still answers, and reads a survey request out of a
 * local notification. Each selector is a lambda added to the given runtime class. It pulls typed
 * values from the argument list through helpers that turn a missing or wrong-kind argument into
 * none. It then answers a fixed value, hands a removed-API result to the caller's completion, or
 * builds a survey screen and presents it. Notification selectors go through notificationSurvey and
 * showNotificationSurvey and present at once over the current context, while the address selector
 * posts to the main executor and presents over the full screen.
 */
#include "Legacy/LegacyTovenmarkFacade.hpp"

#include <cstdint>
#include <utility>

#include <boost/asio/post.hpp>

#include "Legacy/DurationTimer.hpp"
#include "Legacy/LegacyInitializationResult.hpp"
#include "Legacy/LegacyTovenmark.hpp"
#include "Legacy/TargetingResult.hpp"
#include "Legacy/TargetingResultError.hpp"
#include "Legacy/ViewCounter.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Core/Composition/Environment.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/UILocalNotification.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/usernotifications/UNNotification.hpp"

namespace tvm::legacyfacade {

namespace {

using legacyruntime::objectArgument;
using legacyruntime::stringArgument;

/// A text of the notification's content, as a string of the platform holds it: each ill-formed UTF-8
/// sequence reads as U+FFFD, as in the texts handed to the selectors.
std::optional<std::string> textEntry(const foundation::PropertyListDictionary& userInfo,
                                     std::string_view key) {
    // A missing key and a value that is not a string both end as none; a number stored under
    // "target", for example, is not turned into text.
    const auto* value = userInfo.find(key);
    if (value == nullptr || value->string() == nullptr) return std::nullopt;
    return foundation::replacingInvalidUTF8(*value->string());
}

// Reads "autoCloseSurvey" by its stored kind: a Boolean as it is, an integer as true only when it
// is 1 (2 gives false), a real only when it is exactly 1.0 (1.5 gives false); a string, any other
// kind or a missing key gives none.
std::optional<bool> autoCloseEntry(const foundation::PropertyListDictionary& userInfo) {
    const auto* value = userInfo.find("autoCloseSurvey");
    if (value == nullptr) return std::nullopt;
    if (const auto* flag = value->boolean()) return *flag;
    if (const auto* integer = value->integer()) return *integer == 1;
    if (const auto* real = value->real()) return *real == 1.0;
    return std::nullopt;
}

// Picks the maker with ids only when interceptID, creativeID and actionSetID are all present; with
// any one missing, all three are dropped and only the target and the auto-close choice reach the
// screen.
std::shared_ptr<TovenmarkSurveyViewController> makeSurveyScreen(const NotificationSurvey& survey) {
    if (survey.hasAllIds()) {
        return TovenmarkSurveyViewController::make(survey.target, survey.interceptID, survey.creativeID,
                                                   survey.actionSetID, survey.autoCloseSurvey,
                                                   TovenmarkSurveyServices::forNewScreen());
    }
    return TovenmarkSurveyViewController::make(survey.target, survey.autoCloseSurvey,
                                               TovenmarkSurveyServices::forNewScreen());
}

/// Shows the survey a notification asks for over `presenter`, at once; answers whether it was the
/// older interface's notification.
bool showNotificationSurvey(const foundation::PropertyListDictionary* userInfo, std::string_view category,
                            const std::shared_ptr<uikit::UIViewController>& presenter) {
    const auto survey = notificationSurvey(userInfo, category);
    // Without a presenter nothing can be shown, and the answer must not claim otherwise; the screen,
    // which starts loading its page when made, is not made at all.
    if (!survey || !presenter) return false;
    auto screen = makeSurveyScreen(*survey);
    // Notification surveys cover the presenter's current context; the address selector below uses
    // the full screen instead.
    screen->setModalPresentationStyle(uikit::UIModalPresentationStyle::overCurrentContext);
    presenter->present(std::move(screen), true);
    return true;
}

// Builds the answer of the removed evaluate calls: status legacyApiRemoved (4), no survey address,
// an uninitialized-kind error carrying removedMessage, and no ids, so passed() is false and its
// record selectors do nothing. The properties provider looks up the shared legacy object only when
// it is called.
std::shared_ptr<objc::Object> removedTargetingResult() {
    return std::make_shared<TargetingResult>(
        targetingResultStatus::legacyApiRemoved, std::nullopt,
        std::make_shared<TargetingResultError>(std::string(removedMessage),
                                               TargetingResultError::ErrorType::uninitializedError),
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, VistrelService::shared(),
        [] { return LegacyTovenmark::shared()->properties(); }, productionEnvironment().logger);
}

// Gives an empty function when the index is past the end or the slot holds any type other than
// exactly Function, so callers can test the result before calling it.
template <typename Function>
Function functionArgument(const objc::Arguments& arguments, std::size_t index) {
    if (index >= arguments.size()) return {};
    if (const auto* function = std::any_cast<Function>(&arguments[index])) return *function;
    return {};
}

// Fixed answer of the display and hide selectors, whatever the arguments.
std::any answerFalse(objc::Object&, const objc::Arguments&) {
    return false;
}

// Fixed answer of the intercept list selectors: an empty array, not null.
std::any answerEmptyArray(objc::Object&, const objc::Arguments&) {
    return Array{};
}

}  // namespace

std::optional<NotificationSurvey> notificationSurvey(const foundation::PropertyListDictionary* userInfo,
                                                     std::string_view category) {
    // Checks run in order: no information, then no "target" text, then a category other than
    // exactly "tovenmark" (so "Tovenmark" fails); each gives none before any other entry is read.
    if (userInfo == nullptr) return std::nullopt;
    auto target = textEntry(*userInfo, "target");
    if (!target) return std::nullopt;
    if (category != notificationCategory) return std::nullopt;
    // The ids and the auto-close entry stay optional; absent or wrong-kind entries become none
    // here, and later they decide which screen maker runs.
    return NotificationSurvey{.target = std::move(*target),
                              .interceptID = textEntry(*userInfo, "interceptID"),
                              .creativeID = textEntry(*userInfo, "creativeID"),
                              .actionSetID = textEntry(*userInfo, "actionSetID"),
                              .autoCloseSurvey = autoCloseEntry(*userInfo)};
}

void installSelectors(objc::Class& cls) {
    cls.addInstanceMethod("initializeProjectWithBrandId:projectId:extRefId:completion:",
                          [](objc::Object&, const objc::Arguments& arguments) -> std::any {
                              // The completion is the fourth argument. It is called at once, on
                              // the caller's thread, with a dictionary whose only key is errorKey,
                              // holding a failed initialization result with removedMessage.
                              // Without a usable completion the call does nothing.
                              if (auto completion = functionArgument<DictionaryCompletion>(arguments, 3)) {
                                  std::shared_ptr<objc::Object> result =
                                      std::make_shared<LegacyInitializationResult>(
                                          false, std::string(removedMessage));
                                  completion(Dictionary{{std::string(errorKey), result}});
                              }
                              return {};
                          });
    cls.addInstanceMethod(
        "evaluateProjectWithCompletion:", [](objc::Object&, const objc::Arguments& arguments) -> std::any {
            // Same one-key dictionary shape, but the value is the removed targeting result.
            if (auto completion = functionArgument<DictionaryCompletion>(arguments, 0))
                completion(Dictionary{{std::string(errorKey), removedTargetingResult()}});
            return {};
        });
    cls.addInstanceMethod(
        "evaluateInterceptFor:completion:", [](objc::Object&, const objc::Arguments& arguments) -> std::any {
            // Here the completion takes the result object itself, not a dictionary.
            if (auto completion = functionArgument<TargetingResultCompletion>(arguments, 1))
                completion(removedTargetingResult());
            return {};
        });
    cls.addInstanceMethod(
        "handleLocalNotificationWithResponse:displayOn:",
        [](objc::Object&, const objc::Arguments& arguments) -> std::any {
            const auto response = objectArgument<usernotifications::UNNotificationResponse>(arguments, 0);
            // A first argument that is not a notification response answers false without touching
            // the presenter.
            if (!response) return false;
            const auto& content = response->notification().request().content();
            return showNotificationSurvey(&content.userInfo(), content.categoryIdentifier(),
                                          objectArgument<uikit::UIViewController>(arguments, 1));
        });
    cls.addInstanceMethod("handleLocalNotification:displayOn:",
                          [](objc::Object&, const objc::Arguments& arguments) -> std::any {
                              const auto notification =
                                  objectArgument<uikit::UILocalNotification>(arguments, 0);
                              if (!notification) return false;
                              const auto& userInfo = notification->userInfo();
                              // A notification without information passes null, and one without a
                              // category passes an empty text that never matches the category, so
                              // both answer false.
                              return showNotificationSurvey(
                                  userInfo ? &*userInfo : nullptr, notification->category().value_or(""),
                                  objectArgument<uikit::UIViewController>(arguments, 1));
                          });
    cls.addInstanceMethod("displayWithViewController:autoCloseSurvey:", answerFalse);
    cls.addInstanceMethod("displayInterceptFor:viewController:autoCloseSurvey:", answerFalse);
    cls.addInstanceMethod(
        "displayTargetWithTargetViewController:targetUrl:autoCloseSurvey:",
        [](objc::Object&, const objc::Arguments& arguments) -> std::any {
            auto presenter = objectArgument<uikit::UIViewController>(arguments, 0);
            auto target = stringArgument(arguments, 1);
            auto autoClose = legacyruntime::flagArgument(arguments, 2);
            // The screen is made and presented later on the main executor, so the selector returns
            // before anything is shown, and a missing presenter or address is found only there;
            // the arguments are moved into the task so they outlive the call.
            boost::asio::post(productionEnvironment().mainExecutor, [presenter = std::move(presenter),
                                                                     target = std::move(target), autoClose] {
                if (!target || !presenter) return;  // nothing to show it on: no screen, no load
                // No ids are set, so the target-only maker runs.
                auto screen =
                    makeSurveyScreen(NotificationSurvey{.target = *target, .autoCloseSurvey = autoClose});
                screen->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
                presenter->present(std::move(screen), true);
            });
            return {};
        });
    cls.addInstanceMethod("getInitializedIntercepts", answerEmptyArray);
    cls.addInstanceMethod("getPassingIntercepts", answerEmptyArray);
    cls.addInstanceMethod("setEmbeddedFeedbackDialogCloseListenerWithListener:",
                          [](objc::Object&, const objc::Arguments& arguments) -> std::any {
                              // The argument is passed on as read, so a missing or wrong-kind
                              // listener installs an empty function in its place.
                              ClientCallbackUtils::shared()->setEmbeddedFeedbackDialogCloseListener(
                                  functionArgument<CloseListener>(arguments, 0));
                              return {};
                          });
    cls.addInstanceMethod("hide", answerFalse);
    cls.addInstanceMethod(
        "registerViewVisitWithViewName:", [](objc::Object&, const objc::Arguments& arguments) -> std::any {
            // Only a text argument counts a visit; anything else is ignored.
            if (auto name = stringArgument(arguments, 0)) ViewCounter::instance()->registerViewVisit(*name);
            return {};
        });
    cls.addInstanceMethod("resetViewCounter", [](objc::Object&, const objc::Arguments&) -> std::any {
        ViewCounter::instance()->resetViewsVisited();
        return {};
    });
    cls.addInstanceMethod("resetTimer", [](objc::Object&, const objc::Arguments&) -> std::any {
        // Restarts the duration timer at the current time, in seconds since 1970, read from the
        // environment's clock.
        DurationTimer::shared()->setStartSeconds(
            productionEnvironment().clock->date().timeIntervalSince1970());
        return {};
    });
    // Answers null for any intercept id.
    cls.addInstanceMethod("getTovenmarkContactIdWithInterceptId:",
                          [](objc::Object&, const objc::Arguments&) -> std::any { return {}; });
}

}  // namespace tvm::legacyfacade
