#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tarsk {

// A recorder separates the pairs with ':', the host with '-'.
inline std::string FormatMacAddress(std::string_view address)
{
    std::string text(address);
    std::ranges::replace(text, ':', '-');
    return text;
}

}  // namespace tarsk
