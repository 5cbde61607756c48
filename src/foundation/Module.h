// The library or program that this code is linked into, and what keeps it from being unloaded.
#pragma once

#include <string>

#include "foundation/Win32.h"

namespace tarsk {

HMODULE GetThisModule() noexcept;
// Of a loaded module, or with null of the process's program.
std::wstring GetModulePath(HMODULE module);
std::wstring GetThisModulePath();

void LockModule() noexcept;
void UnlockModule() noexcept;
long GetModuleLockCount() noexcept;

// The base of every COM object and worker: while one exists, the library cannot be unloaded.
class CTrackedObject {
public:
    CTrackedObject() noexcept { LockModule(); }
    CTrackedObject(const CTrackedObject&) = delete;
    CTrackedObject& operator=(const CTrackedObject&) = delete;
    virtual ~CTrackedObject() { UnlockModule(); }
};

}  // namespace tarsk
