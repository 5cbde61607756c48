#include "recorder/Request.h"

#include <cstdlib>

namespace sim {
namespace {

std::string Between(const std::string& text, const std::string& before, std::string_view after)
{
    size_t start = text.find(before);
    if (start == text.npos)
        return {};
    start += before.size();
    return text.substr(start, text.find(after, start) - start);
}

}  // namespace

std::string Request::Parameter(const std::string& name) const
{
    auto value = Between('&' + path.substr(path.find('?') + 1), '&' + name + '=', "&");
    for (size_t at = value.find('%'); at != value.npos; at = value.find('%', at + 1))
        value.replace(at, 3, 1, static_cast<char>(std::strtol(value.substr(at + 1, 2).c_str(), nullptr, 16)));
    return value;
}

int64_t Request::Number(const std::string& name) const
{
    return std::strtoll(Parameter(name).c_str(), nullptr, 10);
}

std::string Request::Header(const std::string& name) const
{
    return Between(text, "\r\n" + name + ": ", "\r\n");
}

}  // namespace sim
