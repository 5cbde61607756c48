// Where a line of the log, or a failure, comes from.
#pragma once

namespace tarsk {

// The clang-tidy of our toolchain cannot read std::source_location.
struct LogSite {
    const char* file = nullptr;
    const char* function = nullptr;
    unsigned line = 0;
};

}  // namespace tarsk

#define TARSK_LOG_SITE (::tarsk::LogSite{__FILE__, __PRETTY_FUNCTION__, __LINE__})
