#include "foundation/com/Error.h"

#include <cstdio>
#include <new>

namespace tarsk::com {

Error::Error(HRESULT result) noexcept : m_result(result)
{
    std::snprintf(m_text, sizeof m_text, "HRESULT 0x%08lX", result);
}

HRESULT CurrentExceptionResult() noexcept
{
    try {
        throw;
    } catch (const Error& error) {
        return error.Result();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace tarsk::com
