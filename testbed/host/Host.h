// What the files of the stand-in host share, and the objects that they make.
#pragma once

#include <vector>

#include "foundation/com/Com.h"

#include <qor.h>

namespace lumora {

namespace com = tarsk::com;
using tarsk::CCriticalSection;
using tarsk::ComPtr;
using tarsk::CScopedLock;

// The SDK counts from 1.
constexpr bool IsPosition(long position, size_t count)
{
    // Of three items, 1 to 3 are positions and 0 and 4 are not. Zero and negative numbers are
    // sorted out before the cast, which would turn -1 into a huge unsigned number.
    return position >= 1 && static_cast<size_t>(position) <= count;
}

// Reads `items` by reference and takes no lock, so a caller whose list can change has to hold its
// own, as Collection does.
template <class Out, class Item>
HRESULT ReturnItem(Out** out, const std::vector<ComPtr<Item>>& items, long position)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Position 1 is items[0]. For a wrong position the caller finds null in `out`, set above.
    return IsPosition(position, items.size()) ? com::Return(out, items[position - 1]) : E_INVALIDARG;
}

// The body of a setter.
template <class Field, class Value>
HRESULT Store(Field& field, const Value& value)
{
    // The Guard is there because an assignment can throw, as when a string needs more memory.
    // Atomics and plain fields work too, since nothing but an assignment is asked of the field.
    return com::Guard([&] { field = value; });
}

template <class T>
ComPtr<IUnknown> MakeUnknown()
{
    // An object with several interfaces has more than one IUnknown base, so it is asked for the
    // interface instead of being converted.
    return com::Make<T>().template As<IUnknown>();
}

// Collections.cpp
ComPtr<IUnknown> CreateVideoInputs();
ComPtr<IUnknown> CreateAudioInputs();
ComPtr<IUnknown> CreateRelays();
ComPtr<IUnknown> CreateAlarmInputs();
ComPtr<IUnknown> CreateAudioOutputs();
ComPtr<IUnknown> CreateVideoOutputs();

// Core.cpp
ComPtr<IUnknown> CreateCore();
ComPtr<IUnknown> CreateTime();
ComPtr<IUnknown> CreateTraceLevel();
ComPtr<IUnknown> CreateTraceObject();

// Export.cpp
ComPtr<IUnknown> CreateMediaFileWriter();
ComPtr<IUnknown> CreateMediaFileSample();
ComPtr<IUnknown> CreateTrackDescriptor();
ComPtr<IUnknown> CreateFileSetLister();

// Search.cpp
ComPtr<IUnknown> CreateTimeline();
ComPtr<IUnknown> CreateTimelineRowInfo();
ComPtr<IUnknown> CreateVcaConfigData();

// Streaming.cpp
ComPtr<IBuffer> MakeBuffer();
ComPtr<ILiveDataStream> MakeLiveDataStream(IDataStream* source);
ComPtr<IUnknown> CreateStreamItems();
ComPtr<IUnknown> CreateItemMetadata();
ComPtr<IUnknown> CreatePlaybackController();
ComPtr<IUnknown> CreateLiveVideo();
ComPtr<IUnknown> CreateLiveVideoInner(IUnknown* outer);

}  // namespace lumora
