#include "recorder/Media.h"

#include <bitset>
#include <vector>

// Defines the function `name`, which gives the bytes of a file of the media folder.
#define EMBED(name, file)                                                                                              \
    asm(".section .rdata,\"dr\"\n"                                                                                     \
        "sim" #name "Begin: .incbin \"" MEDIA_FOLDER "/" file "\"\n"                                                   \
        "sim" #name "End:\n"                                                                                           \
        ".text");                                                                                                      \
    extern "C" const char sim##name##Begin[], sim##name##End[];                                                        \
    static std::string_view name()                                                                                     \
    {                                                                                                                  \
        return {sim##name##Begin, sim##name##End};                                                                     \
    }

EMBED(MainClip, "main.h264")
EMBED(SubClip, "sub.h264")
EMBED(ALawSound, "sound.alaw")
EMBED(MuLawSound, "sound.mulaw")

namespace sim {
namespace {

// Every picture is a single slice, which ends it.
std::vector<std::string_view> SplitPictures(std::string_view clip)
{
    constexpr std::string_view kStartCode("\0\0\0\1", 4);
    constexpr int kTypeMask = 0x1F, kLastSliceType = 5;
    std::vector<std::string_view> pictures;
    for (size_t picture = 0, unit = 0; unit < clip.size();) {
        const bool slice = (clip[unit + kStartCode.size()] & kTypeMask) <= kLastSliceType;
        unit = clip.find(kStartCode, unit + 1);
        if (slice) {
            pictures.push_back(clip.substr(picture, unit - picture));
            picture = unit;
        }
    }
    return pictures;
}

// The bits of a NAL unit's payload, without the bytes that escape it.
std::string Bits(std::string_view payload)
{
    std::string bits;
    int zeros = 0;
    for (const char byte : payload) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        bits += std::bitset<8>(static_cast<unsigned char>(byte)).to_string();
    }
    return bits;
}

// Whole bytes, escaped where two zeros are followed by a byte of 3 or less.
std::string Escaped(std::string bits)
{
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    std::string bytes;
    int zeros = 0;
    for (size_t at = 0; at < bits.size(); at += 8) {
        const auto byte = static_cast<char>(std::bitset<8>(bits, at, 8).to_ulong());
        if (zeros >= 2 && static_cast<unsigned char>(byte) <= 3) {
            bytes += '\3';
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        bytes += byte;
    }
    return bytes;
}

// The clip's SPS, with its start code and header, ends with vui_parameters_present_flag and the trailing bits.
std::string WithTimingVui(std::string_view sps)
{
    constexpr size_t kPayloadStart = 5;
    std::string bits = Bits(sps.substr(kPayloadStart));
    bits.erase(bits.rfind('1'));
    bits.back() = '1';  // vui_parameters_present_flag
    // No ratio, overscan, signal type or chroma location; 25 pictures a second, each of two ticks; no HRD, picture
    // structure or restrictions; the trailing bits.
    bits += "0000" + ("1" + std::bitset<32>(1).to_string() + std::bitset<32>(50).to_string() + "1") + "0000" + "1";
    return std::string(sps.substr(0, kPayloadStart)) + Escaped(bits);
}

std::string WithTimingVuis(std::string_view parameterSets)
{
    const size_t pps = parameterSets.find(std::string_view("\0\0\0\1", 4), 1);
    return WithTimingVui(parameterSets.substr(0, pps)) + std::string(parameterSets.substr(pps));
}

}  // namespace

std::string_view Clip(Encoder encoder)
{
    return encoder == Encoder::Main ? MainClip() : SubClip();
}

size_t PictureIndexAt(Time time)
{
    return time.time_since_epoch() / kFramePeriod % kClipPictures;
}

bool IsKeyFrameAt(Time time)
{
    return time - std::chrono::floor<std::chrono::seconds>(time) < kFramePeriod;
}

std::string_view PictureAt(Time time, Encoder encoder)
{
    static const auto main = SplitPictures(MainClip()), sub = SplitPictures(SubClip());
    return (encoder == Encoder::Main ? main : sub).at(PictureIndexAt(time));
}

std::string_view ParameterSets(Encoder encoder, Vui vui)
{
    const std::string_view clip = Clip(encoder);
    constexpr std::string_view kIdrSlice("\0\0\0\1\x65", 5);
    const std::string_view plain = clip.substr(0, clip.find(kIdrSlice));
    if (vui == Vui::None)
        return plain;
    static const std::string main = WithTimingVuis(ParameterSets(Encoder::Main)),
                             sub = WithTimingVuis(ParameterSets(Encoder::Sub));
    return encoder == Encoder::Main ? main : sub;
}

std::string_view SoundAt(Time time, AudioCoding coding)
{
    const auto sound = coding == AudioCoding::ALaw ? ALawSound() : MuLawSound();
    const size_t block = sound.size() / kClipPictures;
    return sound.substr(PictureIndexAt(time) * block, block);
}

}  // namespace sim
