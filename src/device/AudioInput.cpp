#include "device/IiAudioInput.h"

#include "device/LiveSource.h"
#include "foundation/com/Com.h"
#include "foundation/log/Log.h"
#include "session/DeviceLock.h"

namespace tarsk {
namespace {

// One audio input of the recorder.
class CoAudioInput : public com::Object<com::Dual<IAudioInput>, IiAudioInput> {
public:
    void Initialize(const AudioInputInit& init) override { m_init = init; }

    HRESULT get_Stream(IDataStream** stream) noexcept override;
    HRESULT get_Name(BSTR* name) noexcept override;

private:
    AudioInputInit m_init;
    LiveSource m_live;
};

HRESULT CoAudioInput::get_Stream(IDataStream** stream) noexcept
{
    LOG_ENTRY();
    return Locked(*m_init.device, [&] {
        return com::ReturnFrom(stream, [&] {
            if (!m_live.Stream())
                m_live.Build(CreateDataStreamLiveAudio(), {m_init, nullptr, m_init.index});
            return m_live.Stream();
        });
    });
}

HRESULT CoAudioInput::get_Name(BSTR* name) noexcept
{
    return ReturnLocked(*m_init.device, name, m_init.name);
}

}  // namespace

ComPtr<IiAudioInput> CreateAudioInput()
{
    return com::Make<CoAudioInput>();
}

}  // namespace tarsk
