// The streams from which the host pulls replayed items. The init record's `extra` is the playback controller.
#pragma once

#include <optional>

#include "streaming/IiDataStream.h"

namespace tarsk {

struct IiReplayStreamMetadata : com::Internal {
    // Of the oldest item that the host has yet to take.
    virtual std::optional<uint64_t> GetWaitingItemNumber() const noexcept = 0;
};

struct IiReplayStreamVideo : com::Internal {
    // From now on no frame is handed out before its metadata. The caller holds the device lock.
    virtual void SetLinkedStream(ComPtr<IiReplayStreamMetadata> metadata) noexcept = 0;
};

ComPtr<IiReplayStreamVideo> CreateReplayStreamVideo(const DataStreamInit& init);
ComPtr<IiReplayStreamMetadata> CreateReplayStreamMetadata(const DataStreamInit& init);
ComPtr<IOpenReplayStream> CreateReplayStreamAudio(const DataStreamInit& init);
ComPtr<IOpenReplayStream> CreateReplayStreamVCD(const DataStreamInit& init);

}  // namespace tarsk
