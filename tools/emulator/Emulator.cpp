#include "tools/emulator/Emulator.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include "tools/emulator/Fixtures.hpp"
#include "tools/emulator/Routes.hpp"

namespace emulator {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;

namespace {

// Completion token that returns the error as the first tuple element instead of throwing, so every
// awaited operation below checks its error_code itself.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
// Also half of the read buffer's fixed capacity; the other half is the read-ahead allowance.
constexpr std::size_t kHeaderLimit = 64 * 1024;
// Bytes a connection may buffer beyond the request being served (pipelined data, data sent while held).
constexpr std::size_t kReadAheadLimit = 64 * 1024;
// Deadlines for writing one response or one filler chunk, for the TLS handshake and for sending
// close_notify; idle reads use options.idleTimeout instead.
constexpr auto kWriteTimeout = 30s;
constexpr auto kHandshakeTimeout = 10s;
constexpr auto kShutdownTimeout = 1s;

// Lowers ASCII case byte by byte; strings of different lengths never match, while "content-type"
// matches "Content-Type".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Admits host names, IPv4 and bracketed IPv6 addresses with a port, up to 255 bytes:
// "localhost:8080" passes, while an empty host or "a/b" fails and answerFor falls back to the
// bound address.
bool isPlainHost(std::string_view host) {
    return !host.empty() && host.size() <= 255 && std::ranges::all_of(host, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
               c == ']';
    });
}

/// What a request is answered with, decided once its gate (if any) opened.
struct Answer {
    unsigned status = 200;
    std::string body;
    HeaderList headers;
    std::chrono::milliseconds delay{0};
    // dropConnection closes without writing anything; endlessBody and fillerBytes route the answer
    // through writeFiller, where undeclaredLength leaves out Content-Length; statusLine replaces
    // the first line of a normal response.
    bool dropConnection = false;
    bool endlessBody = false;
    std::size_t fillerBytes = 0;
    bool undeclaredLength = false;
    std::optional<std::string> statusLine;
};

// Builds a JSON body such as {"error":"no fixture","fixture":"name"}; the fixture member is left
// out when empty, and writeAnswer adds the JSON Content-Type.
Answer errorAnswer(unsigned status, const std::string& error, const std::string& fixture = {}) {
    nlohmann::json body{{"error", error}};
    if (!fixture.empty()) body["fixture"] = fixture;
    Answer answer;
    answer.status = status;
    answer.body = body.dump();
    return answer;
}

/// Keeps the count of open connections right however a connection's coroutine ends (also when the
/// emulator stops and destroys it mid-flight).
class OpenConnection {
public:
    // The count rises on construction and falls on destruction, so openConnections reflects
    // connection frames still alive, including those stop destroys.
    explicit OpenConnection(std::atomic<std::size_t>& count) : count_(count) { ++count_; }
    ~OpenConnection() { --count_; }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

private:
    std::atomic<std::size_t>& count_;
};

}  // namespace

namespace detail {

/// The emulator thread's executor, as far as other threads may reach it: cleared before the
/// io_context goes away, so a late `Gate::release` never posts into a destroyed context.
struct Runtime {
    std::mutex mutex;
    std::optional<asio::any_io_executor> executor;

    // The lock is held across the post, so stop cannot clear the executor between the check and
    // the post; with no executor the work is discarded.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex);
        if (executor) asio::post(*executor, std::move(work));
    }
};

struct GateState {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Flips to true once and never back.
    bool released = false;
    // Requests parked at the gate right now; it falls again as they are let through or their
    // clients leave.
    std::size_t held = 0;
    // Clients that disconnected while parked; it only grows.
    std::size_t closed = 0;
    // Timers of the held requests; touched on the emulator thread only.
    std::vector<std::weak_ptr<asio::steady_timer>> waiters;
};

}  // namespace detail

// ---- RecordedRequest ---------------------------------------------------------------------------

std::string RecordedRequest::path() const {
    return std::string(pathOf(target));
}

// The first header whose name matches case-insensitively wins; an absent header and an empty value
// both give an empty string.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return {};
}

// ---- Describing a request --------------------------------------------------------------------

