#include "support/Footprint.h"

#include <algorithm>
#include <span>
#include <vector>

#include "client/Plugin.h"
#include "foundation/Handle.h"

#include <tlhelp32.h>
#include <winternl.h>

namespace tarsk::test {
namespace {

size_t CountThreads()
{
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    size_t count = 0;
    THREADENTRY32 thread{.dwSize = sizeof thread};
    for (BOOL isRead = Thread32First(snapshot.Get(), &thread); isRead; isRead = Thread32Next(snapshot.Get(), &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

// Under Wine, GetProcessHandleCount always says 0, so they are counted in the list of the whole system.
size_t CountHandles()
{
    std::vector<std::byte> bytes;
    for (ULONG size = sizeof(SYSTEM_HANDLE_INFORMATION); size > bytes.size();) {
        bytes.resize(size_t{2} * size);
        NtQuerySystemInformation(SystemHandleInformation, bytes.data(), static_cast<ULONG>(bytes.size()), &size);
    }
    const auto& list = *reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(bytes.data());
    return std::ranges::count(std::span(list.Handle, list.Count), GetCurrentProcessId(),
                              &SYSTEM_HANDLE_ENTRY::OwnerPid);
}

}  // namespace

Footprint::Footprint(size_t spareHandles)
    : m_threads(CountThreads()), m_handles(CountHandles()), m_spareHandles(spareHandles)
{
}

testing::AssertionResult Footprint::IsRestored(std::chrono::milliseconds timeout) const
{
    testing::AssertionResult result = testing::AssertionSuccess();
    const auto look = [&] {
        if (!client::CanUnload())
            return testing::AssertionFailure() << "an object or a thread of the plug-in is left";
        if (!client::CanUnload(L"LumoraHost.dll"))
            return testing::AssertionFailure() << "an object of the host is left";
        if (const Footprint now; now.m_threads > m_threads || now.m_handles > m_handles + m_spareHandles) {
            return testing::AssertionFailure() << now.m_threads << " threads and " << now.m_handles << " handles, from "
                                               << m_threads << " and " << m_handles;
        }
        return testing::AssertionSuccess();
    };
    client::PumpUntil([&] { return static_cast<bool>(result = look()); }, timeout);
    return result;
}

}  // namespace tarsk::test
