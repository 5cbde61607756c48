/*
 * Makes a certificate authority and a server certificate signed by it, both with new P-256 keys,
 * whenever a TlsIdentity is constructed. The server's certificate and key go into `context`, and
 * the authority's certificate is left in `authority` in DER form for clients to trust. The
 * authority's key is freed when the constructor ends, so it can sign nothing later.
 */
#include "recorder/Tls.h"

#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace sim {
namespace {

// Starts as a new key and a blank certificate, which Issue fills in and signs.
struct Certified {
    Owned<EVP_PKEY> key{EVP_EC_gen("P-256"), EVP_PKEY_free};
    Owned<X509> certificate{X509_new(), X509_free};
};

// Names are unique, because the authorities of many recorders may stand in one store.
void Issue(const Certified& subject, const Certified& issuer, int extensionId, const std::string& extensionValue)
{
    constexpr long kHour = 3600, kMonth = 30 * 24 * kHour;
    uint64_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    const auto name = "Simulated recorder " + std::to_string(serial);

    X509* certificate = subject.certificate.get();
    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial);
    // Starts an hour back, so that a client whose clock is somewhat behind accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -kHour);
    X509_gmtime_adj(X509_getm_notAfter(certificate), kMonth);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Copied after the subject is set, because the root is its own issuer. For the same reason the
    // root must be issued before the leaf.
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer.certificate.get()));
    X509_set_pubkey(certificate, subject.key.get());
    const Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, nullptr, extensionId, extensionValue.c_str()),
                                          X509_EXTENSION_free);
    // Signing comes last, as the signature covers all the fields above. Names that OpenSSL cannot
    // parse give no extension and end in the exception.
    Require(extension && X509_add_ext(certificate, extension.get(), -1) &&
                X509_sign(certificate, issuer.key.get(), EVP_sha256()),
            "make a certificate with " + extensionValue);
}

}  // namespace

TlsIdentity::TlsIdentity(const std::string& names)
{
    const Certified root, leaf;
    Issue(root, root, NID_basic_constraints, "critical,CA:TRUE");
    Issue(leaf, root, NID_subject_alt_name, names);
    // The context takes its own references, so the leaf may go out of scope.
    SSL_CTX_use_certificate(context.get(), leaf.certificate.get());
    SSL_CTX_use_PrivateKey(context.get(), leaf.key.get());

    // The first call only measures. The second writes and moves the pointer it is given, hence the
    // separate `out`.
    authority.resize(i2d_X509(root.certificate.get(), nullptr));
    auto* out = reinterpret_cast<unsigned char*>(authority.data());
    i2d_X509(root.certificate.get(), &out);
}

}  // namespace sim
