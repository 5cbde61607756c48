#pragma once

#include <cstdint>

#include "foundation/com/Ptr.h"

#include "qor.h"

namespace tarsk {

struct StreamItemValues {
    GUID coding{};
    DATE deviceTime = 0;
    uint32_t flags = 0;       // StreamItemFlagsEnum
    ComPtr<IBuffer> payload;  // null for the ends of a gap
};

// A video frame, a block of audio, a frame's metadata, or one end of a gap. It never changes, so any thread may read
// it. StreamItemBuilder makes each kind.
struct IiStreamItem : IStreamItem {
    virtual DATE GetDeviceTime() const noexcept = 0;
};

ComPtr<IiStreamItem> CreateStreamItem(StreamItemValues values);

}  // namespace tarsk
