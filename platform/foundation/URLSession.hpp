#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include "platform/concurrency/Task.hpp"
#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace foundation {

/// A finished load: the body bytes and the reply.
using URLSessionData = std::pair<std::vector<std::uint8_t>, HTTPURLResponse>;
using URLSessionResult = std::expected<URLSessionData, URLError>;

/// Loads URL requests. Held as `std::shared_ptr<URLSession>` so tests can hand in a fake.
class URLSession {
public:
    virtual ~URLSession() = default;

    /// Sends `request` once (no retries) and answers the body and reply, whatever the status code, or the
    /// transport's error. Cancelling the awaiting task aborts the transfer and answers `cancelled`.
    virtual concurrency::Task<URLSessionResult> data(URLRequest request) = 0;

    /// The process-wide session over libcurl, created on first use and never destroyed.
    static std::shared_ptr<URLSession> shared();

    /// A second process-wide session beside the shared one, made with the same settings but taking its
    /// turns and connections apart from it: bulk traffic sent through it (interaction reports) never
    /// queues in front of the shared session's loads. Created on first use and never destroyed.
    static std::shared_ptr<URLSession> bulk();

    /// The checks every session makes before it loads anything: a URL is present (`badURL`), its scheme
    /// is http or https (`unsupportedURL`), it names a host (`badURL`), and the cache policy does not ask
    /// for cached data only (`resourceUnavailable`: there is no cache).
    static std::expected<void, URLError> validate(const URLRequest& request);
};

}  // namespace foundation
