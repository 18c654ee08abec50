/*
 * Checks that a PromptEventReporter passes each display, engage and dismiss to the shared recorder
 * as one ReportingEvent, with its intercept segment first and its own segment after it. Two
 * reporters share one recorder and one fake wall clock, so their reports land interleaved in call
 * order. Every event carries the clock's time in whole milliseconds.
 */
#include "PrivateSide/Reporting/PromptEventReporter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/Date.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingInteractionReporter.hpp"

namespace {

using namespace tvm;

TEST(PromptEventReporter, EachReportCarriesTheInterceptThenThePromptAndAMillisecondTimestamp) {
    auto recorder = std::make_shared<tvmtest::RecordingInteractionReporter>();
    // The fixed time 1700000000.1239 s becomes 1700000000123 ms in every expected event, so the
    // sub-millisecond part is cut off rather than rounded: 123.9 ms gives 123.
    const WallClock clock(
        std::make_shared<tvmtest::FakeClock>(foundation::Date::fromTimeIntervalSince1970(1700000000.1239)));
    PromptEventReporter first(recorder, "I1", LocationSegment::node(), clock);
    PromptEventReporter second(recorder, "I2", LocationSegment::node(), clock);
    first.reportDisplay();
    first.reportEngage();
    second.reportDismiss();
    const std::vector<LocationSegment> i1{LocationSegment::intercept("I1"), LocationSegment::node()};
    const std::vector<LocationSegment> i2{LocationSegment::intercept("I2"), LocationSegment::node()};
    // Each reporter's intercept id stays with its own reports: the two from first carry I1 and the
    // one from second carries I2, in the order the calls were made.
    EXPECT_EQ(recorder->events(),
              (std::vector<ReportingEvent>{{OperationCategory::display, i1, 1700000000123},
                                           {OperationCategory::engage, i1, 1700000000123},
                                           {OperationCategory::dismiss, i2, 1700000000123}}));
}

}  // namespace
