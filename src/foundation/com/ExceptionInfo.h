#pragma once

#include "foundation/Win32.h"

namespace tarsk::com {

// Owns the texts of an EXCEPINFO.
struct ExceptionInfo : EXCEPINFO {
    ExceptionInfo() noexcept : EXCEPINFO{} {}
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    ~ExceptionInfo();

    // Makes this the thread's error object.
    void Raise() noexcept;
};

// Describes a failed call: its result, and what the thread's error object says, if there is one.
HRESULT FillExcepInfo(HRESULT result, EXCEPINFO* info) noexcept;

}  // namespace tarsk::com
