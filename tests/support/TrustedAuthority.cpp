/*
 * Puts the authority certificate of an HTTPS recorder into the ROOT system store, and leaves both
 * members empty for a recorder without HTTPS.
 */
#include "support/TrustedAuthority.h"

#include <stdexcept>

namespace tarsk::test {

TrustedAuthority::TrustedAuthority(const sim::Recorder& recorder)
{
    if (!recorder.Current()->https)
        return;

    const std::string der = recorder.AuthorityCertificate();
    *m_store.Put() = CertOpenSystemStoreW(0, L"ROOT");
    // The context that comes back is kept, for deleting it ends the trust. Its member is declared
    // after the store's and so goes first, while the store is still open.
    if (!CertAddEncodedCertificateToStore(m_store.Get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                          static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS, m_certificate.Put()))
        throw std::runtime_error("could not add to the ROOT store");
    CertControlStore(m_store.Get(), 0, CERT_STORE_CTRL_COMMIT, nullptr);
}

}  // namespace tarsk::test
