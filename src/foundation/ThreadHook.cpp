#include "foundation/ThreadHook.h"

#include <map>

#include "foundation/Sync.h"
#include "foundation/Thread.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

struct ReleaseTarget {
    void operator()(com::ObjectRoot* target) const noexcept { target->ReleaseReference(); }
};

// One event on its way.
struct HookPacket {
    std::unique_ptr<com::ObjectRoot, ReleaseTarget> target;
    std::function<void()> handler;
};

// The poster is inside a listener call, under the list's lock: no place for a final release, which takes locks itself.
void Discard(std::unique_ptr<HookPacket> packet)
{
    if (packet->target->ReleaseUnlessLast())
        std::ignore = packet->target.release();
    else
        StartThread([last = std::shared_ptr(std::move(packet))] {});
}

// One for all hooks: a registered name is never freed, and the whole desktop has room for only some thousands.
const UINT g_hookMessage = RegisterWindowMessageA("TarskProxy::HOOK");

CCriticalSection g_hooksLock;
std::map<DWORD, std::weak_ptr<CHook>> g_hooks;

}  // namespace

// The message hook of one thread, shared by all objects that are bound to it.
class CHook : public CTrackedObject {
public:
    static std::shared_ptr<CHook> GetHook(DWORD threadId);
    static std::shared_ptr<CHook> FindHook(DWORD threadId) noexcept;

    explicit CHook(DWORD threadId);
    ~CHook() override { TRACE(3, "%s", m_name.c_str()); }

    // On success the packet belongs to the message.
    bool Post(const HookPacket* packet) const noexcept
    {
        CScopedLock lock(m_lock);
        SetLastError(ERROR_INVALID_THREAD_ID);
        return !m_isClosed && PostThreadMessageA(m_threadId, g_hookMessage, reinterpret_cast<WPARAM>(this),
                                                 reinterpret_cast<LPARAM>(packet));
    }

    // On the hooked thread: takes no more packets, and lets go of those that wait.
    void Close() noexcept;

    void Unhook() noexcept { m_hook.Reset(); }

private:
    static LRESULT CALLBACK GetMsgProc(int code, WPARAM removal, LPARAM message) noexcept;
    void OnHookProc(MSG& message) const noexcept;

    const DWORD m_threadId;
    const UniqueKernelHandle m_thread;  // keeps the id from passing to another thread
    const std::string m_name;
    UniqueHandle<HHOOK, UnhookWindowsHookEx> m_hook;

    CCriticalSection m_lock;
    bool m_isClosed = false;  // written by the hooked thread alone
};

CHook::CHook(DWORD threadId)
    : m_threadId(threadId), m_thread(OpenThread(SYNCHRONIZE, FALSE, threadId)),
      m_name(Format("THREAD:%8.8lX::HOOK:%8.8X", threadId, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)))),
      m_hook(SetWindowsHookExA(WH_GETMESSAGE, GetMsgProc, nullptr, threadId))
{
    TRACE(3, "%s, hookMessage=%u", m_name.c_str(), g_hookMessage);
}

std::shared_ptr<CHook> CHook::FindHook(DWORD threadId) noexcept
{
    CScopedLock lock(g_hooksLock);
    const auto entry = g_hooks.find(threadId);
    return entry == g_hooks.end() ? nullptr : entry->second.lock();
}

std::shared_ptr<CHook> CHook::GetHook(DWORD threadId)
{
    CScopedLock lock(g_hooksLock);
    if (auto hook = FindHook(threadId))
        return hook;

    auto hook = std::make_shared<CHook>(threadId);
    if (!hook->m_hook || g_hookMessage == 0) {
        LOG_ERROR("Could not hook thread %lu, so it will get no events. Error code=%lu.", threadId, GetLastError());
        return nullptr;
    }
    std::erase_if(g_hooks, [](const auto& entry) { return entry.second.expired(); });
    g_hooks[threadId] = hook;
    return hook;
}

LRESULT CHook::GetMsgProc(int code, WPARAM removal, LPARAM message) noexcept
{
    const std::shared_ptr<CHook> hook = FindHook(GetCurrentThreadId());
    if (hook && code == HC_ACTION && (removal & PM_REMOVE))
        hook->OnHookProc(*std::bit_cast<MSG*>(message));
    return CallNextHookEx(nullptr, code, removal, message);
}

void CHook::OnHookProc(MSG& message) const noexcept
{
    if (message.message != g_hookMessage || message.wParam != reinterpret_cast<WPARAM>(this))
        return;

    // Cleared, so that no later hook can take the packet a second time.
    message.wParam = 0;
    const std::unique_ptr<HookPacket> packet(std::bit_cast<HookPacket*>(std::exchange(message.lParam, 0)));
    if (!m_isClosed && FAILED(com::Guard(packet->handler)))
        TRACE_ERROR("Exception in OnHookMessage");
}

void CHook::Close() noexcept
{
    {
        CScopedLock lock(m_lock);
        m_isClosed = true;
    }
    for (MSG message; PeekMessageA(&message, nullptr, g_hookMessage, g_hookMessage, PM_REMOVE);) {
    }
}

void CloseHookOfThread() noexcept
{
    if (const std::shared_ptr<CHook> hook = CHook::FindHook(GetCurrentThreadId()))
        hook->Close();
}

void RemoveThreadHooks() noexcept
{
    CScopedLock lock(g_hooksLock);
    for (const auto& [threadId, entry] : g_hooks) {
        if (const std::shared_ptr<CHook> hook = entry.lock())
            hook->Unhook();
    }
}

void CThreadHook::Attach(DWORD threadId)
{
    if (!m_hook && threadId != 0)
        m_hook = CHook::GetHook(threadId);
}

HRESULT CThreadHook::Post(com::ObjectRoot& target, UINT message, std::function<void()> handler)
{
    auto packet = std::make_unique<HookPacket>(HookPacket{.handler = std::move(handler)});
    if (!m_hook || !target.TryAddRef())
        return E_FAIL;
    packet->target.reset(&target);

    if (m_hook->Post(packet.get())) {
        std::ignore = packet.release();
        return S_OK;
    }
    LOG_WARNING("Could not post message 0x%X to the client thread. Error code=%lu.", message, GetLastError());
    Discard(std::move(packet));
    return E_FAIL;
}

}  // namespace tarsk
