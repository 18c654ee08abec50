// The one translation unit that compiles Asio, its TLS layer and Beast (separate compilation).
#include <openssl/crypto.h>

#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>

namespace {

// Requests may still be in flight on pool threads when the host calls exit(); OpenSSL's own exit-time
// clean-up would free its global state under them. Keep that state for the life of the process. This runs
// before every other static initialiser of the library (Asio's TLS layer initialises OpenSSL in one), and
// only the first initialisation decides whether the clean-up is registered.
struct KeepOpenSSLUntilExit {
    KeepOpenSSLUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }
};
__attribute__((init_priority(101))) const KeepOpenSSLUntilExit keepOpenSSLUntilExit;

}  // namespace
