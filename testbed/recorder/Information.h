#pragma once

#include "recorder/Exchange.h"
#include "recorder/Settings.h"

namespace sim {

// What the recorder says about itself: product, versions, configuration and status.
bool AnswerInformation(Exchange& exchange, const Settings& settings, uint16_t webPort);

// A line of a key=value reply.
inline std::string Line(const std::string& key, const std::string& value)
{
    return key + '=' + value + "\r\n";
}

inline std::string Line(const std::string& key, int64_t value)
{
    return Line(key, std::to_string(value));
}

}  // namespace sim
