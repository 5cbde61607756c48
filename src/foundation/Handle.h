#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "foundation/Win32.h"

namespace tarsk {

// Owns one handle of the system and closes it with `Close`. Both null and all-ones stand for "none".
template <class T, auto Close>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T handle) noexcept : m_handle(IsAllOnes(handle) ? T{} : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Detach()) {}
    UniqueHandle& operator=(UniqueHandle other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    explicit operator bool() const noexcept { return m_handle != T{}; }
    T Get() const noexcept { return m_handle; }
    T Detach() noexcept { return std::exchange(m_handle, T{}); }

    void Reset() noexcept
    {
        if (*this)
            Close(Detach());
    }

    // For functions that return the handle through a parameter.
    T* Put() noexcept
    {
        Reset();
        return &m_handle;
    }

private:
    static bool IsAllOnes(T handle) noexcept { return std::bit_cast<intptr_t>(handle) == -1; }

    T m_handle{};
};

using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;
using UniqueSocket = UniqueHandle<SOCKET, closesocket>;

}  // namespace tarsk
