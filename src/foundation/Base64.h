#pragma once

#include <string>
#include <string_view>

namespace tarsk {

struct CBase64 {
    // RFC 4648: padded, without line breaks.
    static std::string Encode(std::string_view bytes);
};

}  // namespace tarsk
