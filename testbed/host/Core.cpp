// The host's core, time values and tracing.
#include <atomic>
#include <string>

#include "host/Host.h"

namespace lumora {
namespace {

class Core : public com::Object<IOpenCore> {
public:
    HRESULT CreateLiveDataStream(IDataStream* source, ILiveDataStream** stream) override
    {
        return com::ReturnFrom(stream, [&] {
            // A null source ends the call here with E_POINTER, before a stream is made around it.
            com::Check(source ? S_OK : E_POINTER);
            return MakeLiveDataStream(source);
        });
    }

    HRESULT CreateBuffer(IBuffer** buffer) override { return com::ReturnFrom(buffer, MakeBuffer); }
};

class Time : public com::Object<com::Dual<ITime64>> {
public:
    HRESULT get_UTC(DATE* utc) override { return com::Return(utc, m_utc.load()); }
    HRESULT put_UTC(DATE utc) override { return Store(m_utc, utc); }

private:
    // A DATE is a double that counts days from 30 December 1899, so 1.5 is noon on the 31st. Being
    // atomic, it is read and written whole without a lock.
    std::atomic<DATE> m_utc = 0.0;
};

// One level for the whole process, so that a client reads and changes what the plug-in has set.
std::atomic<long> g_traceLevel = 0;

// The level is shared but the component name belongs to the object: after put_Level(3) on one
// object every other one reads 3, while its name stays as it was.
class TraceLevel : public com::Object<com::Dual<IHostTraceLevel>> {
public:
    HRESULT get_Component(BSTR* name) override { return com::Return(name, m_component); }
    HRESULT put_Component(BSTR name) override { return Store(m_component, com::View(name)); }
    HRESULT get_Level(long* level) override { return com::Return(level, g_traceLevel.load()); }
    HRESULT put_Level(long level) override { return Store(g_traceLevel, level); }

private:
    std::wstring m_component;
};

}  // namespace

ComPtr<IUnknown> CreateCore()
{
    return MakeUnknown<Core>();
}

ComPtr<IUnknown> CreateTime()
{
    return MakeUnknown<Time>();
}

ComPtr<IUnknown> CreateTraceLevel()
{
    return MakeUnknown<TraceLevel>();
}

ComPtr<IUnknown> CreateTraceObject()
{
    // com::Object alone is enough for this interface, so it has no class here.
    return MakeUnknown<com::Object<IHostTraceObject>>();
}

}  // namespace lumora
