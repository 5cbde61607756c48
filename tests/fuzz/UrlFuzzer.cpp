/*
 * Tries the input as a whole URL and then as the password within a well-formed one, where it must
 * not show in the texts without password.
 */
#include <cstdint>
#include <string>

#include "foundation/Text.h"
#include "foundation/domain/Url.h"
#include "fuzz/Require.h"

using namespace tarsk;

namespace {

void CheckAnyText(std::string_view text)
{
    const CURL url = CURL::Parse(text);
    Require(url.url.size() <= CURL::kMaxLength && !url.scheme.empty() && !Contains(url.host, "@"));
    Require(RemoveUrlPassword(text).size() <= text.size());
}

// Whatever the password is, the texts that others see say nothing of it.
void CheckAsPassword(const std::string& password)
{
    if (Contains(password, std::string_view("\0", 1)))
        return;
    const CURL url = CURL::Parse("http://user:" + password + "@recorder:81");
    const std::string logged = RemoveUrlPassword(url.url);
    // The shorter form is for a password after which the host cannot be told.
    Require(logged == "http://user@recorder:81" || logged == "http://user");

    // A "/" or "?" after an "@" is ambiguous: in "a@b/c" the host could be b. Without an "@" the
    // search starts at npos and finds nothing, so "a/b" must still parse in full.
    const bool isAmbiguous = password.find_first_of("/?", password.find('@')) != std::string::npos;
    Require(isAmbiguous ||
            (url.host == "recorder" && url.port == 81 && url.urlWithoutPassword == "http://user@recorder:81"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(data, data + size);
    CheckAnyText(text);
    CheckAsPassword(text);
    return 0;
}
