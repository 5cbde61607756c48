/*
 * Offers the host a single live audio stream for one channel. Reads and writes of the encoder,
 * coding and volume go to CDataStream, and their outcome passes through Logged on its way back to
 * the host. StreamAt builds the stream from the init record when it is first asked for, so
 * Initialize has to come before that.
 */
#include "foundation/log/Log.h"
#include "streaming/DataStream.h"
#include "streaming/IiLiveStream.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// Unlike the other data streams, it logs what is read and set.
class CoDataStreamLiveAudio : public CDataStream {
public:
    CoDataStreamLiveAudio() : CDataStream(mteAudio) { AddConnectionPoint<_IOpenLiveStreamEvents>(); }

    HRESULT get_Encoder(long* encoder) noexcept override
    {
        return Logged(TARSK_LOG_SITE, CDataStream::get_Encoder(encoder), "encoder", encoder);
    }
    HRESULT put_Encoder(long encoder) noexcept override
    {
        return Logged(TARSK_LOG_SITE, CDataStream::put_Encoder(encoder), "encoder", &encoder);
    }
    HRESULT get_Coding(CodingEnum* coding) noexcept override
    {
        return Logged(TARSK_LOG_SITE, CDataStream::get_Coding(coding), "coding", coding);
    }
    HRESULT put_Coding(CodingEnum coding) noexcept override
    {
        return Logged(TARSK_LOG_SITE, CDataStream::put_Coding(coding), "coding", &coding);
    }
    HRESULT get_Volume(long* volume) noexcept override
    {
        return Logged(TARSK_LOG_SITE, CDataStream::get_Volume(volume), "volume", volume);
    }
    HRESULT put_Volume(long volume) noexcept override
    {
        return Logged(TARSK_LOG_SITE, CDataStream::put_Volume(volume), "volume", &volume);
    }

private:
    // The base call is an argument, so it has finished before this body runs, and a getter's
    // pointer already holds the new value. After a failure the value is not read, since the
    // pointer may be null or its target unset.
    template <class Value>
    static HRESULT Logged(const LogSite& where, HRESULT result, const char* name, const Value* value) noexcept
    {
        if (SUCCEEDED(result))
            WriteLog(LogLevel::Operate, where, "%s=%d.", name, static_cast<int>(*value));
        return result;
    }

    REFCLSID ClassId() const noexcept override { return CLSID_CoDataStreamLiveAudio; }

    ComPtr<IUnknown> StreamAt(ULONG index) override
    {
        // Audio has one stream, so index 1 and up give null.
        if (index != 0)
            return nullptr;
        if (!m_stream)
            m_stream = CreateLiveStream({Init(), Init().channel, StreamLogicalType::Audio});
        return m_stream;
    }

    ComPtr<IiLiveStream> m_stream;
};

}  // namespace

ComPtr<IiDataStream> CreateDataStreamLiveAudio()
{
    return com::Make<CoDataStreamLiveAudio>();
}

}  // namespace tarsk
