#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

/// Header fields in the order they were sent, names as spelled by the sender.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// One request as the emulator received it.
struct RecordedRequest {
    std::string method{};
    std::string target{};  // raw request target: path and query exactly as sent, query items in order
    HeaderList headers{};
    std::string body{};

    /// The target without its query.
    std::string path() const;
    /// The first header of that name (case-insensitive), or empty.
    std::string header(const std::string& name) const;
};

/// One line for a request: method and path (never the query, which carries the SDK key), and for a
/// JSON body a short summary (a report names its events' operations and segments; another body its
/// member names). Control characters are escaped and the line is bounded, since it echoes a client.
std::string describeRequest(const RecordedRequest& request);

/// A scripted reply of a route. Every member has a default, so designated initializers may name any
/// subset (g++ 12 warns about omitted members that have none).
struct Reply {
    unsigned status = 200;
    std::string body{};
    HeaderList headers{};  // "Content-Type: application/json" is added when absent
    std::chrono::milliseconds delay{0};
    bool dropConnection = false;  // close the connection after the delay instead of answering
    /// Send the status and headers, then body bytes without end (no length, as fast as the client
    /// reads) until the client closes the connection: a reply that never ends.
    bool endlessBody = false;
    /// When not zero: a body of this many filler bytes, its length declared (or not, with
    /// `undeclaredLength`, so that it ends with the connection), sent as fast as the client reads,
    /// without holding it whole: a huge reply.
    std::size_t fillerBytes = 0;
    bool undeclaredLength = false;
    /// When set: written as it is, without its line end, in place of the status line (of a reply
    /// without filler), for status lines a client may read otherwise than the emulator writes them.
    /// `status` still decides whether the reply has a body.
    std::optional<std::string> statusLine{};
};

namespace detail {
struct GateState;
struct Runtime;
}  // namespace detail

/// Holds every request of one route until released. Releasing opens the gate for good: held requests
/// and later ones go on to their normal reply (scripted or from the fixtures).
class Gate {
public:
    void release();
    bool isReleased() const;

    /// Requests waiting at the gate now.
    std::size_t heldCount() const;
    /// Held requests whose client closed its connection while waiting.
    std::size_t closedConnections() const;

    bool waitForHeld(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForClientClose(std::chrono::milliseconds timeout, std::size_t count = 1) const;

    Gate(std::shared_ptr<detail::GateState> state, std::shared_ptr<detail::Runtime> runtime);

private:
    std::shared_ptr<detail::GateState> state_;
    std::shared_ptr<detail::Runtime> runtime_;
};

/// A loopback emulator of the vendor's services for tests and the demo: one Asio thread of its own
/// ("tvm-emulator"), plain HTTP or HTTPS on 127.0.0.1, replies from a folder of JSON fixtures, every
/// request recorded, routes scriptable and holdable.
///
/// Routes and their fixture files (relative to the fixtures folder; unknown routes and missing
/// fixtures answer 404):
///   GET  /mobile-sdk/v1/sdkconfig                                   sdkconfig.json
///   GET  /mobile-sdk/v1/project/{projectId}/intercepts/{interceptId} intercepts/{interceptId}.json
///   GET  /mobile-sdk/v1/projects/{projectId}/nativeappfeedback/{id}  actions/nativeappfeedback/{id}.json
///   GET  /mobile-sdk/v1/projects/{projectId}/nativeappfeedback2/{id} actions/nativeappfeedback2/{id}.json
///   GET  /mobile-sdk/v1/projects/{projectId}/bigtovenmarksurvey/{id} actions/bigtovenmarksurvey/{id}.json
///   POST /brevola-survey-taking-service/v1/sessions                 survey-sessions.json
///   POST /brevola-survey-taking-service/v1/sessions/{sessionId}/responses  survey-responses.json
///   POST /brevola-reporting-service/report                          report.json
///   POST /unauthenticated-headless-api/v1/forms/{surveyId}/sessions/         headless-sessions.json
///   POST /unauthenticated-headless-api/v1/forms/{surveyId}/sessions/{sessionId} headless-session-update.json
///   POST /VistrelEngine/Ajax.php                                    remote-log.json
///   POST /KL/PostResponse/                                          post-response.json
///   GET|POST /web-survey/{surveyId}                                 (a built-in HTML survey page)
/// In a fixture body, "{{baseUrl}}" becomes the emulator's base URL and "{{name}}" the value of the
/// route's path parameter of that name (so a reply can point back at the emulator).
///
/// A request is recorded as soon as it has been read, before its gate or delay. One over the size limits
/// is answered 413 and not recorded.
///
/// Path patterns (for `script` and `hold`) are paths whose segments may be "{name}" (any one segment);
/// a method of "*" matches any method. The latest script or gate whose pattern matches wins.
class Emulator {
public:
    struct Options {
        std::string fixturesDir{};  // loaded by start(); empty: no fixtures (set them with setFixture)
        std::uint16_t port = 0;     // 0: an ephemeral port
        bool tls = false;
        std::string certificatePem{};  // required with tls
        std::string privateKeyPem{};   // required with tls
        std::size_t maxRecordedRequests = 1000;
        std::size_t maxBodyBytes = 1024 * 1024;
        std::size_t maxConnections = 2048;
        std::chrono::milliseconds idleTimeout{30'000};
        /// Called on the emulator's thread with each request just recorded. It must return quickly:
        /// the emulator serves nothing else meanwhile. An exception it throws is ignored.
        std::function<void(const RecordedRequest&)> onRequest{};
    };

    Emulator();
    explicit Emulator(Options options);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    /// Loads the fixtures, binds 127.0.0.1 and starts the emulator's thread. Once only.
    std::expected<void, std::string> start();
    /// Closes the listener and every connection (held and delayed ones too) and joins the thread.
    /// Idempotent; also run by the destructor.
    void stop();

    std::uint16_t port() const;
    /// "http://127.0.0.1:PORT" (or https).
    std::string baseUrl() const;
    /// The base URL under another host name, e.g. baseUrl("p1-b1.localhost"); curl sends any
    /// "*.localhost" host to loopback, and the emulator accepts any Host.
    std::string baseUrl(const std::string& host) const;

    /// Replaces the fixtures with the JSON files found under `dir`; invalid JSON fails the load.
    std::expected<void, std::string> loadFixtures(const std::string& dir);
    /// Sets one fixture by its relative name (e.g. "intercepts/i1.json"), body used as given.
    void setFixture(const std::string& name, std::string body);
    void removeFixture(const std::string& name);

    void script(const std::string& method, const std::string& pathPattern, Reply reply);
    void clearScripts();
    std::shared_ptr<Gate> hold(const std::string& method, const std::string& pathPattern);
    void clearGates();

    std::vector<RecordedRequest> requests() const;
    /// Requests forgotten because the record was full (the oldest go first).
    std::size_t droppedRequests() const;
    void clearRequests();
    /// Waits until at least `count` requests were recorded since the last clearRequests().
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    /// Connections accepted since start (plain or TLS), and those open now.
    std::size_t acceptedConnections() const;
    std::size_t openConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// A self-signed certificate and its private key, PEM-encoded.
struct CertificateAndKey {
    std::string certificatePem{};
    std::string privateKeyPem{};
};

/// Generates an EC P-256 self-signed certificate valid for "localhost", 127.0.0.1 and the extra DNS
/// names given (a TLS client trusts it by taking the certificate as its CA file).
std::expected<CertificateAndKey, std::string> generateSelfSignedCertificate(
    const std::vector<std::string>& extraDnsNames = {});

}  // namespace emulator
