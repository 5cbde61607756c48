#include "foundation/HostObjects.h"

namespace tarsk {

ComPtr<IUnknown> HostFactory::CreateRunning()
{
    if (!m_factory)
        com::Check(CoGetClassObject(m_id, CLSCTX_ALL, nullptr, __uuidof(IClassFactory), m_factory.PutVoid()));

    ComPtr<IUnknown> object;
    com::Check(m_factory->CreateInstance(nullptr, __uuidof(IUnknown), object.PutVoid()));
    com::Check(OleRun(object.Get()));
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
    com::Check(time->put_UTC(utc));
    return time;
}

DATE UtcOf(ITime64& time)
{
    DATE utc = 0;
    com::Check(time.get_UTC(&utc));
    return utc;
}

}  // namespace tarsk
