/*
 * Decodes the input as a VCA configuration and turns the region text back into grid cells. If the
 * motion block comes first, these cells must match the bits of the input one by one.
 */
#include <bitset>
#include <cstdio>

#include "fuzz/Require.h"
#include "search/VcaConfig.h"

namespace {

constexpr int kColumns = 22;
constexpr int kRows = 18;
constexpr size_t kGridOffset = 23;  // when the motion block comes first

// No two regions may overlap.
std::bitset<kColumns * kRows> CellsOf(const char* regions)
{
    std::bitset<kColumns * kRows> cells;
    for (int left, top, right, bottom, length; *regions; regions += length) {
        // Neither the skipped index nor %n counts towards the 4. %n gives the length of this
        // region, by which the loop steps to the next.
        Require(std::sscanf(regions, "&condition.Region[%*d]=(%d,%d,%d,%d)%n", &left, &top, &right, &bottom, &length) ==
                4);
        Require(left >= 0 && left <= right && right < kColumns && top >= 0 && top <= bottom && bottom < kRows);
        for (int row = top; row <= bottom; ++row) {
            // The result of flip is the new value, so a cell that an earlier region has set turns
            // false and fails.
            for (int column = left; column <= right; ++column)
                Require(cells[row * kColumns + column].flip());
        }
    }
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto conditions = tarsk::DecodeVcaConfig({data, size});
    if (!conditions)
        return 0;

    Require(conditions->level <= 6);
    const auto cells = CellsOf(conditions->regions.c_str());
    if (data[4] == 0 && data[5] == 8) {
        // Cells run row by row without padding, highest bit first: cell 0 is 0x80 of byte 23, and
        // cell 22, the first of the second row, is 0x02 of byte 25.
        for (size_t cell = 0; cell < cells.size(); ++cell)
            Require(cells[cell] == ((data[kGridOffset + cell / 8] << cell % 8 & 0x80) != 0));
    }
    return 0;
}
