#include "session/EventStream.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/Text.h"

namespace tarsk {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kLengthKey = "Content-Length:";
constexpr size_t kMaxLengthText = 32;
constexpr size_t kLineEndsSize = 4;  // of the length's line and of the empty one

constexpr std::pair<std::string_view, EventCode> kCodes[] = {{"VideoMotion", EventCode::VideoMotion},
                                                             {"VideoLoss", EventCode::VideoLoss},
                                                             {"AlarmLocal", EventCode::AlarmLocal}};

// "Code=VideoMotion;action=Start;index=0\r\n"
std::optional<RecorderEvent> ParseEventBody(std::string_view body)
{
    constexpr size_t kMaxName = 31;
    constexpr size_t kMaxIndex = 7;
    constexpr uint32_t kMaskBits = 32;
    const auto code = ExtractBetween(body, "Code=", ";", kMaxName);
    const auto action = ExtractBetween(body, "action=", ";", kMaxName);
    const auto index = ExtractBetween(body, "index=", "\r", kMaxIndex);
    if (!code || !action || !index)
        return std::nullopt;

    const bool isStart = EqualsNoCase(*action, "Start");
    if (!isStart && !EqualsNoCase(*action, "Stop"))
        return std::nullopt;
    for (const auto& [name, value] : kCodes) {
        if (EqualsNoCase(*code, name))
            return RecorderEvent{value, isStart, static_cast<uint32_t>(ParseInt32(*index)) % kMaskBits};
    }
    return std::nullopt;
}

// What belongs to a part, of the text after its length key: none of it when the length is unusable, and nothing while
// the part is not whole.
std::optional<std::string_view> CutPart(std::string_view text)
{
    const size_t lineEnd = text.substr(0, kMaxLengthText).find('\r');
    if (lineEnd == kNone)
        return text.size() < kMaxLengthText ? std::nullopt : std::optional(std::string_view());

    const int64_t length = ParseInteger(text.substr(0, lineEnd));
    if (length <= 0 || length > kMaxEventPartSize)
        return std::string_view();
    const size_t size = lineEnd + kLineEndsSize + length;
    return size <= text.size() ? std::optional(text.substr(0, size)) : std::nullopt;
}

}  // namespace

EventScan ReadEventParts(std::string_view stream)
{
    EventScan scan;
    for (size_t key = 0; (key = stream.find(kLengthKey, scan.consumed)) != kNone;) {
        const std::optional<std::string_view> part = CutPart(stream.substr(key + kLengthKey.size()));
        if (!part) {
            scan.consumed = key;
            return scan;
        }
        if (const std::optional<RecorderEvent> event = ParseEventBody(*part))
            scan.events.push_back(*event);
        scan.consumed = key + kLengthKey.size() + part->size();
    }
    scan.consumed = stream.size() - std::min(stream.size() - scan.consumed, kLengthKey.size() - 1);
    return scan;
}

}  // namespace tarsk
