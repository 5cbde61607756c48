// The key=value lines in which a recorder answers CGI requests.
#pragma once

#include <optional>
#include <string_view>

namespace tarsk {

// The rest of the line after `key`, which includes its '='; nothing when that is longer than `maxLength`.
std::optional<std::string_view> ExtractValue(std::string_view text, std::string_view key, size_t maxLength) noexcept;

bool IsResponseOk(std::string_view text) noexcept;

// Whether the recorder refused a request as one of a session that it does not know, as it does after a restart:
// status 401, or a body that says no more than "Unauthorized".
bool IsSessionRefused(std::optional<int> status, std::string_view text) noexcept;

// From the reply to a stream request; nothing when it names none. Still to be escaped for a request.
std::optional<std::string_view> ExtractStreamId(std::string_view text) noexcept;

// Whether the reply to a stream request is the beginning of the line that names the stream, and no more.
bool IsStreamLineCutShort(std::string_view text) noexcept;

// Whether it may be a refusal in words, and not noise: it has no control character other than tabs and line ends.
bool IsPlainText(std::string_view text) noexcept;

}  // namespace tarsk
