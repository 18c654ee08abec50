/*
 * Tests the legacy targeting result, its error, the initialization result and the view and
 * duration counters. Each object is driven both by direct C++ calls and by selectors sent by name
 * through the object runtime, the way a host integration reaches them. ResultRig builds each
 * result over its own recording service, recording log and properties, with a clock fixed at
 * 500.5, so each test reads back only its own metrics, log lines and stored stamps. The helper
 * answer<T> turns a runtime reply into an optional of the expected type.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Legacy/DisplayRate.hpp"
#include "Legacy/DurationTimer.hpp"
#include "Legacy/LegacyInitializationResult.hpp"
#include "Legacy/LegacyTovenmark.hpp"
#include "Legacy/TargetingResult.hpp"
#include "Legacy/ViewCounter.hpp"
#include "platform/objc/Runtime.hpp"
#include "support/FakeClock.hpp"
#include "support/LegacyInterfaceTestSupport.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;

namespace {

// Each rig owns a separate service, log, defaults store and properties object. make captures this,
// so the rig must outlive every result it makes. Every result gets the same survey address and a
// null error.
struct ResultRig {
    std::shared_ptr<TargetingResult> make(targetingResultStatus status, std::optional<std::string> intercept,
                                          std::optional<std::string> creative,
                                          std::optional<std::string> actionSet,
                                          std::optional<CreativeType> type = std::nullopt) {
        return std::make_shared<TargetingResult>(
            status, "https://survey.example.test/SV_1", nullptr, std::move(intercept), std::move(creative),
            std::move(actionSet), type, service, [this] { return properties; }, log);
    }

    std::shared_ptr<tvmtest::RecordingVistrelService> service =
        std::make_shared<tvmtest::RecordingVistrelService>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // The store is made with an empty path. The last-display test reads its
    // dictionaryRepresentation directly rather than going through a file.
    std::shared_ptr<foundation::UserDefaults> defaults =
        std::make_shared<foundation::UserDefaults>(std::filesystem::path{});
    // The fake clock is fixed at 500.5 seconds, so any stamp a result writes through these
    // properties is exactly 500.5.
    std::shared_ptr<TovenmarkProperties> properties = std::make_shared<TovenmarkProperties>(
        [this] { return defaults; },
        std::make_shared<tvmtest::FakeClock>(foundation::Date::fromTimeIntervalSince1970(500.5)));
};

// Gives nullopt when the send itself failed, or when the reply holds another type or nothing at
// all. For example, getCreativeType with no creative type yields an empty any, so
// answer<std::string> is nullopt.
template <typename T>
std::optional<T> answer(const std::expected<std::any, objc::RuntimeError>& sent) {
    if (!sent) return std::nullopt;
    if (const auto* value = std::any_cast<T>(&*sent)) return *value;
    return std::nullopt;
}

}  // namespace

// With status passed and all three ids set, each record call appends exactly one metric
// (T_Impress, then T_Click) carrying the ids in order, and logs nothing.
TEST(TargetingResult, APassedResultWithAllIdsRecordsEachMetricOnceThroughItsService) {
    ResultRig rig;
    const auto result = rig.make(targetingResultStatus::passed, "SI_1", "CR_1", "AS_1");
    // ASSERT_TRUE on a send only checks that the selector was dispatched, not what it answered.
    ASSERT_TRUE(objc::send(*result, "recordImpression"));
    ASSERT_TRUE(objc::send(*result, "recordClick"));
    EXPECT_EQ(rig.service->metrics,
              (std::vector<tvmtest::RecordingVistrelService::Metric>{{"T_Impress", "SI_1", "CR_1", "AS_1"},
                                                                     {"T_Click", "SI_1", "CR_1", "AS_1"}}));
    EXPECT_TRUE(rig.log->lines().empty());

    // A fresh rig keeps the refused result's service and log apart from the first result's
    // records.
    ResultRig removed;
    const auto refused = removed.make(targetingResultStatus::legacyApiRemoved, "SI_1", "CR_1", "AS_1");
    refused->recordImpression();
    refused->recordClick();
    EXPECT_TRUE(removed.service->metrics.empty());
    EXPECT_TRUE(removed.log->lines().empty());
}

// Each row blanks ids. When several are missing, only the first in the order intercept, creative,
// action set is named: the second row lacks creative and action set, yet its message names
// creative.
TEST(TargetingResult, AMissingIdIsNamedInTheLogAndNothingIsSent) {
    const struct {
        std::optional<std::string> intercept, creative, actionSet;
        const char* impression;
        const char* click;
    } cases[] = {
        {std::nullopt, "CR_1", "AS_1", "Error recording Impression, intercept ID is missing",
         "Error recording Click, intercept ID is missing"},
        {"SI_1", std::nullopt, std::nullopt, "Error recording Impression, creative ID is missing",
         "Error recording Click, creative ID is missing"},
        {"SI_1", "CR_1", std::nullopt, "Error recording Impression, action set ID is missing",
         "Error recording Click, action set ID is missing"},
    };
    for (const auto& c : cases) {
        ResultRig rig;
        const auto result = rig.make(targetingResultStatus::passed, c.intercept, c.creative, c.actionSet);
        result->recordImpression();
        result->recordClick();
        EXPECT_TRUE(rig.service->metrics.empty());
        EXPECT_EQ(rig.log->lines(),
                  (std::vector<tvmtest::RecordedLine>{{true, LogTag::voc, c.impression, {}, true},
                                                      {true, LogTag::voc, c.click, {}, true}}));
    }
}

// Checks each selector's reply shape: strings for creative type and URL, a Boolean for passed, an
// int raw status, and the error object itself.
TEST(TargetingResult, TheSelectorsAnswerTheFieldsAsTheHostReadsThem) {
    ResultRig rig;
    const struct {
        std::optional<CreativeType> type;
        std::optional<std::string> name;
    } types[] = {
        {CreativeType::notification, "MobileNotification"},
        {CreativeType::popOver, "MobilePopOver"},
        {CreativeType::embeddedFeedback, "MobileEmbeddedFeedback"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& t : types) {
        const auto result = rig.make(targetingResultStatus::passed, "SI_1", "CR_1", "AS_1", t.type);
        const auto sent = objc::send(*result, "getCreativeType");
        ASSERT_TRUE(sent.has_value());
        // The outer expected succeeds even for a missing type; the null answer shows up as an
        // empty any inside it.
        EXPECT_EQ(sent->has_value(), t.name.has_value());  // null is an empty answer
        EXPECT_EQ(answer<std::string>(sent), t.name);
    }

    auto error = std::make_shared<TargetingResultError>("Legacy API has been removed",
                                                        TargetingResultError::ErrorType::uninitializedError);
    // Built directly rather than through the rig, so it can carry no survey URL and a non-null
    // error.
    TargetingResult host(
        targetingResultStatus::legacyApiRemoved, std::nullopt, error, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, rig.service, [&rig] { return rig.properties; }, rig.log);
    EXPECT_EQ(answer<bool>(objc::send(host, "passed")), false);
    // 4 is the raw value the host reads for legacyApiRemoved.
    EXPECT_EQ(answer<int>(objc::send(host, "getTargetingResult")), 4);
    EXPECT_FALSE(objc::send(host, "getSurveyUrl")->has_value());
    const auto sentError = answer<std::shared_ptr<objc::Object>>(objc::send(host, "getError"));
    ASSERT_TRUE(sentError.has_value());
    // Pointer equality shows getError answers the same shared error object that was passed in.
    ASSERT_EQ(*sentError, error);
    EXPECT_EQ(answer<std::string>(objc::send(**sentError, "getErrorMessage")), "Legacy API has been removed");
    // The host reads uninitializedError as raw 1.
    EXPECT_EQ(answer<int>(objc::send(**sentError, "getErrorType")), 1);

    const auto passed = rig.make(targetingResultStatus::passed, "SI_1", "CR_1", "AS_1");
    EXPECT_EQ(answer<bool>(objc::send(*passed, "passed")), true);
    EXPECT_EQ(answer<std::string>(objc::send(*passed, "getSurveyUrl")), "https://survey.example.test/SV_1");
    // A result without an error answers a null object pointer, not an empty reply.
    EXPECT_EQ(answer<std::shared_ptr<objc::Object>>(objc::send(*passed, "getError")),
              std::shared_ptr<objc::Object>());
}

// Both results share one rig and store. Only the first has an intercept id, so the store ends with
// a single key, stamped 500.5. The second writes nothing even though its call goes through the
// runtime.
TEST(TargetingResult, TheLastDisplayIsStampedOnlyForAnIntercept) {
    ResultRig rig;
    rig.make(targetingResultStatus::passed, "SI_1", std::nullopt, std::nullopt)->setLastDisplayedTime();
    ASSERT_TRUE(objc::send(*rig.make(targetingResultStatus::legacyApiRemoved, std::nullopt, "CR_1", "AS_1"),
                           "setLastDisplayedTime"));
    EXPECT_EQ(rig.defaults->dictionaryRepresentation(),
              (foundation::PropertyListDictionary{{"Tovenmark_LAST_DISPLAY_TIME_SI_1", 500.5}}));
}

TEST(TargetingResult, RawValuesOutsideTheirRangesGiveNone) {
    // Spans one past each end: statuses accept 0 to 6 and error types 0 to 2, and each accepted
    // value converts back to the same raw number.
    for (int raw = -1; raw <= 7; ++raw) {
        const auto status = targetingResultStatusFromRaw(raw);
        EXPECT_EQ(status.has_value(), raw >= 0 && raw <= 6) << raw;
        if (status) {
            EXPECT_EQ(toRaw(*status), raw);
        }
        const auto type = TargetingResultError::errorTypeFromRaw(raw);
        EXPECT_EQ(type.has_value(), raw >= 0 && raw <= 2) << raw;
        if (type) {
            EXPECT_EQ(TargetingResultError::toRaw(*type), raw);
        }
    }
}

TEST(LegacyInitializationResult, NeverPassesAndAnswersItsMessage) {
    // passed answers false whatever result flag the object was made with.
    for (const bool result : {true, false}) {
        LegacyInitializationResult made(result, "Legacy API has been removed");
        EXPECT_EQ(answer<bool>(objc::send(made, "passed")), false);
        EXPECT_EQ(answer<std::string>(objc::send(made, "getMessage")), "Legacy API has been removed");
    }
    LegacyInitializationResult silent(true, std::nullopt);
    // A message of nullopt answers an empty reply.
    EXPECT_FALSE(objc::send(silent, "getMessage")->has_value());
}

// Visits are counted per name in a sorted map. After a reset the map is empty, and counting starts
// again at 1.
TEST(LegacyCounters, ViewVisitsAreCountedByNameUntilReset) {
    ViewCounter counter;
    for (int i = 0; i < 3; ++i) counter.registerViewVisit("Home");
    counter.registerViewVisit("Cart");
    EXPECT_EQ(counter.viewsVisited(), (std::map<std::string, int>{{"Cart", 1}, {"Home", 3}}));
    counter.resetViewsVisited();
    EXPECT_TRUE(counter.viewsVisited().empty());
    counter.registerViewVisit("Home");
    EXPECT_EQ(counter.viewsVisited(), (std::map<std::string, int>{{"Home", 1}}));
}

TEST(LegacyCounters, TheRuntimeMakesCountersAndRefusesEmptyResults) {
    // The legacy classes must be registered before the runtime can call their class methods by
    // name.
    registerLegacyInterfaceClasses();
    auto& runtime = objc::Runtime::shared();
    EXPECT_EQ(
        answer<std::shared_ptr<objc::Object>>(runtime.callClassMethod(ViewCounter::className, "instance")),
        std::shared_ptr<objc::Object>(ViewCounter::instance()));
    const struct {
        std::string_view className;
        bool makesOne;
    } inits[] = {
        {ViewCounter::className, true},           {DurationTimer::className, true},
        {DisplayRate::className, true},           {TargetingResult::className, false},
        {TargetingResultError::className, false}, {LegacyInitializationResult::className, false},
    };
    for (const auto& c : inits) {
        // Every init reply holds an object pointer. For the three result classes that pointer is
        // null, while for the counters it is a new object of the named class.
        const auto made = answer<std::shared_ptr<objc::Object>>(runtime.callClassMethod(c.className, "init"));
        ASSERT_TRUE(made.has_value()) << c.className;
        EXPECT_EQ(*made != nullptr, c.makesOne) << c.className;
        if (*made) {
            EXPECT_EQ((*made)->objcClass().name(), c.className);
        }
    }
    const auto fresh =
        answer<std::shared_ptr<objc::Object>>(runtime.callClassMethod(ViewCounter::className, "init"));
    // init makes a separate counter; it does not hand back the shared instance.
    EXPECT_NE(*fresh, std::shared_ptr<objc::Object>(ViewCounter::instance()));
    DurationTimer timer;
    // A new timer starts at 0, and shared returns the same object on every call.
    EXPECT_EQ(timer.mStartSeconds(), 0);
    timer.setStartSeconds(1'700'000'000.5);
    EXPECT_EQ(timer.mStartSeconds(), 1'700'000'000.5);
    EXPECT_EQ(DurationTimer::shared(), DurationTimer::shared());
}
