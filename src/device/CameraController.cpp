#include "device/IiCameraController.h"

#include <atomic>

#include "device/IiQORCollection.h"
#include "device/PtzCommand.h"
#include "foundation/WideText.h"
#include "foundation/com/Com.h"
#include "foundation/domain/Models.h"
#include "foundation/log/Log.h"
#include "session/DeviceLock.h"

namespace tarsk {
namespace {

// A recorder cannot keep up with a joystick: only a stop may follow a request sooner than this.
constexpr std::chrono::milliseconds kRequestSpacing{601};

bool IsWithin(long speed, long limit)
{
    return speed >= -limit && speed <= limit;
}

// The pan, tilt and zoom control of one video input. It remembers each movement that runs, to be able to stop it.
class CoCameraController
    : public com::Object<com::Dual<ICameraController>, com::Dual<ICameraController2>, IiCameraController>,
      private _IiConnectorEvents {
public:
    void Initialize(const CameraControllerInit& init) override;

    HRESULT Iris(long speed) noexcept override { return DriveLens(m_iris, speed, "IrisLarge", "IrisSmall"); }
    HRESULT Focus(long speed) noexcept override { return DriveLens(m_focus, speed, "FocusNear", "FocusFar"); }
    HRESULT PTZ(long pan, long tilt, long zoom, PTZModeEnum mode) noexcept override;
    HRESULT GotoPreset(long preset) noexcept override { return preset < 0 ? E_FAIL : SendCommand(preset, cfcShot); }
    HRESULT SetPreset(long preset) noexcept override { return preset < 0 ? E_FAIL : SendCommand(preset, cfcSet); }
    HRESULT get_AuxCommands(IQORCollection**) noexcept override { return E_NOTIMPL; }
    HRESULT get_Parameters(BSTR*) noexcept override { return E_NOTIMPL; }
    HRESULT get_ModelNames(IQORCollection** names) noexcept override
    {
        return ReturnLocked(*m_init.device, names, m_modelNames);
    }
    HRESULT SetController(BSTR, BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT get_IsControllable(VARIANT_BOOL* value) noexcept override
    {
        return ReturnLocked(*m_init.device, value, m_init.isControllable);
    }
    HRESULT get_MaxAbsolutePanSpeed(long* speed) noexcept override
    {
        return ReturnLocked(*m_init.device, speed, kAbsoluteSpeedLimit);
    }
    HRESULT get_MinAbsolutePanSpeed(long* speed) noexcept override
    {
        return ReturnLocked(*m_init.device, speed, -kAbsoluteSpeedLimit);
    }
    HRESULT get_MaxAbsoluteTiltSpeed(long* speed) noexcept override
    {
        return ReturnLocked(*m_init.device, speed, kAbsoluteSpeedLimit);
    }
    HRESULT get_MinAbsoluteTiltSpeed(long* speed) noexcept override
    {
        return ReturnLocked(*m_init.device, speed, -kAbsoluteSpeedLimit);
    }
    HRESULT SendData(BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT SendData2(SAFEARRAY*) noexcept override { return E_NOTIMPL; }

    HRESULT SendCommand(long command, CommandFunctionCodeEnum function) noexcept override;

private:
    using Running = std::string_view;  // the code of a movement; empty when it does not run

    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;

    // A camera that cannot be moved at present ignores the call, which still succeeds.
    template <class Body>
    HRESULT WhenMovable(Body&& body) noexcept
    {
        return Locked(*m_init.device, [&] {
            if (m_init.isControllable && m_isConnected)
                body();
        });
    }

    HRESULT DriveLens(Running& running, long speed, const char* positiveCode, const char* negativeCode);
    void Start(Running& running, const PtzCommand& command);
    void Stop(Running& running);
    void SendPtzCommand(PtzAction action, const PtzCommand& command);

    CameraControllerInit m_init;
    ComPtr<IiQORCollection> m_modelNames;
    std::atomic<bool> m_isConnected = false;

    Running m_move;
    Running m_zoom;
    Running m_focus;
    Running m_iris;
    Deadline m_quietPeriod{std::chrono::milliseconds::zero()};
};

void CoCameraController::Initialize(const CameraControllerInit& init)
{
    m_init = init;
    m_modelNames = CreateQORCollection();
    m_modelNames->SetOwner(init.device);
    for (const std::string_view name : kModelNames)
        m_modelNames->Add(com::Variant(Utf8ToWide(name)));
    init.connector->AddSinkAndNotify(this);
}

void CoCameraController::FinalRelease() noexcept
{
    if (m_init.connector)
        m_init.connector->RemoveSink(this);
}

void CoCameraController::OnConnectionStateChanged(ConnectorState state, ConnectorResult)
{
    LOG_ENTRY();
    m_isConnected = state == ConnectorState::Connected;
}

HRESULT CoCameraController::PTZ(long pan, long tilt, long zoom, PTZModeEnum mode) noexcept
{
    const PtzScale scale = mode == ptzAbsolute ? PtzScale::Absolute : PtzScale::Normalized;
    const long limit = mode == ptzAbsolute ? kAbsoluteSpeedLimit : kNormalizedSpeedLimit;
    if ((mode != ptzAbsolute && mode != ptzNormalized) || !IsWithin(pan, limit) || !IsWithin(tilt, limit) ||
        !IsWithin(zoom, limit))
        return E_INVALIDARG;

    return WhenMovable([&] {
        if (pan != 0 || tilt != 0) {
            Start(m_move, MovePanTilt(pan, tilt, scale));
            m_zoom = {};
        } else if (zoom == 0) {
            Stop(m_move);
            Stop(m_zoom);
        }
        if (zoom != 0)
            Start(m_zoom, {zoom > 0 ? "ZoomTele" : "ZoomWide", 0, zoom});
    });
}

HRESULT CoCameraController::SendCommand(long command, CommandFunctionCodeEnum function) noexcept
{
    return WhenMovable([&] {
        switch (function) {
        case cfcOff: return SendPtzCommand(PtzAction::Start, {"AuxOff", command, 0});
        case cfcOn: return SendPtzCommand(PtzAction::Start, {"AuxOn", command, 0});
        case cfcShot: return SendPtzCommand(PtzAction::Start, {"GotoPreset", 0, command});
        case cfcSet: return SendPtzCommand(PtzAction::Start, {"SetPreset", 0, command});
        }
    });
}

HRESULT CoCameraController::DriveLens(Running& running, long speed, const char* positiveCode, const char* negativeCode)
{
    if (!IsWithin(speed, kNormalizedSpeedLimit))
        return E_INVALIDARG;

    return WhenMovable([&] {
        if (speed != 0)
            Start(running, {speed > 0 ? positiveCode : negativeCode, 0, speed});
        else
            Stop(running);
    });
}

void CoCameraController::Start(Running& running, const PtzCommand& command)
{
    running = command.code;
    SendPtzCommand(PtzAction::Start, command);
}

void CoCameraController::Stop(Running& running)
{
    if (!running.empty())
        SendPtzCommand(PtzAction::Stop, {std::exchange(running, {})});
}

void CoCameraController::SendPtzCommand(PtzAction action, const PtzCommand& command)
{
    if (action != PtzAction::Stop && !m_quietPeriod.HasPassed())
        return;
    m_init.asyncCommand->PostCommand(PtzPath(action, m_init.channel, command));
    m_quietPeriod = Deadline(kRequestSpacing);
}

}  // namespace

ComPtr<IiCameraController> CreateCameraController()
{
    return com::Make<CoCameraController>();
}

}  // namespace tarsk
