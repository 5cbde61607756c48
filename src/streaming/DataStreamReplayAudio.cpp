/*
 * Offers the host one replayed audio stream, created from the init record at the first request and
 * then reused.
 */
#include "streaming/DataStream.h"
#include "streaming/IiReplayStream.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

class CoDataStreamReplayAudio final : public CDataStream {
public:
    CoDataStreamReplayAudio() : CDataStream(mteAudio) {}

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoDataStreamReplayAudio; }

    ComPtr<IUnknown> StreamAt(ULONG index) override
    {
        // Any other index gives null, and leaves a stream that already exists untouched.
        if (index != 0)
            return nullptr;
        if (!m_audio)
            m_audio = CreateReplayStreamAudio(Init());
        return m_audio;
    }

    ComPtr<IOpenReplayStream> m_audio;
};

}  // namespace

ComPtr<IiDataStream> CreateDataStreamReplayAudio()
{
    return com::Make<CoDataStreamReplayAudio>();
}

}  // namespace tarsk
