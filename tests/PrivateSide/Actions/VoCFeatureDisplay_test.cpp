/*
 * Tests the display calls of VoCFeatureImpl against fakes supplied by FeatureRig. These calls
 * cover the legacy form, native form, web survey and native alert. Each feature fetches from a
 * fixed definition table and prefetches all four ids plus intercepts I1 (with embedded data) and
 * I2 (without). Each case runs one display to completion and compares several records: the answer,
 * the storage stamps and their dates, the logged errors, the interaction reports, and the single
 * presenter call with its root, thread, language, embedded data and intercept. Further tests cover
 * a missing embedded data entry, a missing window or root controller, a failing storage, and the
 * alert's choices and label building.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "support/ActionsTestSupport.hpp"

using namespace tvm;
using namespace actionstest;

namespace {

using FetchResult = std::expected<ActionDefinitionResult, ActionDefinitionError>;

// Completes with the given result as soon as it is awaited, so a fetch answers without delay.
concurrency::Task<FetchResult> answer(FetchResult result) {
    co_return result;
}

// NAF_NOSURVEY has no survey id, so its display stamps only the impression. The other three each
// add a surveyTaken stamp under their own survey id.
const std::map<std::string, ActionDefinitionResult> kDefinitions{
    {"LEG", LegacyNAFDefinition{.nativeAppFeedbackId = "LNAF_1",
                                .options = {.surveyVersionId = "SVV_1", .surveyId = "SV_legacy"}}},
    {"NAF", NAFDefinition{"NAF_1", "SV_form"}},
    {"NAF_NOSURVEY", NAFDefinition{"NAF_2", std::nullopt}},
    {"BTS", BTSDefinition{"BTS_1",
                          {"SV_web", *foundation::URL::make("https://survey.example.test/SV_web"),
                           BTSCompletionCloseMode::manual}}},
};

// The only embedded data item is declared for I1. The presenter is expected to receive {"dest":
// "src"} from it through the processor.
const std::vector<EmbeddedDataItem> kIntercept1Data{{{"src", EmbeddedDataValueType::string}, {"dest"}}};

/// A feature whose fetches answer the definitions above at once, prefetched for every one of them.
std::shared_ptr<VoCFeatureImpl> prefetchedFeature(
    FeatureRig& rig, const std::function<void(VoCFeatureImpl::Services&)>& adjust = {}) {
    // The fetch uses at(), so it answers only ids in the table. "NOPE" is never prefetched, so no
    // fetch is started for it.
    auto services = rig.services();
    services.definitionFetch = [](std::string actionId, ActionType) {
        return answer(FetchResult(kDefinitions.at(actionId)));
    };
    // Runs before the feature is built, so a change such as clearing the presenters is seen by the
    // feature from the start.
    if (adjust) adjust(services);
    auto feature = std::make_shared<VoCFeatureImpl>(std::move(services));
    feature->prefetch({{"LEG", ActionType::legacyNativeAppFeedback},
                       {"NAF", ActionType::nativeAppFeedback},
                       {"NAF_NOSURVEY", ActionType::nativeAppFeedback},
                       {"BTS", ActionType::bigTovenmarkSurvey}},
                      {{"I1", kIntercept1Data}, {"I2", {}}});
    return feature;
}

enum class Display { legacy, naf, bts };

// Routes a table case to its display call, with the web survey as the fall-through.
concurrency::Task<DisplayResult> display(const std::shared_ptr<VoCFeatureImpl>& feature, Display kind,
                                         std::string actionId, std::string interceptId) {
    switch (kind) {
        case Display::legacy:
            return feature->displayLegacyNAF(std::move(actionId), std::move(interceptId));
        case Display::naf:
            return feature->displayNAF(std::move(actionId), std::move(interceptId));
        case Display::bts:
            break;
    }
    return feature->displayBTS(std::move(actionId), std::move(interceptId));
}

// The impression stamp every successful display of I1 writes first.
const std::string kImpression = "lastInterceptImpression:I1";

}  // namespace

TEST(VoCFeatureDisplay, EachDisplayAnswersPresentsAndStampsAsItsContractSays) {
    // Fields left out keep their empty defaults, so a short case expects no stamps, errors,
    // reports or presenter call.
    struct Case {
        const char* name;
        Display kind;
        std::string actionId;
        bool presenterAnswers = true;
        bool presenterInstalled = true;
        DisplayResult expected{};
        std::vector<std::string> stamps{};
        std::vector<std::string> vocErrors{};
        std::vector<std::string> reports{};
        // Each refused case still names its definition here: the presenter was asked once and said
        // no, which gives a failure with nothing stamped or reported.
        std::string presented{};  // the definition the presenter was given; empty: not asked
    };
    const std::vector<Case> cases{
        {"legacy form shown",
         Display::legacy,
         "LEG",
         true,
         true,
         DisplaySuccess{},
         {kImpression, "surveyTaken:SV_legacy"},
         {},
         {"display:I1:LEG"},
         "LNAF_1"},
        {"legacy form refused",
         Display::legacy,
         "LEG",
         false,
         true,
         DisplayFailure{"Failed to display legacy NAF for: LEG"},
         {},
         {},
         {},
         "LNAF_1"},
        {"native form shown",
         Display::naf,
         "NAF",
         true,
         true,
         DisplaySuccess{},
         {kImpression, "surveyTaken:SV_form"},
         {},
         {"display:I1:NAF"},
         "NAF_1"},
        {"native form without survey id",
         Display::naf,
         "NAF_NOSURVEY",
         true,
         true,
         DisplaySuccess{},
         {kImpression},
         {"Missing surveyId for NAF; skipping surveyTaken timestamp"},
         {"display:I1:NAF_NOSURVEY"},
         "NAF_2"},
        {"native form refused",
         Display::naf,
         "NAF",
         false,
         true,
         DisplayFailure{"Failed to display NAF for NAF"},
         {},
         {},
         {},
         "NAF_1"},
        {"web survey shown",
         Display::bts,
         "BTS",
         true,
         true,
         DisplaySuccess{},
         {kImpression, "surveyTaken:SV_web"},
         {},
         {"display:I1:BTS_1"},  // a survey reports under its own id
         "BTS_1"},
        {"web survey refused",
         Display::bts,
         "BTS",
         false,
         true,
         DisplayFailure{"Failed to display BTS survey"},
         {},
         {},
         {},
         "BTS_1"},
        {"no legacy presenter", Display::legacy, "LEG", true, false,
         DisplayFailure{"Failed to display legacy NAF for: LEG"}},
        {"no form presenter", Display::naf, "NAF", true, false,
         DisplayFailure{"Failed to display NAF for NAF"}},
        {"no web survey presenter", Display::bts, "BTS", true, false,
         DisplayFailure{"Failed to display BTS survey"}},
        {"legacy definition as a native form", Display::naf, "LEG", true, true,
         DisplayInvalid{"Expected NAF definition for LEG"}},
        {"native form as a legacy form", Display::legacy, "NAF", true, true,
         DisplayInvalid{"Expected legacy NAF definition for NAF"}},
        {"native form as a web survey", Display::bts, "NAF", true, true,
         DisplayInvalid{"Expected BTS definition for NAF"}},
        {"no fetch for a legacy form",
         Display::legacy,
         "NOPE",
         true,
         true,
         DisplayInvalid{"NAF definition not found for NOPE"},
         {},
         {"No fetch started for action"}},
        {"no fetch for a native form",
         Display::naf,
         "NOPE",
         true,
         true,
         DisplayInvalid{"NAF definition not found for NOPE"},
         {},
         {"No fetch started for action"}},
        {"no fetch for a web survey",
         Display::bts,
         "NOPE",
         true,
         true,
         DisplayInvalid{"BTS definition not found for NOPE"},
         {},
         {"No fetch started for action"}},
    };

    // Every case gets its own rig and feature, so stamps, logs and calls never carry over between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureRig rig;
        rig.presenters->answer(c.presenterAnswers);
        auto feature = prefetchedFeature(rig, [&](VoCFeatureImpl::Services& services) {
            if (c.presenterInstalled) return;
            // Without a presenter the display fails before asking anything, so these cases expect
            // no presenter call.
            services.presenters.clear();
        });

        EXPECT_EQ(run(display(feature, c.kind, c.actionId, "I1")), c.expected);
        EXPECT_EQ(rig.storage->keys(), c.stamps);
        // Each stamp must carry the rig's fixed time.
        for (const auto& [key, date] : rig.storage->dates())
            EXPECT_EQ(date, foundation::Date(FeatureRig::kNow));
        EXPECT_EQ(rig.vocLines(true), c.vocErrors);
        // Every error line must be sent remotely and tagged with the action id.
        for (const auto& line : rig.log->errors()) {
            EXPECT_TRUE(line.sendRemote);
            EXPECT_EQ(line.metadata, (LogMetadata{{"actionId", c.actionId}}));
        }
        EXPECT_EQ(rig.reports->reports(), c.reports);

        const auto calls = rig.presenters->calls();
        if (c.presented.empty()) {
            EXPECT_TRUE(calls.empty());
            // The definition and presenter checks below apply only to cases that reached the
            // presenter.
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].definitionId, c.presented);
        EXPECT_EQ(calls[0].root, rig.root);
        EXPECT_TRUE(calls[0].onMainThread);
        // The presenter gets the rig's current language, not a per-call value.
        EXPECT_EQ(calls[0].language, "DE");
        EXPECT_EQ(calls[0].embeddedData, (EmbeddedDataValues{{"dest", "src"}}));
        EXPECT_TRUE(calls[0].withReporter);
        EXPECT_EQ(calls[0].interceptId, "I1");
        // The processor is run once, on I1's declared items.
        EXPECT_EQ(rig.processor->calls(), (std::vector<std::vector<EmbeddedDataItem>>{kIntercept1Data}));
    }
}

TEST(VoCFeatureDisplay, AnInterceptWithoutEmbeddedDataGetsAnEmptyDictionary) {
    // I2 was prefetched with no items, and UNLISTED was never prefetched. Both still run the
    // processor once on an empty list.
    for (const char* interceptId : {"I2", "UNLISTED"}) {
        FeatureRig rig;
        auto feature = prefetchedFeature(rig);
        EXPECT_EQ(run(feature->displayBTS("BTS", interceptId)), DisplayResult(DisplaySuccess{}));
        ASSERT_EQ(rig.presenters->calls().size(), 1u);
        EXPECT_TRUE(rig.presenters->calls()[0].embeddedData.empty());
        EXPECT_EQ(rig.processor->calls(), (std::vector<std::vector<EmbeddedDataItem>>{{}}));
    }
}

TEST(VoCFeatureDisplay, WithoutAWindowOrRootControllerNothingIsShown) {
    const NativeAlertConfigBuilder alert{
        .buttonConfigs = {{"ok", NativeAlertButtonVariant::defaultVariant, std::nullopt}},
        .defaultLabels = {{"title", "T"}, {"message", "M"}, {"ok", "OK"}},
        .localizedLabels = {}};
    const std::string reason = "Root view controller is not available";
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "window released" : "no root view controller");
        FeatureRig rig;
        // The alert answer is set up front so that any failure below comes from the missing root,
        // not from the presenter.
        rig.presenters->answerAlert(NativeAlertDismissed{});
        auto feature = prefetchedFeature(rig);
        // The same reason is expected whether the window is gone or only its root controller is.
        if (released) {
            rig.window.reset();
        } else {
            rig.window->setRootViewController(nullptr);
        }
        EXPECT_EQ(run(feature->displayLegacyNAF("LEG", "I1")), DisplayResult(DisplayFailure{reason}));
        EXPECT_EQ(run(feature->displayNAF("NAF", "I1")), DisplayResult(DisplayFailure{reason}));
        EXPECT_EQ(run(feature->displayBTS("BTS", "I1")), DisplayResult(DisplayFailure{reason}));
        // The alert reports the missing root as the error side of its expected result, not as a
        // DisplayFailure.
        const auto shown = run(feature->displayNativeAlert(alert, "I1", "node-1"));
        EXPECT_EQ(shown, (std::expected<NativeAlertInteraction, std::string>(std::unexpect, reason)));
        EXPECT_TRUE(rig.presenters->calls().empty());
        EXPECT_TRUE(rig.storage->keys().empty());
        EXPECT_TRUE(rig.reports->reports().empty());
    }
}

TEST(VoCFeatureDisplay, AStampThatCannotBeWrittenStillAnswersSuccess) {
    FeatureRig rig;
    // Every storage write fails; the display's answer must not depend on it.
    rig.storage = std::make_shared<RecordingStorage>(/*failing=*/true);
    auto feature = prefetchedFeature(rig);
    EXPECT_EQ(run(feature->displayLegacyNAF("LEG", "I1")), DisplayResult(DisplaySuccess{}));
    const auto storageErrors = rig.log->errors();
    // One storage error for each of the two stamps that LEG writes: the impression and
    // surveyTaken.
    ASSERT_EQ(storageErrors.size(), 2u);
    for (const auto& line : storageErrors) EXPECT_EQ(line.tag, LogTag::storage);
    // The display report is still sent after both stamp writes fail.
    EXPECT_EQ(rig.reports->reports(), (std::vector<std::string>{"display:I1:LEG"}));
}

