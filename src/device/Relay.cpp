#include "device/IiRelay.h"

#include "device/StatusFollower.h"
#include "foundation/domain/EventIds.h"
#include "foundation/log/Log.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// The recorder's modes of an alarm output.
constexpr int kModeOn = 1;
constexpr int kModeOff = 2;

// One alarm output of the recorder. Its state follows the status channel, not SetState.
class CoRelay : public com::Extends<CStatusFollower<RelayInit, RelayStatus>, com::Dual<IRelay>, IiRelay,
                                    com::Events<_IRelayEvents>, com::ClassInfo> {
public:
    void Initialize(const RelayInit& init) override { StartFollowing(init); }

    HRESULT GetState(VARIANT_BOOL* state) noexcept override;
    HRESULT SetState(VARIANT_BOOL state) noexcept override;
    HRESULT get_Name(BSTR* name) noexcept override;
    HRESULT get_Enabled(VARIANT_BOOL* isEnabled) noexcept override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoRelay; }
    void OnSystemStatusChanged(const SystemStatus& status) override;

    static inline const EventMessage<_IRelayEvents> kStateChanged{"WM_RELAY_STATECHANGED", RelayEvents::StateChanged};
};

HRESULT CoRelay::GetState(VARIANT_BOOL* state) noexcept
{
    return Locked(Device(), [&] { return com::Return(state, Reported().value_or(RelayStatus{}).isActive); });
}

HRESULT CoRelay::SetState(VARIANT_BOOL state) noexcept
{
    LOG_OPERATE("State=%d.", state);
    return Locked(Device(), [&] {
        // No report ever tells of a relay beyond the sixth.
        const std::optional<RelayStatus> reported = Reported();
        if (!(reported ? reported->isControllable : m_init.device->GetUserRights().canSwitchRelays))
            return E_UNEXPECTED;

        const std::string command = Format("cgi-bin/configManager.cgi?action=setConfig&AlarmOut[%u].Mode=%d",
                                           m_init.index, state ? kModeOn : kModeOff);
        m_init.asyncCommand->PostCommand(command);
        LOG_OPERATE("Set dvr relay, cmd:%s.", command.c_str());
        return S_OK;
    });
}

HRESULT CoRelay::get_Name(BSTR* name) noexcept
{
    return ReturnLocked(Device(), name, m_init.name);
}

HRESULT CoRelay::get_Enabled(VARIANT_BOOL* isEnabled) noexcept
{
    return Locked(Device(), [&] {
        const bool isControllable = Reported().value_or(RelayStatus{}).isControllable;
        LOG_OPERATE("Enable=%d.", com::ToVariantBool(isControllable));
        return com::Return(isEnabled, isControllable);
    });
}

void CoRelay::OnSystemStatusChanged(const SystemStatus& status)
{
    if (m_init.index >= status.relays.size())
        return;

    const RelayStatus now = status.relays[m_init.index];
    const std::optional<RelayStatus> before = Remember(now);

    if (!before || before->isControllable != now.isControllable)
        TRACE(2, "[%s] Relay %u: name='%s', new enabled='%s'", Host(), m_init.index, NarrowName().c_str(),
              now.isControllable ? "Is controllable" : "Is not controllable");
    if (!before || before->isActive != now.isActive) {
        TRACE(2, "[%s] Relay %u: name='%s', new state=%d", Host(), m_init.index, NarrowName().c_str(), now.isActive);
        PostEvent(*this, kStateChanged, static_cast<IRelay*>(this), now.isActive);
    }
}

}  // namespace

ComPtr<IiRelay> CreateRelay()
{
    return com::Make<CoRelay>();
}

}  // namespace tarsk
