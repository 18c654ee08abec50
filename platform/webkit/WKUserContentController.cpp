/*
 * Keeps the name-to-handler map and routes posted script messages to the handler registered under
 * their name. Registration refuses null and duplicate handlers with a log line instead of
 * throwing, and delivery contains whatever a handler throws. The map's transparent `std::less<>`
 * lets lookups by `std::string_view` run without building a string.
 */
#include "platform/webkit/WKUserContentController.hpp"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "platform/oslog/Logger.hpp"
#include "platform/uikit/MainThreadChecker.hpp"

namespace webkit {

namespace {

const oslog::Logger& webkitLog() {
    // The logger is allocated once and never deleted, so it stays usable during static
    // destruction.
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.webkit", "content");
    return *logger;
}

}  // namespace

bool WKUserContentController::addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler,
                                                      const std::string& name) {
    uikit::checkMainThread("-[WKUserContentController addScriptMessageHandler:name:]");
    if (!handler) {
        webkitLog().error("A script message handler must not be null.");
        return false;
    }
    if (handlers_.contains(name)) {
        // The platform raises here; the caller learns it from the answer instead.
        webkitLog().error(fmt::format(
            "Attempt to add script message handler with name '{}' when one already exists.", name));
        return false;
    }
    handlers_.emplace(name, std::move(handler));
    return true;
}

void WKUserContentController::removeScriptMessageHandler(std::string_view name) {
    uikit::checkMainThread("-[WKUserContentController removeScriptMessageHandlerForName:]");
    // Removing a name with no handler does nothing.
    if (const auto found = handlers_.find(name); found != handlers_.end()) handlers_.erase(found);
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::scriptMessageHandler(
    std::string_view name) const {
    const auto found = handlers_.find(name);
    // A copy of the `shared_ptr`, so the caller shares ownership of the handler.
    return found == handlers_.end() ? nullptr : found->second;
}

std::vector<std::string> WKUserContentController::scriptMessageHandlerNames() const {
    std::vector<std::string> names;
    // Names come out sorted, as the map keeps them.
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    return names;
}

bool WKUserContentController::deliver(const WKScriptMessage& message) {
    auto handler = scriptMessageHandler(message.name());  // kept alive while it runs
    if (!handler) return false;
    try {
        // Because `handler` is held here, a handler can remove itself while it runs without being
        // destroyed.
        handler->didReceiveScriptMessage(*this, message);
    } catch (const std::exception& error) {
        webkitLog().fault(fmt::format("A script message handler threw: {}", error.what()));
    } catch (...) {
        webkitLog().fault("A script message handler threw");
    }
    // True even when the handler threw: a handler was found.
    return true;
}

}  // namespace webkit
