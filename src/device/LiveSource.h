#pragma once

#include "streaming/IiDataStream.h"

namespace tarsk {

// An input's live stream as clients get it: our data stream inside the host's wrapper.
class LiveSource {
public:
    // Initialises the data stream and has it wrapped. Stays empty when the host gives no wrapper; throws, and stays
    // empty, when the wrapper cannot be set up.
    void Build(const ComPtr<IiDataStream>& source, const DataStreamInit& init);

    const ComPtr<IDataStream>& Stream() const { return m_wrapper; }

private:
    ComPtr<IiDataStream> m_source;
    ComPtr<IDataStream> m_wrapper;
};

}  // namespace tarsk