namespace {

constexpr std::size_t kDescriptionLimit = 300;
constexpr int kSummaryDepthLimit = 8;  // deeper members are left out of the parsed summary

/// The text of a member for a one-line summary: a string as it is, anything else as compact JSON.
std::string memberText(const nlohmann::json& value) {
    // The string "abc" stays abc, the number 42 becomes "42", and objects and arrays become
    // compact JSON.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

/// "initiate intercept "I1"; display intercept "I1", action nativeAppFeedback "A1"".
std::string reportSummary(const nlohmann::json& body) {
    // No events array gives an empty summary, which describeRequest treats as no summary at all.
    const auto events = body.find("events");
    if (events == body.end() || !events->is_array()) return {};
    std::string summary;
    for (const auto& event : *events) {
        // Non-object events add nothing, not even a separator; a missing operation shows as "?".
        if (!event.is_object()) continue;
        if (!summary.empty()) summary += "; ";
        summary += event.contains("operation") ? memberText(event["operation"]) : "?";
        const auto segments = event.find("segments");
        if (segments == event.end() || !segments->is_array()) continue;
        bool first = true;
        for (const auto& segment : *segments) {
            if (!segment.is_object()) continue;
            summary += first ? " " : ", ";
            first = false;
            // {"operation":"display","segments":[{"category":"action","type":"t","identifier":"A1"}]}
            // yields display action t "A1".
            const auto category = segment.contains("category") ? memberText(segment["category"]) : "?";
            summary += category;
            // An intercept's type is always the same; the other categories need it to be told apart.
            if (category != "intercept" && segment.contains("type"))
                summary += " " + memberText(segment["type"]);
            if (segment.contains("identifier")) summary += " \"" + memberText(segment["identifier"]) + "\"";
        }
    }
    return summary;
}

std::string bodySummary(std::string_view path, const std::string& body) {
    // Only the first levels are kept: a summary never needs more, and hostile nesting stays cheap.
    const nlohmann::json::parser_callback_t shallow =
        [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= kSummaryDepthLimit; };
    // With exceptions off, malformed JSON yields a discarded value instead of throwing, and
    // members for which the callback returns false are dropped.
    const auto parsed = nlohmann::json::parse(body, shallow, false);
    if (parsed.is_discarded() || !parsed.is_object()) return {};
    // Other object bodies are summarized by their top-level member names, so {"a":1,"b":2} gives
    // "{a, b}".
    if (path == "/brevola-reporting-service/report") return reportSummary(parsed);
    std::string names;
    for (const auto& [name, value] : parsed.items()) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return "{" + names + "}";
}

/// Control characters (and DEL) as \xNN, so an echoed client cannot steer a terminal or add lines.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // ESC (0x1b) becomes \x1b: the high nibble picks '1' and the low nibble 'b'. Bytes from
        // 0x80 up pass through unchanged.
        if (byte < 0x20 || byte == 0x7f) {
            constexpr char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string describeRequest(const RecordedRequest& request) {
    const std::string path = request.path();
    std::string line = request.method + " " + path;
    // Only POST bodies are summarized; other methods show just the method and the path.
    if (request.method == "POST" && !request.body.empty()) {
        if (auto summary = bodySummary(path, request.body); !summary.empty()) line += " " + summary;
    }
    // Escaping comes before truncation, so the limit counts escaped text: a 400-character line
    // keeps its first 300 characters plus "...", 303 in all.
    line = printable(line);
    if (line.size() > kDescriptionLimit) line = line.substr(0, kDescriptionLimit) + "...";
    return line;
}

// ---- Gate --------------------------------------------------------------------------------------

Gate::Gate(std::shared_ptr<detail::GateState> state, std::shared_ptr<detail::Runtime> runtime)
    : state_(std::move(state)), runtime_(std::move(runtime)) {}

// A second call returns at the flag check, so releasing twice is harmless.
void Gate::release() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->released) return;
        state_->released = true;
    }
    // Wakes waitForHeld and waitForClientClose, notifying after the lock is dropped.
    state_->changed.notify_all();
    // Timers are touched only on the emulator thread, so cancelling them is posted there; a cancel
    // completes the held request's async_wait, letting waitAtGate see the flag. The lambda keeps
    // the state alive, and after stop the post is discarded.
    auto wake = [state = state_] {
        for (auto& waiter : state->waiters) {
            if (auto timer = waiter.lock()) timer->cancel();
        }
        state->waiters.clear();
    };
    runtime_->post(std::move(wake));
}

bool Gate::isReleased() const {
    std::lock_guard lock(state_->mutex);
    return state_->released;
}

std::size_t Gate::heldCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
}

std::size_t Gate::closedConnections() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

