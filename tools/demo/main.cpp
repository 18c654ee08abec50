// tovenmark-demo --emulator http://127.0.0.1:PORT [--requests FILE]
// A headless host application: it starts the SDK against the service emulator, plays a short scripted
// run of user actions, answers every prompt the sample project shows as a user would, prints each
// prompt's screen as text, and exits 0 only when the SDK did what the sample project leads it to do.
// FILE holds the emulator's request lines as they arrive; with it, the run also checks that each
// prompt's answers and interaction reports reached the emulator.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "TovenmarkExperience/Tovenmark.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Object.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIViewOutline.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

#ifndef TVM_DEMO_SDK_VERSION
#define TVM_DEMO_SDK_VERSION "0.0.0"
#endif

namespace {

using namespace std::chrono_literals;

// Prints every SDK line as it comes and keeps the messages, so the script can wait for what it expects.
class PrintingLogSink final : public oslog::LogSink {
public:
    void write(const oslog::LogEntry& entry) noexcept override {
        try {
            const std::string line = oslog::StandardErrorLogSink::formatLine(entry);
            std::lock_guard lock(mutex_);
            std::cout << "  sdk | " << line << '\n' << std::flush;
            // Bounded: a run that logs this much has gone wrong anyway, and the counts stay conservative.
            if (messages_.size() < kCapacity) messages_.push_back(entry.message);
        } catch (...) {
            // A log line is not worth a crash of the host.
        }
    }

    // How many messages hold every one of `parts`.
    std::size_t count(std::initializer_list<std::string_view> parts) const {
        std::lock_guard lock(mutex_);
        std::size_t found = 0;
        for (const auto& message : messages_) {
            bool all = true;
            for (auto part : parts) all = all && message.find(part) != std::string::npos;
            if (all) ++found;
        }
        return found;
    }

private:
    static constexpr std::size_t kCapacity = 20'000;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

struct EmulatorAddress {
    std::string baseUrl;  // "http://127.0.0.1:PORT"
    std::string port;
    // The emulator's TLS listener, for the services always reached over https (the legacy service and
    // its remote log), and the certificate to trust for it. Empty: those go to the plain port and fail.
    std::string tlsPort{};
    std::string caFile{};
};

bool isPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return std::stoul(std::string(port)) != 0 && std::stoul(std::string(port)) <= 65535;
}

// Only a loopback emulator is accepted: the demo must never talk to real services.
std::optional<EmulatorAddress> parseEmulatorAddress(std::string_view text) {
    for (std::string_view host : {"http://127.0.0.1:", "http://localhost:"}) {
        if (!text.starts_with(host)) continue;
        std::string_view port = text.substr(host.size());
        if (port.ends_with('/')) port.remove_suffix(1);
        if (!isPort(port)) return std::nullopt;
        return EmulatorAddress{std::string(host) + std::string(port), std::string(port)};
    }
    return std::nullopt;
}

void say(const std::string& text) {
    std::cout << "demo  | " << text << '\n' << std::flush;
}

// A log line to wait for: a message holding every one of these parts.
using Expected = std::initializer_list<std::string_view>;

class ScriptedRun {
public:
    explicit ScriptedRun(std::shared_ptr<PrintingLogSink> sink) : sink_(std::move(sink)) {}

    // Pumps the main loop until the line was logged at least `times` times.
    bool waitFor(Expected line, std::size_t times = 1, std::chrono::milliseconds timeout = 15s) {
        auto seen = [this, line, times] { return sink_->count(line) >= times; };
        return concurrency::MainLoop::shared().runUntil(seen, timeout);
    }

    // Lets posted work run for a moment without waiting for anything in particular.
    void pump(std::chrono::milliseconds duration) {
        auto never = [] { return false; };
        concurrency::MainLoop::shared().runUntil(never, duration);
    }

    // An event that no evaluation waits for yet is gone, and from outside the SDK one cannot tell when
    // a node has started waiting. So the user repeats the action, as a user would, until its
    // consequence shows.
    bool actUntil(const std::function<void()>& action, Expected consequence) {
        const std::size_t before = sink_->count(consequence);
        auto shown = [this, consequence, before] { return sink_->count(consequence) >= before + 1; };
        return actUntil(action, shown);
    }

