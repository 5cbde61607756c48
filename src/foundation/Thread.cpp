#include "foundation/Thread.h"

#include <memory>

#include "foundation/Handle.h"
#include "foundation/Module.h"
#include "foundation/ThreadHook.h"
#include "foundation/com/Apartment.h"
#include "foundation/com/Error.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

using UniqueLibrary = UniqueHandle<HMODULE, FreeLibrary>;

struct ThreadStart : CTrackedObject {
    std::function<void()> body;
    UniqueLibrary library;
};

// The failure reporter names the line that threw.
void Run(const std::function<void()>& body) noexcept
{
    if (const HRESULT error = com::Guard(body); FAILED(error))
        LOG_ERROR("A thread ended with error 0x%08lX.", error);
}

DWORD WINAPI ThreadMain(void* argument)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    {
        // What the body holds is released in here too.
        const com::Apartment apartment(COINIT_MULTITHREADED);
        Run(std::exchange(start->body, nullptr));
        CloseHookOfThread();
    }
    const HMODULE library = start->library.Detach();
    start.reset();
    FreeLibraryAndExitThread(library, 0);
}

}  // namespace

void StartThread(std::function<void()> body)
{
    auto start = std::make_unique<ThreadStart>();
    start->body = std::move(body);
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(GetThisModule()),
                            start->library.Put()) ||
        !UniqueKernelHandle(CreateThread(nullptr, 0, ThreadMain, start.get(), 0, nullptr)))
        TARSK_THROW(HRESULT_FROM_WIN32(GetLastError()));
    std::ignore = start.release();  // the thread owns it now
}

}  // namespace tarsk
