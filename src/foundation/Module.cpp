#include "foundation/Module.h"

#include <atomic>

#include "foundation/Recycler.h"

// The linker's name for the first byte of the image.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier)

namespace tarsk {
namespace {

constexpr DWORD kLongestPath = 32768;

std::atomic<long> g_lockCount = 0;

}  // namespace

HMODULE GetThisModule() noexcept
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring GetModulePath(HMODULE module)
{
    std::wstring path(kLongestPath, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), kLongestPath));
    return path;
}

std::wstring GetThisModulePath()
{
    return GetModulePath(GetThisModule());
}

void LockModule() noexcept
{
    ++g_lockCount;
}

void UnlockModule() noexcept
{
    if (--g_lockCount == 0)
        ReleaseRecycledStorage();
}

long GetModuleLockCount() noexcept
{
    return g_lockCount;
}

}  // namespace tarsk