    bool actUntil(const std::function<void()>& action, const std::function<bool()>& consequence) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            action();
            if (concurrency::MainLoop::shared().runUntil(consequence, 2s)) return true;
        }
        return false;
    }

    bool check(bool ok, const std::string& what) {
        say(std::string(ok ? "ok      " : "FAILED  ") + what);
        if (!ok) failed_ = true;
        return ok;
    }

    bool failed() const { return failed_; }
    std::size_t count(Expected line) const { return sink_->count(line); }

private:
    std::shared_ptr<PrintingLogSink> sink_;
    bool failed_ = false;
};

// The emulator's request lines ("METHOD /path summary"), read from the file the run script fills while
// the emulator serves. Without a file nothing can be checked, and every check of it fails.
class ReceivedRequests {
public:
    explicit ReceivedRequests(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

    bool available() const { return file_.has_value(); }

    // How many request lines hold every one of `parts`.
    std::size_t count(Expected parts) const {
        std::size_t found = 0;
        if (!file_) return found;
        std::ifstream in(*file_);
        std::string line;
        while (std::getline(in, line)) {
            bool all = true;
            for (auto part : parts) all = all && line.find(part) != std::string::npos;
            if (all) ++found;
        }
        return found;
    }

    // Pumps the main loop (the SDK's reports are sent from there) until a request line holds every one
    // of `parts`, at least `times` times. The file is read every 50 ms.
    bool waitFor(Expected parts, std::size_t times = 1, std::chrono::milliseconds timeout = 10s) const {
        if (!file_) return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        auto never = [] { return false; };
        while (count(parts) < times) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            concurrency::MainLoop::shared().runUntil(never, 50ms);
        }
        return true;
    }

private:
    std::optional<std::filesystem::path> file_;
};

// What a person would see of a prompt, as text: one indented line per line of its outline.
void printScreen(const std::string& title, const std::string& outline) {
    say("screen: " + title);
    std::size_t start = 0;
    while (start < outline.size()) {
        std::size_t end = outline.find('\n', start);
        if (end == std::string::npos) end = outline.size();
        std::cout << "      | " << std::string_view(outline).substr(start, end - start) << '\n';
        start = end + 1;
    }
    std::cout << std::flush;
}

// The controller of type T presented over `root` once its presentation has completed, else null.
template <typename T>
std::shared_ptr<T> presentedOver(const std::shared_ptr<uikit::UIViewController>& root) {
    auto shown = std::dynamic_pointer_cast<T>(root->presentedViewController());
    return shown && !shown->isBeingPresented() ? shown : nullptr;
}

// The user closes the web survey shown over `root` with its close button; false when none is shown.
// It waits until the survey has finished coming up, as a dismissal during the presentation is refused.
bool closeSurvey(const std::shared_ptr<uikit::UIViewController>& root) {
    std::shared_ptr<swiftui::UIHostingController> survey;
    auto shown = [&root, &survey] {
        survey = std::dynamic_pointer_cast<swiftui::UIHostingController>(root->presentedViewController());
        return survey && !survey->isBeingPresented();
    };
    if (!concurrency::MainLoop::shared().runUntil(shown, 5s)) return false;
    printScreen("web survey", survey->graph().outline());
    return survey->graph().tap("t_tvm_btsCloseButton");
}

// The first view under `root` (itself included) with this accessibility identifier, as a T; else null.
template <typename T>
std::shared_ptr<T> findView(const std::shared_ptr<uikit::UIView>& root, std::string_view identifier) {
    if (!root) return nullptr;
    if (root->accessibilityIdentifier() == identifier) {
        if (auto found = std::dynamic_pointer_cast<T>(root)) return found;
    }
    for (const auto& subview : root->subviews()) {
        if (auto found = findView<T>(subview, identifier)) return found;
    }
    return nullptr;
}

// The embedded dialog as it would be drawn: its constraints are solved first, as the next frame on a
// screen would, so the outline shows where each label and button sits.
void printDialog(const std::string& title, const std::shared_ptr<uikit::UIWindow>& window,
                 const std::shared_ptr<uikit::UIViewController>& dialog) {
    window->layoutIfNeeded();
    printScreen(title, uikit::outline(*dialog->view()));
}

