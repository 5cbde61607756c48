/*
 * Reads a stream in two parts, the second beginning where the first reading stopped, and requires
 * the same events as from one reading of the whole.
 */
#include <cstdint>
#include <string>

#include "fuzz/Require.h"
#include "session/EventStream.h"

using namespace tarsk;

// Where the stream is cut makes no difference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    // The last byte places the cut as a fraction of 256: of 100 bytes, 128 cuts at 50 and 255 at
    // 99.
    const size_t cut = size * data[size - 1] / 256;

    EventScan first = ReadEventParts(std::string(stream.substr(0, cut)));
    Require(first.consumed <= cut);
    for (const RecorderEvent& event : ReadEventParts(stream.substr(first.consumed)).events)
        first.events.push_back(event);

    Require(first.events == ReadEventParts(stream).events);
    for (const RecorderEvent& event : first.events)
        Require(event.index < 32);
    return 0;
}
