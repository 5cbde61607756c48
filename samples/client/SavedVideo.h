// What live and replay share: the file into which they save video, and the state of the connection meanwhile.
#pragma once

#include <fstream>

#include "client/EventSink.h"

namespace client {

class SavedVideo {
public:
    // Throws when the file cannot be created.
    SavedVideo(const ComPtr<IDeviceProxy>& proxy, const std::string& path);

    // Saves a video item as Annex-B H.264; false once the file has failed.
    bool Save(IStreamItem& item);
    size_t Frames() const { return m_frames; }

    // Prints the count of frames. Throws when the file failed, or when the connection to the recorder was lost and
    // had not come back at the end, so that a stream that stopped early is not taken for a whole one.
    void Finish();

private:
    std::ofstream m_file;
    size_t m_frames = 0;
    bool m_isLost = false;
    Connection m_connection;
};

}  // namespace client