// Through the older interface, as a host that has used it for years does: the SDK calls `listener` when
// the embedded dialog closes. False when the interface is not there.
bool setDialogCloseListener(std::function<void()> listener) {
    const objc::Class* facade = objc::Runtime::shared().lookUpClass("TovenmarkExperience.LegacyTovenmark");
    if (facade == nullptr) return false;
    const auto shared = facade->callClassMethod("shared");
    const auto* instance = shared ? std::any_cast<std::shared_ptr<objc::Object>>(&*shared) : nullptr;
    if (instance == nullptr || !*instance) return false;
    return objc::send(**instance,
                      "setEmbeddedFeedbackDialogCloseListenerWithListener:", {std::any(std::move(listener))})
        .has_value();
}

// A screen of the demo app: a titled controller whose view holds one button.
class DemoScreen final : public uikit::UIViewController {
public:
    DemoScreen(std::string title, std::string buttonIdentifier, std::function<void()> onTap)
        : uikit::UIViewController(objc::classNamed("DemoScreen", uikit::UIViewController::classObject())) {
        setTitle(std::move(title));
        button_ = std::make_shared<uikit::UIButton>(uikit::CGRect::make(40, 300, 310, 50));
        button_->setAccessibilityIdentifier(std::move(buttonIdentifier));
        action_ = std::make_shared<uikit::UIAction>([onTap = std::move(onTap)](const auto&) { onTap(); });
        button_->addAction(action_, uikit::UIControlEvents::touchUpInside);
    }

    // Where a finger lands on the button, in window coordinates.
    uikit::CGPoint buttonCenter() const {
        const uikit::CGRect bounds = button_->bounds();
        return button_->convert(uikit::CGPoint{bounds.size.width / 2, bounds.size.height / 2}, nullptr);
    }

protected:
    std::shared_ptr<uikit::UIView> loadView() override {
        auto view = uikit::UIViewController::loadView();
        view->addSubview(button_);
        return view;
    }

private:
    std::shared_ptr<uikit::UIButton> button_;
    std::shared_ptr<uikit::UIAction> action_;
};

// Seconds of uptime for the touches the demo's finger makes.
double touchTime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int usage() {
    std::cerr << "usage: tovenmark-demo --emulator http://127.0.0.1:PORT [--requests FILE]\n"
                 "                      [--emulator-tls-port PORT --ca-file FILE]\n";
    return 2;
}

// A fresh folder for the user defaults and the device's vendor identifier (so the run starts clean
// and leaves the user's configuration alone), the log printed, and the framework's settings naming the
// emulator for every service. Answers the folder, or none when it cannot be made.
std::optional<std::filesystem::path> prepareProcess(const EmulatorAddress& emulator,
                                                    const std::shared_ptr<PrintingLogSink>& sink) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovenmark-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    const std::filesystem::path home = pattern;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    oslog::LogSystem::setSink(sink);

    // The emulator's own certificate is trusted for its TLS listener; every peer is still verified.
    if (!emulator.caFile.empty()) foundation::setSharedSessionConfiguration({.caFile = emulator.caFile});

    // The framework's own bundle names the services: all of them are the emulator.
    foundation::Bundle::registerBundle(foundation::Bundle::make(foundation::PropertyListDictionary{
        {"CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier)},
        {"CORE_API_BASE_URL", emulator.baseUrl},
        {"VOC_API_BASE_URL", emulator.baseUrl},
        {"SURVEY_BASE_URL", emulator.baseUrl},
        // The survey engine on another host than the survey site, as deployed ("*.localhost" is loopback).
        {"ZELT_ENDPOINT_PATH", "http://zelt.localhost:" + emulator.port},
        {"VI_ENDPOINT_PATH", "localhost:" + (emulator.tlsPort.empty() ? emulator.port : emulator.tlsPort)},
        {"TVM_SDK_VERSION", TVM_DEMO_SDK_VERSION},
    }));
    foundation::Bundle::setMain(foundation::Bundle::make(foundation::PropertyListDictionary{
        {"CFBundleIdentifier", "com.tovenmark.demo"},
        {"CFBundleName", "TovenmarkDemo"},
    }));
    foundation::UserDefaults::setStandardFilePath(home / "com.tovenmark.demo" / "UserDefaults.plist");
    return home;
}

// What every step of the run shares: the checks, the emulator's request lines and the host's screens.
struct Demo {
    ScriptedRun& script;
    const ReceivedRequests& requests;
    std::shared_ptr<uikit::UIWindow> window = nullptr;
    std::shared_ptr<uikit::UINavigationController> navigation = nullptr;
    std::shared_ptr<DemoScreen> homeScreen = nullptr;
    std::shared_ptr<DemoScreen> checkoutScreen = nullptr;
    int payments = 0;
};

