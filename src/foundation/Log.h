// The plug-in's two diagnostic channels. Outside the proxy core's Startup and Shutdown, both do nothing.
#pragma once

#include "foundation/LogSite.h"
#include "foundation/Text.h"

namespace tarsk {

enum class LogLevel { Operate = 1, Error, Warning, Debug };

// Appends a line to the log file, with secrets masked (see MaskSecrets). Keeps the thread's last error.
void WriteLog(LogLevel level, const LogSite& where, const char* format, ...) noexcept TARSK_PRINTF(3);

// Whether the host's trace level admits a message of this level.
bool IsTraced(unsigned level) noexcept;

// Hands a message to the trace channel, which only a debugger sees. `category` may be null.
void WriteTrace(const char* category, const LogSite& where, const char* format, ...) noexcept TARSK_PRINTF(3);

}  // namespace tarsk

#define TARSK_LOG(level, ...) ::tarsk::WriteLog(level, TARSK_LOG_SITE, __VA_ARGS__)
#define LOG_OPERATE(...) TARSK_LOG(::tarsk::LogLevel::Operate, __VA_ARGS__)
#define LOG_ERROR(...) TARSK_LOG(::tarsk::LogLevel::Error, __VA_ARGS__)
#define LOG_WARNING(...) TARSK_LOG(::tarsk::LogLevel::Warning, __VA_ARGS__)
#define LOG_DEBUG(...) TARSK_LOG(::tarsk::LogLevel::Debug, __VA_ARGS__)

// A line without a message: its header shows that the method ran.
#define LOG_ENTRY() LOG_OPERATE("%s", "")

#define TARSK_TRACE(category, level, ...)                                                                              \
    (::tarsk::IsTraced(level) ? ::tarsk::WriteTrace(category, TARSK_LOG_SITE, __VA_ARGS__) : void())
#define TRACE(level, ...) TARSK_TRACE(nullptr, level, __VA_ARGS__)
#define TRACE_ERROR(...) TARSK_TRACE("Error", 1, __VA_ARGS__)
