#include "platform/foundation/URLSessionImpl.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace foundation {

namespace asio = boost::asio;
using concurrency::Continuation;

namespace {

constexpr long kIdleConnectionsKept = 8;  // per engine

void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

URLErrorCode codeFor(CURLcode code) noexcept {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLErrorCode::cannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return URLErrorCode::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return URLErrorCode::timedOut;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return URLErrorCode::networkConnectionLost;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return URLErrorCode::serverCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED:
            return URLErrorCode::secureConnectionFailed;
        case CURLE_TOO_MANY_REDIRECTS:
            return URLErrorCode::httpTooManyRedirects;
        case CURLE_URL_MALFORMAT:
            return URLErrorCode::badURL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLErrorCode::unsupportedURL;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return URLErrorCode::badServerResponse;
        case CURLE_FILESIZE_EXCEEDED:
            return URLErrorCode::dataLengthExceedsMaximum;
        case CURLE_ABORTED_BY_CALLBACK:
            return URLErrorCode::cancelled;
        default:
            return URLErrorCode::unknown;
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// One load, from its submission to its end. After submission only the engine's strand touches it.
struct Transfer {
    Transfer(URLRequest r, const URLSessionConfiguration& configuration)
        : request(std::move(r)),
          maximumBodyBytes(std::min(configuration.maximumResponseBytes,
                                    request.maximumResponseBytes().value_or(SIZE_MAX))),
          maximumHeaderBytes(configuration.maximumHeaderBytes) {}

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    ~Transfer() {
        if (headerList) curl_slist_free_all(headerList);
    }

    URLRequest request;
    std::optional<Continuation<URLSessionResult>> continuation;
    std::size_t maximumBodyBytes;
    std::size_t maximumHeaderBytes;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<std::uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t headerBytes = 0;
    std::optional<URLErrorCode> failure;       // set by our own callbacks when they stop the transfer
    std::optional<std::string> loadedAddress;  // what curl loaded for the latest reply
    std::vector<URL> redirects;                // the redirects followed, in order
    std::atomic<bool> cancelled{false};        // the only member written off the strand
    // The engine given the transfer's turn; set and read under the session's admission lock.
    std::weak_ptr<URLSessionImpl::Engine> engine;
    bool turnEnded = false;  // on the engine's strand

    void resume(URLSessionResult result) {
        if (continuation) continuation->tryResume(std::move(result));
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        if (length > self->maximumBodyBytes - self->body.size()) {
            self->failure = URLErrorCode::dataLengthExceedsMaximum;
            return 0;  // a short count stops the transfer
        }
        // Grow geometrically but never past the limit, so that a reply holds at most its limit.
        const std::size_t needed = self->body.size() + length;
        if (needed > self->body.capacity()) {
            self->body.reserve(std::min(self->maximumBodyBytes, std::max(needed, self->body.capacity() * 2)));
        }
        self->body.insert(self->body.end(), data, data + length);
        return length;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        self->headerBytes += length;
        if (self->headerBytes > self->maximumHeaderBytes) {
            self->failure = URLErrorCode::badServerResponse;
            return 0;
        }
        const std::string_view line = trimmed(std::string_view(data, length));
        if (line.starts_with("HTTP/")) {
            // A new status line: an interim reply or a redirect came before. Only the last reply counts.
            self->noteAddress();
            self->headers.clear();
            self->headerBytes = length;
            return length;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return length;  // the blank end line, or junk
        self->headers.emplace_back(std::string(line.substr(0, colon)),
                                   std::string(trimmed(line.substr(colon + 1))));
        return length;
    }

    // At each reply's status line: when curl now loads another address than for the reply before, it
    // has followed a redirect there.
    void noteAddress() {
        const char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective) return;
        if (!loadedAddress) {
            loadedAddress = effective;
            return;
        }
        if (*loadedAddress == effective) return;  // an interim reply
        loadedAddress = effective;
        if (auto target = URL::make(effective)) redirects.push_back(std::move(*target));
    }

    // Configures the easy handle from the request. Answers false when curl refuses an option.
    bool configure(const URLSessionConfiguration& configuration) {
        static const char kEmpty[] = "";
        const auto& url = request.url()->absoluteString();
        auto timeout = request.timeoutInterval();
        if (timeout <= std::chrono::milliseconds::zero()) timeout = URLRequest::defaultTimeoutInterval;
        const long idleSeconds = static_cast<long>((timeout.count() + 999) / 1000);  // curl counts seconds
        const long timeoutMs = idleSeconds * 1000;

        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(this));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        // A load that starts over https never goes on in clear text: a redirect to http fails it.
        set(CURLOPT_REDIR_PROTOCOLS_STR, startsSecure() ? "https" : "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, configuration.maximumRedirects);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!configuration.caFile.empty()) set(CURLOPT_CAINFO, configuration.caFile.c_str());
        set(CURLOPT_ACCEPT_ENCODING, kEmpty);  // every encoding curl can decode; the body comes decoded
        set(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, idleSeconds);
        set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(this));

        const std::string& method = request.httpMethod();
        const auto& payload = request.httpBody();
        if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && !payload) {
            set(CURLOPT_HTTPGET, 1L);
        } else {
            if (method == "POST") {
                set(CURLOPT_POST, 1L);  // redirects of a POST then turn into GETs, as on the platform
            } else {
                set(CURLOPT_CUSTOMREQUEST, method.c_str());
            }
            if (payload || method == "POST") {
                const auto size = payload ? payload->size() : 0;
                set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
                set(CURLOPT_POSTFIELDS, size ? reinterpret_cast<const char*>(payload->data()) : kEmpty);
            }
        }

        bool hasExpect = false;
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            if (headerNamesEqual(name, "Expect")) hasExpect = true;
            // "Name;" is how curl is told to send a field with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            if (!append(line)) return false;
        }
        // No "Expect: 100-continue" round trip before larger bodies.
        if (!hasExpect && !append("Expect:")) return false;
        set(CURLOPT_HTTPHEADER, headerList);
        return ok;
    }

    bool append(const std::string& line) {
        curl_slist* next = curl_slist_append(headerList, line.c_str());
        if (!next) return false;
        headerList = next;
        return true;
    }

    bool startsSecure() const {
        const auto scheme = request.url()->scheme();
        if (!scheme || scheme->size() != 5) return false;
        return std::ranges::equal(*scheme, std::string_view("https"),
                                  [](char a, char b) { return (a | 0x20) == b; });
    }

    URLSessionResult outcome(CURLcode code) {
        if (code == CURLE_UNSUPPORTED_PROTOCOL && startsSecure()) {
            // The request itself was https, so only a redirect can have named another scheme.
            return std::unexpected(
                URLError{URLErrorCode::unsupportedURL, "refused a redirect from https to another scheme"});
        }
        if (code != CURLE_OK) {
            const URLErrorCode mapped = failure.value_or(codeFor(code));
            return std::unexpected(URLError{mapped, curl_easy_strerror(code)});
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::optional<URL> finalURL = effective ? URL::make(effective) : std::nullopt;
        HTTPURLResponse response(finalURL.value_or(*request.url()), static_cast<int>(status), headers);
        response.setRedirects(std::move(redirects));
        return URLSessionData{std::move(body), std::move(response)};
    }
};

}  // namespace

