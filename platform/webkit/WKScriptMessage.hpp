#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/URLRequest.hpp"

namespace webkit {

class WKUserContentController;
class WKWebView;

/// Where a frame's document comes from.
struct WKSecurityOrigin {
    std::string protocol;  // "https"
    std::string host;
    int port = 0;  // 0: the scheme's default
};

/// A frame of a web page: the top document or one inside it.
struct WKFrameInfo {
    bool isMainFrame = true;
    foundation::URLRequest request{};
    WKSecurityOrigin securityOrigin{};
};

/// A message a page posts to a named handler (`window.webkit.messageHandlers.<name>.postMessage(x)`).
/// The body is the posted value as the page's script converts it: a text, a number, a boolean, a list,
/// a dictionary, or null.
class WKScriptMessage {
public:
    WKScriptMessage(std::string name, nlohmann::json body, WKFrameInfo frameInfo,
                    std::weak_ptr<WKWebView> webView = {})
        : name_(std::move(name)),
          body_(std::move(body)),
          frameInfo_(std::move(frameInfo)),
          webView_(std::move(webView)) {}

    const std::string& name() const { return name_; }
    const nlohmann::json& body() const { return body_; }
    const WKFrameInfo& frameInfo() const { return frameInfo_; }
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }

private:
    std::string name_;
    nlohmann::json body_;
    WKFrameInfo frameInfo_;
    std::weak_ptr<WKWebView> webView_;
};

/// Receives the messages a page posts to the name it is registered under.
class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(WKUserContentController& controller,
                                         const WKScriptMessage& message) = 0;
};

}  // namespace webkit
