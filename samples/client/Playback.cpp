/*
 * Opens recorded media and drives its replay by pulling. A session is opened for a track under a
 * controller, a replay stream is taken from a data stream and started, and Pull then collects
 * items batch by batch. The transaction id given to Seek comes back with batches, which lets a
 * caller tell new items from old.
 */
#include "client/Playback.h"

namespace client {

ComPtr<IPlaybackController> MakeController()
{
    return Create<IPlaybackController>(CLSID_HostPlaybackController);
}

// The default argument makes a new controller for each call, so tracks that shall play in step
// must be given the same one.
ComPtr<IMediaSession> OpenSession(const ComPtr<IDeviceProxy>& proxy, long track,
                                  const ComPtr<IPlaybackController>& controller)
{
    return Get(Get(proxy, &IDeviceProxy::get_MediaDatabase), &IMediaDatabase::GetMediaSession, track, controller.Get());
}

ComPtr<IOpenReplayStream> ReplayStreamOf(const ComPtr<IDataStream>& source, ULONG index)
{
    return Get(source, &IOpenDataStream3::GetStream, index).As<IOpenReplayStream>();
}

void StartReplay(IOpenReplayStream& stream, PlaybackModeEnum mode)
{
    com::Check(stream.StartStreaming());
    com::Check(stream.put_PlaybackMode(mode));
}

void Seek(IOpenReplayStream& stream, ULONGLONG transactionId, DATE time, long rate)
{
    com::Check(stream.put_PlaybackTime(time));
    com::Check(stream.put_PlaybackRate(rate));
    // The move comes last, so that time and rate are set when it is requested. If either setting
    // fails, no move is made.
    com::Check(stream.MoveTo(transactionId));
}

Batch Pull(IOpenReplayStream& stream, long maxCount)
{
    Batch batch;
    ComPtr<IOpenStreamItems> items;
    com::Check(stream.Next(maxCount, items.Put(), &batch.flags, &batch.transactionId));
    // Without items the list stays empty, but the flags and the transaction id are still those of
    // this call.
    if (items)
        batch.items = Items(items);
    return batch;
}

}  // namespace client
