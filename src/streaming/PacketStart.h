// The search for the start of a packet. A byte that ends a partial match is not looked at again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarsk {

struct PacketStart {
    size_t skipped = 0;           // these bytes belong to no packet
    std::optional<size_t> magic;  // where the header begins; nothing when more bytes are needed
    uint64_t transactionId = 0;
};

PacketStart FindMagic(std::string_view bytes) noexcept;

// A line with a transaction id, and the magic directly behind it.
PacketStart FindStreamIdLine(std::string_view bytes) noexcept;

}  // namespace tarsk
