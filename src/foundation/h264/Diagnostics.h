// How the H.264 parsers report: a status to their caller, and the details to a sink, which is standard output until
// its user gives another.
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

// Takes each message as the parsers write it: a piece of a line, or a line with its end. May run on any thread.
using DiagnosticSink = void (*)(const char* message) noexcept;
void SetDiagnosticSink(DiagnosticSink sink) noexcept;  // null for standard output

// Reports the message and returns false.
bool Reject(const char* format, ...) TARSK_PRINTF(1);

// Reports the message and returns `status`.
Status Fail(Status status, const char* format, ...) TARSK_PRINTF(2);

}  // namespace tarsk::h264
