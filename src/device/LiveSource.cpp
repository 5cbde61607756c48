#include "device/LiveSource.h"

#include "session/IiProxyCore.h"

namespace tarsk {
namespace {

constexpr long kTimingValue = 2000;  // what the host expects of every live stream

void ConfigureTiming(ILiveDataStream& wrapper)
{
    ComPtr<IMediaItemTimingReceiver> receiver;
    TARSK_CHECK(wrapper.get_TimingReceiver(receiver.Put()));
    ComPtr<IHostTimingSetting> setting;
    TARSK_CHECK(receiver.As<IHostTimingControl>()->get_Setting(setting.Put()));
    TARSK_CHECK(setting ? setting->put_Value(kTimingValue) : E_POINTER);
}

}  // namespace

void LiveSource::Build(const ComPtr<IiDataStream>& source, const DataStreamInit& init)
{
    source->Initialize(init);

    const ComPtr<IiProxyCore> core = GetProxyCore();
    const ComPtr<ILiveDataStream> wrapper = core ? core->CreateLiveDataStream(*source.As<IDataStream>()) : nullptr;
    if (!wrapper)
        return;

    ConfigureTiming(*wrapper);
    m_wrapper = wrapper.As<IDataStream>();
    m_source = source;
}

}  // namespace tarsk