// Gives false if the timeout passes with fewer than count held. As held falls again when requests
// pass, a count reached and lost before this call is not seen.
bool Gate::waitForHeld(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->held >= count; });
}

// closed only grows, so count is measured over the gate's whole life.
bool Gate::waitForClientClose(std::chrono::milliseconds timeout, std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->closed >= count; });
}

// ---- Emulator ----------------------------------------------------------------------------------

struct Emulator::Impl {
    explicit Impl(Options opts) : options(std::move(opts)) {}

    Options options;
    // Shared with every Gate, so a release can reach the emulator thread, and can do nothing after
    // stop.
    std::shared_ptr<detail::Runtime> runtime = std::make_shared<detail::Runtime>();

    // Shared between the emulator thread and the test's threads.
    mutable std::mutex mutex;
    mutable std::condition_variable recordedChanged;
    FixtureSet fixtures;
    RouteTable<Reply> scripts;
    RouteTable<std::shared_ptr<detail::GateState>> gates;
    std::deque<RecordedRequest> records;
    // Records evicted by the size limit.
    std::size_t dropped = 0;
    // Every request recorded since the last clear, evicted ones included.
    std::size_t receivedSinceClear = 0;

    // Atomics read without the mutex; port stays 0 until start has bound the socket.
    std::atomic<std::size_t> accepted{0};
    std::atomic<std::size_t> open{0};
    std::atomic<std::uint16_t> port{0};

    // Lifecycle, owned by whoever calls start and stop.
    std::mutex lifecycle;
    bool started = false;
    bool stopped = false;
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<asio::ssl::context> tls;
    std::thread thread;

    std::string scheme() const { return options.tls ? "https" : "http"; }

    void record(RecordedRequest request) {
        // Before the request becomes visible, so whoever sees it recorded also sees the hook's effect.
        if (options.onRequest) {
            try {
                // A throwing hook is ignored, so it cannot end the connection or skip the
                // recording.
                options.onRequest(request);
            } catch (...) {
            }
        }
        {
            std::lock_guard lock(mutex);
            ++receivedSinceClear;
            records.push_back(std::move(request));
            // Keeps the newest maxRecordedRequests: with a limit of 2, a third request evicts the
            // first and dropped becomes 1. A limit of 0 keeps nothing but still counts.
            while (records.size() > options.maxRecordedRequests) {
                records.pop_front();
                ++dropped;
            }
        }
        recordedChanged.notify_all();
    }

    // Hands out the shared state, so a held request keeps its gate even after clearGates removes
    // the route.
    std::shared_ptr<detail::GateState> gateFor(std::string_view method, std::string_view path) const {
        std::lock_guard lock(mutex);
        const auto* state = gates.find(method, path);
        return state ? *state : nullptr;
    }

    // Precedence: scripted reply, then a page from surveyPage, then the first fixture route
    // matching method and path, else a 404 "no route".
    Answer answerFor(std::string_view method, std::string_view target, std::string_view host) const {
        const auto path = pathOf(target);
        // The base for template expansion is built before locking, as it reads only options and
        // the atomic port.
        const std::string base =
            scheme() + "://" + (isPlainHost(host) ? std::string(host) : "127.0.0.1:" + std::to_string(port));
        std::lock_guard lock(mutex);
        if (const auto* reply = scripts.find(method, path)) {
            return Answer{
                reply->status,         reply->body,        reply->headers,     reply->delay,
                reply->dropConnection, reply->endlessBody, reply->fillerBytes, reply->undeclaredLength,
                reply->statusLine};
        }
        if (auto page = surveyPage(method, path)) {
            Answer answer;
            answer.body = std::move(*page);
            answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            return answer;
        }
        for (const auto& route : fixtureRoutes()) {
            if (!methodMatches(route.method, method)) continue;
            auto params = matchPath(route.pattern, path);
            if (!params) continue;
            const auto name = fixtureName(route.fixture, *params);
            const auto fixture = fixtures.find(name);
            // The first matching route decides: a missing fixture answers 404 with its name, and
            // later routes are not tried.
            if (fixture == fixtures.end()) return errorAnswer(404, "no fixture", name);
            Answer answer;
            answer.body = expandTemplate(fixture->second, *params, base);
            return answer;
        }
        return errorAnswer(404, "no route");
    }

