/*
 * Keeps one OpenSSL client context behind a lock, builds it at the first Get and hands it out by
 * shared pointer. Building copies the certificates of the current user's ROOT store into the
 * context's own store, so a root installed later counts only after Forget and another Get. Whoever
 * already holds a context keeps it through a Forget.
 */
#include "transport/TlsContext.h"

#include <wincrypt.h>

// After wincrypt.h, whose clashing macros it removes.
#include <openssl/ssl.h>

namespace tarsk {
namespace {

void CloseStore(HCERTSTORE store)
{
    CertCloseStore(store, 0);
}

void AddSystemRoots(X509_STORE* trusted)
{
    const UniqueHandle<HCERTSTORE, CloseStore> store(CertOpenStore(
        CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"ROOT"));
    if (!store)
        return;

    // CertEnumCertificatesInStore frees the entry passed back to it, so the loop frees none itself
    // and has to run to the end.
    for (const CERT_CONTEXT* entry = nullptr; (entry = CertEnumCertificatesInStore(store.Get(), entry)) != nullptr;) {
        const unsigned char* der = entry->pbCertEncoded;
        const UniqueHandle<X509*, X509_free> root(d2i_X509(nullptr, &der, static_cast<long>(entry->cbCertEncoded)));
        if (root)
            X509_STORE_add_cert(trusted, root.Get());
    }
}

std::shared_ptr<SSL_CTX> MakeContext()
{
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(SSLv23_client_method()), SSL_CTX_free);
    if (context) {
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        AddSystemRoots(SSL_CTX_get_cert_store(context.get()));
    }
    return context;
}

}  // namespace

std::shared_ptr<SSL_CTX> CTlsContext::Get()
{
    CScopedLock lock(m_lock);
    if (!m_context)
        m_context = MakeContext();
    return m_context;
}

void CTlsContext::Forget() noexcept
{
    CScopedLock lock(m_lock);
    m_context.reset();
}

}  // namespace tarsk
