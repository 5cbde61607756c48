#include "bench/SimulatorProcess.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "foundation/Module.h"
#include "foundation/WideText.h"

namespace bench {
namespace {

constexpr timeval kPatience{.tv_sec = 120};

// The places of the simulators that are running, each of which the scripts may give a Wine server of its own.
std::mutex g_slotsLock;
std::set<int> g_slots;

}  // namespace

SimulatorProcess::Slot::Slot()
{
    const std::scoped_lock lock(g_slotsLock);
    while (g_slots.contains(number))
        ++number;
    g_slots.insert(number);
}

SimulatorProcess::Slot::~Slot()
{
    const std::scoped_lock lock(g_slotsLock);
    g_slots.erase(number);
}

namespace {

// A recorder has a machine of its own, and so the simulator may have a Wine server of its own: the scripts give a
// command that runs it under a prefix of the slot's, which its "{slot}" names. Otherwise its requests and the
// plug-in's queue for one server.
std::wstring CommandLine(int slot, uint16_t port, const std::string& options)
{
    const std::string control = " --control " + std::to_string(port) + ' ' + options;
    if (const char* given = std::getenv("TARSK_SIMULATOR_COMMAND")) {
        std::string command = given;
        constexpr std::string_view kSlot = "{slot}";
        if (const size_t place = command.find(kSlot); place != std::string::npos)
            command.replace(place, kSlot.size(), std::to_string(slot));
        return tarsk::Utf8ToWide(command + control);
    }
    const auto program = std::filesystem::path(tarsk::GetThisModulePath()).replace_filename("simulator.exe");
    return L'"' + program.native() + L'"' + tarsk::Utf8ToWide(control);
}

}  // namespace

SimulatorProcess::SimulatorProcess(const std::string& options)
{
    const sim::Socket listener(SOCK_STREAM, IPPROTO_TCP);
    listener.Bind("127.0.0.1", 0);
    sim::Require(listen(listener.Get(), 1) == 0, "listen");

    std::wstring command = CommandLine(m_slot.number, listener.Port(), options);
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("could not start the simulator");
    const tarsk::UniqueKernelHandle thread(process.hThread);
    m_process = tarsk::UniqueKernelHandle(process.hProcess);

    fd_set waiting{};
    FD_SET(listener.Get(), &waiting);
    timeval patience = kPatience;
    if (select(0, &waiting, nullptr, nullptr, &patience) != 1)
        throw std::runtime_error("the simulator has not called");
    m_control.emplace(accept(listener.Get(), nullptr, nullptr));
}

SimulatorProcess::~SimulatorProcess()
{
    m_control.reset();
    WaitForSingleObject(m_process.Get(), INFINITE);
}

std::string SimulatorProcess::ReadLine()
{
    std::string line;
    for (char character = 0; recv(m_control->Get(), &character, 1, 0) == 1; line += character) {
        if (character == '\n')
            return line;
    }
    throw std::runtime_error("the simulator has stopped talking");
}

void SimulatorProcess::Stall(int recorder, int streams)
{
    Tell("stall " + std::to_string(recorder) + ' ' + std::to_string(streams));
    if (ReadLine() != "stalling")
        throw std::runtime_error("the simulator has not made ready to stall");
}

void SimulatorProcess::WaitUntilStalled()
{
    if (ReadLine() != "stalled")
        throw std::runtime_error("The recorder has not stalled.");
}

void SimulatorProcess::Restart(int recorder)
{
    Tell("restart " + std::to_string(recorder));
}

void SimulatorProcess::Drop(int recorder, const std::string& match)
{
    Tell("drop " + std::to_string(recorder) + ' ' + match);
}

void SimulatorProcess::Tell(const std::string& line)
{
    const std::string bytes = line + '\n';
    sim::Require(send(m_control->Get(), bytes.data(), static_cast<int>(bytes.size()), 0) == std::ssize(bytes), "send");
}

}  // namespace bench