    asio::awaitable<void> acceptLoop(tcp::acceptor acceptor) {
        const auto executor = co_await asio::this_coro::executor;
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(kNoThrow);
            // stop aborts the pending accept, which ends the loop.
            if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            if (error) {
                // Out of descriptors, most likely: back off instead of spinning on the backlog.
                asio::steady_timer pause(executor, 50ms);
                co_await pause.async_wait(kNoThrow);
                continue;
            }
            ++accepted;
            // Refused sockets still count as accepted.
            if (open >= options.maxConnections) continue;  // the socket closes as it leaves scope
            // Exceptions from one connection are swallowed so they touch no other connection.
            asio::co_spawn(executor, serveConnection(std::move(socket)), [](std::exception_ptr) {});
        }
    }

    asio::awaitable<void> serveConnection(tcp::socket socket) {
        // Created first so the count also covers the TLS handshake.
        OpenConnection guard(open);
        beast::tcp_stream plain(std::move(socket));
        if (!tls) {
            co_await serveRequests(plain, plain);
            co_return;
        }
        beast::ssl_stream<beast::tcp_stream> secure(std::move(plain), *tls);
        auto& lowest = beast::get_lowest_layer(secure);
        // The handshake deadline is set on the lowest layer; its expiry shows up as a handshake
        // error.
        lowest.expires_after(kHandshakeTimeout);
        auto [handshakeError] = co_await secure.async_handshake(asio::ssl::stream_base::server, kNoThrow);
        if (handshakeError) co_return;
        // Only a connection that ended by agreement gets close_notify, bounded by
        // kShutdownTimeout; its outcome is ignored.
        const bool graceful = co_await serveRequests(secure, lowest);
        if (graceful) {
            lowest.expires_after(kShutdownTimeout);
            co_await secure.async_shutdown(kNoThrow);
        }
    }

    /// Serves requests on one connection until it closes; answers whether it ended by agreement (so a
    /// TLS connection deserves a close_notify).
    template <class Stream>
    asio::awaitable<bool> serveRequests(Stream& stream, beast::tcp_stream& lowest) {
        // Capacity is fixed at header limit plus read-ahead; pipelined bytes left after one
        // request stay here for the next pass.
        beast::flat_buffer buffer(kHeaderLimit + kReadAheadLimit);
        for (;;) {
            // A fresh parser each pass, as a parser handles one message.
            http::request_parser<http::string_body> parser;
            parser.header_limit(kHeaderLimit);
            parser.body_limit(options.maxBodyBytes);
            lowest.expires_after(options.idleTimeout);
            auto [readError, readBytes] = co_await http::async_read(stream, buffer, parser, kNoThrow);
            // The 413 goes out as HTTP/1.1 (version 11) with keep-alive off, then the connection
            // ends by agreement.
            if (readError == http::error::body_limit || readError == http::error::header_limit ||
                readError == http::error::buffer_overflow) {
                auto tooLarge = errorAnswer(413, "request too large");
                co_await writeAnswer(stream, lowest, tooLarge, 11, false);
                co_return true;
            }
            // An idle timeout ends without close_notify; other read errors, such as the client
            // closing, count as agreement.
            if (readError) co_return readError != beast::error::timeout;
            // Cleared so a long gate wait or delay is not cut short by the idle deadline.
            lowest.expires_never();

            auto request = parser.release();
            const std::string method(request.method_string());
            const std::string target(request.target());
            const std::string host(request[http::field::host]);
            RecordedRequest recorded{
                .method = method, .target = target, .headers = {}, .body = request.body()};
            for (const auto& field : request) {
                recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            }
            // Recorded before the gate, so a test sees held requests in requests().
            record(std::move(recorded));

            if (auto gate = gateFor(method, pathOf(target))) {
                const bool stillConnected = co_await waitAtGate(gate, stream, lowest.socket(), buffer);
                if (!stillConnected) co_return false;
            }
            // Chosen only after the gate opens, so scripts changed while a request was held still
            // apply to it.
            const auto answer = answerFor(method, target, host);
            if (answer.delay > 0ms) {
                const auto executor = co_await asio::this_coro::executor;
                asio::steady_timer delay(executor, answer.delay);
                co_await delay.async_wait(kNoThrow);
            }
            // Returning false abandons the stream with no response and no close_notify.
            if (answer.dropConnection) co_return false;
            if (answer.endlessBody || answer.fillerBytes > 0) {
                const bool complete = co_await writeFiller(stream, lowest, answer);
                // Only a declared, fully written body keeps the connection; endless or undeclared
                // bodies end with the connection.
                if (!complete || answer.endlessBody || answer.undeclaredLength) co_return false;
                continue;
            }
            const bool keepAlive = request.keep_alive();
            const bool written = co_await writeAnswer(stream, lowest, answer, request.version(), keepAlive);
            if (!written) co_return false;
            // Without keep-alive the connection ends by agreement after the response.
            if (!keepAlive) co_return true;
        }
    }

    template <class Stream>
    asio::awaitable<bool> writeAnswer(Stream& stream, beast::tcp_stream& lowest, const Answer& answer,
                                      unsigned version, bool keepAlive) {
        http::response<http::string_body> response;
        try {
            response.version(version);
            // Statuses beyond three digits are sent as 500.
            response.result(answer.status <= 999 ? answer.status : 500);
            bool hasContentType = false;
            for (const auto& [name, value] : answer.headers) {
                response.insert(name, value);
                hasContentType = hasContentType || equalsIgnoringCase(name, "Content-Type");
            }
            // Answers default to JSON unless a header already names a Content-Type.
            if (!hasContentType) response.set(http::field::content_type, "application/json");
            // These statuses carry no body by definition.
            const auto status = response.result_int();
            // 1xx, 204 and 304 get no body, and prepare_payload then sets the length headers to
            // match.
            const bool bodyless = status < 200 || status == 204 || status == 304;
            if (!bodyless) response.body() = answer.body;
            response.keep_alive(keepAlive);
            response.prepare_payload();
        } catch (const std::exception&) {
            response = {};
            response.version(version);
            response.result(http::status::internal_server_error);
            response.keep_alive(false);
            response.prepare_payload();
        }
        lowest.expires_after(kWriteTimeout);
        if (answer.statusLine) {
            std::ostringstream text;
            text << response;
            std::string raw = std::move(text).str();
            // A statusLine of "HTTP/1.1 299 Odd" replaces everything before the first CRLF;
            // headers and body follow unchanged.
            raw.replace(0, raw.find("\r\n"), *answer.statusLine);
            auto [rawError, rawWritten] = co_await asio::async_write(stream, asio::buffer(raw), kNoThrow);
            lowest.expires_never();
            co_return !rawError;
        }
        auto [writeError, written] = co_await http::async_write(stream, response, kNoThrow);
        lowest.expires_never();
        co_return !writeError;
    }

    /// The status line and headers, then filler bytes: endless ones until a write fails (the client went
    /// away; the body has no length, it would end with the connection, which never ends on its own), or
    /// `fillerBytes` of them. Answers whether every byte was written.
    template <class Stream>
    asio::awaitable<bool> writeFiller(Stream& stream, beast::tcp_stream& lowest, const Answer& answer) {
        const bool endless = answer.endlessBody;
        const bool declared = !endless && !answer.undeclaredLength;
        // The reason phrase is " Endless" or " OK" whatever the status is.
        std::string head = "HTTP/1.1 " + std::to_string(answer.status <= 999 ? answer.status : 500) +
                           (endless ? " Endless" : " OK") + "\r\nContent-Type: application/json\r\n" +
                           (declared ? "Content-Length: " + std::to_string(answer.fillerBytes) + "\r\n"
                                     : std::string("Connection: close\r\n")) +
                           "\r\n";
        const std::string filler(64 * 1024, 'x');
        // An endless body opens a JSON string that is never closed.
        if (endless) head += R"({"filler":")";
        lowest.expires_after(kWriteTimeout);
        auto [headError, headWritten] = co_await asio::async_write(stream, asio::buffer(head), kNoThrow);
        // SIZE_MAX with no decrement keeps the loop writing until a write fails; 100000 filler
        // bytes go out as 65536, then 34464.
        std::size_t left = endless ? SIZE_MAX : answer.fillerBytes;
        auto error = headError;
        while (!error && left > 0) {
            const std::size_t size = std::min(left, filler.size());
            // Each chunk gets its own deadline, so a client that stops reading ends the loop.
            lowest.expires_after(kWriteTimeout);
            auto [fillerError, fillerWritten] =
                co_await asio::async_write(stream, asio::buffer(filler.data(), size), kNoThrow);
            error = fillerError;
            if (!endless) left -= size;
        }
        lowest.expires_never();
        co_return !error;
    }

    /// Waits until the gate opens; answers false when the client closed the connection meanwhile.
    /// Watching the socket while waiting is what lets a test see a client give up on a held request.
    template <class Stream>
    asio::awaitable<bool> waitAtGate(std::shared_ptr<detail::GateState> gate, Stream& stream,
                                     tcp::socket& socket, beast::flat_buffer& buffer) {
        const auto executor = co_await asio::this_coro::executor;
        // A timer set to the maximum never fires on its own; only the cancel from Gate::release
        // completes its wait.
        auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
        {
            // No suspension point lies between this check and the push below, and both run on the
            // emulator thread, so a release's posted wake always finds this timer; an
            // already-released gate lets the request through without counting it.
            std::lock_guard lock(gate->mutex);
            if (gate->released) co_return true;
            ++gate->held;
        }
        gate->changed.notify_all();
        gate->waiters.push_back(timer);

        auto isReleased = [&gate] {
            std::lock_guard lock(gate->mutex);
            return gate->released;
        };
        bool watching = true;
        while (!isReleased()) {
            if (!watching) {
                co_await timer->async_wait(kNoThrow);
                continue;
            }
            auto released = timer->async_wait(kNoThrow);
            auto readable = socket.async_wait(tcp::socket::wait_read, kNoThrow);
            // Whichever comes first wins: index 0 is the timer (a release), after which the loop
            // re-checks the flag; otherwise the socket has bytes or has closed.
            auto first = co_await (std::move(released) || std::move(readable));
            if (first.index() == 0) continue;
            constexpr std::size_t chunk = 4096;
            // max_size is the buffer's fixed capacity; with under 4096 bytes free, reading stops
            // and the request waits on the timer alone, with earlier bytes kept for the next
            // parse.
            if (buffer.max_size() - buffer.size() < chunk) {
                watching = false;  // keep what was sent for later; stop reading ahead
                continue;
            }
            auto [readError, n] = co_await stream.async_read_some(buffer.prepare(chunk), kNoThrow);
            // Any read error, end of stream included, means the client left: it moves from held to
            // closed so waitForClientClose can see it.
            if (readError) {
                {
                    std::lock_guard lock(gate->mutex);
                    --gate->held;
                    ++gate->closed;
                }
                gate->changed.notify_all();
                co_return false;
            }
            // Bytes read while held stay in the buffer and feed the next request on this
            // connection.
            buffer.commit(n);
        }
        {
            std::lock_guard lock(gate->mutex);
            --gate->held;
        }
        gate->changed.notify_all();
        co_return true;
    }
};