TEST(VoCFeatureDisplay, NativeAlertsAnswerTheUsersChoiceAndStampOnlyTheImpression) {
    const NativeAlertConfigBuilder alert{
        .buttonConfigs = {{"rate", NativeAlertButtonVariant::preferred, "#112233"},
                          {"later", NativeAlertButtonVariant::cancel, std::nullopt}},
        .defaultLabels = {{"title", "Rate us"}, {"message", "Please"}, {"rate", "Rate"}, {"later", "Later"}},
        .localizedLabels = std::map<std::string, NativeAlertLabels>{{"DE", {{"title", "Bewerten"}}}}};
    // Has no labels at all, so building fails on the first required label, "title".
    const NativeAlertConfigBuilder broken{.buttonConfigs = {}, .defaultLabels = {}, .localizedLabels = {}};
    using Answer = std::expected<NativeAlertInteraction, std::string>;

    struct Case {
        const char* name;
        NativeAlertConfigBuilder builder;
        std::optional<NativeAlertInteraction> user;
        Answer expected;
        std::vector<std::string> reports;
        std::vector<std::string> stamps;
        std::vector<std::string> vocErrors;
    };
    // Alerts report only the intercept, stamp only the impression, and never write surveyTaken. A
    // failed or unbuilt alert reports and stamps nothing.
    const std::vector<Case> cases{
        {"a button tapped",
         alert,
         NativeAlertButtonClicked{"rate"},
         NativeAlertButtonClicked{"rate"},
         {"display:I1"},
         {kImpression},
         {}},
        {"dismissed",
         alert,
         NativeAlertDismissed{},
         NativeAlertDismissed{},
         {"display:I1"},
         {kImpression},
         {}},
        {"not shown", alert, std::nullopt, Answer(std::unexpect, "NativeAlert display failed"), {}, {}, {}},
        {"cannot be built",
         broken,
         NativeAlertDismissed{},
         Answer(std::unexpect, "Failed to build NativeAlert config"),
         {},
         {},
         {"Failed to build NativeAlert config"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureRig rig;
        rig.presenters->answerAlert(c.user);
        // No prefetch is needed, since an alert is built from its builder rather than a fetched
        // definition.
        auto feature = std::make_shared<VoCFeatureImpl>(rig.services());
        EXPECT_EQ(run(feature->displayNativeAlert(c.builder, "I1", "node-1")), c.expected);
        EXPECT_EQ(rig.reports->reports(), c.reports);
        EXPECT_EQ(rig.storage->keys(), c.stamps);
        EXPECT_EQ(rig.vocLines(true), c.vocErrors);
        // A builder failure never reaches the presenter, and its log names the missing label.
        if (!c.vocErrors.empty()) {
            EXPECT_EQ(rig.log->errors().front().metadata,
                      (LogMetadata{{"error", "missingDefaultLabel(key: \"title\")"}}));
            EXPECT_TRUE(rig.presenters->calls().empty());
            continue;
        }
        // Shown in the current language, on the main thread, over the window's root controller.
        ASSERT_EQ(rig.presenters->calls().size(), 1u);
        EXPECT_TRUE(rig.presenters->calls()[0].onMainThread);
        EXPECT_EQ(rig.presenters->calls()[0].root, rig.root);
        ASSERT_TRUE(rig.presenters->lastAlert());
        // DE has only a localized title. The title is taken from it, while the body falls back to
        // the default message.
        EXPECT_EQ(rig.presenters->lastAlert()->title, "Bewerten");
        EXPECT_EQ(rig.presenters->lastAlert()->body, "Please");
    }
}
