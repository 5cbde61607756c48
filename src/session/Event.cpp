#include "session/Event.h"

#include "foundation/WideText.h"
#include "foundation/com/Com.h"
#include "foundation/log/Log.h"
#include "session/DeviceLock.h"

namespace tarsk {
namespace {

// One thing that happened on a recorder.
class CoEvent : public com::Object<com::Dual<IEvent>> {
public:
    explicit CoEvent(EventInit init);

    HRESULT get_Type(EventTypeEnum* type) noexcept override;
    HRESULT get_Alarm(long* isAlarm) noexcept override;
    HRESULT get_State(long* state) noexcept override;
    HRESULT get_NValue(long* value) noexcept override;
    HRESULT get_StrValue(BSTR* description) noexcept override;

private:
    const EventInit m_event;
};

CoEvent::CoEvent(EventInit init) : m_event(std::move(init))
{
    const std::string text = Format("type=%d state=%ld value=%ld alarm=%d description='%s'", m_event.type,
                                    m_event.state, m_event.value, m_event.isAlarm, m_event.description.c_str());
    if (m_event.isAlarm)
        LOG_AND_TRACE(LogLevel::Operate, kTraceError, m_event.device->Host(), "Alarm Event: %s", text.c_str());
    else
        LOG_AND_TRACE(LogLevel::Operate, TraceAt(1), m_event.device->Host(), "Event: %s", text.c_str());
}

HRESULT CoEvent::get_Type(EventTypeEnum* type) noexcept
{
    LOG_DEBUG("Get event type:%d.", m_event.type);
    return ReturnLocked(*m_event.device, type, m_event.type);
}

HRESULT CoEvent::get_Alarm(long* isAlarm) noexcept
{
    LOG_DEBUG("Get event alarm flag:%d.(Value 1 is an alarm,0 is not an alarm.)", m_event.isAlarm);
    return ReturnLocked(*m_event.device, isAlarm, m_event.isAlarm);
}

HRESULT CoEvent::get_State(long* state) noexcept
{
    LOG_DEBUG("Get state:%ld.", m_event.state);
    return ReturnLocked(*m_event.device, state, m_event.state);
}

HRESULT CoEvent::get_NValue(long* value) noexcept
{
    LOG_DEBUG("Get new value:%ld.", m_event.value);
    return ReturnLocked(*m_event.device, value, m_event.value);
}

HRESULT CoEvent::get_StrValue(BSTR* description) noexcept
{
    LOG_DEBUG("Get string value:%s.", m_event.description.c_str());
    return Locked(*m_event.device, [&] { return com::Return(description, Utf8ToWide(m_event.description)); });
}

}  // namespace

ComPtr<IEvent> CreateDeviceEvent(EventInit init)
{
    return com::Make<CoEvent>(std::move(init));
}

}  // namespace tarsk
