/*
 * Saves H.264 items to a file while it follows the state of the recorder's connection. Items go
 * through Save one by one, and Finish comes last to settle whether the result is whole.
 */
#include "client/SavedVideo.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "client/Media.h"
#include "foundation/domain/EventIds.h"

namespace client {

SavedVideo::SavedVideo(const ComPtr<IDeviceProxy>& proxy, const std::string& path)
    : m_file(std::filesystem::path(tarsk::Utf8ToWide(path)), std::ios::binary)
{
    if (!m_file)
        throw std::runtime_error("Could not create the file.");
    // The handler keeps this object's address, so the object must not be moved. m_connection is
    // declared last and thus destroyed first, which ends the events before the members they write
    // to are gone.
    m_connection = Listen<_IDeviceProxyEvents>(proxy, [this](const Event& event) {
        // Each change of state overwrites the flag, so a connection that comes back clears it.
        if (event.id == tarsk::DeviceProxyEvents::ConnectionStateChanged)
            m_isLost = event.Integer(1) == creConnectionLost;
    });
}

bool SavedVideo::Save(IStreamItem& item)
{
    // Items of another coding are passed over without being counted, and the result still tells
    // the state of the file.
    if (Get(ComPtr<IStreamItem>(&item), &IStreamItem::get_CodingType) == CODING_H264) {
        WriteAnnexB(m_file, PayloadOf(item));
        ++m_frames;
    }
    return static_cast<bool>(m_file);
}

void SavedVideo::Finish()
{
    // Buffered bytes may fail only when they are flushed, so this comes before the count is
    // printed.
    if (!m_file.flush())
        throw std::runtime_error("Could not write the file.");
    std::printf("%zu frames\n", m_frames);
    if (m_isLost)
        throw std::runtime_error("The connection to the recorder was lost, and had not come back at the end.");
}

}  // namespace client
