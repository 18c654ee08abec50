#pragma once

// The selectors of the older interface that only a host sends: the removed project calls with their fixed
// answers, the survey screen for a local notification or an address, the dialog close listener, the view
// counter and the timer. They are added to the runtime class of `LegacyTovenmark`; nothing in the
// framework calls them.
//
// Values as a host sends and receives them through the object runtime: text as `std::string`; numbers
// as `double`, `int` or `std::int64_t`, a Boolean number object as `bool`; arrays as `Array`;
// dictionaries as `Dictionary`; controllers, notification responses and result objects as
// `std::shared_ptr<objc::Object>` (or their own class); closures as the function types below; null as
// an empty `std::any`. An argument of another kind counts as none.

#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Legacy/TovenmarkSurveyViewController.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/objc/Class.hpp"
#include "platform/objc/Object.hpp"

namespace tvm::legacyfacade {

using Dictionary = std::map<std::string, std::any>;
using Array = std::vector<std::any>;
/// The completion of `initializeProjectWithBrandId:projectId:extRefId:completion:` and
/// `evaluateProjectWithCompletion:`.
using DictionaryCompletion = std::function<void(const Dictionary&)>;
/// The completion of `evaluateInterceptFor:completion:`: the `TargetingResult` itself.
using TargetingResultCompletion = std::function<void(const std::shared_ptr<objc::Object>&)>;
/// The embedded feedback dialog's close listener.
using CloseListener = std::function<void()>;

inline constexpr std::string_view removedMessage = "Legacy API has been removed";
inline constexpr std::string_view errorKey = "Error";
inline constexpr std::string_view notificationCategory = "tovenmark";

/// What a local notification of the older interface asks to show.
struct NotificationSurvey {
    std::string target{};
    std::optional<std::string> interceptID{};
    std::optional<std::string> creativeID{};
    std::optional<std::string> actionSetID{};
    std::optional<bool> autoCloseSurvey{};

    bool hasAllIds() const noexcept { return interceptID && creativeID && actionSetID; }
};

/// The survey a notification's information and category ask for: none without information, without a
/// "target" text or for any category but "tovenmark" (exactly). Ids are texts and "autoCloseSurvey" a
/// number (a Boolean is one); an entry of another kind counts as absent.
std::optional<NotificationSurvey> notificationSurvey(const foundation::PropertyListDictionary* userInfo,
                                                     std::string_view category);

/// An autoClose argument: a Boolean, or a number (true exactly when it equals 1); anything else is none.
std::optional<bool> autoCloseArgument(const objc::Arguments& arguments, std::size_t index);

/// Adds the host-only selectors to `cls` (the runtime class of `LegacyTovenmark`). Later calls change
/// nothing.
void installSelectors(objc::Class& cls);

}  // namespace tvm::legacyfacade
