/*
 * Gives the legacy targeting result its runtime class and its behaviour. classObject registers the
 * class once, with one lambda per selector that casts the receiver back to TargetingResult and
 * forwards to the matching member. When the receiver is of another class, each lambda answers
 * false, null or nothing instead. The constructor stores the outcome and fills in a default
 * properties provider and logger when none is given. The record selectors go through recordMetric,
 * which needs a passed status and all three ids before it reaches the metrics service.
 */
#include "Legacy/TargetingResult.hpp"

#include <utility>

#include "Legacy/LegacyTovenmark.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

std::optional<targetingResultStatus> targetingResultStatusFromRaw(int raw) noexcept {
    // Accepts 0 to 6 although only 0 and 4 are named: 3 becomes an unnamed status that passed()
    // reads as not passed, while 7 or -1 give none.
    if (raw < 0 || raw > 6) return std::nullopt;
    return static_cast<targetingResultStatus>(raw);
}

namespace {

TargetingResult* targetingReceiver(objc::Object& self) {
    // Null for a receiver of any other class; each selector checks this before using it.
    return dynamic_cast<TargetingResult*>(&self);
}

}  // namespace

const objc::Class& TargetingResult::classObject() {
    using namespace legacyruntime;
    // The function-local static runs the registration once, even with concurrent first calls, and
    // every constructor then shares the same class.
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        refusePlainInitializer(created);
        created.addInstanceMethod("passed", [](objc::Object& self, const objc::Arguments&) -> std::any {
            const auto* result = targetingReceiver(self);
            // A foreign receiver answers false rather than null.
            return result != nullptr && result->passed();
        });
        created.addInstanceMethod("getTargetingResult",
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      const auto* result = targetingReceiver(self);
                                      if (result == nullptr) return {};
                                      return result->getTargetingResult();
                                  });
        created.addInstanceMethod("getSurveyUrl", [](objc::Object& self, const objc::Arguments&) -> std::any {
            const auto* result = targetingReceiver(self);
            return textAnswer(result ? result->getSurveyUrl() : std::nullopt);
        });
        created.addInstanceMethod("getError", [](objc::Object& self, const objc::Arguments&) -> std::any {
            const auto* result = targetingReceiver(self);
            return objectAnswer(result ? result->getError() : nullptr);
        });
        created.addInstanceMethod("getCreativeType",
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      const auto* result = targetingReceiver(self);
                                      return textAnswer(result ? result->getCreativeType() : std::nullopt);
                                  });
        created.addInstanceMethod("setLastDisplayedTime",
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      if (auto* result = targetingReceiver(self))
                                          result->setLastDisplayedTime();
                                      return {};
                                  });
        created.addInstanceMethod("recordImpression",
                                  [](objc::Object& self, const objc::Arguments&) -> std::any {
                                      if (auto* result = targetingReceiver(self)) result->recordImpression();
                                      return {};
                                  });
        created.addInstanceMethod("recordClick", [](objc::Object& self, const objc::Arguments&) -> std::any {
            if (auto* result = targetingReceiver(self)) result->recordClick();
            return {};
        });
        return created;
    }();
    return cls;
}

TargetingResult::TargetingResult(targetingResultStatus targetingResult, std::optional<std::string> surveyUrl,
                                 std::shared_ptr<TargetingResultError> error,
                                 std::optional<std::string> interceptID,
                                 std::optional<std::string> creativeID,
                                 std::optional<std::string> actionSetID,
                                 std::optional<CreativeType> creativeType,
                                 std::shared_ptr<VistrelServiceProtocol> vistrelService,
                                 PropertiesProvider properties, std::shared_ptr<TovenmarkLogProtocol> logger)
    : objc::Object(classObject()),
      targetingResult(targetingResult),
      surveyUrl(std::move(surveyUrl)),
      error(std::move(error)),
      interceptID(std::move(interceptID)),
      creativeID(std::move(creativeID)),
      actionSetID(std::move(actionSetID)),
      creativeType(creativeType),
      vistrelService(std::move(vistrelService)),
      properties_(std::move(properties)),
      logger_(std::move(logger)) {
    // A null provider or logger is replaced, so later members call them without checking;
    // vistrelService gets no default and is tested where it is used.
    if (!properties_) properties_ = [] { return LegacyTovenmark::shared()->properties(); };
    if (!logger_) logger_ = TovenmarkLog::shared();
}

std::optional<std::string> TargetingResult::getCreativeType() const {
    if (!creativeType) return std::nullopt;
    // The text comes from displayName of the stored creative type.
    return std::string(displayName(*creativeType));
}

void TargetingResult::setLastDisplayedTime() {
    if (!interceptID) return;
    // The provider is called each time, and a null store skips the stamp.
    if (const auto properties = properties_()) properties->setLastDisplayTimeForIntercept(*interceptID);
}

void TargetingResult::recordImpression() {
    recordMetric("T_Impress", "Impression");
}

void TargetingResult::recordClick() {
    recordMetric("T_Click", "Click");
}

void TargetingResult::recordMetric(const std::string& metric, std::string_view label) {
    // A result whose status is anything but 0, such as the removed calls' 4, records and logs
    // nothing.
    if (!passed()) return;
    // Finds the first missing id in the order intercept, creative, action set: with an intercept
    // but no creative id the log reads "Error recording Impression, creative ID is missing" and
    // nothing is recorded.
    const char* missing = !interceptID   ? "intercept"
                          : !creativeID  ? "creative"
                          : !actionSetID ? "action set"
                                         : nullptr;
    if (missing != nullptr) {
        logger_->logError(LogTag::voc,
                          "Error recording " + std::string(label) + ", " + missing + " ID is missing", {},
                          true);
        return;
    }
    // Passes the intercept id unwrapped and the other two as optionals; a missing service drops
    // the metric silently.
    if (vistrelService) vistrelService->recordMetric(metric, *interceptID, creativeID, actionSetID);
}

}  // namespace tvm
