#include "device/IiAlarmInput.h"

#include "device/StatusFollower.h"
#include "foundation/domain/EventIds.h"
#include "foundation/log/Log.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// One alarm contact of the recorder. SetState changes its sensor type; its state follows the status channel.
class CoAlarmInput : public com::Extends<CStatusFollower<AlarmInputInit, bool>, com::Dual<IAlarmInput>, IiAlarmInput,
                                         com::Events<_IAlarmInputEvents>, com::ClassInfo> {
public:
    void Initialize(const AlarmInputInit& init) override { StartFollowing(init); }

    HRESULT GetState(VARIANT_BOOL* state) noexcept override;
    HRESULT get_Name(BSTR* name) noexcept override;
    HRESULT get_IsControllable(VARIANT_BOOL* isControllable) noexcept override;
    HRESULT SetState(VARIANT_BOOL state) noexcept override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoAlarmInput; }
    void OnSystemStatusChanged(const SystemStatus& status) override;

    static inline const EventMessage<_IAlarmInputEvents> kStateChanged{"WM_ALARMINPUT_STATECHANGED",
                                                                       AlarmInputEvents::StateChanged};
};

HRESULT CoAlarmInput::GetState(VARIANT_BOOL* state) noexcept
{
    return Locked(Device(), [&] { return com::Return(state, Reported().value_or(false)); });
}

HRESULT CoAlarmInput::get_Name(BSTR* name) noexcept
{
    return ReturnLocked(Device(), name, m_init.name);
}

HRESULT CoAlarmInput::get_IsControllable(VARIANT_BOOL* isControllable) noexcept
{
    return ReturnLocked(Device(), isControllable, m_init.isControllable);
}

HRESULT CoAlarmInput::SetState(VARIANT_BOOL state) noexcept
{
    LOG_ENTRY();
    return Locked(Device(), [&] {
        if (!m_init.isControllable)
            return E_UNEXPECTED;
        m_init.asyncCommand->PostSlowCommand(Format(
            "cgi-bin/configManager.cgi?action=setConfig&Alarm[%u].SensorType=%s", m_init.index, state ? "NC" : "NO"));
        return S_OK;
    });
}

void CoAlarmInput::OnSystemStatusChanged(const SystemStatus& status)
{
    if (m_init.index >= status.channels.size())
        return;

    const bool isInAlarm = status.channels[m_init.index].isInAlarm;
    if (Remember(isInAlarm) == isInAlarm)
        return;

    TRACE(2, "[%s] AlarmInput %u: name='%s', new state='%s'", Host(), m_init.index, NarrowName().c_str(),
          isInAlarm ? "Alarm" : "No alarm");
    // The wording that readers of earlier logs look for, kept as it stands.
    LOG_OPERATE("test state=%d.", isInAlarm);
    PostEvent(*this, kStateChanged, static_cast<IAlarmInput*>(this), isInAlarm);
}

}  // namespace

ComPtr<IiAlarmInput> CreateAlarmInput()
{
    return com::Make<CoAlarmInput>();
}

}  // namespace tarsk