// Turns across a session's engines: at most `maximumTransfersInFlight` transfers run at once, the others
// wait in order. A transfer is given to the least busy engine (the first on a tie, so that requests made
// one after another share one engine and its kept-alive connections); a turn given back goes to the next
// waiting transfer on the engine that gave it back.
struct Admission {
    explicit Admission(const URLSessionConfiguration& configuration, std::size_t engines)
        : maximumRunning(configuration.maximumTransfersInFlight),
          maximumWaiting(configuration.maximumWaitingTransfers),
          busy(engines, 0) {}

    const std::size_t maximumRunning;
    const std::size_t maximumWaiting;
    std::mutex mutex;
    std::size_t running = 0;                        // guarded
    std::vector<std::size_t> busy;                  // guarded: running transfers per engine
    std::deque<std::shared_ptr<Transfer>> waiting;  // guarded
};

// One multi handle and everything it drives. Every member is touched on `strand` only. Asio handlers
// hold the engine weakly, so a session that goes away while sockets are watched lets its engine go too;
// queued work (a start, a cancel) holds it strongly.
struct URLSessionImpl::Engine : std::enable_shared_from_this<URLSessionImpl::Engine> {
    struct Watch {
        explicit Watch(const concurrency::Executor& executor) : descriptor(executor) {}
        asio::posix::stream_descriptor descriptor;  // never owns the socket: curl does
        int wanted = 0;
        bool reading = false;
        bool writing = false;
        bool removed = false;
    };

