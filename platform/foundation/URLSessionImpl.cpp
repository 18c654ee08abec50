#include "platform/foundation/URLSessionImpl.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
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
// Connections to one host at once; the host's further transfers wait in curl for one to be free. Every
// transfer to a host goes through the same engine, so this is the bound for the whole session.
std::atomic<std::uint64_t> connectionsOpenedCount{0};
std::atomic<std::uint64_t> tlsContextsMadeCount{0};

int onSocketMade(void*, curl_socket_t, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) connectionsOpenedCount.fetch_add(1, std::memory_order_relaxed);
    return CURL_SOCKOPT_OK;
}

// The certificate authorities a session trusts, read once: its own CA file, or curl's built-in bundle
// and folder, or OpenSSL's defaults when curl has none. Null when they cannot be read.
X509_STORE* makeTrustStore(const std::string& caFile) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    bool loaded = false;
    if (!caFile.empty()) {
        loaded = X509_STORE_load_file(store, caFile.c_str()) == 1;
    } else {
        curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        const char* bundle = info ? info->cainfo : nullptr;
        const char* folder = info ? info->capath : nullptr;
        if (bundle && *bundle) loaded = X509_STORE_load_file(store, bundle) == 1;
        if (folder && *folder) loaded = X509_STORE_load_path(store, folder) == 1 || loaded;
        if (!loaded) loaded = X509_STORE_set_default_paths(store) == 1;
    }
    if (!loaded) {
        X509_STORE_free(store);
        return nullptr;
    }
    // As curl sets its own: a trusted certificate ends the chain, also one that is not self-signed.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    tlsContextsMadeCount.fetch_add(1, std::memory_order_relaxed);
    return store;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The scheme, host and port of an absolute address as curl reads it (the port filled in from the
// scheme when absent); `relative` is resolved against `base` first when given.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

std::optional<Origin> originOf(const char* base, std::string_view relative = {}) {
    CURLU* url = curl_url();
    if (!url) return std::nullopt;
    std::optional<Origin> origin;
    bool parsed = curl_url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK;
    if (parsed && !relative.empty()) {
        const std::string target(relative);
        parsed = curl_url_set(url, CURLUPART_URL, target.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (parsed && curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = Origin{scheme, host, port};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(url);
    return origin;
}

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
    std::optional<std::string> failureDetail;  // what they say about it
    std::optional<std::string> loadedAddress;  // what curl loaded for the latest reply
    std::vector<URL> redirects;                // the redirects followed, in order
    std::atomic<bool> cancelled{false};        // the only member written off the strand
    // The engine given the transfer's turn; set and read under the session's admission lock.
    std::weak_ptr<URLSessionImpl::Engine> engine;
    std::size_t engineIndex = 0;  // the engine of the request's host
    bool turnEnded = false;       // on the engine's strand

    void resume(URLSessionResult result) {
        if (continuation) continuation->tryResume(std::move(result));
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        if (length > self->maximumBodyBytes - self->body.size()) {
            self->failure = URLErrorCode::dataLengthExceedsMaximum;
            self->failureDetail =
                "the reply passed its limit of " + std::to_string(self->maximumBodyBytes) + " bytes";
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
        const auto name = line.substr(0, colon);
        const auto value = trimmed(line.substr(colon + 1));
        if (equalIgnoringCase(name, "Location") && self->isRedirect() && !self->mayFollow(value)) {
            return 0;  // before curl follows it: nothing reaches the other address
        }
        self->headers.emplace_back(std::string(name), std::string(value));
        return length;
    }

    // curl follows every 3xx reply with a Location, by the status it read itself from the status line;
    // asking curl for that status makes the check and the follow agree on every status line.
    bool isRedirect() const {
        long status = 0;
        if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return true;
        return status >= 300 && status <= 399;
    }

    // A redirect is followed only to the address's own scheme, host and port, or from http up to https
    // on the same host: another host never gets the request's query, headers or body.
    bool mayFollow(std::string_view location) {
        const char* effective = nullptr;
        std::optional<Origin> from, to;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            from = originOf(effective);
            to = originOf(effective, location);
        }
        if (!from || !to) return refuseRedirect("refused a redirect to an address without a host");
        if (!equalIgnoringCase(from->host, to->host))
            return refuseRedirect("refused a redirect to another host: " + to->host);
        const bool sameScheme = equalIgnoringCase(from->scheme, to->scheme);
        if (sameScheme && from->port == to->port) return true;
        if (equalIgnoringCase(from->scheme, "http") && equalIgnoringCase(to->scheme, "https")) return true;
        return refuseRedirect("refused a redirect from " + from->scheme + " to " + to->scheme + " port " +
                              to->port + " of host " + to->host);
    }

    bool refuseRedirect(std::string detail) {
        failure = URLErrorCode::unsupportedURL;
        failureDetail = std::move(detail);
        return false;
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
        // curl reads no certificate authorities itself: each TLS connection gets the engine's trust store
        // (`Engine::onTlsContext`), read once, instead of parsing the whole bundle again.
        set(CURLOPT_CAINFO, static_cast<char*>(nullptr));
        set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
        set(CURLOPT_SOCKOPTFUNCTION, &onSocketMade);
        // Over https a new load waits to learn whether the host's connection multiplexes (HTTP/2) before
        // it opens another one.
        if (startsSecure()) set(CURLOPT_PIPEWAIT, 1L);
        // A declared length beyond the limit fails before the body is read (a HEAD reply has no body).
        if (maximumBodyBytes < static_cast<std::size_t>(INT64_MAX) && request.httpMethod() != "HEAD")
            set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximumBodyBytes));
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
            if (code == CURLE_FILESIZE_EXCEEDED && !failureDetail) {
                failureDetail = "the reply declared more than its limit of " +
                                std::to_string(maximumBodyBytes) + " bytes";
            }
            return std::unexpected(URLError{mapped, failureDetail.value_or(curl_easy_strerror(code))});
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
// wait in order. Every transfer to one host goes to the same engine, so that the host's connections,
// kept alive, its TLS sessions and its connection limit are in one place; a turn given back goes to the
// next waiting transfer, on that transfer's own engine.
struct Admission {
    explicit Admission(const URLSessionConfiguration& configuration)
        : maximumRunning(configuration.maximumTransfersInFlight),
          maximumWaiting(configuration.maximumWaitingTransfers) {}

    const std::size_t maximumRunning;
    const std::size_t maximumWaiting;
    std::mutex mutex;
    std::size_t running = 0;                        // guarded
    std::deque<std::shared_ptr<Transfer>> waiting;  // guarded
    // Set once, before any transfer; the engines hold the admission, so it holds them weakly.
    std::vector<std::weak_ptr<URLSessionImpl::Engine>> engines;
};

// One multi handle and everything it drives. Every member is touched on `strand` only. Asio handlers
// hold the engine weakly, so a session that goes away while sockets are watched lets its engine go too;
// queued work (a start, a cancel) holds it strongly.
struct URLSessionImpl::Engine : std::enable_shared_from_this<URLSessionImpl::Engine> {
    struct Watch {
        explicit Watch(const concurrency::Executor& executor) : descriptor(executor) {}
        // Watches a duplicate of curl's socket, its own: curl may say it is done with a socket only
        // after closing it (its resolver's, when a transfer is cancelled), when the number may already
        // belong to another socket of the process, which the reactor must not touch.
        asio::posix::stream_descriptor descriptor;
        int wanted = 0;
        bool reading = false;
        bool writing = false;
        bool removed = false;
    };

    Engine(const URLSessionConfiguration& c, std::shared_ptr<Admission> a)
        : configuration(c),
          admission(std::move(a)),
          strand(concurrency::makeStrand(concurrency::GlobalExecutor::executor())),
          timer(strand) {}

    ~Engine() {
        // Nothing runs any more (every transfer held the engine). Stop watching (closing the duplicates),
        // then let curl close its cached connections.
        for (auto& [socket, watch] : watches) forget(*watch);
        watches.clear();
        if (multi) {
            curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
            curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
            curl_multi_cleanup(multi);
        }
        if (share) curl_share_cleanup(share);
        if (trustStore) X509_STORE_free(trustStore);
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
                curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                                  static_cast<long>(maximumConnectionsPerHost));
            }
            // TLS sessions are resumed across the engine's transfers (each has a handle of its own). Only
            // this engine's strand uses the share, so it needs no lock.
            share = curl_share_init();
            if (share &&
                curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
                curl_share_cleanup(share);
                share = nullptr;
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
            const bool shared =
                (!share || curl_easy_setopt(easy, CURLOPT_SHARE, share) == CURLE_OK) &&
                curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Engine::onTlsContext) == CURLE_OK &&
                curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, static_cast<void*>(this)) == CURLE_OK;
            if (shared && transfer->configure(configuration) &&
                curl_multi_add_handle(multi, easy) == CURLM_OK) {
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
        std::shared_ptr<Engine> nextEngine;
        {
            std::lock_guard lock(admission->mutex);
            --admission->running;
            while (!admission->waiting.empty() && !nextEngine) {
                next = std::move(admission->waiting.front());
                admission->waiting.pop_front();
                nextEngine = admission->engines[next->engineIndex].lock();
                if (nextEngine) {
                    ++admission->running;
                    next->engine = nextEngine;
                }
            }
        }
        // Through the strand's queue, so that curl is never re-entered from one of its own loops.
        if (nextEngine) nextEngine->run(std::move(next));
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
        w.descriptor.close(ignored);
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
            const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
            if (own < 0) return -1;
            boost::system::error_code error;
            w->descriptor.assign(own, error);
            if (error) {
                ::close(own);
                return -1;
            }
            it = self->watches.emplace(socket, std::move(w)).first;
        }
        it->second->wanted = what;
        self->watch(it->second, socket);
        return 0;
    }

    // Called by curl for each TLS connection it sets up, on the strand: the connection verifies its peer
    // against the engine's trust store, made by the first one.
    static CURLcode onTlsContext(CURL*, void* context, void* user) {
        auto* self = static_cast<Engine*>(user);
        if (!self->trustStore) self->trustStore = makeTrustStore(self->configuration.caFile);
        if (!self->trustStore) return CURLE_SSL_CACERT_BADFILE;
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), self->trustStore);
        return CURLE_OK;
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
    concurrency::Executor strand;
    asio::steady_timer timer;
    CURLM* multi = nullptr;            // made by the first transfer
    CURLSH* share = nullptr;           // with it
    X509_STORE* trustStore = nullptr;  // made by the first TLS connection
    bool multiTried = false;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running;
    std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches;
};

