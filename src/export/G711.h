// ITU-T G.711, expanded to 16 bits.
#pragma once

#include <cstdint>

namespace tarsk {

enum class G711Law { ALaw, MuLaw };

int16_t G711ALawToLinear(uint8_t code) noexcept;
int16_t G711MuLawToLinear(uint8_t code) noexcept;

}  // namespace tarsk
