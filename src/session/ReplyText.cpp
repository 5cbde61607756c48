#include "session/ReplyText.h"

#include "foundation/Text.h"

namespace tarsk {

std::optional<std::string_view> ExtractValue(std::string_view text, std::string_view key, size_t maxLength) noexcept
{
    std::optional<std::string_view> value = ExtractBetween(text, key, "\n", text.size());
    if (value && value->ends_with('\r'))
        value->remove_suffix(1);
    return value && value->size() <= maxLength ? value : std::nullopt;
}

bool IsResponseOk(std::string_view text) noexcept
{
    return Contains(text, "OK");
}

std::optional<std::string_view> ExtractStreamId(std::string_view text) noexcept
{
    constexpr size_t kMaxLength = 259;
    const std::optional<std::string_view> id = ExtractBetween(text, "streamId=", "&", kMaxLength);
    return id && !id->empty() ? id : std::nullopt;
}

}  // namespace tarsk