// Intercept "SI_demo_checkout": the Checkout screen, then the pay button, then a web survey.
void showCheckoutSurvey(Demo& demo) {
    auto& script = demo.script;
    const auto& requests = demo.requests;
    auto& navigation = demo.navigation;
    const Expected checkoutDisplayed{"BTS displayed.", "BTS_demo_checkout"};
    auto checkout = [&script, &navigation, window = demo.window, homeScreen = demo.homeScreen,
                     checkoutScreen = demo.checkoutScreen] {
        if (navigation->topViewController() == checkoutScreen) {
            say("user goes back to Home");
            navigation->popViewController(true);
            script.pump(100ms);
        }
        say("user taps \"open_checkout\" on Home (the Checkout screen appears), then \"pay_button\"");
        window->tap(homeScreen->buttonCenter(), touchTime());
        script.pump(100ms);
        window->tap(checkoutScreen->buttonCenter(), touchTime() + 1.0);
    };
    script.check(script.actUntil(checkout, checkoutDisplayed),
                 "intercept SI_demo_checkout went Checkout screen -> pay_button -> action checkoutSurvey "
                 "(survey BTS_demo_checkout)");
    script.check(demo.payments > 0, "the host's own action ran for the taps on pay_button");
    say("the web survey covers the screen; the user closes it");
    script.check(closeSurvey(navigation) && script.waitFor({"BTS closed.", "BTS_demo_checkout"}),
                 "the survey BTS_demo_checkout was closed with its close button");
    // Closed without a tap inside the page: displayed and dismissed, never engaged.
    for (const char* operation : {"display", "dismiss"}) {
        script.check(requests.waitFor({"POST /brevola-reporting-service/report",
                                       std::string(operation) + " intercept \"SI_demo_checkout\"",
                                       "BigTovenmarkSurvey \"BTS_demo_checkout\""}),
                     std::string("the emulator received the web survey's ") + operation + " report");
    }
    script.pump(200ms);
}

// Intercept "SI_demo_purchase": the "plan" property and a sampling draw, then the custom event.
void showPurchaseSurvey(Demo& demo) {
    auto& script = demo.script;
    auto& navigation = demo.navigation;
    const Expected purchaseDisplayed{"BTS displayed.", "BTS_demo_purchase"};
    auto purchase = [] {
        say("user completes a purchase (custom event \"purchase_completed\")");
        Tovenmark::reportEvent("purchase_completed");
    };
    script.check(script.actUntil(purchase, purchaseDisplayed),
                 "intercept SI_demo_purchase went plan = premium and sampling -> purchase_completed -> "
                 "action purchaseSurvey (survey BTS_demo_purchase)");
    say("the user closes the purchase survey too");
    script.check(closeSurvey(navigation) && script.waitFor({"BTS closed.", "BTS_demo_purchase"}),
                 "the survey BTS_demo_purchase was closed with its close button");
    script.pump(300ms);
}

// Intercept "SI_demo_alert": the custom event, then a native alert asking for a rating.
void answerRatingAlert(Demo& demo) {
    auto& script = demo.script;
    const auto& requests = demo.requests;
    auto& navigation = demo.navigation;
    std::shared_ptr<uikit::UIAlertController> alert;
    auto alertShown = [&alert, &navigation] {
        alert = presentedOver<uikit::UIAlertController>(navigation);
        return alert != nullptr;
    };
    auto delivered = [] {
        say("the order arrives (custom event \"order_delivered\")");
        Tovenmark::reportEvent("order_delivered");
    };
    script.check(script.actUntil(delivered, alertShown),
                 "intercept SI_demo_alert went order_delivered -> native alert askForRating");
    if (alert) {
        printScreen("native alert", alert->outline());
        say("user taps \"Rate the app\"");
        auto closed = [&navigation] { return navigation->presentedViewController() == nullptr; };
        script.check(alert->tapAction(std::string_view("Rate the app")) &&
                         concurrency::MainLoop::shared().runUntil(closed, 5s),
                     "the alert closed with the tapped button");
        alert.reset();
    }
    for (const char* operation : {"display", "engage"}) {
        script.check(requests.waitFor({"POST /brevola-reporting-service/report",
                                       std::string(operation) + " intercept \"SI_demo_alert\"",
                                       "node Prompt \"NativeAlert\""}),
                     std::string("the emulator received the alert's ") + operation + " report");
    }
    script.pump(200ms);
}

