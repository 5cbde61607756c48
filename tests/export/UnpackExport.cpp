// Usage: unpack EXPORT
// Writes each track of an export into the current folder: its video, if it has any, as trackN-CAMERA.h264, and its
// sound, if it has any, as trackN-CAMERA.pcm, in 16-bit samples at 8 kHz. Prints a line for each track: the name of
// its files without their ending, and the rate of its frames as a fraction, such as "track0-Entrance 499000/19960".
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include "export/Unpack.h"

namespace {

std::string ToUtf8(const std::wstring& text)
{
    std::string utf8(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                        static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

// With the camera's name, in which a run of what a shell would read otherwise becomes a hyphen.
std::string FileName(int track, const tarsk::test::ExportedTrack& exported)
{
    const std::wstring& camera = exported.channelName.empty() ? exported.description : exported.channelName;
    std::string name = "track" + std::to_string(track) + '-';
    for (const char character : ToUtf8(camera.substr(0, camera.find(L'\n')))) {
        if (static_cast<unsigned char>(character) >= 0x80 || std::isalnum(character) || character == '_')
            name += character;
        else if (!name.ends_with('-'))
            name += '-';
    }
    return name.ends_with('-') ? name.erase(name.size() - 1) : name;
}

// As a fraction that FFmpeg reads; 25 a second when there are too few frames to tell.
std::string FrameRate(const std::vector<tarsk::test::ExportedFrame>& frames)
{
    if (frames.size() < 2 || frames.back().time <= frames.front().time)
        return "25";
    return std::to_string((frames.size() - 1) * 1000) + '/' +
           std::to_string((frames.back().time - frames.front().time).count());
}

}  // namespace

int wmain(int count, wchar_t** arguments)
{
    if (count != 2) {
        std::fprintf(stderr, "Usage: unpack EXPORT\n");
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    try {
        for (const auto& [track, exported] : tarsk::test::Unpack(arguments[1], true)) {
            const std::string name = FileName(track, exported);
            if (!exported.frames.empty()) {
                std::ofstream video(name + ".h264", std::ios::binary);
                for (const tarsk::test::ExportedFrame& frame : exported.frames)
                    video << frame.annexB;
            }
            if (!exported.pcm.empty())
                std::ofstream(name + ".pcm", std::ios::binary) << exported.pcm;
            std::printf("%s %s\n", name.c_str(), FrameRate(exported.frames).c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "The export cannot be read: %s.\n", error.what());
        return 1;
    }
}
