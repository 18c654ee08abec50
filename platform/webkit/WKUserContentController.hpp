#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webkit/WKScriptMessage.hpp"
#include "platform/webkit/WKUserScript.hpp"

namespace webkit {

/// The scripts a web view runs in its documents and the handlers of the messages its pages post.
/// Handlers are held strongly until they are removed, as on the platform: a handler that holds
/// what holds the controller keeps both alive until it is removed. Main thread only.
class WKUserContentController {
public:
    const std::vector<WKUserScript>& userScripts() const { return userScripts_; }
    void addUserScript(WKUserScript script) { userScripts_.push_back(std::move(script)); }
    void removeAllUserScripts() { userScripts_.clear(); }

    /// Registers `handler` under `name`. Refused (false, nothing changes, one log line) when a handler
    /// is already registered under that name or `handler` is null: the platform raises there.
    bool addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandler(std::string_view name);
    void removeAllScriptMessageHandlers() { handlers_.clear(); }

    /// The handler registered under `name`, or null.
    std::shared_ptr<WKScriptMessageHandler> scriptMessageHandler(std::string_view name) const;
    std::vector<std::string> scriptMessageHandlerNames() const;

    /// Hands `message` to the handler registered under its name; answers whether there was one. What
    /// the handler throws is logged and goes no further.
    bool deliver(const WKScriptMessage& message);

private:
    std::vector<WKUserScript> userScripts_;
    std::map<std::string, std::shared_ptr<WKScriptMessageHandler>, std::less<>> handlers_;
};

}  // namespace webkit
