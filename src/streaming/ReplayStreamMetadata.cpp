#include "foundation/log/Log.h"
#include "streaming/ReplayStream.h"

namespace tarsk {
namespace {

// An item for each key frame, and the ends of gaps.
class CoReplayStreamMetadata final : public com::Extends<CReplayStream, IiReplayStreamMetadata> {
public:
    explicit CoReplayStreamMetadata(const DataStreamInit& init) : Extends(init, StreamLogicalType::Metadata) {}

    std::optional<uint64_t> GetWaitingItemNumber() const noexcept override { return Queue().FirstNumber(); }

    HRESULT MoveTo(ULONGLONG transactionId) noexcept override
    {
        return Locked(Device(), [&] {
            LOG_OPERATE("TransactionId=%llu.Go to time=%s.", transactionId, PlaybackTimeText().c_str());
            return CReplayStream::MoveTo(transactionId);
        });
    }

private:
    void OnAttaching(IiReplayStreamer& streamer, bool) override { streamer.EnableMetadata(); }
};

}  // namespace

ComPtr<IiReplayStreamMetadata> CreateReplayStreamMetadata(const DataStreamInit& init)
{
    return com::Make<CoReplayStreamMetadata>(init);
}

}  // namespace tarsk
