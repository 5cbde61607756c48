// Inside the plug-in a failure may be an exception; at the COM boundary it is an HRESULT.
#pragma once

#include <exception>
#include <type_traits>

#include "foundation/Win32.h"
#include "foundation/log/LogSite.h"

namespace tarsk::com {

// A failed HRESULT, and where it was thrown when the thrower said so (see TARSK_CHECK and TARSK_THROW).
class Error : public std::exception {
public:
    explicit Error(HRESULT result, const LogSite& where = {}) noexcept;

    HRESULT Result() const noexcept { return m_result; }
    const LogSite& Where() const noexcept { return m_where; }
    const char* what() const noexcept override { return m_text; }

private:
    HRESULT m_result;
    LogSite m_where;
    char m_text[sizeof "HRESULT 0x00000000"];
};

inline void Check(HRESULT result, const LogSite& where = {})
{
    if (FAILED(result))
        throw Error(result, where);
}

// Told of every exception that a Guard turns into its HRESULT: the result, where it began when that is known, and
// the text of an exception that is not an Error (null for an Error). Like the rest of a Guard, it must not throw.
using FailureReporter = void (*)(HRESULT result, const LogSite& where, const char* what) noexcept;

// The plug-in points this at its log; the stand-in host and the tests leave it unset.
void SetFailureReporter(FailureReporter reporter) noexcept;

// The result that stands for the exception being handled. Tells the failure reporter.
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

// Throws a failed result, with the place of the call, so that the log names the line where the failure began.
#define TARSK_CHECK(result) ::tarsk::com::Check((result), TARSK_LOG_SITE)
#define TARSK_THROW(result) throw ::tarsk::com::Error((result), TARSK_LOG_SITE)
