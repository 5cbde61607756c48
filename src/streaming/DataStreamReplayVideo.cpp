/*
 * Offers the host three replay streams of one channel, each created at its first request. Whenever
 * one is asked for, the video stream, if there is one, is linked anew to the metadata stream.
 */
#include "streaming/DataStream.h"
#include "streaming/IiReplayStream.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// The order is the host's numbering: 0, 1 and 2.
enum StreamIndex : ULONG { kVideoIndex, kVcdIndex, kMetadataIndex };

class CoDataStreamReplayVideo final : public CDataStream {
public:
    CoDataStreamReplayVideo() : CDataStream(mteVideo) {}

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoDataStreamReplayVideo; }

    ComPtr<IUnknown> StreamAt(ULONG index) override
    {
        switch (index) {
        case kVideoIndex: return GetOrCreate(m_video, CreateReplayStreamVideo);
        case kVcdIndex: return GetOrCreate(m_vcd, CreateReplayStreamVCD);
        case kMetadataIndex: return GetOrCreate(m_metadata, CreateReplayStreamMetadata);
        default: return nullptr;
        }
    }

    template <class Stream>
    ComPtr<Stream> GetOrCreate(ComPtr<Stream>& stream, ComPtr<Stream> (*create)(const DataStreamInit&))
    {
        if (!stream)
            stream = create(Init());
        // Runs after creation, so either order works: if index 2 comes first, the link is made
        // when index 0 follows. SetLinkedStream needs the device lock.
        if (m_video)
            m_video->SetLinkedStream(m_metadata);
        return stream;
    }

    ComPtr<IiReplayStreamVideo> m_video;
    ComPtr<IOpenReplayStream> m_vcd;
    ComPtr<IiReplayStreamMetadata> m_metadata;
};

}  // namespace

ComPtr<IiDataStream> CreateDataStreamReplayVideo()
{
    return com::Make<CoDataStreamReplayVideo>();
}

}  // namespace tarsk