Emulator::Emulator() : Emulator(Options{}) {}

Emulator::Emulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Emulator::~Emulator() {
    stop();
}

std::expected<void, std::string> Emulator::start() {
    auto& d = *impl_;
    std::lock_guard lifecycle(d.lifecycle);
    // Stopping is final, so starting after stop is refused.
    if (d.stopped) return std::unexpected("the emulator was stopped");
    if (d.started) return std::unexpected("the emulator is already running");
    if (!d.options.fixturesDir.empty()) {
        // Fixtures load before anything listens; a failure leaves the emulator unstarted, so start
        // may be called again.
        if (auto loaded = loadFixtures(d.options.fixturesDir); !loaded) return loaded;
    }

    // Concurrency hint 1: only one thread ever runs this context.
    auto io = std::make_unique<asio::io_context>(1);
    std::unique_ptr<asio::ssl::context> tls;
    if (d.options.tls) {
        try {
            tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            // Only TLS 1.2 and newer are accepted.
            tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1);
            // Certificate and key come from PEM text in options; any failure here becomes the
            // returned error.
            tls->use_certificate_chain(asio::buffer(d.options.certificatePem));
            tls->use_private_key(asio::buffer(d.options.privateKeyPem), asio::ssl::context::pem);
        } catch (const std::exception& e) {
            return std::unexpected(std::string("TLS setup failed: ") + e.what());
        }
    }

    boost::system::error_code error;
    // Port 0 picks a free port, whose actual number is read back below.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), d.options.port);
    tcp::acceptor acceptor(*io);
    acceptor.open(endpoint.protocol(), error);
    // reuse_address lets a fixed port be bound again while earlier connections linger in
    // TIME_WAIT.
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    // Sized for hundreds of clients connecting at once (the SDK starts many fetches together).
    if (!error) acceptor.listen(std::max(1024, int{asio::socket_base::max_listen_connections}), error);
    if (!error) d.port = acceptor.local_endpoint(error).port();
    if (error) {
        return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(d.options.port) + ": " +
                               error.message());
    }

    {
        std::lock_guard lock(d.runtime->mutex);
        // Published before any coroutine runs, so gates can post as soon as requests arrive.
        d.runtime->executor = io->get_executor();
    }
    asio::co_spawn(*io, d.acceptLoop(std::move(acceptor)), [](std::exception_ptr) {});
    // All of this happens under the lifecycle lock, so stop sees either a fully started emulator
    // or none.
    d.io = std::move(io);
    d.tls = std::move(tls);
    d.started = true;
    // The thread holds d by reference; stop joins it before Impl can go away, and the destructor
    // calls stop.
    d.thread = std::thread([&d] {
        pthread_setname_np(pthread_self(), "tvm-emulator");
        // A handler that throws must not take the emulator down: carry on serving.
        for (;;) {
            try {
                // run returns once the context is stopped; an exception from a handler lands in
                // the catch and run is entered again.
                d.io->run();
                return;
            } catch (const std::exception&) {
            }
        }
    });
    return {};
}

