#include "search/VcaConfig.h"

#include <array>
#include <bitset>
#include <climits>
#include <cmath>

#include "foundation/Text.h"

namespace tarsk {
namespace {

constexpr int kColumns = 22;
constexpr int kRows = 18;
constexpr size_t kCells = size_t{kColumns} * kRows;

constexpr size_t kIdentifierSize = 4;
constexpr size_t kBlockHeaderSize = 4;
constexpr uint16_t kMotionTag = 8;

// Within the data of the motion block.
constexpr size_t kSensitivityOffset = 5;
constexpr size_t kColumnsOffset = 9;
constexpr size_t kRowsOffset = 10;
constexpr size_t kGridOffset = 15;
constexpr size_t kMotionBlockSize = kGridOffset + (kCells + CHAR_BIT - 1) / CHAR_BIT;

// The cells follow row by row, from the most significant bit on.
constexpr uint8_t CellBit(size_t cell)
{
    return 1 << (CHAR_BIT - 1 - cell % CHAR_BIT);
}

uint16_t ReadWord(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << CHAR_BIT | bytes[offset + 1]);
}

void AppendWords(std::vector<uint8_t>& bytes, std::initializer_list<uint16_t> words)
{
    for (const uint16_t word : words) {
        bytes.push_back(static_cast<uint8_t>(word >> CHAR_BIT));
        bytes.push_back(static_cast<uint8_t>(word));
    }
}

// Empty when there is no whole one.
std::span<const uint8_t> FindMotionBlock(std::span<const uint8_t> buffer)
{
    for (size_t offset = kIdentifierSize; offset + kBlockHeaderSize <= buffer.size();) {
        const uint16_t tag = ReadWord(buffer, offset);
        const uint16_t length = ReadWord(buffer, offset + sizeof tag);
        offset += kBlockHeaderSize;
        if (tag == kMotionTag && offset + length <= buffer.size())
            return buffer.subspan(offset, length);
        offset += length;
    }
    return {};
}

// The fitted curve from the host's sensitivity to the recorder's six levels, which run the other way.
uint32_t SensitivityToLevel(uint16_t sensitivity)
{
    const double radicand = 10077.951321 - (5098.8945 - sensitivity) * 1.978;
    if (radicand < 0)
        return 0;
    const double level = (100.389 - std::sqrt(radicand)) / 0.989 * 0.06 + 0.5;
    return level < 0 ? 0 : static_cast<uint32_t>(level);
}

using GridRow = std::bitset<kColumns>;
using Grid = std::array<GridRow, kRows>;

Grid ReadGrid(std::span<const uint8_t> bits)
{
    Grid grid;
    for (size_t cell = 0; cell < kCells; ++cell)
        grid[cell / kColumns][cell % kColumns] = (bits[cell / CHAR_BIT] & CellBit(cell)) != 0;
    return grid;
}

// Each rectangle is the first run of cells that is left, grown downward as far as the rows hold all of it.
std::string GridToRegions(Grid grid)
{
    std::string regions;
    int index = 0;
    for (int top = 0; top < kRows; ++top) {
        for (int column = 0; column < kColumns; ++column) {
            const int left = column;
            GridRow run;
            for (; column < kColumns && grid[top][column]; ++column)
                run.set(column);
            if (run.none())
                continue;

            int row = top;
            for (; row < kRows && (grid[row] & run) == run; ++row)
                grid[row] &= ~run;
            regions += Format("&condition.Region[%d]=(%d,%d,%d,%d)", index++, left, top, column - 1, row - 1);
        }
    }
    return regions;
}

}  // namespace

std::vector<uint8_t> BuildDefaultVcaConfig()
{
    constexpr uint16_t kWidth = 176;
    constexpr uint16_t kHeight = 144;
    constexpr uint16_t kSensitivity = 9;
    constexpr uint16_t kReserved = 4;
    constexpr uint8_t kCellSize = kWidth / kColumns;

    std::vector<uint8_t> bytes;
    AppendWords(bytes, {kMotionAlgorithmId >> 16, kMotionAlgorithmId & UINT16_MAX});
    AppendWords(bytes, {kMotionTag, kMotionBlockSize, kWidth, kHeight});
    bytes.push_back(0);
    AppendWords(bytes, {kSensitivity, kReserved});
    bytes.insert(bytes.end(), {kColumns, kRows, kCellSize, kCellSize, 0, 0});

    for (size_t cell = 0; cell < kCells; ++cell) {
        if (cell % CHAR_BIT == 0)
            bytes.push_back(0);
        bytes.back() |= CellBit(cell);
    }
    AppendWords(bytes, {0, 0});  // an empty block ends the list
    return bytes;
}

std::optional<MotionConditions> DecodeVcaConfig(std::span<const uint8_t> buffer)
{
    const std::span<const uint8_t> block = FindMotionBlock(buffer);
    if (block.size() < kMotionBlockSize || block[kColumnsOffset] != kColumns || block[kRowsOffset] != kRows)
        return std::nullopt;
    return MotionConditions{SensitivityToLevel(ReadWord(block, kSensitivityOffset)),
                            GridToRegions(ReadGrid(block.subspan(kGridOffset)))};
}

}  // namespace tarsk
