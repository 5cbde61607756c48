// How a host drives replay streams. Every function here throws when a call fails.
#pragma once

#include "client/Calls.h"

namespace client {

// The indexes of a replay data stream's streams; an audio data stream has the first only.
inline constexpr ULONG kReplayMedia = 0, kReplayVcd = 1, kReplayMetadata = 2;

inline constexpr long kNormalRate = 100;

// Streams of one controller play in step.
ComPtr<IPlaybackController> MakeController();

ComPtr<IMediaSession> OpenSession(const ComPtr<IDeviceProxy>& proxy, long track,
                                  const ComPtr<IPlaybackController>& controller = MakeController());

ComPtr<IOpenReplayStream> ReplayStreamOf(const ComPtr<IDataStream>& source, ULONG index = kReplayMedia);

void StartReplay(IOpenReplayStream& stream, PlaybackModeEnum mode = pmeComplete);

// Takes effect with the next Pull of a video stream of the controller.
void Seek(IOpenReplayStream& stream, ULONGLONG transactionId, DATE time, long rate = kNormalRate);

// Items may still be of the transaction before the last Seek.
struct Batch {
    std::vector<ComPtr<IStreamItem>> items;
    long flags = 0;
    ULONGLONG transactionId = 0;
};

// What has arrived by now; it never waits.
Batch Pull(IOpenReplayStream& stream, long maxCount = 100);

}  // namespace client