void Emulator::stop() {
    auto& d = *impl_;
    std::lock_guard lifecycle(d.lifecycle);
    if (d.stopped) return;
    d.stopped = true;
    // Stopping an unstarted emulator only marks it stopped, so a later start fails.
    if (!d.started) return;
    {
        std::lock_guard lock(d.runtime->mutex);
        // Cleared first, so a Gate::release from now on posts nothing.
        d.runtime->executor.reset();
    }
    d.io->stop();
    d.thread.join();
    // Destroying the context destroys the suspended connections (held, delayed, idle) with their
    // sockets, so their clients see the connection close.
    d.io.reset();
    d.tls.reset();
}

std::uint16_t Emulator::port() const {
    return impl_->port;
}

std::string Emulator::baseUrl() const {
    return baseUrl("127.0.0.1");
}

std::string Emulator::baseUrl(const std::string& host) const {
    // The host is used as given, with no check or brackets added.
    return impl_->scheme() + "://" + host + ":" + std::to_string(impl_->port);
}

std::expected<void, std::string> Emulator::loadFixtures(const std::string& dir) {
    // Loads into a separate set, so on failure the current fixtures stay as they were.
    auto loaded = loadFixtureFolder(dir);
    if (!loaded) return std::unexpected(loaded.error());
    std::lock_guard lock(impl_->mutex);
    impl_->fixtures = std::move(*loaded);
    return {};
}

