// How a host gets at live streams, and at the bytes of stream items.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "client/EventSink.h"

namespace client {

// The indexes of a live data stream's streams.
inline constexpr ULONG kLiveMedia = 0, kLiveMetadata = 1;

// The plug-in's own data stream, out of the host's wrapper that an input's Stream gives.
ComPtr<IDataStream> SourceOf(const ComPtr<IDataStream>& wrapper);

ComPtr<IOpenLiveStream2> LiveStreamOf(const ComPtr<IDataStream>& source, ULONG index = kLiveMedia);

// The handler runs on the plug-in's reader thread. A call that is under way may end after StopStreaming has
// returned, so the handler should own what it uses.
using ItemHandler = std::function<void(IUnknown& sender, IStreamItem& item)>;
ComPtr<IUnknown> MakeItemSink(ItemHandler handler);
[[nodiscard]] Connection ListenToItems(const ComPtr<IOpenLiveStream2>& stream, ItemHandler handler);

// Valid as long as the item is; empty for the ends of a gap.
std::string_view PayloadOf(IStreamItem& item);

// Writes a video item's payload with a start code in place of each length. Throws when the lengths do not add up.
void WriteAnnexB(std::ostream& out, std::string_view payload);

}  // namespace client
