/*
 * Finds single values in a reply's text and judges its wording by plain searches. FindStreamStart
 * relies on the id being a view into the text it passed.
 */
#include "transport/ReplyText.h"

#include <algorithm>

#include "foundation/Text.h"

namespace tarsk {
namespace {

constexpr std::string_view kStreamIdKey = "streamId=";

}  // namespace

std::optional<std::string_view> ExtractValue(std::string_view text, std::string_view key, size_t maxLength) noexcept
{
    // The search is not limited to maxLength, because a '\r' that is dropped afterwards must not
    // count.
    std::optional<std::string_view> value = ExtractBetween(text, key, "\n", text.size());
    if (value && value->ends_with('\r'))
        value->remove_suffix(1);
    return value && value->size() <= maxLength ? value : std::nullopt;
}

bool IsResponseOk(std::string_view text) noexcept
{
    return Contains(text, "OK");
}

bool IsSessionRefused(std::optional<int> status, std::string_view text) noexcept
{
    constexpr int kUnauthorized = 401;
    // An absent status never equals 401, so the body then decides.
    return status == kUnauthorized || Trim(text) == "Unauthorized";
}

std::optional<std::string_view> ExtractStreamId(std::string_view text) noexcept
{
    constexpr size_t kMaxLength = 259;
    const std::optional<std::string_view> id = ExtractBetween(text, kStreamIdKey, "&", kMaxLength);
    return id && !id->empty() ? id : std::nullopt;
}

bool IsStreamLineCutShort(std::string_view text) noexcept
{
    // "strea" passes as a beginning of the key, just as "streamId=7" does.
    if (text.empty() || !kStreamIdKey.starts_with(text.substr(0, kStreamIdKey.size())) || Contains(text, "\n"))
        return false;
    // A recorder may leave out the line end.
    return !Contains(text, "transactionId=") || text.ends_with('=') || text.ends_with('\r');
}

bool IsPlainText(std::string_view text) noexcept
{
    // Taken as uint8_t, bytes from 128 up pass instead of being negative.
    return std::ranges::all_of(text, [](uint8_t c) { return c >= ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace tarsk
