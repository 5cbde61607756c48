/*
 * Transcribes a stream in small pieces and in one piece, under three sets of rules, and aborts if
 * the transcripts differ.
 */
#include <cstdlib>

#include "streaming/PacketTranscript.h"

using namespace tarsk;

namespace {

// Without this, hardly any input would get past the header.
std::string WithHeaderChecksums(std::string stream)
{
    // Goes on one byte after the magic, not after the header, so that a magic inside a header gets
    // its checksum too.
    for (size_t at = 0; (at = stream.find(kFrameMagic, at)) != std::string::npos; ++at) {
        if (stream.size() - at < kFrameHeaderSize)
            break;
        const std::span<uint8_t, kFrameHeaderSize> header(reinterpret_cast<uint8_t*>(&stream[at]), kFrameHeaderSize);
        header.back() = FrameHeaderChecksum(header);
    }
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t pieceSize = data[0] % 64 + 1;
    const std::string raw(data, data + size);
    // First bytes from 192 up leave the stream as it is, so that wrong checksums are tried as
    // well.
    const std::string stream = data[0] < 192 ? WithHeaderChecksums(raw) : raw;

    for (const PacketRules& rules : {kLivePacketRules, kReplayPacketRules, kExportPacketRules}) {
        if (test::Transcribe(stream, rules, pieceSize) != test::Transcribe(stream, rules, size))
            std::abort();
    }
    return 0;
}
