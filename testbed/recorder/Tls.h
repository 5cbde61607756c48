#pragma once

#include "recorder/Socket.h"

#include <openssl/ssl.h>

namespace sim {

template <typename Object>
using Owned = std::unique_ptr<Object, void (*)(Object*)>;

// A server's TLS context, with a new certificate for `names` that a new authority has signed.
struct TlsIdentity {
    explicit TlsIdentity(const std::string& names);

    Owned<SSL_CTX> context{SSL_CTX_new(TLS_server_method()), SSL_CTX_free};
    std::string authority;  // DER
};

}  // namespace sim
