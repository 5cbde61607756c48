// The packets in which a recorder sends video and audio: a header, an extended header of tagged items, a payload.
// All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/h264/StartCode.h"
#include "foundation/time/Time.h"

namespace tarsk {

inline constexpr std::string_view kFrameMagic = "KP";
inline constexpr size_t kFrameHeaderSize = 24;  // with the magic

enum class FrameStreamType : uint8_t { Audio = 0x10, Video = 0x20, Gap = 0x47 };

enum class FrameItemTag : uint8_t {
    AudioFormat = 0x11,
    VideoFormat = 0x21,
    Variable = 0x22,
    FrameFlags = 0x23,
    Reserved = 0x31,
    PayloadChecksum = 0x41,
};

struct FrameHeader {
    // Negative when the lengths contradict each other.
    int64_t PayloadLength() const noexcept { return int64_t{totalLength} - sExtendHeaderLen - int{kFrameHeaderSize}; }

    // By the recorder's clock, without any zone correction.
    DATE Time() const noexcept;

    FrameStreamType type{};
    uint32_t totalLength = 0;
    uint16_t channel = 0;  // for video and audio only the low byte counts
    uint16_t sExtendHeaderLen = 0;
    uint32_t sequence = 0;
    uint32_t seconds = 0;
    uint16_t milliseconds = 0;
    uint8_t checksum = 0;
};

struct FrameInfo {
    uint8_t channel = 0;
    bool isKeyFrame = false;
    uint32_t sequence = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t flags = 0;
};

inline constexpr uint8_t kAudioCodingMuLaw = 4;  // every other value counts as A-law

struct AudioItemHeader {
    uint8_t channel = 0;
    uint8_t coding = 0;
};

FrameHeader ParseFrameHeader(std::span<const uint8_t, kFrameHeaderSize> bytes) noexcept;
uint8_t FrameHeaderChecksum(std::span<const uint8_t, kFrameHeaderSize> bytes) noexcept;
// In the same pass, notes the payload's four-byte start codes in `startCodes`, when it is given.
uint32_t FramePayloadChecksum(std::span<const uint8_t> payload, h264::StartCodeList* startCodes = nullptr) noexcept;

// Nothing when the extended header ends before the picture size.
std::optional<FrameInfo> ParseFrameInfo(const FrameHeader& header, std::span<const uint8_t> extendHeader) noexcept;
AudioItemHeader ParseAudioItemHeader(const FrameHeader& header, std::span<const uint8_t> extendHeader) noexcept;

// The outcome of a walk over the items of an extended header.
struct FrameItemValue {
    uint32_t value = 0;               // 0 when the item was not reached
    std::optional<uint8_t> strayTag;  // of the unknown or broken item that ended the walk before it
};

FrameItemValue FindPayloadChecksum(std::span<const uint8_t> extendHeader) noexcept;

}  // namespace tarsk
