/*
 * Counts the threads and handles of this process and compares a later count with an earlier one.
 * The constructor takes the thread count and the size of the handle table from the system's
 * process list, then tries each place of that table. IsRestored takes a fresh count on each look,
 * once both modules say that they can unload, and looks again while messages are pumped until one
 * look succeeds or the time runs out.
 */
#include "support/Footprint.h"

#include <bit>
#include <stdexcept>
#include <vector>

#include "client/Plugin.h"

#include <winternl.h>

namespace tarsk::test {
namespace {

// The result is a copy of one entry. Its pointers into the local list, such as the image name, do
// not outlive this function, so only its numbers may be used.
SYSTEM_PROCESS_INFORMATION DescribeThisProcess()
{
    std::vector<std::byte> list;
    // A buffer that is too small makes the call report the size it needs, and the loop goes round
    // again. Doubling leaves room for processes that start in between: a need of 40,000 bytes gets
    // 80,000.
    for (ULONG size = sizeof(SYSTEM_PROCESS_INFORMATION); size > list.size();) {
        list.resize(size_t{2} * size);
        NtQuerySystemInformation(SystemProcessInformation, list.data(), static_cast<ULONG>(list.size()), &size);
    }
    for (const std::byte* entry = list.data();;) {
        const auto& process = *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(entry);
        if (HandleToULong(process.UniqueProcessId) == GetCurrentProcessId())
            return process;
        // Entries differ in length and are chained by offsets, with zero in the last one.
        if (process.NextEntryOffset == 0)
            throw std::runtime_error("the system does not list this process");
        entry += process.NextEntryOffset;
    }
}

// Wine has no count of a process's handles, only the size of their table, so each place in it is tried. Its list of
// all handles is no way out: reading that while another program starts or ends brings down the Wine server.
size_t CountHandles(ULONG tableSize)
{
    constexpr uintptr_t kStep = 4;
    size_t count = 0;
    // Handle values are multiples of four and zero is none, so a table size of 3 tries 4, 8 and
    // 12.
    for (uintptr_t place = 1; place <= tableSize; ++place) {
        DWORD flags = 0;
        count += GetHandleInformation(std::bit_cast<HANDLE>(place * kStep), &flags);
    }
    return count;
}

}  // namespace

Footprint::Footprint(size_t spareHandles) : m_spareHandles(spareHandles)
{
    const SYSTEM_PROCESS_INFORMATION process = DescribeThisProcess();
    m_threads = process.NumberOfThreads;
    m_handles = CountHandles(process.HandleCount);
}

testing::AssertionResult Footprint::IsRestored(std::chrono::milliseconds timeout) const
{
    testing::AssertionResult result = testing::AssertionSuccess();
    const auto look = [&] {
        if (!client::CanUnload())
            return testing::AssertionFailure() << "an object or a thread of the plug-in is left";
        if (!client::CanUnload(L"LumoraHost.dll"))
            return testing::AssertionFailure() << "an object of the host is left";
        // Only handles have a margin: from 100 with one spare, 101 passes and 102 does not.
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
