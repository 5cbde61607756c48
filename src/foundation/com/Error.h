// Inside the plug-in a failure may be an exception; at the COM boundary it is an HRESULT.
#pragma once

#include <exception>
#include <type_traits>

#include "foundation/Win32.h"

namespace tarsk::com {

class Error : public std::exception {
public:
    explicit Error(HRESULT result) noexcept;

    HRESULT Result() const noexcept { return m_result; }
    const char* what() const noexcept override { return m_text; }

private:
    HRESULT m_result;
    char m_text[sizeof "HRESULT 0x00000000"];
};

inline void Check(HRESULT result)
{
    if (FAILED(result))
        throw Error(result);
}

// The result that stands for the exception being handled.
HRESULT CurrentExceptionResult() noexcept;

// Runs the body of a COM method that may throw. A body without a result gives S_OK.
template <class Body>
HRESULT Guard(Body&& body) noexcept
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (...) {
        return CurrentExceptionResult();
    }
}

}  // namespace tarsk::com
