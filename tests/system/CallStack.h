// Where another thread of this process is, for a report of what it was waiting for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarsk::test {

// Takes the return addresses of a thread, innermost first. The thread is stopped only while its stack is copied, so
// that nothing here waits for a lock which it may hold. Empty when it cannot be stopped. One at a time.
class StackSampler {
public:
    // Where the calling thread's stack ends.
    static uintptr_t ThisStackBase();

    std::vector<void*> Sample(DWORD threadId, uintptr_t stackBase);

private:
    std::vector<std::byte> m_copy = std::vector<std::byte>(size_t{1} << 20);
};

// "tarsk::CoProxy::Connect(wchar_t*, long, ConnectResultEnum*, IDeviceProxy**)", from the symbols or the exports of
// the module's file; otherwise the module and the offset.
std::string NameOf(void* address);

// Whether the address lies in the module of this name, such as L"TarskProxy.dll".
bool IsIn(void* address, const wchar_t* module);

}  // namespace tarsk::test
