#include "foundation/com/Dual.h"

#include <vector>

#include "foundation/com/ExceptionInfo.h"

namespace tarsk::com {

HRESULT DispatchIdsOfNames(REFIID dual, LPOLESTR* names, UINT count, DISPID* ids) noexcept
{
    if (!names || !ids || count == 0 || !names[0])
        return E_INVALIDARG;

    return Guard([&] {
        // A property may also be asked for by the name of its accessor.
        std::vector<LPOLESTR> plainNames(names, names + count);
        for (const std::wstring_view prefix : {L"get_", L"put_"}) {
            if (std::wstring_view(names[0]).starts_with(prefix))
                plainNames[0] += prefix.size();
        }
        return LoadTypeInfo(dual)->GetIDsOfNames(plainNames.data(), count, ids);
    });
}

HRESULT DispatchInvoke(REFIID dual, void* object, DISPID id, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                       EXCEPINFO* exception, UINT* badArgument) noexcept
{
    return Guard([&] {
        SetErrorInfo(0, nullptr);
        ExceptionInfo raised;
        const HRESULT outcome = LoadTypeInfo(dual)->Invoke(object, id, flags, arguments, result, &raised, badArgument);
        if (outcome != DISP_E_EXCEPTION)
            return outcome;

        // The host expects the method's own result, which the type library has wrapped.
        const HRESULT own = FAILED(raised.scode) ? raised.scode : outcome;
        if (exception) {
            *exception = std::exchange<EXCEPINFO>(raised, {});
            FillExcepInfo(own, exception);
        }
        return own;
    });
}

}  // namespace tarsk::com
