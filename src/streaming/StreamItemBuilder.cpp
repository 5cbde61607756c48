#include "streaming/StreamItemBuilder.h"

#include "foundation/WideText.h"
#include "foundation/com/Automation.h"
#include "foundation/domain/ItemValues.h"
#include "foundation/h264/ItemCorrection.h"
#include "session/IiProxyCore.h"

namespace tarsk {
namespace {

struct Payload {
    ComPtr<IBuffer> buffer;
    ComPtr<IWriteableStream> writer;
};

Payload CreatePayload()
{
    Payload payload;
    if (const ComPtr<IiProxyCore> core = GetProxyCore())
        payload.buffer = core->CreateBuffer();
    TARSK_CHECK(payload.buffer ? payload.buffer->CreateWriteableStream(payload.writer.Put()) : E_POINTER);
    TARSK_CHECK(payload.writer ? S_OK : E_POINTER);
    return payload;
}

ComPtr<IBuffer> CopyToHost(std::span<const uint8_t> bytes)
{
    const Payload payload = CreatePayload();
    TARSK_CHECK(payload.writer->Write(bytes.data(), static_cast<ULONG>(bytes.size())));
    return payload.buffer;
}

uint32_t FlagsOf(const FrameInfo& frame) noexcept
{
    return frame.isKeyFrame ? sifKeyItem : sifDeltaItem;
}

}  // namespace

ComPtr<IiStreamItem> StreamItemBuilder::Video(DATE time, const FrameInfo& frame, std::span<uint8_t> bytes,
                                              const std::optional<h264::StartCodeList>& startCodes, bool isMarked)
{
    const std::span<uint8_t> corrected =
        ItemCorrection({frame.width, frame.height}, bytes, frame.isKeyFrame, m_correctionBuffer);
    const bool isAsFound = startCodes && corrected.data() == bytes.data();
    PluginPatchVideoNALUDelimiters(corrected, frame.isKeyFrame, isAsFound ? &*startCodes : nullptr);
    bytes = corrected;
    return CreateStreamItem({CODING_H264, time, FlagsOf(frame) | (isMarked ? sifMarked : 0), CopyToHost(bytes)});
}

ComPtr<IiStreamItem> StreamItemBuilder::Metadata(DATE time, const FrameInfo& frame, size_t frameLength)
{
    const Payload payload = CreatePayload();
    if (m_device->CopyChannelName(frame.channel, m_inputName)) {
        const DeviceTexts& texts = TextsOf(m_device->GetLoginData());
        const auto metadata = m_metadataFactory.Create<IMediaItemMetadata>();
        TARSK_CHECK(metadata->SetItemFlags(MapItemFlags(frame.flags)));
        TARSK_CHECK(metadata->SetExtendedFlags(0));
        TARSK_CHECK(metadata->SetInputName(InputNameText(frame.channel, m_inputName)));
        TARSK_CHECK(metadata->SetMacAddress(texts.macAddress.Get()));
        TARSK_CHECK(metadata->SetDeviceName(texts.deviceName.Get()));
        TARSK_CHECK(metadata->SetText(m_noText.Get()));
        TARSK_CHECK(metadata->SetTimeOffset(m_device->GetTimeOffsetAt(time)));
        TARSK_CHECK(metadata->SetStreamRate(ComputeStreamRate(frame.width, frame.height, frameLength)));
        TARSK_CHECK(metadata->WriteTo(payload.writer.Get()));
    }
    return CreateStreamItem({CODING_FrameMetadata, time, FlagsOf(frame), payload.buffer});
}

const StreamItemBuilder::DeviceTexts& StreamItemBuilder::TextsOf(std::shared_ptr<const LoginData> login)
{
    if (login != m_deviceTexts.login) {
        m_deviceTexts = {.macAddress = com::Bstr(Utf8ToWide(login->macAddress)),
                         .deviceName = com::Bstr(Utf8ToWide(login->dvrName))};
        m_deviceTexts.login = std::move(login);
    }
    return m_deviceTexts;
}

BSTR StreamItemBuilder::InputNameText(uint32_t channel, const std::wstring& name)
{
    if (channel >= m_inputNames.size())
        m_inputNames.resize(channel + 1);
    InputName& input = m_inputNames[channel];
    if (!input.text || name != input.name) {
        input.text = com::Bstr(name);
        input.name = name;
    }
    return input.text.Get();
}

ComPtr<IiStreamItem> StreamItemBuilder::Audio(DATE time, const AudioItemHeader& header, std::span<const uint8_t> bytes)
{
    const GUID& coding = header.coding == kAudioCodingMuLaw ? CODING_G711MuLaw : CODING_G711ALaw;
    return CreateStreamItem({coding, time, sifKeyItem, CopyToHost(bytes)});
}

ComPtr<IiStreamItem> StreamItemBuilder::GapFirst(DATE time)
{
    return CreateStreamItem({CODING_GapStart, time});
}

ComPtr<IiStreamItem> StreamItemBuilder::GapSecond(DATE time)
{
    return CreateStreamItem({CODING_GapEnd, time});
}

}  // namespace tarsk
