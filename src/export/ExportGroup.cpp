/*
 * Lays out a group as bytes in one growing buffer: Begin writes the group header, and each
 * appended unit puts its own header and data behind it. AppendUnitHeader runs before the data of
 * either kind of unit, since it checks the size limit and brings the totals in the group header up
 * to date. Clear closes the group and keeps the memory for the next one unless it has grown too
 * large.
 */
#include "export/ExportGroup.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tarsk {
namespace {

// The headers lie in the file as they lie in memory. The `fixed` bytes are what the host's player expects.
#pragma pack(push, 1)
struct SGovHeader {
    uint8_t magic[8] = {0, 0, 0, 0, 0x45, 0x09, 0x45, 0x09};
    uint16_t headerLength = sizeof(SGovHeader);
    // Starts at 124 for this header alone and grows by the full size of each unit.
    uint32_t groupSize = sizeof(SGovHeader);
    uint8_t reserved1[6]{};
    char16_t recorderName[15]{};
    char16_t recorderNameEnd = 0;
    uint8_t channel = 0;
    char16_t channelName[16]{};  // without a terminator when full
    uint8_t reserved2[16]{};
    uint32_t frameTypes = 0;  // of all units, ORed
    uint64_t groupTime = 0;   // of the last video unit
    uint8_t fixed[5] = {2, 1, 0, 2, 2};
    uint8_t reserved3[6]{};
};

struct SUnitHeader {
    uint16_t headerLength = sizeof(SUnitHeader);
    uint64_t unitTime = 0;
    uint8_t reserved1[16]{};
    uint8_t unitType = 0;
    uint8_t frameType = 0;
    uint8_t reserved2[2]{};
    uint32_t unitSize = 0;  // with this header
    uint8_t reserved3[2]{};
};

struct SAudioHeader {
    uint32_t bigEndianSampleRate = 0;
    uint8_t fixed[4] = {2, 1, 0xC0, 0};
};
#pragma pack(pop)

// The structs are copied out as raw bytes, so other padding or another byte order would change the
// file format.
static_assert(sizeof(SGovHeader) == 124 && sizeof(SUnitHeader) == 36 && std::endian::native == std::endian::little);

constexpr std::array<char, 6> kExportUnitTag = {'T', 'a', 'r', 's', 'k', 'K'};
constexpr uint8_t kAudioFrameType = 2;

constexpr size_t kUsualCapacity = 819'200;
constexpr size_t kMaxKeptCapacity = 8 * kUsualCapacity;

// Flags 0 give 0x01, and flags 3 give 0x05 | 0x10 = 0x15.
constexpr uint8_t VideoFrameType(uint32_t frameFlags) noexcept
{
    return (frameFlags & 1 ? 0x05 : 0x01) | (frameFlags & 2 ? 0x10 : 0) | (frameFlags & 4 ? 0x40 : 0);
}

// As many code units as fit, but never the first half of a surrogate pair alone.
std::wstring_view CutToField(std::wstring_view name, size_t units) noexcept
{
    constexpr wchar_t kHighSurrogates = 0xD800, kLowSurrogates = 0xDC00;
    if (name.size() <= units)
        return name;
    // With room for 15 units and a high surrogate at index 14, the name is cut to 14 units.
    const bool splitsPair = units > 0 && name[units - 1] >= kHighSurrogates && name[units - 1] < kLowSurrogates;
    return name.substr(0, splitsPair ? units - 1 : units);
}

template <class Record>
void Append(std::vector<uint8_t>& bytes, const Record& record)
{
    const auto* const first = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), first, first + sizeof record);
}

}  // namespace

void ExportGroup::Begin(uint8_t channel, std::wstring_view channelName, std::wstring_view recorderName)
{
    SGovHeader header{.channel = channel};
    channelName = CutToField(channelName, std::extent_v<decltype(header.channelName)>);
    for (size_t i = 0; i < channelName.size(); ++i)
        header.channelName[i] = static_cast<char16_t>(channelName[i]);
    recorderName = CutToField(recorderName, std::extent_v<decltype(header.recorderName)>);
    for (size_t i = 0; i < recorderName.size(); ++i)
        header.recorderName[i] = static_cast<char16_t>(recorderName[i]);

    // Clearing comes first so that an oversized buffer is given up before the usual room is
    // reserved.
    Clear();
    m_bytes.reserve(kUsualCapacity);
    Append(m_bytes, header);
}

void ExportGroup::AppendVideo(Time90k time, uint32_t frameFlags, std::span<const uint8_t> frame)
{
    AppendUnitHeader(UnitType::Video, VideoFrameType(frameFlags), time, sizeof kExportUnitTag + frame.size());
    Append(m_bytes, kExportUnitTag);
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
}

void ExportGroup::AppendAudio(Time90k time, uint32_t sampleRate, G711Law law, std::span<const uint8_t> codes)
{
    // Each code of one byte becomes a 16-bit sample: 160 codes make 320 bytes, and a unit of 36 +
    // 8 + 320 = 364.
    const size_t size = codes.size() * sizeof(int16_t);
    AppendUnitHeader(UnitType::Audio, kAudioFrameType, time, sizeof(SAudioHeader) + size);
    Append(m_bytes, SAudioHeader{.bigEndianSampleRate = __builtin_bswap32(sampleRate)});

    m_bytes.resize(m_bytes.size() + size);
    // Taken only after the resize, which may move the buffer.
    uint8_t* next = std::span(m_bytes).last(size).data();
    for (const uint8_t code : codes) {
        const int16_t sample = law == G711Law::ALaw ? G711ALawToLinear(code) : G711MuLawToLinear(code);
        std::memcpy(next, &sample, sizeof sample);
        next += sizeof sample;
    }
}

// Also counts the unit in the group's header.
void ExportGroup::AppendUnitHeader(UnitType type, uint8_t frameType, Time90k time, size_t dataSize)
{
    // The data size must match what the caller appends next, or the sizes in both headers are
    // wrong. The check comes before any write, so a refused unit leaves the group as it was; a
    // group of exactly kMaxGroupSize still fits.
    const size_t unitSize = sizeof(SUnitHeader) + dataSize;
    if (m_bytes.size() + unitSize > kMaxGroupSize)
        throw std::length_error("a group of the export is too large");
    // Nothing but the group header is there yet, so this is the first unit.
    if (m_bytes.size() == sizeof(SGovHeader))
        m_startTime = time;

    const SUnitHeader unit{.unitTime = time.Bits(),
                           .unitType = static_cast<uint8_t>(type),
                           .frameType = frameType,
                           .unitSize = static_cast<uint32_t>(unitSize)};
    Append(m_bytes, unit);

    // The header is copied out, changed and copied back, as it lies in the vector as plain bytes.
    // Its address is taken anew because the Append above may have moved them.
    SGovHeader group;
    std::memcpy(&group, m_bytes.data(), sizeof group);
    group.groupSize += unit.unitSize;
    group.frameTypes |= frameType;
    // Audio adds to the size and the frame types but leaves the group's time alone.
    if (type == UnitType::Video)
        group.groupTime = unit.unitTime;
    std::memcpy(m_bytes.data(), &group, sizeof group);
}

void ExportGroup::Clear() noexcept
{
    // clear() alone keeps the capacity, so one very large group would hold its memory from then
    // on. Above 6,553,600 bytes the buffer is replaced by an empty one.
    if (m_bytes.capacity() > kMaxKeptCapacity)
        m_bytes = std::vector<uint8_t>();
    m_bytes.clear();
}

}  // namespace tarsk
