#pragma once

#include <vector>

#include "export/ExportGroup.h"
#include "foundation/HostObjects.h"
#include "session/IiProxyData.h"
#include "streaming/FrameFormat.h"

namespace tarsk {

// One channel's track in the host's media file: gathers the frames into groups and writes each group as a sample.
// What comes before the first key frame is dropped. Every member throws when something could not be written.
class CRecordingStream {
public:
    // `file` names the files in the log.
    CRecordingStream(uint8_t channel, ComPtr<ILmraMediaFileWriter> writer, std::shared_ptr<IiProxyData> device,
                     std::string file);

    void CreateTrack();

    // Changes `frame` in place. False when the frame is left out, as it came before the first key frame.
    bool WriteVideoItem(const FrameInfo& info, std::span<uint8_t> frame, DATE time);
    void WriteAudioItem(uint8_t coding, std::span<const uint8_t> codes, DATE time);

    // Writes the open group, if there is one.
    void FlushAll();

    // Whether a group has reached the host's writer.
    bool HasWritten() const noexcept { return m_hasWritten; }

private:
    void BeginGroup();
    Time90k VideoUnitTime(DATE time) const;
    HRESULT MakeMediaFileSample();

    const uint8_t m_channel;
    const ComPtr<ILmraMediaFileWriter> m_writer;
    const std::shared_ptr<IiProxyData> m_device;
    const std::string m_file;
    HostFactory m_samples{CLSID_LmraMediaFileSample};
    ExportGroup m_group;
    bool m_hasWritten = false;
};

}  // namespace tarsk
