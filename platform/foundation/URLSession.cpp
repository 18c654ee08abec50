/*
 * Hands out two process-wide sessions, shared and bulk, each made on first use from one
 * configuration kept under a mutex, and checks requests before any load.
 * setSharedSessionConfiguration only takes effect before the first of shared() or bulk() runs;
 * after that, later calls answer false.
 */
#include "platform/foundation/URLSession.hpp"

#include <mutex>

#include "platform/foundation/URLSessionImpl.hpp"

namespace foundation {

namespace {

struct SharedSessionSettings {
    std::mutex mutex;
    URLSessionConfiguration configuration;
    bool made = false;
};

SharedSessionSettings& sharedSessionSettings() {
    static auto* settings = new SharedSessionSettings();  // never destroyed
    return *settings;
}

}  // namespace

bool setSharedSessionConfiguration(URLSessionConfiguration configuration) {
    auto& settings = sharedSessionSettings();
    std::lock_guard lock(settings.mutex);
    if (settings.made) return false;
    settings.configuration = std::move(configuration);
    return true;
}

namespace {
std::shared_ptr<URLSession>* makeWithSharedSettings() {
    auto& settings = sharedSessionSettings();
    std::lock_guard lock(settings.mutex);
    settings.made = true;
    // Both sessions copy the same configuration but are separate URLSessionImpl objects, so they
    // share no engines or connections.
    return new std::shared_ptr<URLSession>(std::make_shared<URLSessionImpl>(settings.configuration));
}
}  // namespace

std::shared_ptr<URLSession> URLSession::shared() {
    // A function-local static, so concurrent first callers still make exactly one session.
    static auto* instance = makeWithSharedSettings();  // never destroyed
    return *instance;
}

std::shared_ptr<URLSession> URLSession::bulk() {
    static auto* instance = makeWithSharedSettings();  // never destroyed
    return *instance;
}

std::expected<void, URLError> URLSession::validate(const URLRequest& request) {
    const auto& url = request.url();
    if (!url) return std::unexpected(URLError{URLErrorCode::badURL, "the request has no URL"});
    auto scheme = url->scheme().value_or("");
    // For example "HTTPS" becomes "https" and passes, while a missing scheme becomes empty and
    // fails as unsupportedURL.
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // schemes ignore case
    }
    if (scheme != "http" && scheme != "https") {
        return std::unexpected(URLError{URLErrorCode::unsupportedURL, "only http and https are supported"});
    }
    const auto host = url->host();
    if (!host || host->empty()) return std::unexpected(URLError{URLErrorCode::badURL, "the URL has no host"});
    // Checked last, so a bad URL reports its own error first.
    if (request.cachePolicy() == URLRequest::CachePolicy::returnCacheDataDontLoad) {
        return std::unexpected(URLError{URLErrorCode::resourceUnavailable, "nothing is cached"});
    }
    return {};
}

}  // namespace foundation