void Emulator::setFixture(const std::string& name, std::string body) {
    std::lock_guard lock(impl_->mutex);
    // Inserts or overwrites; takes effect for the next request answered.
    impl_->fixtures[name] = std::move(body);
}

void Emulator::removeFixture(const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    impl_->fixtures.erase(name);
}

void Emulator::script(const std::string& method, const std::string& pathPattern, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.set(method, pathPattern, std::move(reply));
}

void Emulator::clearScripts() {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.clear();
}

std::shared_ptr<Gate> Emulator::hold(const std::string& method, const std::string& pathPattern) {
    // The state lives on in both the route table and the returned Gate, so releasing still works
    // after the route is cleared.
    auto state = std::make_shared<detail::GateState>();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->gates.set(method, pathPattern, state);
    }
    return std::make_shared<Gate>(std::move(state), impl_->runtime);
}

void Emulator::clearGates() {
    std::lock_guard lock(impl_->mutex);
    // Requests already parked keep waiting until their Gate is released or stop destroys them.
    impl_->gates.clear();
}

std::vector<RecordedRequest> Emulator::requests() const {
    std::lock_guard lock(impl_->mutex);
    // A copy, so callers may read it while recording goes on.
    return {impl_->records.begin(), impl_->records.end()};
}

std::size_t Emulator::droppedRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->dropped;
}

void Emulator::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
    // Resets both counters, so waitForRequests counts from zero again.
    impl_->dropped = 0;
    impl_->receivedSinceClear = 0;
}

bool Emulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // Counts arrivals, not kept records, so eviction cannot hide requests from a waiter.
    return impl_->recordedChanged.wait_for(lock, timeout, [&] { return impl_->receivedSinceClear >= count; });
}

std::size_t Emulator::acceptedConnections() const {
    return impl_->accepted;
}

std::size_t Emulator::openConnections() const {
    return impl_->open;
}

}  // namespace emulator
