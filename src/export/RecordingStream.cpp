#include "export/RecordingStream.h"

#include "foundation/WideText.h"
#include "foundation/com/Automation.h"
#include "foundation/h264/ItemCorrection.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr uint8_t kAudioCodingALaw = 8;

}  // namespace

CRecordingStream::CRecordingStream(uint8_t channel, ComPtr<ILmraMediaFileWriter> writer,
                                   std::shared_ptr<IiProxyData> device, std::string file)
    : m_channel(channel), m_writer(std::move(writer)), m_device(std::move(device)), m_file(std::move(file))
{
}

void CRecordingStream::CreateTrack()
{
    const auto descriptor = CreateHostObject<IMediaFileTrackDescriptor>(CLSID_MediaFileTrackDescriptor);
    TARSK_CHECK(descriptor->put_TrackID(m_channel));

    const std::optional<std::wstring> name = m_device->FindChannelName(m_channel);
    if (!name)
        TARSK_THROW(E_POINTER);
    TARSK_CHECK(descriptor->put_Name(com::Bstr(*name).Get()));
    TARSK_CHECK(descriptor->put_SourceID(m_channel));
    TARSK_CHECK(descriptor->put_HasVideo(VARIANT_TRUE));
    TARSK_CHECK(descriptor->put_HasAudio(VARIANT_TRUE));
    TARSK_CHECK(descriptor->put_SourceAddress(com::Bstr(Utf8ToWide(m_device->Host())).Get()));
    TARSK_CHECK(m_writer->AddTrackToFile(descriptor.Get()));
}

bool CRecordingStream::WriteVideoItem(const FrameInfo& info, std::span<uint8_t> frame, DATE time)
{
    if (info.isKeyFrame)
        BeginGroup();
    if (!m_group.IsOpen())
        return false;

    PluginPatchVideoNALUDelimiters(frame, info.isKeyFrame);
    const Time90k unitTime = VideoUnitTime(time);
    constexpr int kZoneBits = 0x7F;
    LOG_DEBUG("timestamp=%s, dstBit=%d.utcBit=%d", FormatDateTime(time, true).c_str(), unitTime.Dst().count(),
              unitTime.Zone().count() & kZoneBits);
    m_group.AppendVideo(unitTime, info.flags, frame);
    return true;
}

void CRecordingStream::WriteAudioItem(uint8_t coding, std::span<const uint8_t> codes, DATE time)
{
    if (!m_group.IsOpen() || (coding != kAudioCodingALaw && coding != kAudioCodingMuLaw))
        return;
    m_group.AppendAudio(DateToTime90k(time), m_device->GetLoginData()->audioSampleRate,
                        coding == kAudioCodingALaw ? G711Law::ALaw : G711Law::MuLaw, codes);
}

void CRecordingStream::FlushAll()
{
    if (m_group.IsOpen())
        TARSK_CHECK(MakeMediaFileSample());
    m_group.Clear();
}

void CRecordingStream::BeginGroup()
{
    FlushAll();
    m_group.Begin(m_channel, m_device->FindChannelName(m_channel).value_or(L"ERROR"),
                  Utf8ToWide(m_device->GetLoginData()->dvrName));
}

Time90k CRecordingStream::VideoUnitTime(DATE time) const
{
    const std::chrono::seconds offset(m_device->GetTimeOffset());
    const bool isDst = m_device->IsBeInDst(InstantToDate(DateToInstant(time) + offset));
    return Time90k(DateToTime90k(time).Ticks(), duration_cast<QuarterHours>(offset), isDst ? kDstBias : HalfHours());
}

// A step that fails skips the later ones, each of which still logs its line.
HRESULT CRecordingStream::MakeMediaFileSample()
{
    // A fresh copy of each group would halve the export's speed. The array outlives the sample that was given it.
    const com::BorrowedSafeArray payload(m_group.Bytes());
    ComPtr<ILmraMediaFileSample> sample;
    HRESULT result = com::Guard([&] { sample = m_samples.Create<ILmraMediaFileSample>(); });
    if (FAILED(result))
        LOG_ERROR("LmraMediaFileSample/CreateInstance failed.");

    if (SUCCEEDED(result))
        result = sample->SetTimestamp(CBase2000Time(Time90kToDate(m_group.StartTime())).GetTicks());
    if (FAILED(result))
        LOG_ERROR("LmraMediaFileSample/SetTimestamp failed.");

    if (SUCCEEDED(result))
        result = sample->SetFlags(0, VARIANT_TRUE, VARIANT_TRUE);
    if (FAILED(result))
        LOG_ERROR("LmraMediaFileSample/SetFlags failed.");

    if (SUCCEEDED(result))
        result = sample->SetPayloadData(payload.Get());
    if (FAILED(result))
        LOG_ERROR("LmraMediaFileSample/SetPayloadData failed.");

    if (SUCCEEDED(result))
        result = m_writer->WriteSample(m_channel, sample.Get());
    if (FAILED(result))
        LOG_ERROR("Failed: a group of channel %d is not written to \"%s\", HRESULT 0x%08lX.", m_channel, m_file.c_str(),
                  result);
    m_hasWritten |= SUCCEEDED(result);
    return result;
}

}  // namespace tarsk
