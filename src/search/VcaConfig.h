// The configuration that the VCA-configuration search hands out and the smart search takes: an identifier, then
// blocks of a 16-bit tag, a 16-bit length and that many bytes. Numbers are big-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarsk {

inline constexpr uint32_t kMotionAlgorithmId = 0xB0C20606;

// The whole grid of 22 by 18 cells, at the highest level.
std::vector<uint8_t> BuildDefaultVcaConfig();

struct MotionConditions {
    uint32_t level = 0;   // the recorder's sensitivity, at most 6
    std::string regions;  // "&condition.Region[…]=…" for rectangles that cover the marked cells
};

// Nothing unless the buffer holds a whole motion block with a grid of the recorder's size.
std::optional<MotionConditions> DecodeVcaConfig(std::span<const uint8_t> buffer);

}  // namespace tarsk