// Intercept "SI_demo_form": the Receipt screen, then a native form of two pages.
void answerReceiptForm(Demo& demo) {
    auto& script = demo.script;
    const auto& requests = demo.requests;
    auto& navigation = demo.navigation;
    auto receiptScreen = std::make_shared<DemoScreen>("Receipt", "done_button", [] {});
    auto receipt = [&script, &navigation, receiptScreen] {
        if (navigation->topViewController() == receiptScreen) {
            navigation->popViewController(false);
            script.pump(100ms);
        }
        say("the app shows the Receipt screen");
        navigation->pushViewController(receiptScreen, true);
    };
    std::shared_ptr<swiftui::UIHostingController> form;
    auto formShown = [&form, &navigation] {
        form = presentedOver<swiftui::UIHostingController>(navigation);
        return form != nullptr;
    };
    script.check(
        script.actUntil(receipt, formShown) && script.waitFor({"NAF displayed."}),
        "intercept SI_demo_form went Receipt screen -> action receiptFeedback (form NAF_demo_receipt)");
    if (form) {
        swiftui::ViewGraph& graph = form->graph();
        printScreen("native form, page 1 of 2", graph.outline());
        say("user taps 9 on the scale, then \"Next\"");
        bool answered = graph.tap("t_tvm_naf_nps_9") && graph.tap("t_tvm_naf_advanceButton");
        auto secondPage = [&graph] { return graph.root().find("t_tvm_naf_textChoice_other") != nullptr; };
        answered = answered && concurrency::MainLoop::shared().runUntil(secondPage, 5s);
        printScreen("native form, page 2 of 2", graph.outline());
        say("user picks \"Something else\", types what it was and what could be better, then taps "
            "\"Submit\"");
        answered = answered && graph.tap("t_tvm_naf_textChoice_other") &&
                   graph.typeText("t_tvm_naf_otherText", "A birthday present") &&
                   graph.typeText("t_tvm_naf_openText", "Faster delivery, please");
        printScreen("native form, page 2 of 2, answered", graph.outline());
        answered = answered && graph.tap("t_tvm_naf_advanceButton");
        script.check(answered, "the form was answered through its score, choice, text fields and buttons");
        form.reset();
        auto closed = [&navigation] { return navigation->presentedViewController() == nullptr; };
        script.check(
            script.waitFor({"NAF flow ended."}) && concurrency::MainLoop::shared().runUntil(closed, 5s),
            "the submitted form ended and its sheet closed");
    }
    // One survey-taking session, one submit per page, and display, engage and submit (never dismiss
    // after an answer) for the intercept and the form.
    script.check(requests.waitFor({"POST /brevola-survey-taking-service/v1/sessions {"}),
                 "the emulator received the form's survey-taking session");
    script.check(
        requests.waitFor({"POST /brevola-survey-taking-service/v1/sessions/FS_demo_session/responses"}, 2),
        "the emulator received the answers of both pages");
    for (const char* operation : {"display", "engage", "submit"}) {
        script.check(requests.waitFor({"POST /brevola-reporting-service/report",
                                       std::string(operation) + " intercept \"SI_demo_form\"",
                                       "NativeAppFeedback \"NAF_demo_receipt\""}),
                     std::string("the emulator received the form's ") + operation + " report");
    }
    navigation->popViewController(false);
    script.pump(300ms);
}

