#include "streaming/PacketStart.h"

#include <algorithm>
#include <array>

#include "foundation/Text.h"
#include "streaming/FrameFormat.h"

namespace tarsk {
namespace {

constexpr std::string_view kStreamIdKey = "streamId";
constexpr std::string_view kTransactionIdKey = "transactionId";
constexpr size_t kMaxLineRest = 39;  // behind the first key, with the line feed

enum class Outcome { Matched, Failed, RanOut };

struct Match {
    Outcome outcome;
    size_t length;  // of the match, or of what a failure rules out: the byte that did not match may begin the next
    uint64_t transactionId = 0;
};

Match MatchWord(std::string_view bytes, std::string_view word) noexcept
{
    const auto same = static_cast<size_t>(std::ranges::mismatch(bytes, word).in1 - bytes.begin());
    if (same == word.size())
        return {Outcome::Matched, same};
    return {same == bytes.size() ? Outcome::RanOut : Outcome::Failed, std::max<size_t>(same, 1)};
}

// The second key is known by its length alone.
std::optional<uint64_t> ParseTransactionId(std::string_view lineRest) noexcept
{
    std::array<char, kMaxLineRest> buffer{};
    const auto end = std::ranges::remove_copy_if(lineRest, buffer.data(), [](char c) { return c == '=' || c == '\r'; });
    const std::string_view kept(buffer.data(), end.out);

    const size_t separator = kept.find('&');
    if (separator == std::string_view::npos || kept.size() - separator - 1 <= kTransactionIdKey.size())
        return std::nullopt;
    return ParseInteger(kept.substr(separator + 1 + kTransactionIdKey.size()));
}

Match MatchLine(std::string_view bytes) noexcept
{
    constexpr size_t kRuledOut = 1;
    if (const Match key = MatchWord(bytes, kStreamIdKey); key.outcome != Outcome::Matched)
        return {key.outcome, kRuledOut};

    const std::string_view rest = bytes.substr(kStreamIdKey.size(), kMaxLineRest);
    const size_t lineFeed = rest.find('\n');
    if (lineFeed == std::string_view::npos)
        return {rest.size() < kMaxLineRest ? Outcome::RanOut : Outcome::Failed, kRuledOut};

    const size_t lineLength = kStreamIdKey.size() + lineFeed + 1;
    const Match magic = MatchWord(bytes.substr(lineLength), kFrameMagic);
    if (magic.outcome != Outcome::Matched)
        return {magic.outcome, kRuledOut};

    const std::optional<uint64_t> id = ParseTransactionId(rest.substr(0, lineFeed));
    return id ? Match{Outcome::Matched, lineLength + magic.length, *id} : Match{Outcome::Failed, kRuledOut};
}

// `matchAt` ends with the magic.
PacketStart Find(std::string_view bytes, char first, Match (*matchAt)(std::string_view)) noexcept
{
    for (size_t at = bytes.find(first); at != std::string_view::npos;) {
        const Match match = matchAt(bytes.substr(at));
        if (match.outcome == Outcome::RanOut)
            return {at};
        if (match.outcome == Outcome::Matched)
            return {at, at + match.length - kFrameMagic.size(), match.transactionId};
        at = bytes.find(first, at + match.length);
    }
    return {bytes.size()};
}

}  // namespace

PacketStart FindMagic(std::string_view bytes) noexcept
{
    return Find(bytes, kFrameMagic.front(), [](std::string_view rest) { return MatchWord(rest, kFrameMagic); });
}

PacketStart FindStreamIdLine(std::string_view bytes) noexcept
{
    return Find(bytes, kStreamIdKey.front(), MatchLine);
}

size_t FindUnfinishedLine(std::string_view bytes) noexcept
{
    const size_t longest = std::min(bytes.size(), kStreamIdKey.size() + kMaxLineRest - 1);
    for (std::string_view line = bytes.substr(bytes.size() - longest); !line.empty(); line.remove_prefix(1)) {
        if (MatchWord(line, kStreamIdKey).outcome != Outcome::Failed && !Contains(line, "\n"))
            return bytes.size() - line.size();
    }
    return bytes.size();
}

}  // namespace tarsk
