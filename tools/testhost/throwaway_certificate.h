// A throwaway TLS certificate for the test host, made with OpenSSL's libcrypto at start (Qt reads
// certificates but cannot make them): an EC P-256 key and a certificate for 127.0.0.1 and ::1, valid for
// a day. Each has a subject of its own, so two hosts' certificates never pass for one another by name.
#pragma once

#include <optional>
#include <string>

namespace velmo::testhost {

struct ThrowawayCertificate {
    std::string certificatePem;
    std::string keyPem;
};

// claimedIssuerPem empty: self-signed. Otherwise the certificate names that certificate's subject as its
// issuer while still signed by its own key: what a host holding only its own key sends to pose as a
// certificate it does not own. nullopt with *error set when OpenSSL fails or the PEM does not parse.
std::optional<ThrowawayCertificate> makeThrowawayCertificate(const std::string& claimedIssuerPem = {},
                                                             std::string* error = nullptr);

} // namespace velmo::testhost
