/*
 * Makes a fresh P-256 key and a certificate signed with that same key, valid for a day and for the
 * loopback addresses, and returns both as PEM text. The issuer field either repeats the subject,
 * which gives a self-signed certificate, or borrows the name of a supplied certificate, whose key
 * did not make the signature. Names, key and extensions must be in place before the signing step,
 * because the signature covers them.
 */
#include "tools/testhost/throwaway_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace velmo::testhost {

namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the early returns below release
// whatever has been made.
template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// The pointer leads into memory the BIO owns, so the text is copied out before the BIO is freed.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 && data ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// The certificate serves as its own issuer and subject in the context. X509_add_ext stores a copy,
// so the extension made here is still freed on return.
bool addExtension(X509* c, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
    Extension e(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return e && X509_add_ext(c, e.get(), -1) == 1;
}

std::optional<ThrowawayCertificate> failed(std::string* error, const char* what) {
    if (error) *error = what;
    return std::nullopt;
}

} // namespace

std::optional<ThrowawayCertificate> makeThrowawayCertificate(const std::string& claimedIssuerPem,
                                                             std::string* error) {
    Key key(EVP_EC_gen("P-256"));
    Certificate c(X509_new());
    if (!key || !c) return failed(error, "cannot make a key");

    unsigned char serial[8];
    if (RAND_bytes(serial, sizeof serial) != 1) return failed(error, "no random bytes");
    serial[0] &= 0x7F; // positive
    std::unique_ptr<BIGNUM, Deleter<BN_free>> number(BN_bin2bn(serial, sizeof serial, nullptr));
    std::string unit;
    // Two hex digits per byte, so 0x3A gives "3a" and the serial 16 characters. As the OU they
    // give each certificate its own subject name.
    for (unsigned char b : serial) unit += "0123456789abcdef"[b >> 4], unit += "0123456789abcdef"[b & 15];

    X509_NAME* subject = X509_get_subject_name(c.get());
    // Version numbers count from zero: 2 means X.509 v3, which extensions require. Starting a
    // minute in the past tolerates a slightly slow clock.
    if (X509_set_version(c.get(), 2) != 1 || !number ||
        !BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(c.get())) ||
        !X509_gmtime_adj(X509_getm_notBefore(c.get()), -60) ||
        !X509_gmtime_adj(X509_getm_notAfter(c.get()), 24 * 3600) ||
        X509_set_pubkey(c.get(), key.get()) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("velmo-testhost"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "OU", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(unit.c_str()), -1, -1, 0) != 1)
        return failed(error, "cannot fill in the certificate");

    if (claimedIssuerPem.empty()) {
        if (X509_set_issuer_name(c.get(), subject) != 1) return failed(error, "cannot name the issuer");
    } else {
        // The BIO reads the caller's string in place. Only the first certificate in it is used,
        // and only for its name.
        Bio in(BIO_new_mem_buf(claimedIssuerPem.data(), static_cast<int>(claimedIssuerPem.size())));
        Certificate issuer(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!issuer) return failed(error, "the claimed issuer is not a PEM certificate");
        if (X509_set_issuer_name(c.get(), X509_get_subject_name(issuer.get())) != 1)
            return failed(error, "cannot name the issuer");
    }
    // Clients that connect by address compare it with the IP entries here, not with the CN.
    // X509_sign returns the signature's length, so zero or less means failure.
    if (!addExtension(c.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1") ||
        !addExtension(c.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        X509_sign(c.get(), key.get(), EVP_sha256()) <= 0)
        return failed(error, "cannot sign the certificate");

    Bio certOut(BIO_new(BIO_s_mem())), keyOut(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the private key is written unencrypted.
    if (!certOut || !keyOut || PEM_write_bio_X509(certOut.get(), c.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return failed(error, "cannot write the certificate");
    return ThrowawayCertificate{bioText(certOut.get()), bioText(keyOut.get())};
}

} // namespace velmo::testhost
