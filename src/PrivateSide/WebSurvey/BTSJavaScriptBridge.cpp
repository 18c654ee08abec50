/*
 * Builds and runs the survey page's script bridge. `make` takes the host from the survey URL, and
 * `makeBridgeScript` writes a script that posts "firstTap" and "endOfSurvey" to the "btsBridge"
 * handler. `install` adds that script and registers the bridge with the content controller.
 * Incoming messages reach `didReceiveScriptMessage`, which parses the body, accepts an end of
 * survey only from a frame of the survey host, and passes the event to `onEvent_`. `uninstall`
 * removes the handler and clears `onEvent_`.
 */
#include "PrivateSide/WebSurvey/BTSJavaScriptBridge.hpp"

#include <nlohmann/json.hpp>

#include "PrivateSide/WebSurvey/SurveyMessageOrigin.hpp"

#include "platform/objc/Runtime.hpp"

namespace tvm {

namespace {

// A string literal of the page's script language: JSON's form, ASCII only, so quotes, backslashes,
// control characters and the script's own line separators are all escaped.
std::string scriptStringLiteral(std::string_view text) {
    try {
        return nlohmann::json(std::string(text))
            .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    } catch (...) {
        // If encoding still throws, an empty literal keeps the script syntactically valid.
        return "\"\"";
    }
}

}  // namespace

const objc::Class& BTSJavaScriptBridge::classObject() {
    // The class is looked up once. Static local initialisation runs a single time even with
    // concurrent callers.
    static const objc::Class& cls = objc::classNamed(
        "BTSJavaScriptBridge", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
    return cls;
}

BTSJavaScriptBridge::BTSJavaScriptBridge(webkit::WKUserScript userScript, std::string surveyHost)
    : objc::Object(classObject()), userScript_(std::move(userScript)), surveyHost_(std::move(surveyHost)) {}

std::shared_ptr<BTSJavaScriptBridge> BTSJavaScriptBridge::make(
    const foundation::URL& surveyURL, const std::shared_ptr<TovenmarkLogProtocol>& logger) {
    std::string source;
    const auto host = surveyURL.host();
    // An empty host is treated like a missing one.
    if (host && !host->empty()) {
        source = makeBridgeScript(*host);
    } else if (logger) {
        logger->logError(LogTag::voc, "Survey URL has no host, BTS JS bridge will install empty script.", {},
                         true);
    }
    // The `false` argument lets the script run in every frame, not only the main one. Injection
    // happens at document end, when `document` exists for the click listener.
    return std::make_shared<BTSJavaScriptBridge>(
        webkit::WKUserScript(std::move(source), webkit::WKUserScriptInjectionTime::atDocumentEnd, false),
        host.value_or(""));
}

std::string BTSJavaScriptBridge::makeBridgeScript(std::string_view host) {
    std::string script;
    script += "(function() {\n";
    // The host goes in as an escaped literal, so a quote or backslash in it cannot end the string.
    script += "  var surveyHost = " + scriptStringLiteral(host) + ";\n";
    // The page filters end-of-survey messages by sender origin. The native side filters again by
    // frame host in `didReceiveScriptMessage`.
    script += R"JS(  function post(name) {
    try { window.webkit.messageHandlers.btsBridge.postMessage(name); } catch (e) {}
  }
  document.addEventListener('click', function() { post('firstTap'); }, { capture: true, once: true });
  window.addEventListener('message', function(event) {
    var senderHost;
    try { senderHost = new URL(event.origin).hostname; } catch (e) { return; }
    if (senderHost !== surveyHost) return;
    var data = event.data;
    if (!data) return;
    var ended = (typeof data === 'object' && typeof data.message === 'string' &&
                 data.message.indexOf('endOfSurvey') !== -1) ||
                (typeof data === 'string' && data.indexOf('TovenmarkEOS') !== -1);
    if (ended) post('endOfSurvey');
  });
})();
)JS";
    return script;
}

void BTSJavaScriptBridge::install(webkit::WKUserContentController& controller) {
    // The script is added before the handler is registered. `shared_from_this` requires the bridge
    // to be owned by a `shared_ptr`, as `make` ensures.
    controller.addUserScript(userScript_);
    controller.addScriptMessageHandler(shared_from_this(), std::string(handlerName));
}

void BTSJavaScriptBridge::uninstall(webkit::WKUserContentController& controller) {
    controller.removeScriptMessageHandler(handlerName);
    // Clearing the handler releases whatever its closure captured.
    onEvent_ = nullptr;
}

void BTSJavaScriptBridge::didReceiveScriptMessage(webkit::WKUserContentController& /*controller*/,
                                                  const webkit::WKScriptMessage& message) {
    if (message.name() != handlerName) return;
    // The body must be a JSON string that matches a raw value exactly; anything else is dropped.
    if (!message.body().is_string()) return;
    const auto event = btsBridgeEventFromRaw(message.body().get_ref<const std::string&>());
    if (!event) return;
    // The survey ends only from a frame of the survey's own host, as on the older survey screen.
    if (*event == BTSBridgeEvent::endOfSurvey && !isFromSurveyHost(message.frameInfo(), surveyHost_)) return;
    // Calling `onEvent_` in place would destroy the running closure if it calls `setOnEvent` or
    // `uninstall`. The local copy keeps it alive until the call returns.
    if (onEvent_) {
        auto handler = onEvent_;  // the handler may replace itself
        handler(*event);
    }
}

}  // namespace tvm