    Engine(const URLSessionConfiguration& c, std::shared_ptr<Admission> a, std::size_t i)
        : configuration(c),
          admission(std::move(a)),
          index(i),
          strand(concurrency::makeStrand(concurrency::GlobalExecutor::executor())),
          timer(strand) {}

    ~Engine() {
        // Nothing runs any more (every transfer held the engine). Hand the sockets back to curl
        // untouched, then let curl close its cached connections.
        for (auto& [socket, watch] : watches) forget(*watch);
        watches.clear();
        if (multi) {
            curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
            curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
            curl_multi_cleanup(multi);
        }
    }

    // The transfer holds a turn on this engine.
    void run(std::shared_ptr<Transfer> transfer) {
        asio::post(strand, [self = shared_from_this(), transfer = std::move(transfer)]() mutable {
            self->start(std::move(transfer));
        });
    }

    void cancel(std::shared_ptr<Transfer> transfer) {
        asio::post(strand,
                   [self = shared_from_this(), transfer = std::move(transfer)] { self->abort(transfer); });
    }

    // --- on the strand ---

    // curl and its TLS library take milliseconds to set up: done with the first transfer, on the strand,
    // so that making a session (part of the first call a host makes) costs its caller nothing.
    CURLM* multiHandle() {
        if (multi == nullptr && !multiTried) {
            multiTried = true;
            initializeCurlOnce();
            multi = curl_multi_init();
            if (multi) {
                curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
                curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, static_cast<void*>(this));
                curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
                curl_multi_setopt(multi, CURLMOPT_TIMERDATA, static_cast<void*>(this));
                // Idle connections kept for reuse; curl's default grows with the transfers running, so a
                // burst of loads would leave hundreds of idle sockets open in the host's process.
                curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kIdleConnectionsKept);
            }
        }
        return multi;
    }

    void start(std::shared_ptr<Transfer> transfer) {
        if (transfer->cancelled.load()) {
            endTurn(*transfer);
            transfer->resume(std::unexpected(URLError{URLErrorCode::cancelled, "the task was cancelled"}));
            return;
        }
        CURL* easy = multiHandle() ? curl_easy_init() : nullptr;
        if (easy) {
            transfer->easy = easy;
            if (transfer->configure(configuration) && curl_multi_add_handle(multi, easy) == CURLM_OK) {
                running.emplace(easy, std::move(transfer));
                return;
            }
            curl_easy_cleanup(easy);
            transfer->easy = nullptr;
        }
        endTurn(*transfer);
        transfer->resume(
            std::unexpected(URLError{URLErrorCode::unknown, "the transfer could not be set up"}));
    }

    // Gives the transfer's turn back (once); the next waiting transfer, if any, takes it here.
    void endTurn(Transfer& transfer) {
        if (transfer.turnEnded) return;
        transfer.turnEnded = true;
        std::shared_ptr<Transfer> next;
        {
            std::lock_guard lock(admission->mutex);
            --admission->running;
            --admission->busy[index];
            if (!admission->waiting.empty()) {
                next = std::move(admission->waiting.front());
                admission->waiting.pop_front();
                ++admission->running;
                ++admission->busy[index];
                next->engine = weak_from_this();
            }
        }
        // Through the strand's queue, so that curl is never re-entered from one of its own loops.
        if (next) run(std::move(next));
    }

    // Removes a running transfer's handle; curl closes its connection when the reply was not complete.
    void detach(Transfer& transfer) {
        if (!transfer.easy) return;
        curl_multi_remove_handle(multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
        endTurn(transfer);
    }

    void abort(const std::shared_ptr<Transfer>& transfer) {
        if (transfer->easy) {
            running.erase(transfer->easy);
            detach(*transfer);
        }
        transfer->resume(std::unexpected(URLError{URLErrorCode::cancelled, "the task was cancelled"}));
    }

    void act(curl_socket_t socket, int events) {
        int stillRunning = 0;
        curl_multi_socket_action(multi, socket, events, &stillRunning);
        collectFinished();
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            auto it = running.find(easy);
            if (it == running.end()) continue;
            auto transfer = std::move(it->second);
            running.erase(it);
            auto result = transfer->outcome(code);
            detach(*transfer);
            transfer->resume(std::move(result));
        }
    }
    void watch(const std::shared_ptr<Watch>& w, curl_socket_t socket) {
        if ((w->wanted & CURL_POLL_IN) && !w->reading) {
            w->reading = true;
            w->descriptor.async_wait(
                asio::posix::descriptor_base::wait_read,
                [weak = weak_from_this(), w, socket](const boost::system::error_code& error) {
                    ready(weak, w, socket, error, CURL_CSELECT_IN);
                });
        }
        if ((w->wanted & CURL_POLL_OUT) && !w->writing) {
            w->writing = true;
            w->descriptor.async_wait(
                asio::posix::descriptor_base::wait_write,
                [weak = weak_from_this(), w, socket](const boost::system::error_code& error) {
                    ready(weak, w, socket, error, CURL_CSELECT_OUT);
                });
        }
    }

    static void ready(const std::weak_ptr<Engine>& weak, const std::shared_ptr<Watch>& w,
                      curl_socket_t socket, const boost::system::error_code& error, int events) {
        // The engine first: once it is gone (its destructor may run on another thread), `w` is its to
        // tear down and must not be touched here.
        auto self = weak.lock();
        if (!self) return;
        (events == CURL_CSELECT_IN ? w->reading : w->writing) = false;
        if (w->removed || error == asio::error::operation_aborted) return;
        self->act(socket, error ? CURL_CSELECT_ERR : events);
        // Curl may still want the socket: wait again (a wait re-arms the edge, so nothing is missed).
        if (!w->removed) self->watch(w, socket);
    }

    static void forget(Watch& w) {
        w.removed = true;
        boost::system::error_code ignored;
        w.descriptor.cancel(ignored);
        w.descriptor.release();
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
        auto* self = static_cast<Engine*>(user);
        auto it = self->watches.find(socket);
        if (what == CURL_POLL_REMOVE) {
            if (it != self->watches.end()) {
                forget(*it->second);
                self->watches.erase(it);
            }
            return 0;
        }
        if (it == self->watches.end()) {
            auto w = std::make_shared<Watch>(self->strand);
            boost::system::error_code error;
            w->descriptor.assign(socket, error);
            if (error) return -1;
            it = self->watches.emplace(socket, std::move(w)).first;
        }
        it->second->wanted = what;
        self->watch(it->second, socket);
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* user) {
        auto* self = static_cast<Engine*>(user);
        if (timeoutMs < 0) {
            self->timer.cancel();
            return 0;
        }
        // Never act from inside curl: even a zero timeout goes through the strand.
        self->timer.expires_after(std::chrono::milliseconds(timeoutMs));
        self->timer.async_wait([weak = self->weak_from_this()](const boost::system::error_code& error) {
            if (error == asio::error::operation_aborted) return;
            if (auto engine = weak.lock()) engine->act(CURL_SOCKET_TIMEOUT, 0);
        });
        return 0;
    }

    const URLSessionConfiguration configuration;
    const std::shared_ptr<Admission> admission;
    const std::size_t index;  // in the admission's counts
    concurrency::Executor strand;
    asio::steady_timer timer;
    CURLM* multi = nullptr;  // made by the first transfer
    bool multiTried = false;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running;
    std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches;
};

