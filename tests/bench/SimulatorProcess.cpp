#include "bench/SimulatorProcess.h"

#include <filesystem>
#include <stdexcept>

#include "foundation/Module.h"
#include "foundation/WideText.h"

namespace bench {

using tarsk::UniqueKernelHandle;

SimulatorProcess::SimulatorProcess(const std::string& options)
{
    UniqueKernelHandle itsInput, itsOutput;
    CreatePipe(itsInput.Put(), m_input.Put(), nullptr, 0);
    CreatePipe(m_output.Put(), itsOutput.Put(), nullptr, 0);
    for (const HANDLE handle : {itsInput.Get(), itsOutput.Get()})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    const auto program = std::filesystem::path(tarsk::GetThisModulePath()).replace_filename("simulator.exe");
    std::wstring command = L"simulator " + tarsk::Utf8ToWide(options);
    STARTUPINFOW startup{.cb = sizeof startup,
                         .dwFlags = STARTF_USESTDHANDLES,
                         .hStdInput = itsInput.Get(),
                         .hStdOutput = itsOutput.Get(),
                         .hStdError = GetStdHandle(STD_ERROR_HANDLE)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        throw std::runtime_error("could not start the simulator");
    const UniqueKernelHandle thread(process.hThread);
    m_process = UniqueKernelHandle(process.hProcess);
}

SimulatorProcess::~SimulatorProcess()
{
    m_input.Reset();
    WaitForSingleObject(m_process.Get(), INFINITE);
}

std::string SimulatorProcess::NextUrl()
{
    std::string url;
    char character = 0;
    for (DWORD count = 0; ReadFile(m_output.Get(), &character, 1, &count, nullptr); url += character) {
        if (character == '\n')
            return url;
    }
    throw std::runtime_error("the simulator named no recorder");
}

}  // namespace bench
