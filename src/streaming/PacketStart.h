// The search for the start of a packet.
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

// A line with a transaction id, and the magic directly behind it. The packets of an old transaction are searched
// through, so whatever a payload ends in must not hide the next line.
PacketStart FindStreamIdLine(std::string_view bytes) noexcept;

// Where such a line begins that the bytes end in; their size when there is none.
size_t FindUnfinishedLine(std::string_view bytes) noexcept;

}  // namespace tarsk