// What a session's loads go through: its admission and its engines, one per pool thread, so that curl's
// work for many loads at once is spread over the pool instead of queueing on one strand.
struct URLSessionImpl::Engines {
    explicit Engines(URLSessionConfiguration c)
        : configuration(std::move(c)),
          admission(std::make_shared<Admission>(configuration, concurrency::GlobalExecutor::threadCount())) {
        for (std::size_t i = 0; i < admission->busy.size(); ++i)
            engines.push_back(std::make_shared<Engine>(configuration, admission, i));
    }

    void submit(const std::shared_ptr<Transfer>& transfer) {
        std::shared_ptr<Engine> engine;
        bool refused = false;
        {
            std::lock_guard lock(admission->mutex);
            // A cancel that overtook the submission leaves the flag only.
            if (transfer->cancelled.load()) return;
            if (admission->running < admission->maximumRunning) {
                const auto least = std::ranges::min_element(admission->busy) - admission->busy.begin();
                ++admission->running;
                ++admission->busy[static_cast<std::size_t>(least)];
                engine = engines[static_cast<std::size_t>(least)];
                transfer->engine = engine;
            } else if (admission->waiting.size() >= admission->maximumWaiting) {
                refused = true;
            } else {
                admission->waiting.push_back(transfer);
            }
        }
        if (engine) engine->run(transfer);
        if (refused)
            transfer->resume(std::unexpected(URLError{URLErrorCode::unknown, "too many requests waiting"}));
    }

