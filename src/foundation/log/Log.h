// The plug-in's two diagnostic channels. Outside the proxy core's Startup and Shutdown, both do nothing.
#pragma once

#include <atomic>

#include "foundation/Text.h"
#include "foundation/log/LogSite.h"

namespace tarsk {

// A line is written when its level is at most the log's. Off is only ever the log's level: it writes nothing.
enum class LogLevel { Off = 0, Operate, Error, Warning, Debug };

namespace detail {
// The open log's level, Off while there is none. Read on every line, before anything else is done for it.
inline std::atomic<LogLevel> g_logLevel = LogLevel::Off;
}  // namespace detail

// Whether a line of this level would be written now. It costs one read, so that a line that is not written costs no
// formatting, no clock and no lock: the logging macros ask it before they evaluate their arguments.
inline bool IsLogged(LogLevel level) noexcept
{
    return level > LogLevel::Off && level <= detail::g_logLevel.load(std::memory_order_relaxed);
}

// Appends a line to the log file, with secrets masked (see MaskSecrets), when IsLogged(level). Keeps the thread's last
// error.
void WriteLog(LogLevel level, const LogSite& where, const char* format, ...) noexcept TARSK_PRINTF(3);

// Whether the host's trace level admits a message of this level.
bool IsTraced(unsigned level) noexcept;

// Hands a message to the trace channel, which only a debugger sees. `category` may be null; so may `host`, which
// otherwise begins the message as "[host] ", as a recorder's trace lines do.
void WriteTrace(const char* category, const char* host, const LogSite& where, const char* format, ...) noexcept
    TARSK_PRINTF(4);

// A trace line's category and level, as TRACE(level, …) and TRACE_ERROR(…) give them.
struct TraceKind {
    const char* category;
    unsigned level;
};

constexpr TraceKind TraceAt(unsigned level) noexcept
{
    return {nullptr, level};
}

inline constexpr TraceKind kTraceError{"Error", 1};

}  // namespace tarsk

#define TARSK_LOG(level, ...)                                                                                          \
    (::tarsk::IsLogged(level) ? ::tarsk::WriteLog(level, TARSK_LOG_SITE, __VA_ARGS__) : void())
#define LOG_OPERATE(...) TARSK_LOG(::tarsk::LogLevel::Operate, __VA_ARGS__)
#define LOG_ERROR(...) TARSK_LOG(::tarsk::LogLevel::Error, __VA_ARGS__)
#define LOG_WARNING(...) TARSK_LOG(::tarsk::LogLevel::Warning, __VA_ARGS__)
#define LOG_DEBUG(...) TARSK_LOG(::tarsk::LogLevel::Debug, __VA_ARGS__)

// A line without a message: its header shows that the method ran.
#define LOG_ENTRY() LOG_OPERATE("%s", "")

#define TARSK_TRACE(kind, host, ...)                                                                                   \
    (::tarsk::IsTraced((kind).level) ? ::tarsk::WriteTrace((kind).category, host, TARSK_LOG_SITE, __VA_ARGS__) : void())
#define TRACE(level, ...) TARSK_TRACE(::tarsk::TraceAt(level), nullptr, __VA_ARGS__)
#define TRACE_ERROR(...) TARSK_TRACE(::tarsk::kTraceError, nullptr, __VA_ARGS__)

// One line on both channels: to the log at `logLevel`, and to the trace as `traceKind`, where it begins with
// "[host] " unless `host` is null (for a line without a recorder, or one whose text names it already).
#define LOG_AND_TRACE(logLevel, traceKind, host, ...)                                                                  \
    (TARSK_LOG(logLevel, __VA_ARGS__), TARSK_TRACE(traceKind, host, __VA_ARGS__))
