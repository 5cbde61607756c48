// client info: the recorder's description, and the names and states of its inputs and relays.
#include <cstdio>

#include "client/CommandLine.h"
#include "client/Plugin.h"

namespace client {
namespace {

// A text may end in the carriage return of the recorder's reply line.
void PrintField(const char* label, const std::string& text)
{
    std::printf("%-10s%s\n", label, text.substr(0, text.find_first_of("\r\n")).c_str());
}

void PrintDevice(const ComPtr<IDeviceInfo>& info)
{
    PrintField("Name:", Get(info, &IDeviceInfo::get_Name));
    PrintField("Model:", Get(info, &IDeviceInfo::get_Description));
    PrintField("Firmware:", Get(info, &IDeviceInfo4::get_SoftwareVersion));
    PrintField("Address:", Get(info, &IDeviceInfo::get_IPAddress));
    PrintField("MAC:", Get(info, &IDeviceInfo::get_MacAddress));
}

std::string Describe(const ComPtr<IVideoInput>& input)
{
    return Get(input, &IVideoInput::get_Name) +
           (Get(input, &IVideoInput::GetSignalState) ? " (signal" : " (no signal") +
           (Get(input, &IVideoInput::GetMotionState) ? ", motion" : "") +
           (Get(input, &IVideoInput::GetAlarmState) ? ", alarm)" : ")");
}

std::string Describe(const ComPtr<IAudioInput>& input)
{
    return Get(input, &IAudioInput::get_Name);
}

std::string Describe(const ComPtr<IAlarmInput>& input)
{
    return Get(input, &IAlarmInput::get_Name) + (Get(input, &IAlarmInput::GetState) ? " (on)" : " (off)");
}

std::string Describe(const ComPtr<IRelay>& relay)
{
    return Get(relay, &IRelay::get_Name) + (Get(relay, &IRelay::GetState) ? " (on)" : " (off)");
}

template <class Collection>
void PrintItems(const char* kind, const ComPtr<Collection>& collection)
{
    int place = 0;
    for (const auto& item : Items(collection))
        std::printf("%s %d: %s\n", kind, ++place, Describe(item).c_str());
}

void Info(const CommandLine& line)
{
    const auto proxy = Connect(line.Url());
    PrintDevice(Get(proxy, &IDeviceProxy::get_Info));
    PrintItems("Video input", Get(proxy, &IDeviceProxy::get_VideoInputs));
    PrintItems("Audio input", Get(proxy, &IDeviceProxy::get_AudioInputs));
    PrintItems("Alarm input", Get(proxy, &IDeviceProxy::get_AlarmInputs));
    PrintItems("Relay", Get(proxy, &IDeviceProxy::get_Relays));
    com::Check(proxy->Disconnect());
}

const Command kInfo("info", "Prints the recorder's description, and the names and states of its inputs and relays.",
                    {kUrl}, Info);

}  // namespace
}  // namespace client
