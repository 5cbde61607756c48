#include "recorder/Media.h"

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

std::string_view ParameterSets(Encoder encoder)
{
    const std::string_view clip = Clip(encoder);
    constexpr std::string_view kIdrSlice("\0\0\0\1\x65", 5);
    return clip.substr(0, clip.find(kIdrSlice));
}

std::string_view SoundAt(Time time, AudioCoding coding)
{
    const auto sound = coding == AudioCoding::ALaw ? ALawSound() : MuLawSound();
    const size_t block = sound.size() / kClipPictures;
    return sound.substr(PictureIndexAt(time) * block, block);
}

}  // namespace sim
