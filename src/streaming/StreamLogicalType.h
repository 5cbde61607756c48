#pragma once

#include "foundation/Win32.h"

#include "qor.h"

namespace tarsk {

enum class StreamLogicalType { Video, Audio, Metadata, Vcd };

inline const GUID& HostIdOf(StreamLogicalType type) noexcept
{
    constexpr const GUID* kIds[] = {&LOGICALTYPE_Video, &LOGICALTYPE_Audio, &LOGICALTYPE_Metadata, &LOGICALTYPE_VCD};
    return *kIds[static_cast<int>(type)];
}

}  // namespace tarsk
