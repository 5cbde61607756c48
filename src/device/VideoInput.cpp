#include "device/IiVideoInput.h"

#include "device/IiCameraController.h"
#include "device/LiveSource.h"
#include "device/StatusFollower.h"
#include "foundation/domain/EventIds.h"
#include "foundation/log/Log.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// What the input answers before the first report.
constexpr ChannelStatus kUnknownStatus{.isCovert = true, .hasSignal = true, .hasMotion = true, .isInAlarm = true};

VideoInputStateEnum ToInputState(const ChannelStatus& status)
{
    return static_cast<VideoInputStateEnum>((status.isInAlarm ? visAlarm : visNone) |
                                            (status.hasMotion ? visMotion : visNone) |
                                            (status.hasSignal ? visNone : visVideoLoss));
}

// One camera input of the recorder. It makes its stream and its camera controller when they are first asked for.
class CoVideoInput
    : public com::Extends<CStatusFollower<VideoInputInit, ChannelStatus>, com::Dual<IVideoInput2, IVideoInput>,
                          IiVideoInput, com::Events<_IVideoInputEvents, _IVideoInputStateEvents, IPropertyNotifySink>,
                          com::ClassInfo> {
public:
    void Initialize(const VideoInputInit& init) override { StartFollowing(init); }

    HRESULT get_Stream(IDataStream** stream) noexcept override;
    HRESULT get_Name(BSTR* name) noexcept override;
    HRESULT get_Brightness(long* brightness) noexcept override;
    HRESULT put_Brightness(long) noexcept override { return E_NOTIMPL; }
    HRESULT get_Contrast(long* contrast) noexcept override;
    HRESULT put_Contrast(long) noexcept override { return E_NOTIMPL; }
    HRESULT get_CameraController(ICameraController** controller) noexcept override;
    HRESULT GetSignalState(VARIANT_BOOL* state) noexcept override
    {
        return ReturnFlag(state, &ChannelStatus::hasSignal);
    }
    HRESULT GetMotionState(VARIANT_BOOL* state) noexcept override
    {
        return ReturnFlag(state, &ChannelStatus::hasMotion);
    }
    HRESULT GetAlarmState(VARIANT_BOOL* state) noexcept override
    {
        return ReturnFlag(state, &ChannelStatus::isInAlarm);
    }
    HRESULT CreateStream(IDataStream** stream) noexcept override;

    HRESULT GetRecordingState(RecordingStateEnum* state) noexcept override { return state ? E_NOTIMPL : E_POINTER; }
    HRESULT GetVideoInputState(VideoInputStateEnum* state) noexcept override;
    HRESULT GetMotionDetectorsState(long* id, long* value) noexcept override
    {
        return id && value ? E_NOTIMPL : E_POINTER;
    }

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoVideoInput; }
    void OnSystemStatusChanged(const SystemStatus& status) override;

    ChannelStatus Status() const { return Reported().value_or(kUnknownStatus); }
    HRESULT ReturnFlag(VARIANT_BOOL* state, bool ChannelStatus::*flag) noexcept;
    ComPtr<IiCameraController> Controller();
    ComPtr<IDataStream> BuildStream();

    static inline const EventMessage<_IVideoInputEvents> kSignalStateChanged{"WM_VIDEOINPUT_SIGNALSTATECHANGED",
                                                                             VideoInputEvents::SignalStateChanged};
    static inline const EventMessage<_IVideoInputStateEvents> kVideoInputStateChanged{
        "WM_VIDEOINPUTSTATECHANGED", VideoInputStateEvents::VideoInputStateChanged};

    ComPtr<IiCameraController> m_controller;
    LiveSource m_live;
};

HRESULT CoVideoInput::get_Stream(IDataStream** stream) noexcept
{
    return Locked(Device(), [&] {
        return com::ReturnFrom(stream, [&] { return m_live.Stream() ? m_live.Stream() : BuildStream(); });
    });
}

