#include "foundation/log/TraceChannel.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "foundation/Sync.h"
#include "foundation/log/Log.h"
#include "foundation/log/Secrets.h"

namespace tarsk {
namespace {

constexpr size_t kMaxMessageSize = 1024;

CCriticalSection g_lock;
std::weak_ptr<CRL_Logger> g_channel;

}  // namespace

std::shared_ptr<CRL_Logger> CRL_Logger::Create()
{
    auto channel = std::make_shared<CRL_Logger>();
    CScopedLock lock(g_lock);
    g_channel = channel;
    return channel;
}

std::shared_ptr<CRL_Logger> CRL_Logger::GetInstance() noexcept
{
    CScopedLock lock(g_lock);
    return g_channel.lock();
}

void CRL_Logger::SetLevel(unsigned level) noexcept
{
    if (m_level)
        m_level->put_Level(static_cast<long>(level));
}

bool CRL_Logger::Admits(unsigned level) const noexcept
{
    long current = 0;
    return m_level && SUCCEEDED(m_level->get_Level(&current)) && level <= static_cast<unsigned>(current);
}

bool IsTraced(unsigned level) noexcept
{
    const std::shared_ptr<CRL_Logger> channel = CRL_Logger::GetInstance();
    return channel && channel->Admits(level);
}

void WriteTrace(const char* category, const char* host, const LogSite& where, const char* format, ...) noexcept
{
    if (!IsDebuggerPresent())
        return;
    const DWORD lastError = GetLastError();

    std::array<char, kMaxMessageSize> message{};
    const size_t prefix =
        host ? std::min<size_t>(std::max(std::snprintf(message.data(), message.size(), "[%s] ", host), 0),
                                message.size() - 1)
             : 0;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(&message[prefix], message.size() - prefix, format, arguments);
    va_end(arguments);
    message[MaskSecrets({message.data(), std::string_view(message.data()).size()})] = '\0';

    com::Guard([&] {
        const DWORD thread = GetCurrentThreadId();
        OutputDebugStringA(Format("%s [%s] Thread %lu (%04lx): %s\n", where.function, category ? category : "Trace",
                                  thread, thread, message.data())
                               .c_str());
    });
    SetLastError(lastError);
}

}  // namespace tarsk
