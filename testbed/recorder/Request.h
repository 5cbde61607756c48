#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

struct Request {
    std::string text;  // every byte, as it arrived
    std::string path;  // with its query, still encoded, without the leading '/'
    std::string body;
    bool refused = false;  // for its authorization or its session id
    size_t replySize = 0;  // with its header, and without the stream that may follow
    size_t replyHeaderSize = 0;

    bool Contains(std::string_view part) const { return text.find(part) != text.npos; }

    // The decoded value of a query parameter and the value of a header field; empty or 0 when there is none.
    std::string Parameter(const std::string& name) const;
    int64_t Number(const std::string& name) const;
    std::string Header(const std::string& name) const;
};

}  // namespace sim
