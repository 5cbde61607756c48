#include "streaming/ReplayStream.h"

namespace tarsk {
namespace {

// Never has an item. It attaches as soon as it is started, whatever the playback mode.
class CoReplayStreamVCD final : public CReplayStream {
public:
    explicit CoReplayStreamVCD(const DataStreamInit& init) : CReplayStream(init, StreamLogicalType::Vcd) {}

    HRESULT StartStreaming() noexcept override
    {
        return Locked(Device(), [&] {
            TraceStart();
            ForgetPendingValues();
            CountStart(false);
        });
    }

    HRESULT StopStreaming() noexcept override
    {
        return Locked(Device(), [&] {
            TraceStop();
            CountStop();
        });
    }

private:
    bool PrepareNext() override { return true; }
};

}  // namespace

ComPtr<IOpenReplayStream> CreateReplayStreamVCD(const DataStreamInit& init)
{
    return com::Make<CoReplayStreamVCD>(init);
}

}  // namespace tarsk