// Intercept "SI_demo_support": the custom event, then a legacy-format form in the embedded dialog.
void answerSupportDialog(Demo& demo) {
    auto& script = demo.script;
    const auto& requests = demo.requests;
    auto& navigation = demo.navigation;
    int dialogCloses = 0;
    script.check(setDialogCloseListener([&dialogCloses] { ++dialogCloses; }),
                 "the host set its dialog close listener through the older interface");
    std::shared_ptr<uikit::UIViewController> dialog;
    auto dialogShown = [&dialog, &navigation] {
        dialog = presentedOver<uikit::UIViewController>(navigation);
        return dialog != nullptr &&
               findView<uikit::UIView>(dialog->view(), "embeddedFeedbackInitialQuestionBody") != nullptr;
    };
    auto chatEnded = [] {
        say("the user ends a support chat (custom event \"support_chat_ended\")");
        Tovenmark::reportEvent("support_chat_ended");
    };
    script.check(script.actUntil(chatEnded, dialogShown),
                 "intercept SI_demo_support went support_chat_ended -> action supportFeedback (legacy form "
                 "LNAF_demo_support)");
    if (dialog) {
        printDialog("embedded dialog, first question", demo.window, dialog);
        say("user taps the second star");
        auto star = findView<uikit::UIButton>(dialog->view(), "SomewhatUnhelpful");
        if (star) star->tap();
        std::shared_ptr<uikit::UIViewController> followup;
        auto followupShown = [&followup, &navigation] {
            followup = presentedOver<uikit::UIViewController>(navigation);
            return followup != nullptr &&
                   findView<uikit::UIButton>(followup->view(), "SubmitButton") != nullptr;
        };
        dialog.reset();
        bool answered = star && concurrency::MainLoop::shared().runUntil(followupShown, 5s);
        if (answered) {
            printDialog("embedded dialog, follow-up question", demo.window, followup);
            say("user types what should have been different, then taps \"Send\"");
            auto box = findView<uikit::UITextView>(followup->view(), "followupQuestionTextBox");
            auto send = findView<uikit::UIButton>(followup->view(), "SubmitButton");
            answered = box && send;
            if (answered) {
                box->type("Answer sooner, please");
                send->tap();
            }
            auto thanked = [&followup] {
                return findView<uikit::UIView>(followup->view(), "thankYouMessageText") != nullptr;
            };
            answered = answered && concurrency::MainLoop::shared().runUntil(thanked, 5s);
            if (answered) printDialog("embedded dialog, thank-you message", demo.window, followup);
            say("user closes the dialog");
            auto close = findView<uikit::UIButton>(followup->view(), "dialogCloseButton");
            answered = answered && close;
            if (answered) close->tap();
        }
        followup.reset();
        script.check(answered, "the dialog was answered through its star, text view and buttons");
        auto closed = [&navigation, &dialogCloses] {
            return navigation->presentedViewController() == nullptr && dialogCloses > 0;
        };
        script.check(concurrency::MainLoop::shared().runUntil(closed, 5s) && dialogCloses == 1,
                     "the dialog closed and the host's close listener ran once");
    }
    // The answers through one headless session: its start, then one update carrying both answers.
    script.check(
        requests.waitFor({"POST /unauthenticated-headless-api/v1/forms/SV_demo_support/sessions/ {"}),
        "the emulator received the dialog's headless session start");
    script.check(
        requests.waitFor({"POST /unauthenticated-headless-api/v1/forms/SV_demo_support/sessions/"
                          "FS_headless_SV_demo_support {advance, embeddedData, responses, sessionId}"}),
        "the emulator received the dialog's answers in the session update");
    for (const char* operation : {"display", "engage", "submit"}) {
        script.check(requests.waitFor({"POST /brevola-reporting-service/report",
                                       std::string(operation) + " intercept \"SI_demo_support\"",
                                       "NativeAppFeedback \"LNAF_demo_support\""}),
                     std::string("the emulator received the dialog's ") + operation + " report");
    }
    script.pump(300ms);
}

// Background and foreground: the whole start-up run again.
void restartFromBackground(Demo& demo) {
    auto& script = demo.script;
    const std::size_t startsBefore = script.count({"SDK successfully initialized."});
    say("app goes to the background");
    uikit::UIApplication::shared().enterBackground();
    script.check(script.waitFor({"App moved to background"}), "the SDK cancelled its evaluations");
    say("app returns to the foreground");
    uikit::UIApplication::shared().enterForeground();
    script.check(script.waitFor({"SDK successfully initialized."}, startsBefore + 1),
                 "the return to the foreground ran the start-up again");
    script.pump(300ms);
}

