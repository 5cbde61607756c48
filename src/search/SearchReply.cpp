#include "search/SearchReply.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "foundation/Text.h"
#include "foundation/domain/EventTypes.h"
#include "foundation/time/Time.h"
#include "transport/HttpReply.h"

namespace tarsk {
namespace {

constexpr std::string_view kCountKey = "found=";
constexpr std::string_view kItemPrefix = "items[";
constexpr std::string_view kBlanks = " \t";

constexpr std::array<std::pair<std::string_view, uint8_t>, 7> kRecordKinds = {{
    {"VideoCommon", kRecordVideoCommon},
    {"VideoMotion", kRecordVideoMotion},
    {"AlarmLocal", kRecordAlarmLocal},
    {"VideoLoss", kRecordVideoLoss},
    {"Card", kRecordCard},
    {"Marker", kRecordMarker},
    {"Restrict", kRecordRestrict},
}};

struct SplitReply {
    std::optional<ReplyHeader> header;  // none when the text does not begin with one
    std::string_view body;
};

// A status line such as "500 Internal Server Error" must not pass for the recorder's own "Error".
SplitReply Split(std::string_view reply)
{
    if (!reply.starts_with("HTTP/"))
        return {std::nullopt, reply};
    const std::optional<ReplyHeader> header = ParseReplyHeader(reply);
    return {header, reply.substr(header ? header->size : reply.size())};
}

bool Skip(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::string_view WithoutLeadingBlanks(std::string_view text)
{
    while (!text.empty() && std::ranges::count(kBlanks, text.front()) > 0)
        text.remove_prefix(1);
    return text;
}

// For the last line of a text, which has no line end. Words such as "Finish" are whole or nothing, a "\r" shows that
// the line was whole, and no count but 0 begins with a 0.
bool MayHaveLostItsEnd(std::string_view line)
{
    line = WithoutLeadingBlanks(line);
    if (line.ends_with('\r') || line == "found=0")
        return false;
    return line.starts_with(kItemPrefix) || Contains(line, kCountKey);
}

template <class Number>
std::optional<Number> TakeNumber(std::string_view& text)
{
    text = WithoutLeadingBlanks(text);
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc())
        return std::nullopt;
    text.remove_prefix(end - text.data());
    return number;
}

std::optional<uint32_t> ParseTime(std::string_view text)
{
    const DATE date = ParseDateTime(text);
    return date == 0 ? std::nullopt : std::optional(DateToTimeT(date));
}

RecordKind ParseKind(std::string_view text)
{
    for (const auto& [name, bit] : kRecordKinds) {
        if (text == name)
            return {bit, true};
        if (EqualsNoCase(text, name))
            return {bit, false};
    }
    return {};
}

void ParseFlag(std::string_view field, FoundItem& item)
{
    const std::optional<size_t> index = TakeNumber<size_t>(field);
    if (index && *index < item.flags.size() && Skip(field, "]="))
        item.flags[*index] = ParseKind(field);
}

void ParseField(std::string_view field, FoundItem& item)
{
    if (Skip(field, "Channel="))
        item.channel = TakeNumber<int32_t>(field);
    else if (Skip(field, "StartTime="))
        item.start = ParseTime(field);
    else if (Skip(field, "EndTime="))
        item.end = ParseTime(field);
    else if (Skip(field, "Events="))
        item.events = ParseKind(field);
    else if (Skip(field, "Length="))
        item.length = TakeNumber<int64_t>(field);
    else if (Skip(field, "Flag["))
        ParseFlag(field, item);
    else if (Skip(field, "RecNo="))
        item.recordNumber = static_cast<int32_t>(ParseInteger(field));
    else if (Skip(field, "Time="))
        item.time = ParseTime(field);
    else if (Skip(field, "TypeEnum="))
        item.logType = TakeNumber<int32_t>(field);
}

std::optional<std::string_view> After(std::string_view text, std::string_view key)
{
    const size_t place = text.find(key);
    return place == std::string_view::npos ? std::nullopt : std::optional(text.substr(place + key.size()));
}

}  // namespace

std::optional<int32_t> FoundBlock::Channel() const noexcept
{
    const auto last = std::find_if(items.rbegin(), items.rend(), [](const FoundItem& item) { return item.channel; });
    return last == items.rend() ? std::nullopt : last->channel;
}

SearchReplyReader::SearchReplyReader(std::string_view reply) noexcept
{
    const SplitReply split = Split(reply);
    m_rest = split.body;
    m_roomForItems = m_rest.size() / kItemPrefix.size();

    const size_t lastLineEnd = m_rest.rfind('\n');
    const std::string_view last = lastLineEnd == std::string_view::npos ? m_rest : m_rest.substr(lastLineEnd + 1);
    m_isVouchedFor = split.header && (split.header->isChunked || split.header->contentLength == m_rest.size());
    m_isCutShort = !m_isVouchedFor && MayHaveLostItsEnd(last);
    if (m_isCutShort)
        m_rest.remove_suffix(last.size());
}

bool SearchReplyReader::IsPageCutShort() const noexcept
{
    // A length vouches for what came, not for what was damaged on the way.
    if (m_block.items.size() < m_block.count)
        return true;
    if (m_isVouchedFor)
        return false;
    if (m_isCutShort)
        return true;
    if (m_block.items.empty())
        return false;
    const FoundItem& last = m_block.items.back();
    return !last.start && !(last.recordNumber && last.time);
}

const FoundBlock* SearchReplyReader::NextBlock()
{
    if (!std::exchange(m_isBegun, true))
        ReadItems();
    if (!m_nextCount)
        return nullptr;

    m_block.count = *std::exchange(m_nextCount, std::nullopt);
    m_block.isCountReadable = !m_isGarbled;
    m_block.items.clear();
    // An empty block says that nothing more was found, so it needs no "Finish".
    m_end = m_block.count == 0 ? ReplyEnd::Finished : ReplyEnd::Broken;
    ReadItems();
    return &m_block;
}

ReplyEnd SearchReplyReader::End() const noexcept
{
    return m_isGarbled ? ReplyEnd::Broken : m_end;
}

// Up to and with the first line of the next block.
void SearchReplyReader::ReadItems()
{
    while (!m_rest.empty() && !m_nextCount) {
        std::string_view line = m_rest.substr(0, m_rest.find('\n'));
        m_rest.remove_prefix(line.size());
        Skip(m_rest, "\n");
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = WithoutLeadingBlanks(line);

        if (Skip(line, kItemPrefix)) {
            ReadField(line);
        } else if (std::optional<std::string_view> count = After(line, kCountKey)) {
            const std::optional<uint32_t> number = TakeNumber<uint32_t>(*count);
            m_isGarbled = m_isGarbled || !number;
            m_nextCount = number.value_or(0);
        } else if (Contains(line, "Finish")) {
            m_end = ReplyEnd::Finished;
        } else if (Contains(line, "Error") && m_end == ReplyEnd::Broken) {
            m_end = ReplyEnd::Refused;
        }
    }
}

void SearchReplyReader::ReadField(std::string_view line)
{
    const std::optional<uint32_t> index = TakeNumber<uint32_t>(line);
    if (!index || *index >= m_block.count || !Skip(line, "]."))
        return;

    if (*index >= m_block.items.size()) {
        const size_t added = *index + 1 - m_block.items.size();
        if (added > m_roomForItems) {
            m_isGarbled = true;
            return;
        }
        m_roomForItems -= added;
        m_block.items.resize(*index + 1);
    }
    ParseField(line, m_block.items[*index]);
}

bool IsConfirmed(std::string_view reply) noexcept
{
    const SplitReply split = Split(reply);
    return split.header && IsConfirmed(split.header->status, split.body);
}

bool IsConfirmed(std::optional<int> status, std::string_view body) noexcept
{
    if (!status || *status < 200 || *status > 299)
        return false;

    while (!body.empty()) {
        std::string_view line = body.substr(0, body.find('\n'));
        body.remove_prefix(std::min(line.size() + 1, body.size()));
        while (!line.empty() && std::ranges::count(" \t\r", line.back()) > 0)
            line.remove_suffix(1);
        if (WithoutLeadingBlanks(line) == "OK")
            return true;
    }
    return false;
}

std::optional<int32_t> ParseReplyNumber(std::string_view reply, std::string_view key) noexcept
{
    // A recorder's handles have 32 bits, and go back to it as signed numbers.
    const std::optional<std::string_view> value = After(reply, key);
    return value ? std::optional(static_cast<int32_t>(ParseInteger(*value))) : std::nullopt;
}

}  // namespace tarsk
