#pragma once

#include "foundation/Handle.h"
#include "recorder/Recorder.h"

#include <wincrypt.h>

namespace tarsk::test {

// Has the system trust the authority of a simulated HTTPS recorder, for as long as this exists.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const sim::Recorder& recorder);

private:
    static void CloseStore(HCERTSTORE store) { CertCloseStore(store, 0); }

    UniqueHandle<HCERTSTORE, CloseStore> m_store;
    UniqueHandle<PCCERT_CONTEXT, CertDeleteCertificateFromStore> m_certificate;
};

}  // namespace tarsk::test
