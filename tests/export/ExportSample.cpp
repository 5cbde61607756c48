// Usage: export_sample CLIENT
// Has the sample client export 1 s to 3 s of the simulator's loop, once for each law of G.711, and unpacks the files
// into LAW.h264 and LAW.pcm in the current folder.
#include <cstdio>
#include <fstream>

#include "export/Unpack.h"
#include "recorder/Recorder.h"

int main(int count, char** arguments)
{
    if (count != 2)
        return 2;

    using enum sim::AudioCoding;
    for (const auto& [law, coding] : std::map<std::string, sim::AudioCoding>{{"alaw", ALaw}, {"mulaw", MuLaw}}) {
        const sim::Recorder recorder({.audioCoding = coding});
        const std::string command = '"' + std::filesystem::absolute(arguments[1]).string() + "\" export " +
                                    recorder.Url() + " --track 1 2 --from 2024-03-01T10:00:01Z" +
                                    " --to 2024-03-01T10:00:03Z --out " + law + ".export";
        if (const int status = std::system(command.c_str()); status != 0) {
            std::fprintf(stderr, "The client ended with status %d.\n", status);
            return 1;
        }

        const tarsk::test::ExportedTrack track = tarsk::test::Unpack(law + ".export").at(1);
        std::ofstream video(law + ".h264", std::ios::binary);
        for (const tarsk::test::ExportedFrame& frame : track.frames)
            video << frame.annexB;
        std::ofstream(law + ".pcm", std::ios::binary) << track.pcm;
    }
}
