#include "foundation/HostObjects.h"

namespace tarsk {

ComPtr<IUnknown> HostFactory::CreateRunning()
{
    if (!m_factory)
        TARSK_CHECK(CoGetClassObject(m_id, CLSCTX_ALL, nullptr, __uuidof(IClassFactory), m_factory.PutVoid()));

    ComPtr<IUnknown> object;
    TARSK_CHECK(m_factory->CreateInstance(nullptr, __uuidof(IUnknown), object.PutVoid()));
    TARSK_CHECK(OleRun(object.Get()));
    return object;
}

ComPtr<ITime64> CreateHostTime(DATE utc)
{
    HostFactory times(CLSID_HostTime64);
    return CreateHostTime(times, utc);
}

ComPtr<ITime64> CreateHostTime(HostFactory& times, DATE utc)
{
    auto time = times.Create<ITime64>();
    TARSK_CHECK(time->put_UTC(utc));
    return time;
}

DATE UtcOf(ITime64& time)
{
    DATE utc = 0;
    TARSK_CHECK(time.get_UTC(&utc));
    return utc;
}

}  // namespace tarsk
