#pragma once

#include <memory>
#include <span>
#include <vector>

#include "foundation/HostObjects.h"
#include "foundation/com/Automation.h"
#include "session/IiProxyData.h"
#include "streaming/FrameFormat.h"
#include "streaming/IiStreamItem.h"

namespace tarsk {

// Turns packets into the items that the host takes. Each reader thread has its own.
// Every member throws when the host fails.
class StreamItemBuilder {
public:
    explicit StreamItemBuilder(std::shared_ptr<IiProxyData> device) noexcept : m_device(std::move(device)) {}

    // Corrects the aspect ratio of its parameter sets and replaces the start codes with lengths, which may change
    // `bytes`. `startCodes`, where the reader found them, spare a search of a frame that needs no correction.
    ComPtr<IiStreamItem> Video(DATE time, const FrameInfo& frame, std::span<uint8_t> bytes,
                               const std::optional<h264::StartCodeList>& startCodes, bool isMarked = false);

    // The payload is empty for a channel without a video input.
    ComPtr<IiStreamItem> Metadata(DATE time, const FrameInfo& frame, size_t frameLength);

    static ComPtr<IiStreamItem> Audio(DATE time, const AudioItemHeader& header, std::span<const uint8_t> bytes);
    static ComPtr<IiStreamItem> GapFirst(DATE time);
    static ComPtr<IiStreamItem> GapSecond(DATE time);

private:
    // The texts of every metadata item, kept as the host takes them: they change only with a login or a channel's
    // name, and a reader thread of many streams would otherwise make them anew for each frame.
    struct DeviceTexts {
        std::shared_ptr<const LoginData> login;
        com::Bstr macAddress;
        com::Bstr deviceName;
    };
    struct InputName {
        std::wstring name;
        com::Bstr text;
    };
    const DeviceTexts& TextsOf(std::shared_ptr<const LoginData> login);
    BSTR InputNameText(uint32_t channel, const std::wstring& name);

    std::shared_ptr<IiProxyData> m_device;
    HostFactory m_metadataFactory{CLSID_MediaItemMetadata};
    std::vector<uint8_t> m_correctionBuffer;
    DeviceTexts m_deviceTexts;
    std::vector<InputName> m_inputNames;
    std::wstring m_inputName;  // of the frame at hand, in storage that each frame reuses
    const com::Bstr m_noText{L""};
};

}  // namespace tarsk
