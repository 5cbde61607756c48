/*
 * Turns exceptions into HRESULTs at the COM boundary and tells an optional reporter about each
 * one.
 */
#include "foundation/com/Error.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace tarsk::com {
namespace {

std::atomic<FailureReporter> g_reporter = nullptr;

void Report(HRESULT result, const LogSite& where, const char* what) noexcept
{
    // The pointer is loaded once, so a change on another thread cannot come between the test and
    // the call.
    if (const FailureReporter reporter = g_reporter.load(std::memory_order_acquire))
        reporter(result, where, what);
}

}  // namespace

Error::Error(HRESULT result, const LogSite& where) noexcept : m_result(result), m_where(where)
{
    std::snprintf(m_text, sizeof m_text, "HRESULT 0x%08lX", result);
}

void SetFailureReporter(FailureReporter reporter) noexcept
{
    g_reporter.store(reporter, std::memory_order_release);
}

// Call it from a catch block: the bare throw ends the process when no exception is being handled.
// The handlers for Error and bad_alloc must precede the one for std::exception, their base, or it
// would take both.
HRESULT CurrentExceptionResult() noexcept
{
    try {
        throw;
    } catch (const Error& error) {
        Report(error.Result(), error.Where(), nullptr);
        return error.Result();
    } catch (const std::bad_alloc& error) {
        Report(E_OUTOFMEMORY, {}, error.what());
        return E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        Report(E_FAIL, {}, error.what());
        return E_FAIL;
    } catch (...) {
        Report(E_FAIL, {}, "an unknown exception");
        return E_FAIL;
    }
}

}  // namespace tarsk::com
