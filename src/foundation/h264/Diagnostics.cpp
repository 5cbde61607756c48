/*
 * Formats the parsers' messages and hands them to one sink shared by the whole process, or prints
 * them when none is set.
 */
#include "foundation/h264/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace tarsk::h264 {
namespace {

std::atomic<DiagnosticSink> g_sink = nullptr;

void Report(const char* format, va_list arguments)
{
    // Loaded once, so that a sink changed meanwhile cannot become null between the test and the
    // call.
    const DiagnosticSink sink = g_sink.load(std::memory_order_acquire);
    if (!sink) {
        std::vprintf(format, arguments);
        return;
    }
    // Longer messages are cut to 255 characters. The buffer ends with this call, so a sink must
    // copy what it keeps.
    char message[256];
    std::vsnprintf(message, sizeof message, format, arguments);
    sink(message);
}

}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) noexcept
{
    g_sink.store(sink, std::memory_order_release);
}

bool Reject(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Report(format, arguments);
    va_end(arguments);
    return false;
}

Status Fail(Status status, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Report(format, arguments);
    va_end(arguments);
    return status;
}

}  // namespace tarsk::h264
