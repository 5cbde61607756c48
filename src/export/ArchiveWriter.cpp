#include "export/IiArchiveWriter.h"

#include <algorithm>

#include "export/IiCArchiveWriter.h"
#include "foundation/ThreadHook.h"
#include "foundation/WideText.h"
#include "foundation/com/Com.h"
#include "foundation/domain/Channels.h"
#include "foundation/domain/EventIds.h"
#include "foundation/log/Log.h"
#include "session/DeviceLock.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// The client's side of an export: passes calls on to its worker, and the worker's reports to the client's thread.
class CoArchiveWriter : public com::Object<com::Dual<IArchiveWriter>,
                                           com::Events<_IArchiveWriterEvents, IPropertyNotifySink>, com::ClassInfo>,
                        public CThreadHook,
                        private _IiCArchiveWriterEvents {
public:
    explicit CoArchiveWriter(const ArchiveWriterInit& init);

    HRESULT AddTrack(long trackId) noexcept override;
    HRESULT ClearTracks() noexcept override;
    HRESULT put_StartTime(DATE time) noexcept override;
    HRESULT get_StartTime(DATE* time) noexcept override;
    HRESULT put_EndTime(DATE time) noexcept override;
    HRESULT get_EndTime(DATE* time) noexcept override;
    HRESULT StartSizeEstimation() noexcept override;
    HRESULT StartRecording() noexcept override;
    HRESULT Cancel() noexcept override;
    HRESULT put_Filename(BSTR name) noexcept override;
    HRESULT get_Filename(BSTR* name) noexcept override;
    HRESULT get_Status(ArchiveWriterStatusEnum* status) noexcept override;
    HRESULT put_MaxFileSize(long size) noexcept override;
    HRESULT get_MaxFileSize(long* size) noexcept override;
    HRESULT put_Mode(ArchiveWriterModeEnum mode) noexcept override;
    HRESULT get_Mode(ArchiveWriterModeEnum* mode) noexcept override;

private:
    // The body of a setter.
    template <class Change>
    HRESULT ChangeSettings(Change change) noexcept
    {
        return Locked(*m_device, [&] {
            ArchiveSettings settings = m_worker->GetSettings();
            change(settings);
            m_worker->SetSettings(std::move(settings));
        });
    }

    // The body of a getter. This interface answers a null pointer with E_INVALIDARG.
    template <class Value>
    HRESULT ReturnSetting(Value* out, Value ArchiveSettings::*setting) noexcept
    {
        return out ? Locked(*m_device, [&] { *out = m_worker->GetSettings().*setting; }) : E_INVALIDARG;
    }

    void FinalRelease() noexcept override { m_worker->RemoveSink(this); }
    REFCLSID ClassId() const noexcept override { return CLSID_CoArchiveWriter; }

    void OnRecordingProgress(uint32_t percent) override
    {
        PostEvent(*this, kRecordingProgress, Source(), static_cast<int>(percent));
    }
    void OnEstimationProgress(uint32_t percent) override
    {
        PostEvent(*this, kEstimationProgress, Source(), static_cast<int>(percent));
    }
    void OnSizeEstimation(uint64_t bytes) override
    {
        PostEvent(*this, kSizeEstimation, Source(), static_cast<int64_t>(bytes));
    }
    IDispatch* Source() noexcept { return this; }

    static inline const EventMessage<_IArchiveWriterEvents> kRecordingProgress{
        "WM_ARCHIVEWRITER_RECORDINGPROGRESSEVENT", ArchiveWriterEvents::RecordingProgress};
    static inline const EventMessage<_IArchiveWriterEvents> kEstimationProgress{
        "WM_ARCHIVEWRITER_ESTIMATIONPROGRESSEVENT", ArchiveWriterEvents::EstimationProgress};
    static inline const EventMessage<_IArchiveWriterEvents> kSizeEstimation{"WM_ARCHIVEWRITER_SIZEESTIMATIONEVENT",
                                                                            ArchiveWriterEvents::SizeEstimation};

    const std::shared_ptr<IiProxyData> m_device;
    const std::shared_ptr<IiCArchiveWriter> m_worker;
};

CoArchiveWriter::CoArchiveWriter(const ArchiveWriterInit& init)
    : CThreadHook(GetCurrentThreadId()), m_device(init.device), m_worker(CreateArchiveWorker(init))
{
    m_worker->AddSink(this);
}

HRESULT CoArchiveWriter::AddTrack(long trackId) noexcept
{
    LOG_OPERATE("Track id=%ld.", trackId);
    // Another number would pick another camera's video, or none.
    if (!HasBit(AllChannels(std::min(m_device->GetChannelCount(), kMaxChannels)), trackId))
        return E_INVALIDARG;
    return ChangeSettings([&](ArchiveSettings& settings) { settings.trackMask |= Bit(trackId); });
}