// What a session's loads go through: its admission and its engines, one per pool thread, so that curl's
// work for many loads at once is spread over the pool instead of queueing on one strand.
struct URLSessionImpl::Engines {
    explicit Engines(URLSessionConfiguration c)
        : configuration(std::move(c)), admission(std::make_shared<Admission>(configuration)) {
        for (std::size_t i = 0; i < std::max<std::size_t>(concurrency::GlobalExecutor::threadCount(), 1);
             ++i) {
            engines.push_back(std::make_shared<Engine>(configuration, admission));
            admission->engines.push_back(engines.back());
        }
    }

    // The engine of the request's host and port (scheme included, as curl keeps them apart).
    std::size_t engineFor(const URLRequest& request) const {
        const auto& url = *request.url();
        std::string key = url.scheme().value_or("");
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        key += "://";
        for (char c : url.host().value_or(""))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        key += ":" + std::to_string(url.port().value_or(-1));
        return std::hash<std::string>{}(key) % engines.size();
    }

    void submit(const std::shared_ptr<Transfer>& transfer) {
        std::shared_ptr<Engine> engine;
        bool refused = false;
        {
            std::lock_guard lock(admission->mutex);
            // A cancel that overtook the submission leaves the flag only.
            if (transfer->cancelled.load()) return;
            if (admission->running < admission->maximumRunning) {
                ++admission->running;
                engine = engines[transfer->engineIndex];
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

URLSessionCounters urlSessionCounters() noexcept {
    return URLSessionCounters{connectionsOpenedCount.load(std::memory_order_relaxed),
                              tlsContextsMadeCount.load(std::memory_order_relaxed)};
}

concurrency::Task<URLSessionResult> URLSessionImpl::data(URLRequest request) {
    if (auto valid = validate(request); !valid) co_return std::unexpected(valid.error());
    auto transfer = std::make_shared<Transfer>(std::move(request), engines_->configuration);
    transfer->engineIndex = engines_->engineFor(transfer->request);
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
