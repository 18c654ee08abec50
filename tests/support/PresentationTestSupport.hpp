#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/RecordingInteractionReporter.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

namespace presentationtest {

using tvmtest::settleUntil;

/// What happened, in order, across the doubles of one test ("log:...", "report:...", "session", ...).
struct Journal {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
};

/// A logger writing its lines into a journal as "info:<message>" or "error:<message>".
inline std::shared_ptr<tvmtest::RecordingLog> journalLog(std::shared_ptr<Journal> journal) {
    return std::make_shared<tvmtest::RecordingLog>([journal](const tvmtest::RecordedLine& line) {
        journal->add((line.error ? "error:" : "info:") + line.message);
    });
}

/// A form's reporter writing "report:<operation>" into a journal (no deduplication of its own).
class JournalReporter final : public tvm::NAFEventReporting {
public:
    explicit JournalReporter(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void reportDisplay() override { journal_->add("report:display"); }
    void reportEngage() override { journal_->add("report:engage"); }
    void reportSubmit() override { journal_->add("report:submit"); }
    void reportDismiss() override { journal_->add("report:dismiss"); }

private:
    std::shared_ptr<Journal> journal_;
};

/// The form's view model as the presenter sees it: records close and the session start.
class FormViewModelDouble final : public tvm::NAFFormViewModel {
public:
    explicit FormViewModelDouble(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void close() override {
        ++closes;
        journal_->add("close");
    }
    void startResponseSession() override {
        ++sessionStarts;
        journal_->add("session");
    }
    /// Ends the form as the real view model does: calls `onEnd` with the outcome.
    void end(tvm::NAFFormOutcome outcome) {
        if (onEnd) onEnd(outcome);
    }

    int closes = 0;
    int sessionStarts = 0;

private:
    std::shared_ptr<Journal> journal_;
};

/// Builds a form whose view is a text with the identifier "form_content", or fails.
class FormFactoryDouble final : public tvm::NAFFormFactory {
public:
    explicit FormFactoryDouble(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    std::expected<tvm::NAFForm, tvm::NAFError> makeForm(
        const tvm::NAFDefinition& definition, const std::string& languageCode,
        const tvm::EmbeddedDataValues& embeddedData,
        std::shared_ptr<tvm::NAFEventReporting> eventReporter) override {
        calls.push_back(Call{definition.nativeAppFeedbackId, languageCode, embeddedData, eventReporter});
        if (failure) return std::unexpected(*failure);
        made = std::make_shared<FormViewModelDouble>(journal_);
        return tvm::NAFForm{made, swiftui::View::text("The form").accessibilityIdentifier("form_content")};
    }

    struct Call {
        std::string formId;
        std::string languageCode;
        tvm::EmbeddedDataValues embeddedData;
        std::shared_ptr<tvm::NAFEventReporting> eventReporter;
    };
    std::vector<Call> calls;
    std::optional<tvm::NAFError> failure;
    std::shared_ptr<FormViewModelDouble> made;

private:
    std::shared_ptr<Journal> journal_;
};

using tvmtest::RecordingInteractionReporter;

/// A shown window of 400 × 800 points whose root controller presents.
struct Stage {
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<uikit::UIWindow> window = [this] {
        auto made = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 400, 800));
        made->setHidden(false);
        made->setRootViewController(root);
        return made;
    }();

    /// Presents `controller` from the root and waits for the presentation to complete.
    void present(const std::shared_ptr<uikit::UIViewController>& controller) {
        bool presented = false;
        root->present(controller, true, [&presented] { presented = true; });
        if (!settleUntil([&] { return presented; }))
            throw std::runtime_error("the presentation did not complete");
    }
    /// Waits until the root presents nothing any more.
    bool settleDismissed() {
        return settleUntil([&] { return root->presentedViewController() == nullptr; });
    }
};

}  // namespace presentationtest
