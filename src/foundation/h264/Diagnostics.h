// How the H.264 parsers report: a status to their caller, the details to standard output.
#pragma once

#include <optional>
#include <utility>

#include "foundation/Text.h"

namespace tarsk::h264 {

// Failures are negative.
enum class Status {
    Ok = 0,
    VuiPresent = 1,
    BadContext = -1,
    BadSyntax = -2,
    SliceBeforeSps = -7,
    UnknownSps = -8,
    BadPpsId = -9,
    BadSpsId = -12,
    MixedIdrAndNonIdr = -13,
    BadNalUnit = -14,
};

// A syntax structure, or the reason why there is none.
template <class T>
struct Parsed {
    Parsed(T parsed) : value(std::move(parsed)) {}
    Parsed(Status failure) : status(failure) {}

    std::optional<T> value;
    Status status = Status::Ok;
};

// Prints the message and returns false.
bool Reject(const char* format, ...) TARSK_PRINTF(1);

// Prints the message and returns `status`.
Status Fail(Status status, const char* format, ...) TARSK_PRINTF(2);

}  // namespace tarsk::h264
