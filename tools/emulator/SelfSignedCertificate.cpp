#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tools/emulator/Emulator.hpp"

namespace emulator {
namespace {

// Wraps an OpenSSL free function, given as a template argument, as a unique_ptr deleter for
// whatever pointer type it is handed.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// The pointer refers into the BIO's own buffer, so its bytes are copied out before the BIO is
// freed; a size of zero or less gives an empty string.
std::string drain(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// The certificate is both issuer and subject, so a "hash" subject key identifier is computed from
// its own public key, which must already be set. A value that does not parse gives a null
// extension and returns false.
bool addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

}  // namespace

std::expected<CertificateAndKey, std::string> generateSelfSignedCertificate(
    const std::vector<std::string>& extraDnsNames) {
    // EC keys generate in milliseconds, even under the sanitizers; RSA would slow every TLS test.
    PKey key(EVP_EC_gen("P-256"));
    if (!key) return std::unexpected("key generation failed");

    Cert cert(X509_new());
    if (!cert) return std::unexpected("certificate allocation failed");
    // The version field counts from zero, so 2 marks an X.509 v3 certificate, the version that can
    // carry extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago, so a clock a little behind does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Expires 30 days from now.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    // The issuer name is the subject name, which makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);

    std::string altNames = "DNS:localhost,IP:127.0.0.1";
    for (const auto& dns : extraDnsNames) {
        if (dns.empty() || dns.find_first_of(",:\n") != std::string::npos) {
            return std::unexpected("invalid DNS name: " + dns);
        }
        altNames += ",DNS:" + dns;
    }
    // A self-signed CA certificate is its own trust anchor for a client that loads it as its CA file.
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(cert.get(), NID_subject_alt_name, altNames)) {
        return std::unexpected("certificate extensions failed");
    }
    // Signing comes after every field and extension is set, because the signature covers them all.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return std::unexpected("signing failed");

    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return std::unexpected("PEM encoding failed");
    }
    return CertificateAndKey{drain(certBio.get()), drain(keyBio.get())};
}

}  // namespace emulator
