/*
 * Puts a checking free in place of the one that a library imports, and measures what is in use on
 * all heaps of the process. A block freed through it is validated, filled with one byte value and
 * parked in a ring that all threads share; the block that it pushes out is checked for writes
 * since then and really freed. MeasureHeaps empties the ring first, or parked blocks would count
 * as in use.
 */
#include "system/Heaps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "foundation/Win32.h"

#include <malloc.h>

namespace tarsk::test {
namespace {

constexpr unsigned char kFreedFill = 0xEE;  // no pointer that is made of it leads anywhere
// With 16384 slots, no more than 512 MiB is held back at a time.
constexpr size_t kLargestHeldBack = 32 * 1024;

std::array<std::atomic<void*>, 16 * 1024> g_heldBack;
std::atomic<size_t> g_frees;

void Require(bool isSound)
{
    if (!isSound)
        RaiseException(STATUS_HEAP_CORRUPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

std::span<unsigned char> CheckedBytes(void* block)
{
    Require(HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, block));
    return {static_cast<unsigned char*>(block), _msize(block)};
}

void FreeHeldBack(void* block)
{
    if (!block)
        return;
    // Each byte equals the next; memcmp is fast also in a program that is not optimized.
    const auto bytes = CheckedBytes(block);
    // For a block of one byte, memcmp compares nothing and the first test decides.
    Require(bytes.front() == kFreedFill && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
    std::free(block);
}

void CheckedFree(void* block)
{
    const size_t size = block ? CheckedBytes(block).size() : 0;
    // An empty block has no byte to fill or to check later.
    if (size == 0 || size > kLargestHeldBack)
        return std::free(block);
    std::memset(block, kFreedFill, size);
    // The exchange gives the older block to exactly one thread. Free number 16384, counted from 0,
    // takes slot 0 again and releases the block of free number 0.
    FreeHeldBack(g_heldBack[g_frees++ % g_heldBack.size()].exchange(block));
}

std::span<void*> ImportedAddressesOf(HMODULE library)
{
    auto* const base = reinterpret_cast<std::byte*>(library);
    const auto* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& table = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    return {reinterpret_cast<void**>(base + table.VirtualAddress), table.Size / sizeof(void*)};
}

std::vector<HANDLE> AllHeaps()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
    GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    return heaps;
}

// With its checks on, Wine holds back the blocks that were freed last, and lists them as in use.
void FlushFreedBlocks(HANDLE heap)
{
    constexpr int kHeldBack = 1024;
    for (int count = 0; count < kHeldBack; ++count)
        HeapFree(heap, 0, HeapAlloc(heap, 0, 1));
}

}  // namespace

bool AreHeapChecksOn()
{
    constexpr unsigned char kTailFill = 0xAB;
    auto* const block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 1));
    const bool hasTail = block[1] == kTailFill;  // within the smallest block that a heap hands out
    HeapFree(GetProcessHeap(), 0, block);
    return hasTail;
}

void CheckFreesOf(const wchar_t* library)
{
    const auto imports = ImportedAddressesOf(GetModuleHandleW(library));
    DWORD protection = 0;
    // The loader may have left the table read-only, and the replacement below writes to it.
    VirtualProtect(imports.data(), imports.size_bytes(), PAGE_READWRITE, &protection);

    auto* const checked = reinterpret_cast<void*>(CheckedFree);
    std::ranges::replace(imports, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"msvcrt"), "free")),
                         checked);
    // Counts the new address, not the replacements, so a second call for a library that is still
    // loaded passes too.
    if (std::ranges::count(imports, checked) == 0)
        throw std::runtime_error("the library does not import free");
}

bool AreHeapsSound()
{
    return std::ranges::all_of(AllHeaps(), [](HANDLE heap) { return HeapValidate(heap, 0, nullptr); });
}

HeapUse MeasureHeaps()
{
    for (std::atomic<void*>& block : g_heldBack)
        FreeHeldBack(block.exchange(nullptr));

    HeapUse use;
    for (const HANDLE heap : AllHeaps()) {
        FlushFreedBlocks(heap);
        // Other threads must not change the heap during the walk.
        HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                ++use.blocks;
                use.bytes += entry.cbData;
            }
        }
        HeapUnlock(heap);
    }
    return use;
}

}  // namespace tarsk::test
