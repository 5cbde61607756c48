#include "foundation/RuntimeTls.h"

#include <array>
#include <atomic>
#include <span>

#include <pthread.h>

#include "foundation/Sync.h"

namespace tarsk {
namespace {

using Destructor = void (*)(void*);

class RuntimeTls {
public:
    ~RuntimeTls()
    {
        for (const Key& key : Keys())
            TlsFree(key.slot);
    }

    void RunOnce(pthread_once_t& isDone, void (*routine)())
    {
        CScopedLock lock(m_lock);
        if (!std::exchange(isDone, true))
            routine();
    }

    int CreateKey(pthread_key_t& key, Destructor destructor) noexcept
    {
        CScopedLock lock(m_lock);
        if (m_count == m_keys.size() || (key = TlsAlloc()) == TLS_OUT_OF_INDEXES)
            return EAGAIN;
        m_keys[m_count] = {key, destructor};
        ++m_count;
        return 0;
    }

    void FreeValuesOfThread() const noexcept
    {
        for (const Key& key : Keys()) {
            if (void* value = TlsGetValue(key.slot); value && key.destructor) {
                TlsSetValue(key.slot, nullptr);
                key.destructor(value);
            }
        }
    }

private:
    struct Key {
        DWORD slot;
        Destructor destructor;
    };

    std::span<const Key> Keys() const noexcept { return std::span(m_keys).first(m_count); }

    CCriticalSection m_lock;
    std::array<Key, 4> m_keys{};  // the runtime needs one
    std::atomic<size_t> m_count = 0;
};

// Built before the runtime's own statics, and destroyed after them.
[[gnu::init_priority(101)]] RuntimeTls g_tls;

}  // namespace

void FreeRuntimeTlsOfThread() noexcept
{
    g_tls.FreeValuesOfThread();
}

}  // namespace tarsk

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's names
extern "C" int __wrap_pthread_once(pthread_once_t* isDone, void (*routine)())
{
    tarsk::g_tls.RunOnce(*isDone, routine);
    return 0;
}

extern "C" int __wrap_pthread_key_create(pthread_key_t* key, tarsk::Destructor destructor)
{
    return tarsk::g_tls.CreateKey(*key, destructor);
}

extern "C" void* __wrap_pthread_getspecific(pthread_key_t key)
{
    const DWORD lastError = GetLastError();
    void* const value = TlsGetValue(key);
    SetLastError(lastError);
    return value;
}

extern "C" int __wrap_pthread_setspecific(pthread_key_t key, const void* value)
{
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}
// NOLINTEND(bugprone-reserved-identifier)