HRESULT CoVideoInput::CreateStream(IDataStream** stream) noexcept
{
    return Locked(Device(), [&] {
        return com::ReturnFrom(stream, [&] {
            if (m_live.Stream())
                TARSK_THROW(E_FAIL);
            return BuildStream();
        });
    });
}

HRESULT CoVideoInput::get_Name(BSTR* name) noexcept
{
    return ReturnLocked(Device(), name, m_init.name);
}

HRESULT CoVideoInput::get_Brightness(long* brightness) noexcept
{
    LOG_OPERATE("Get brightness=%d.", m_init.brightness);
    return ReturnLocked(Device(), brightness, m_init.brightness);
}

HRESULT CoVideoInput::get_Contrast(long* contrast) noexcept
{
    LOG_OPERATE("Get contrast=%d.", m_init.contrast);
    return ReturnLocked(Device(), contrast, m_init.contrast);
}

HRESULT CoVideoInput::get_CameraController(ICameraController** controller) noexcept
{
    return Locked(Device(), [&] { return com::ReturnFrom(controller, [&] { return Controller(); }); });
}

HRESULT CoVideoInput::GetVideoInputState(VideoInputStateEnum* state) noexcept
{
    return Locked(Device(), [&] {
        const VideoInputStateEnum current = ToInputState(Status());
        LOG_OPERATE("Get video input state=%d.", current);
        return com::Return(state, current);
    });
}

HRESULT CoVideoInput::ReturnFlag(VARIANT_BOOL* state, bool ChannelStatus::*flag) noexcept
{
    return Locked(Device(), [&] { return com::Return(state, Status().*flag); });
}

ComPtr<IiCameraController> CoVideoInput::Controller()
{
    if (!m_controller) {
        ComPtr<IiCameraController> controller = CreateCameraController();
        controller->Initialize({m_init, m_init.asyncCommand, m_init.index, m_init.isPtzCapable});
        m_controller = std::move(controller);
    }
    return m_controller;
}

ComPtr<IDataStream> CoVideoInput::BuildStream()
{
    const DataStreamInit init{m_init, Controller(), m_init.index};
    m_live.Build(CreateDataStreamLiveVideo(), init);
    if (!m_live.Stream())
        TARSK_THROW(E_POINTER);
    return m_live.Stream();
}

void CoVideoInput::OnSystemStatusChanged(const SystemStatus& status)
{
    if (m_init.index >= status.channels.size())
        return;

    const ChannelStatus now = status.channels[m_init.index];
    const std::optional<ChannelStatus> before = Remember(now);
    m_init.device->SetCovertState(m_init.index, now.isCovert);

    const auto traceChange = [&](bool ChannelStatus::*flag, const char* what, const char* on, const char* off) {
        if (!before || *before.*flag != now.*flag)
            TRACE(2, "[%s] VideoInput %u: name='%s', new %s state='%s'", Host(), m_init.index, NarrowName().c_str(),
                  what, now.*flag ? on : off);
    };
    traceChange(&ChannelStatus::isCovert, "covert", "Covert", "Not covert");
    traceChange(&ChannelStatus::hasSignal, "signal", "Signal", "Videoloss");
    traceChange(&ChannelStatus::hasMotion, "motion", "Motion", "No motion");
    traceChange(&ChannelStatus::isInAlarm, "alarm", "Alarm", "No alarm");

    if (!before || ToInputState(*before) != ToInputState(now)) {
        IVideoInput* const source = this;
        PostEvent(*this, kSignalStateChanged, source, now.hasSignal, now.hasMotion, now.isInAlarm);
        PostEvent(*this, kVideoInputStateChanged, source, ToInputState(now));
    }
}

}  // namespace

ComPtr<IiVideoInput> CreateVideoInput()
{
    return com::Make<CoVideoInput>();
}

}  // namespace tarsk
