#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/URLSession.hpp"

namespace foundation {

/// Settings of a libcurl session. The defaults are the production ones.
struct URLSessionConfiguration {
    /// A PEM file of certificate authorities that replaces the system's trust store. For tests that talk
    /// to a loopback server with a certificate of their own; certificates and host names are verified
    /// either way.
    std::string caFile;
    /// Transfers running at once; later ones wait their turn (in order).
    std::size_t maximumTransfersInFlight = 512;
    /// Transfers waiting for a turn; beyond that a request fails at once (`unknown`).
    std::size_t maximumWaitingTransfers = 16384;
    /// Body bytes a reply may have; a bigger one fails with `dataLengthExceedsMaximum`. A request may ask
    /// for less (`URLRequest::maximumResponseBytes`).
    std::size_t maximumResponseBytes = 64 * 1024 * 1024;
    /// Header bytes one reply may have; more fails with `badServerResponse`.
    std::size_t maximumHeaderBytes = 256 * 1024;
    /// Redirects followed; one more fails with `httpTooManyRedirects`.
    long maximumRedirects = 5;
};

/// The settings `URLSession::shared()` is made with. A host that talks to a server with a certificate of
/// its own (the emulator's, in the demo) names its authority here, before anything uses the shared
/// session; once the session exists the call changes nothing and answers false.
bool setSharedSessionConfiguration(URLSessionConfiguration configuration);

/// Connections one engine opens to one host at once; further loads to it wait for one.
inline constexpr std::size_t maximumConnectionsPerHost = 8;

/// What every libcurl session of the process has done so far, for benchmarks.
struct URLSessionCounters {
    /// Connections opened (each a socket connected to a server; kept-alive ones reused are not counted).
    std::uint64_t connectionsOpened = 0;
    /// TLS contexts made: each a trust store built by reading the whole CA bundle, the costly part of a
    /// TLS context. An engine builds one and its TLS connections share it.
    std::uint64_t tlsContextsMade = 0;
};
URLSessionCounters urlSessionCounters() noexcept;

/// HTTP and HTTPS over libcurl multi handles ("engines"), one per pool thread, each driven by its sockets
/// and a timer on a strand of the global executor: no thread per request, no blocking call, no polling.
/// Each load is awaitable and cancellable. Every load to one host goes through the same engine, which
/// keeps connections alive for reuse, opens at most eight to a host at once (further loads wait for one),
/// reads the CA bundle once into a trust store its TLS connections share, and resumes TLS sessions.
/// Only http and https are spoken (redirects included). A redirect is followed only to the same scheme,
/// host and port, or from http up to https on the same host; any other fails the load with
/// `unsupportedURL` before anything is sent there, its detail naming the refused host (so a load that
/// starts over https never goes on in plain http). TLS peers and host names are always verified, no
/// cookies are kept, and nothing is logged (so no query ever reaches a log); the redirects followed are
/// named in the reply (`HTTPURLResponse::redirects`). A reply is abandoned as soon as it passes its
/// limit, or at once when its declared length does.
///
/// The request's timeout interval is an idle limit, as on the platform: the load fails with `timedOut`
/// when no byte moves for that long (curl counts it in whole seconds, rounded up), or when connecting
/// takes that long.
class URLSessionImpl final : public URLSession {
public:
    explicit URLSessionImpl(URLSessionConfiguration configuration = {});
    ~URLSessionImpl() override;
    URLSessionImpl(const URLSessionImpl&) = delete;
    URLSessionImpl& operator=(const URLSessionImpl&) = delete;

    concurrency::Task<URLSessionResult> data(URLRequest request) override;

    /// Loads running or waiting for a turn now.
    std::size_t transferCount() const noexcept;

    struct Engine;
    struct Engines;

private:
    std::shared_ptr<Engines> engines_;
};

}  // namespace foundation
