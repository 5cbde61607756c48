/*
 * Carries error texts both ways between an EXCEPINFO, whose strings the destructor frees, and the
 * COM error object of the calling thread.
 */
#include "foundation/com/ExceptionInfo.h"

#include "foundation/com/Ptr.h"

namespace tarsk::com {

ExceptionInfo::~ExceptionInfo()
{
    SysFreeString(bstrSource);
    SysFreeString(bstrDescription);
    SysFreeString(bstrHelpFile);
}

void ExceptionInfo::Raise() noexcept
{
    // The pointer is cleared before the call, so a second Raise does not ask for the texts again.
    if (pfnDeferredFillIn)
        std::exchange(pfnDeferredFillIn, nullptr)(this);

    ComPtr<ICreateErrorInfo> error;
    if (FAILED(CreateErrorInfo(error.Put())))
        return;
    error->SetSource(bstrSource);
    error->SetDescription(bstrDescription);
    error->SetHelpFile(bstrHelpFile);
    error->SetHelpContext(dwHelpContext);
    SetErrorInfo(0, error.TryAs<IErrorInfo>().Get());
}

HRESULT FillExcepInfo(HRESULT result, EXCEPINFO* info) noexcept
{
    if (!info)
        return E_POINTER;
    info->pfnDeferredFillIn = nullptr;
    info->scode = result;

    // GetErrorInfo also takes the object away from the thread. Without one it returns S_FALSE, and
    // the text fields keep what the caller put there.
    if (ComPtr<IErrorInfo> error; GetErrorInfo(0, error.Put()) == S_OK) {
        error->GetSource(&info->bstrSource);
        error->GetDescription(&info->bstrDescription);
        error->GetHelpFile(&info->bstrHelpFile);
        error->GetHelpContext(&info->dwHelpContext);
    }
    return S_OK;
}

}  // namespace tarsk::com
