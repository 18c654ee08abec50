// The messages a survey page's scripts post to the SDK, handled by the web survey's script bridge or by
// the older interface's survey screen, both showing https://survey.example/. A page can post any value
// from any of its frames; only an exact event name (the bridge) or a survey id (the screen) does
// anything, and the survey's end and its stamp only come from a frame of the survey's own host.
//
// The input: one byte of choices (bit 0: the survey screen instead of the bridge; bit 1: the message is
// posted to a handler name the screen does not listen to; bit 2: from the main frame), the posting
// frame's host up to the first line break, then the body: the JSON value the rest is, else the rest as a
// text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Legacy/TovenmarkSurveyViewController.hpp"
#include "PrivateSide/WebSurvey/BTSJavaScriptBridge.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/webkit/WKUserContentController.hpp"

namespace {

constexpr std::string_view kSurveyAddress = "https://survey.example/jfe/form/SV_1";
constexpr std::string_view kSurveyHost = "survey.example";

bool isSurveyHost(std::string_view host) {
    if (host.size() != kSurveyHost.size()) return false;
    for (std::size_t index = 0; index < host.size(); ++index) {
        char c = host[index];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSurveyHost[index]) return false;
    }
    return true;
}

// Made once: the handlers keep no state of their own between messages, apart from what is recorded here
// and cleared for each input.
struct Screens {
    std::vector<tvm::BTSBridgeEvent> events;
    std::vector<std::string> stamps;
    std::shared_ptr<tvm::BTSJavaScriptBridge> bridge;
    std::shared_ptr<tvm::TovenmarkSurveyViewController> surveyScreen;
    webkit::WKUserContentController controller;

    Screens() {
        bridge = tvm::BTSJavaScriptBridge::make(*foundation::URL::make(kSurveyAddress), tvmfuzz::quietLog());
        bridge->setOnEvent([this](tvm::BTSBridgeEvent event) { events.push_back(event); });
        tvm::TovenmarkSurveyServices services;
        services.setSurveyTaken = [this](const std::string& surveyId) { stamps.push_back(surveyId); };
        services.logger = tvmfuzz::quietLog();
        services.notificationCenter = std::make_shared<foundation::NotificationCenter>();
        // Never closing by itself: the screen stays the same for every input.
        surveyScreen = tvm::TovenmarkSurveyViewController::make(std::string(kSurveyAddress), false, services);
    }
};

Screens& screens() {
    static auto* const made = new Screens();
    return *made;
}

nlohmann::json bodyOf(std::string_view text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_discarded()) return value;
    // A page's texts are Unicode: what is not UTF-8 here could not have been posted.
    return foundation::replacingInvalidUTF8(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool toSurveyScreen = (data[0] & 1) != 0;
    const bool toOtherHandler = (data[0] & 2) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto lineBreak = rest.find('\n');
    const std::string_view host = rest.substr(0, lineBreak);
    const std::string_view text =
        lineBreak == std::string_view::npos ? std::string_view() : rest.substr(lineBreak + 1);

    webkit::WKFrameInfo frame;
    frame.isMainFrame = (data[0] & 4) != 0;
    frame.securityOrigin = {.protocol = "https", .host = std::string(host)};
    const nlohmann::json body = bodyOf(text);
    const bool fromSurvey = isSurveyHost(host);
    const std::string* posted = body.is_string() ? &body.get_ref<const std::string&>() : nullptr;

    auto& made = screens();
    made.events.clear();
    made.stamps.clear();
    if (toSurveyScreen) {
        const std::string name =
            toOtherHandler ? "btsBridge"
                           : std::string(tvm::TovenmarkSurveyViewController::scriptMessageHandlerName);
        made.surveyScreen->userContentControllerDidReceiveScriptMessage(
            made.controller, webkit::WKScriptMessage(name, body, frame));
        const bool stamped = !toOtherHandler && fromSurvey && posted && posted->starts_with("SV_");
        TVM_FUZZ_CHECK(made.stamps.size() == (stamped ? 1U : 0U));
        if (stamped) TVM_FUZZ_CHECK(made.stamps.front() == *posted);
        TVM_FUZZ_CHECK(made.events.empty());
    } else {
        const std::string name = toOtherHandler ? "ios" : std::string(tvm::BTSJavaScriptBridge::handlerName);
        made.bridge->didReceiveScriptMessage(made.controller, webkit::WKScriptMessage(name, body, frame));
        std::vector<tvm::BTSBridgeEvent> expected;
        if (!toOtherHandler && posted && *posted == "firstTap")
            expected.push_back(tvm::BTSBridgeEvent::firstTap);
        if (!toOtherHandler && posted && *posted == "endOfSurvey" && fromSurvey)
            expected.push_back(tvm::BTSBridgeEvent::endOfSurvey);
        TVM_FUZZ_CHECK(made.events == expected);
        TVM_FUZZ_CHECK(made.stamps.empty());
    }
    return 0;
}