// What the whole run showed, and what it must not have done.
void summarize(Demo& demo) {
    auto& script = demo.script;
    const auto& requests = demo.requests;
    say("summary: web surveys shown");
    for (const char* survey : {"BTS_demo_checkout", "BTS_demo_purchase"}) {
        const std::size_t times = script.count({"BTS displayed.", survey});
        say("  " + std::string(survey) + ": " + std::to_string(times) + (times == 1 ? " time" : " times"));
    }
    script.check(script.count({"\"SI_demo_sampled_out\"", "Failed to display"}) == 0,
                 "the sampled-out intercept never reached its action");
    script.check(script.count({"NAF displayed."}) == 1, "the native form was shown once");
    script.check(requests.count({"dismiss intercept \"SI_demo_form\""}) == 0 &&
                     requests.count({"dismiss intercept \"SI_demo_alert\""}) == 0 &&
                     requests.count({"dismiss intercept \"SI_demo_support\""}) == 0,
                 "no dismiss was reported for the answered alert, form and dialog");
}

int run(const EmulatorAddress& emulator, const ReceivedRequests& requests) {
    auto sink = std::make_shared<PrintingLogSink>();
    if (!prepareProcess(emulator, sink)) {
        std::cerr << "tovenmark-demo: cannot create a temporary folder\n";
        return 1;
    }
    ScriptedRun script(sink);
    Demo demo{script, requests};

    auto& application = uikit::UIApplication::shared();
    auto scene = std::make_shared<uikit::UIWindowScene>();
    application.connectScene(scene);
    demo.window = uikit::UIWindow::make(scene);
    demo.window->setFrame(uikit::CGRect::make(0, 0, 390, 844));

    // Home -> Checkout: the host's own buttons push and confirm; the SDK only watches.
    demo.checkoutScreen =
        std::make_shared<DemoScreen>("Checkout", "pay_button", [&demo] { ++demo.payments; });
    demo.homeScreen = std::make_shared<DemoScreen>("Home", "open_checkout", [&demo] {
        if (demo.navigation->topViewController() != demo.checkoutScreen)
            demo.navigation->pushViewController(demo.checkoutScreen, true);
    });
    demo.navigation = uikit::UINavigationController::make(demo.homeScreen);
    demo.window->setRootViewController(demo.navigation);
    demo.window->makeKeyAndVisible();
    application.finishLaunching();

    say("starting the SDK against " + emulator.baseUrl + " with automatic screen and button capture");
    Tovenmark::setLogLevel(LogLevel::info);
    // Read by the purchase intercept's property condition, so it is set before the first evaluation.
    Tovenmark::setStringProperty("plan", "premium");
    Tovenmark::initialize("demo-sdk-key", demo.window, TovenmarkConfiguration(true, false, true));

    script.check(script.waitFor({"SDK successfully initialized."}),
                 "the configuration and the intercept definitions were fetched");
    // Capture logs under its own tag, below the info level; the checkout intercept below only completes
    // when the screens and taps are captured automatically.
    say("the Home screen appears");
    demo.navigation->viewDidAppear(false);
    script.check(script.waitFor({"Evaluation failed", "\"SI_demo_sampled_out\"", "property sampling"}),
                 "intercept SI_demo_sampled_out was sampled out and stops until the next start-up");
    script.pump(200ms);

    showCheckoutSurvey(demo);
    showPurchaseSurvey(demo);
    answerRatingAlert(demo);
    answerReceiptForm(demo);
    answerSupportDialog(demo);
    restartFromBackground(demo);
    summarize(demo);

    foundation::UserDefaults::standard()->synchronize();
    oslog::LogSystem::setSink(nullptr);
    say(script.failed() ? "the run did NOT go as expected" : "the run went as expected");
    return script.failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::optional<EmulatorAddress> emulator;
        std::optional<std::filesystem::path> requestsFile;
        std::string tlsPort;
        std::string caFile;
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--emulator" && i + 1 < argc) {
                emulator = parseEmulatorAddress(argv[++i]);
                if (!emulator) return usage();
            } else if (arg == "--requests" && i + 1 < argc) {
                requestsFile = argv[++i];
            } else if (arg == "--emulator-tls-port" && i + 1 < argc && isPort(argv[i + 1])) {
                tlsPort = argv[++i];
            } else if (arg == "--ca-file" && i + 1 < argc) {
                caFile = argv[++i];
            } else {
                return usage();
            }
        }
        if (!emulator || tlsPort.empty() != caFile.empty()) return usage();
        emulator->tlsPort = tlsPort;
        emulator->caFile = caFile;
        return run(*emulator, ReceivedRequests(requestsFile));
    } catch (const std::exception& error) {
        std::cerr << "tovenmark-demo: " << error.what() << "\n";
        return 1;
    }
}
