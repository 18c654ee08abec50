#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace foundation {

/// The reply to an HTTP request: its final address (after redirects), status code and header fields.
///
/// Header names keep the spelling the server sent. A name sent more than once (in any letter case)
/// becomes one field, under its first spelling, with the values joined by ", ".
class HTTPURLResponse {
public:
    /// An empty reply (no URL, status 0), so results holding one can be default-constructed.
    HTTPURLResponse() = default;
    HTTPURLResponse(URL url, int statusCode,
                    const std::vector<std::pair<std::string, std::string>>& headerFields);

    const std::optional<URL>& url() const noexcept { return url_; }
    int statusCode() const noexcept { return statusCode_; }
    /// Every field by its exact name.
    const std::map<std::string, std::string>& allHeaderFields() const noexcept { return headers_; }
    /// A field's value, looked up ignoring case.
    std::optional<std::string> value(std::string_view field) const;

    /// The addresses the load was redirected to, in the order the redirects were followed (the last is
    /// `url()`); empty when it was not redirected.
    const std::vector<URL>& redirects() const noexcept { return redirects_; }
    void setRedirects(std::vector<URL> redirects) { redirects_ = std::move(redirects); }

private:
    std::optional<URL> url_;
    int statusCode_ = 0;
    std::map<std::string, std::string> headers_;
    std::vector<URL> redirects_;
};

}  // namespace foundation
