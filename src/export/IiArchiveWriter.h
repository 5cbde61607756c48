#pragma once

#include "search/IiMediaDatabase.h"
#include "session/IiConnector.h"

#include "qor.h"

namespace tarsk {

struct ArchiveWriterInit : ProxyConnectorInit {
    ComPtr<IiMediaDatabase> mediaDatabase;
};

// An object for one size estimation or one recording. It fires its events on the calling thread.
ComPtr<IArchiveWriter> CreateArchiveWriter(const ArchiveWriterInit& init);

}  // namespace tarsk
