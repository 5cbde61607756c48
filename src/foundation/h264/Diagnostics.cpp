#include "foundation/h264/Diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace tarsk::h264 {

bool Reject(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    return false;
}

Status Fail(Status status, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    return status;
}

}  // namespace tarsk::h264
