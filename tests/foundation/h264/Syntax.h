// Hand-made H.264, written as strings of '0' and '1' and sharing no code with the parsers.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarsk::test {

using Bytes = std::vector<uint8_t>;

// Writes the low bits of the value, highest first: U(4, 5) is "0101". A count of 0 gives no bits.
inline std::string U(int count, uint64_t value)
{
    std::string bits;
    while (count-- > 0)
        bits += value >> count & 1 ? '1' : '0';
    return bits;
}

// Exp-Golomb: value + 1 in binary, after one zero less than it has digits. For 3 that is 4, or
// 100, in 2 * 3 - 1 = 5 bits: "00100".
inline std::string Ue(uint64_t value)
{
    return U(2 * static_cast<int>(std::bit_width(value + 1)) - 1, value + 1);
}

// Positive values take the odd codes and the others the even ones: 1 becomes Ue(1), -1 becomes
// Ue(2) and -2 becomes Ue(4).
inline std::string Se(int64_t value)
{
    return Ue(value > 0 ? 2 * value - 1 : -2 * value);
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A four-byte start code, the header, and the escaped bits with their trailing bits.
inline Bytes Nal(uint8_t header, std::string bits)
{
    bits += '1';
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    Bytes bytes{0, 0, 0, 1, header};
    for (size_t at = 0; at < bits.size(); at += 8) {
        const auto byte = static_cast<uint8_t>(std::stoi(bits.substr(at, 8), nullptr, 2));
        // The payload 0, 0, 1 is written as 0, 0, 3, 1, so that it cannot pass for a start code.
        // The test looks at the bytes already written, so an inserted 3 ends the run of zeros.
        if (byte <= 3 && bytes.back() == 0 && bytes[bytes.size() - 2] == 0)
            bytes.push_back(3);
        bytes.push_back(byte);
    }
    return bytes;
}

// vui_parameters_present_flag and the VUI that the rewriter is to write.
inline std::string VuiWithSar(int width, int height)
{
    // The value 255 announces an explicit ratio of two 16-bit numbers. The last eight bits are the
    // flags of the remaining VUI parts, all absent.
    return "11" + U(8, 255) + U(16, width) + U(16, height) + U(8, 0);
}

// The defaults of the three structures below make a Main-profile key frame of 704 x 576.
struct SpsSyntax {
    int profile = 77;
    int id = 0;
    // Goes in right after the id, where the high profiles have their chroma and bit depth fields.
    // Main has none.
    std::string highFields;
    // Zero makes frame_num four bits long, the width that Slice writes.
    int log2MaxFrameNumMinus4 = 0;
    std::string picOrderCnt = Ue(2);
    int widthInMbs = 44;
    // With interlaced set, a map unit is two macroblock rows high, so 36 would then mean 1152
    // lines instead of 576.
    int heightInMapUnits = 36;
    bool interlaced = false;
    std::string cropping = "0";
    std::string vui = "0";
};

inline Bytes Sps(const SpsSyntax& s = {})
{
    return Nal(0x67, U(8, s.profile) + U(8, 0) + U(8, 30) + Ue(s.id) + s.highFields + Ue(s.log2MaxFrameNumMinus4) +
                         s.picOrderCnt + Ue(1) + "0" + Ue(s.widthInMbs - 1) + Ue(s.heightInMapUnits - 1) +
                         (s.interlaced ? "00" : "1") + "1" + s.cropping + s.vui);
}

struct PpsSyntax {
    int id = 0;
    int spsId = 0;
    bool cabac = false;
    bool bottomFieldOrder = false;
    std::string sliceGroups = Ue(0);
    int references = 1;
    std::string weighted = "000";
    bool redundant = false;
    std::string highFields;
};

inline Bytes Pps(const PpsSyntax& p = {})
{
    // The "10" says that slices carry deblocking fields, which Slice therefore writes.
    return Nal(0x68, Ue(p.id) + Ue(p.spsId) + U(1, p.cabac) + U(1, p.bottomFieldOrder) + p.sliceGroups +
                         Ue(p.references - 1) + Ue(0) + p.weighted + Se(0) + Se(0) + Se(-2) + "10" + U(1, p.redundant) +
                         p.highFields);
}

struct SliceSyntax {
    uint8_t header = 0x65;
    int firstMb = 0;
    int type = 7;
    int ppsId = 0;
    int frameNum = 0;
    std::string field;                  // field_pic_flag and bottom_field_flag
    // For a key frame these are idr_pic_id and two marking flags. Picture order type 2, the
    // default of SpsSyntax, adds nothing here.
    std::string middle = Ue(0) + "00";  // all between those and slice_qp_delta
    int qp = 51;
    int alpha = 12;
    int beta = -12;
};

inline Bytes Slice(const SliceSyntax& s = {})
{
    // The quantizer is coded against 26, the start value that Pps gives with its Se(0), so 51 is
    // written as 25. The filter offsets are written halved, 12 as 6.
    return Nal(s.header, Ue(s.firstMb) + Ue(s.type) + Ue(s.ppsId) + U(4, s.frameNum) + s.field + s.middle +
                             Se(s.qp - 26) + Ue(0) + Se(s.alpha / 2) + Se(s.beta / 2) + U(32, 0xC0000001));
}

}  // namespace tarsk::test
