#include "streaming/ReplayStream.h"

namespace tarsk {
namespace {

// Its items come on the connection that another stream of the channel has had opened.
class CoReplayStreamAudio final : public CReplayStream {
public:
    explicit CoReplayStreamAudio(const DataStreamInit& init) : CReplayStream(init, StreamLogicalType::Audio) {}
};

}  // namespace

ComPtr<IOpenReplayStream> CreateReplayStreamAudio(const DataStreamInit& init)
{
    return com::Make<CoReplayStreamAudio>(init);
}

}  // namespace tarsk