    void cancel(const std::shared_ptr<Transfer>& transfer) {
        transfer->cancelled.store(true);
        std::shared_ptr<Engine> engine;
        bool wasWaiting = false;
        {
            std::lock_guard lock(admission->mutex);
            if (auto it = std::ranges::find(admission->waiting, transfer); it != admission->waiting.end()) {
                admission->waiting.erase(it);
                wasWaiting = true;
            } else {
                engine = transfer->engine.lock();
            }
        }
        if (engine) {
            engine->cancel(transfer);  // removed on its engine's strand
        } else if (wasWaiting) {
            transfer->resume(std::unexpected(URLError{URLErrorCode::cancelled, "the task was cancelled"}));
        }
    }

    const URLSessionConfiguration configuration;
    const std::shared_ptr<Admission> admission;
    std::vector<std::shared_ptr<Engine>> engines;
};

namespace {
URLSessionConfiguration sane(URLSessionConfiguration configuration) {
    configuration.maximumTransfersInFlight = std::max<std::size_t>(configuration.maximumTransfersInFlight, 1);
    configuration.maximumRedirects = std::max<long>(configuration.maximumRedirects, 0);
    return configuration;
}
}  // namespace

URLSessionImpl::URLSessionImpl(URLSessionConfiguration configuration)
    : engines_(std::make_shared<Engines>(sane(std::move(configuration)))) {}

URLSessionImpl::~URLSessionImpl() = default;

std::size_t URLSessionImpl::transferCount() const noexcept {
    auto& admission = *engines_->admission;
    std::lock_guard lock(admission.mutex);
    return admission.running + admission.waiting.size();
}

concurrency::Task<URLSessionResult> URLSessionImpl::data(URLRequest request) {
    if (auto valid = validate(request); !valid) co_return std::unexpected(valid.error());
    auto transfer = std::make_shared<Transfer>(std::move(request), engines_->configuration);
    auto engines = engines_;
    auto begin = [engines, transfer](Continuation<URLSessionResult> continuation) {
        transfer->continuation.emplace(std::move(continuation));
        engines->submit(transfer);
    };
    // Runs on the cancelling thread: a waiting transfer leaves the queue at once, a running one is removed
    // on its engine's strand, while the wait ends at once with no value.
    std::function<void()> onCancel = [engines, transfer] { engines->cancel(transfer); };
    auto outcome =
        co_await concurrency::withContinuation<URLSessionResult>(std::move(begin), std::move(onCancel));
    if (!outcome) co_return std::unexpected(URLError{URLErrorCode::cancelled, "the task was cancelled"});
    co_return std::move(*outcome);
}

}  // namespace foundation
