// What the recorder shows and plays: a loop of four seconds, tied to the clock and the same on every channel.
// There is a frame every 40 ms and a key frame at every whole second, so a time says which picture it holds.
#pragma once

#include "recorder/Time.h"

#include <cstdint>
#include <string_view>

namespace sim {

inline constexpr std::chrono::milliseconds kFramePeriod{40};
inline constexpr size_t kClipPictures = 100;

enum class Encoder { Main, Sub };  // 352x288 and 176x144
enum class AudioCoding : uint8_t { MuLaw = 4, ALaw = 8 };

// The whole loop as Annex-B H.264: no VUI, no B frames, four-byte start codes, every picture different.
std::string_view Clip(Encoder encoder = Encoder::Main);

// The place in the clip of the picture at this time. The picture shows this number.
size_t PictureIndexAt(Time time);
bool IsKeyFrameAt(Time time);

// The payload of the video frame at this time. A key frame begins with its parameter sets.
std::string_view PictureAt(Time time, Encoder encoder = Encoder::Main);

// What the SPS says beyond the picture. With timing alone, as many an encoder writes, it has no aspect ratio either.
enum class Vui { None, TimingOnly };

// The SPS and PPS of the clip, with their start codes. Key frames begin with those of Vui::None.
std::string_view ParameterSets(Encoder encoder = Encoder::Main, Vui vui = Vui::None);

// The 320 bytes of G.711 that follow the frame at this time, under the same time stamp.
std::string_view SoundAt(Time time, AudioCoding coding = AudioCoding::ALaw);

}  // namespace sim
