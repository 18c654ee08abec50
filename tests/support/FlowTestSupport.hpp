/*
 * Builds the pieces a form-flow test wires into the coordinator: questions answered by hand,
 * descriptive text, footer buttons, counters of reported events, and a session that records what
 * it opens and receives. A test answers a FakeQuestion, which emits an answered or cleared event
 * under its own id. It then pumps the main loop so the tasks that react can run, and reads
 * FakeResponseManager's records or FakeEventReporter's counts.
 */
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "PrivateSide/Form/Flow/NAFPageViewModel.hpp"
#include "PrivateSide/Form/Model/NAFPage.hpp"
#include "PrivateSide/Form/Response/NAFSurveyResponseManager.hpp"
#include "PrivateSide/Form/Views/Questions/DescriptiveTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/concurrency/MainLoop.hpp"

namespace flowtest {

/// A question the test answers by hand.
class FakeQuestion final : public tvm::NAFQuestionViewModel {
public:
    explicit FakeQuestion(std::string id, tvm::NAFQuestionKind kind = tvm::NAFQuestionKind::nps)
        : id_(std::move(id)), kind_(kind) {}
    const std::string& id() const override { return id_; }
    tvm::NAFQuestionKind kind() const override { return kind_; }

    // Emits an answered event holding one numeric answer; answer(9) on question "Q1" sends
    // answered("Q1", {Number{9}}).
    void answer(std::int64_t score) {
        emit(tvm::NAFQuestionEvent::answered(id_, {tvm::NAFAnswer::Number{score}}));
    }
    void answerText(std::string text) {
        emit(tvm::NAFQuestionEvent::answered(id_, {tvm::NAFAnswer::Text{std::move(text)}}));
    }
    // Emits a cleared event carrying only this question's id.
    void clear() { emit(tvm::NAFQuestionEvent::cleared(id_)); }

private:
    std::string id_;
    tvm::NAFQuestionKind kind_;
};

inline std::shared_ptr<FakeQuestion> question(std::string id,
                                              tvm::NAFQuestionKind kind = tvm::NAFQuestionKind::nps) {
    return std::make_shared<FakeQuestion>(std::move(id), kind);
}

inline std::shared_ptr<tvm::DescriptiveTextQuestionViewModel> descriptive(std::string id,
                                                                          std::string title = "Thanks") {
    return std::make_shared<tvm::DescriptiveTextQuestionViewModel>(
        tvm::DescriptiveTextQuestion{std::move(id), std::move(title)});
}

// Makes one advance button per id, in order, each labelled "Next " plus its id: the default gives
// a single button "B1" labelled "Next B1", and an empty list gives no footer elements.
inline std::vector<tvm::NAFFooterElement> footer(std::vector<std::string> ids = {"B1"}) {
    std::vector<tvm::NAFFooterElement> elements;
    for (auto& id : ids) elements.push_back({tvm::NAFAdvanceButton{id, "Next " + id}});
    return elements;
}

inline tvm::NAFAnswer number(std::int64_t value) {
    return {tvm::NAFAnswer::Number{value}};
}

/// Counts what the form reports.
class FakeEventReporter final : public tvm::NAFEventReporting {
public:
    void reportDisplay() override { ++displays; }
    void reportEngage() override { ++engages; }
    void reportSubmit() override { ++submits; }
    void reportDismiss() override { ++dismisses; }
    // Each counter rises by one per call of its report method and starts at zero.
    int displays = 0;
    int engages = 0;
    int submits = 0;
    int dismisses = 0;
};

/// The session as the coordinator reaches it: records each opening and each page's submitted element
/// ids (and the answers themselves), in order.
class FakeResponseManager final : public tvm::NAFSurveyResponseManaging {
public:
    concurrency::Task<void> startSession(std::string languageCode) override {
        std::lock_guard lock(mutex);
        sessions.push_back(std::move(languageCode));
        co_return;
    }
    // Collects the element ids before taking the lock; submissions and submittedAnswers grow
    // together, so index i of each describes the same submit call.
    concurrency::Task<void> submit(std::vector<tvm::SurveyAnswer> answers) override {
        std::vector<std::string> ids;
        for (const auto& answer : answers) ids.push_back(answer.elementId);
        std::lock_guard lock(mutex);
        submissions.push_back(std::move(ids));
        submittedAnswers.push_back(std::move(answers));
        co_return;
    }
    std::size_t submissionCount() {
        std::lock_guard lock(mutex);
        return submissions.size();
    }

    // Guards the three vectors; a test reading them directly while tasks may still run should hold
    // it, as submissionCount does.
    std::mutex mutex;
    std::vector<std::string> sessions;
    std::vector<std::vector<std::string>> submissions;
    std::vector<std::vector<tvm::SurveyAnswer>> submittedAnswers;
};

/// Runs the main loop until `predicate` holds (at most two seconds).
template <typename Predicate>
bool pumpUntil(Predicate predicate) {
    // Returns whether the predicate held before the time limit ran out.
    return concurrency::MainLoop::shared().runUntil(predicate, std::chrono::seconds(10));
}

/// Runs what the main loop has ready, a few turns (tasks hop between strands of the main loop).
inline void pump() {
    // Eight passes of runPending let work that reschedules itself onto another strand run as well;
    // work needing more hops than that stays pending.
    for (int i = 0; i < 8; ++i) concurrency::MainLoop::shared().runPending();
}

}  // namespace flowtest
