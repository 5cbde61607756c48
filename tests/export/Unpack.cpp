#include "export/Unpack.h"

#include <utility>

#include "host/MediaFile.h"

#define REQUIRE(condition) ((condition) ? void() : throw std::runtime_error("a bad export: " #condition))

namespace tarsk::test {
namespace {

using namespace std::string_view_literals;

uint64_t Number(std::string_view bytes, size_t offset, size_t width)
{
    uint64_t value = 0;
    while (width-- > 0)
        value = value << 8 | static_cast<uint8_t>(bytes.at(offset + width));
    return value;
}

uint32_t BigEndian(std::string_view bytes)
{
    return __builtin_bswap32(static_cast<uint32_t>(Number(bytes, 0, 4)));
}

std::wstring Text(std::string_view bytes)
{
    std::wstring text;
    for (size_t at = 0; at < bytes.size() && Number(bytes, at, 2) != 0; at += 2)
        text += static_cast<wchar_t>(Number(bytes, at, 2));
    return text;
}

sim::Time TimeOf(uint64_t unitTime)
{
    return sim::Utc(1601, 1, 1) + std::chrono::milliseconds(unitTime % (uint64_t{1} << 55) / 90);
}

std::string ToAnnexB(std::string_view frame, bool keepsDamage)
{
    std::string annexB;
    while (!frame.empty()) {
        const size_t length = frame.size() < 4 ? frame.size() : BigEndian(frame);
        if (keepsDamage && 4 + length > frame.size())
            return annexB.append(frame);
        REQUIRE(4 + length <= frame.size());
        annexB.append("\0\0\0\1"sv).append(frame.substr(4, length));
        frame.remove_prefix(4 + length);
    }
    return annexB;
}

void UnpackGroup(const lumora::Record& sample, ExportedTrack& track, bool keepsDamage)
{
    const std::string_view group = sample.data;
    REQUIRE(group.starts_with("\0\0\0\0\x45\x09\x45\x09\x7C\0"sv));
    REQUIRE(Number(group, 10, 4) == group.size());
    REQUIRE(std::cmp_equal(Number(group, 52, 1), sample.track));
    track.recorderName = Text(group.substr(20, 32));
    track.channelName = Text(group.substr(53, 32));

    const auto firstUnitTime = TimeOf(Number(group, 124 + 2, 8)) - sim::Utc(2000, 1, 1);
    REQUIRE(std::chrono::round<std::chrono::milliseconds>(std::chrono::nanoseconds(sample.timestamp * 100)) ==
            firstUnitTime);

    uint64_t frameTypes = 0, videoTime = 0;
    for (std::string_view rest = group.substr(124); !rest.empty();) {
        const std::string_view unit = rest.substr(0, Number(rest, 30, 4));
        REQUIRE(Number(unit, 0, 2) == 36 && Number(unit, 30, 4) == unit.size());
        const auto frameType = static_cast<unsigned>(Number(unit, 27, 1));
        if (Number(unit, 26, 1) == 8) {
            REQUIRE(unit.substr(36, 6) == "TarskK");
            videoTime = Number(unit, 2, 8);
            track.frames.push_back({TimeOf(videoTime), static_cast<unsigned>(videoTime >> 55), frameType,
                                    ToAnnexB(unit.substr(42), keepsDamage)});
        } else {
            REQUIRE(Number(unit, 26, 1) == 12 && Number(unit, 2, 8) >> 55 == 0 && BigEndian(unit.substr(36)) == 8000);
            track.pcm += unit.substr(44);
        }
        frameTypes |= frameType;
        rest.remove_prefix(unit.size());
    }
    REQUIRE(Number(group, 101, 4) == frameTypes && Number(group, 105, 8) == videoTime);
}

}  // namespace

std::map<int, ExportedTrack> Unpack(const std::filesystem::path& name, bool keepsDamage)
{
    std::map<int, ExportedTrack> tracks;
    for (const lumora::Record& record : lumora::ReadFileSet(name)) {
        if (record.kind == lumora::RecordKind::Track)
            tracks[record.track].description = Text(record.data);
        else
            UnpackGroup(record, tracks.at(record.track), keepsDamage);
    }
    return tracks;
}

}  // namespace tarsk::test
