#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/WebSurvey/BTSBridgeEvent.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/objc/Object.hpp"
#include "platform/webkit/WKScriptMessage.hpp"
#include "platform/webkit/WKUserContentController.hpp"
#include "platform/webkit/WKUserScript.hpp"

namespace tvm {

/// The survey page's script bridge as the view model and the web view see it.
class BTSJavaScriptBridging {
public:
    using EventHandler = std::function<void(BTSBridgeEvent)>;

    virtual ~BTSJavaScriptBridging() = default;
    virtual const EventHandler& onEvent() const = 0;
    virtual void setOnEvent(EventHandler handler) = 0;
    /// Adds the bridge's script to `controller` and registers the bridge as the handler "btsBridge".
    virtual void install(webkit::WKUserContentController& controller) = 0;
    /// Removes the handler "btsBridge" from `controller` (ending its hold on the bridge) and clears
    /// `onEvent`.
    virtual void uninstall(webkit::WKUserContentController& controller) = 0;
};

/// Injects a script into every frame of the survey page that reports the user's first tap and the
/// survey's end, and receives those messages. Main thread only (the web view calls it there).
class BTSJavaScriptBridge final : public objc::Object,
                                  public webkit::WKScriptMessageHandler,
                                  public BTSJavaScriptBridging,
                                  public std::enable_shared_from_this<BTSJavaScriptBridge> {
public:
    static constexpr std::string_view handlerName = "btsBridge";

    static const objc::Class& classObject();

    /// The script for the survey URL's host; without a host, one error line and an empty script (the
    /// page then reports nothing).
    static std::shared_ptr<BTSJavaScriptBridge> make(const foundation::URL& surveyURL,
                                                     const std::shared_ptr<TovenmarkLogProtocol>& logger);

    /// The bridge script for the survey page on `host`: on the first click of a document (capture
    /// phase, once) it posts "firstTap"; on a window message from a sender whose origin's host is
    /// `host`, with data that is an object whose "message" text contains "endOfSurvey" or a text
    /// containing "TovenmarkEOS", it posts "endOfSurvey". The host is written as an escaped string
    /// literal, so no host can change what the script does.
    static std::string makeBridgeScript(std::string_view host);

    const webkit::WKUserScript& userScript() const { return userScript_; }

    const EventHandler& onEvent() const override { return onEvent_; }
    void setOnEvent(EventHandler handler) override { onEvent_ = std::move(handler); }
    void install(webkit::WKUserContentController& controller) override;
    void uninstall(webkit::WKUserContentController& controller) override;

    /// A message to "btsBridge" whose body is exactly "firstTap" or "endOfSurvey" reaches `onEvent`
    /// ("endOfSurvey" only from a frame of the survey's host); anything else is ignored.
    void didReceiveScriptMessage(webkit::WKUserContentController& controller,
                                 const webkit::WKScriptMessage& message) override;

    /// `surveyHost`: the host of the survey's address (empty: no end of survey is ever taken).
    BTSJavaScriptBridge(webkit::WKUserScript userScript, std::string surveyHost);

private:
    webkit::WKUserScript userScript_;
    std::string surveyHost_;
    EventHandler onEvent_;
};

}  // namespace tvm