HRESULT CoArchiveWriter::ClearTracks() noexcept
{
    LOG_ENTRY();
    return ChangeSettings([](ArchiveSettings& settings) { settings.trackMask = 0; });
}

HRESULT CoArchiveWriter::put_StartTime(DATE time) noexcept
{
    com::Guard([&] { LOG_OPERATE("Put start time=%s.", FormatDateTime(time, true).c_str()); });
    return ChangeSettings([&](ArchiveSettings& settings) { settings.start = time; });
}

HRESULT CoArchiveWriter::get_StartTime(DATE* time) noexcept
{
    const HRESULT result = ReturnSetting(time, &ArchiveSettings::start);
    if (SUCCEEDED(result))
        com::Guard([&] { LOG_OPERATE("Get start time=%s.", FormatDateTime(*time, true).c_str()); });
    return result;
}

HRESULT CoArchiveWriter::put_EndTime(DATE time) noexcept
{
    com::Guard([&] { LOG_OPERATE("Put end time=%s", FormatDateTime(time, true).c_str()); });
    return ChangeSettings([&](ArchiveSettings& settings) { settings.end = time; });
}

HRESULT CoArchiveWriter::get_EndTime(DATE* time) noexcept
{
    const HRESULT result = ReturnSetting(time, &ArchiveSettings::end);
    if (SUCCEEDED(result))
        com::Guard([&] { LOG_OPERATE("Get end time=%s.", FormatDateTime(*time, true).c_str()); });
    return result;
}

HRESULT CoArchiveWriter::StartSizeEstimation() noexcept
{
    LOG_ENTRY();
    return Locked(*m_device, [&] { return m_worker->StartSizeEstimation(); });
}

HRESULT CoArchiveWriter::StartRecording() noexcept
{
    LOG_ENTRY();
    return Locked(*m_device, [&] { return m_worker->StartRecording(); });
}

HRESULT CoArchiveWriter::Cancel() noexcept
{
    LOG_ENTRY();
    return Locked(*m_device, [&] { m_worker->Cancel(); });
}

HRESULT CoArchiveWriter::put_Filename(BSTR name) noexcept
{
    com::Guard([&] { LOG_OPERATE("File name=%s.", WideToUtf8(com::View(name)).c_str()); });
    return ChangeSettings([&](ArchiveSettings& settings) {
        settings.fileName = name ? std::optional<std::wstring>(name) : std::nullopt;
    });
}

HRESULT CoArchiveWriter::get_Filename(BSTR* name) noexcept
{
    if (!name)
        return E_INVALIDARG;
    *name = nullptr;
    return Locked(*m_device, [&] {
        const std::optional<std::wstring> kept = m_worker->GetSettings().fileName;
        LOG_OPERATE("Get file name=%s.", WideToUtf8(kept.value_or(L"")).c_str());
        return kept ? com::Return(name, *kept) : S_OK;
    });
}

HRESULT CoArchiveWriter::get_Status(ArchiveWriterStatusEnum* status) noexcept
{
    if (!status)
        return E_INVALIDARG;
    return Locked(*m_device, [&] {
        *status = m_worker->GetStatus();
        LOG_OPERATE("Get status=%d.", *status);
    });
}

HRESULT CoArchiveWriter::put_MaxFileSize(long size) noexcept
{
    LOG_OPERATE("Max file size=%ld.", size);
    return ChangeSettings([&](ArchiveSettings& settings) { settings.maxFileSize = size; });
}

HRESULT CoArchiveWriter::get_MaxFileSize(long* size) noexcept
{
    const HRESULT result = ReturnSetting(size, &ArchiveSettings::maxFileSize);
    if (SUCCEEDED(result))
        LOG_OPERATE("Get max file size=%ld.", *size);
    return result;
}

HRESULT CoArchiveWriter::put_Mode(ArchiveWriterModeEnum mode) noexcept
{
    LOG_OPERATE("Put mode=%d.", mode);
    return ChangeSettings([&](ArchiveSettings& settings) { settings.mode = mode; });
}

HRESULT CoArchiveWriter::get_Mode(ArchiveWriterModeEnum* mode) noexcept
{
    const HRESULT result = ReturnSetting(mode, &ArchiveSettings::mode);
    if (SUCCEEDED(result))
        LOG_OPERATE("Get mode=%d.", *mode);
    return result;
}

}  // namespace

ComPtr<IArchiveWriter> CreateArchiveWriter(const ArchiveWriterInit& init)
{
    return com::Make<CoArchiveWriter>(init);
}

}  // namespace tarsk
