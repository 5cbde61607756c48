// The stand-in host's media files: a row of records, each a header as it lies in memory and its data. A file begins
// with the records of its tracks. A set goes on in "name.1", "name.2" and so on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora {

enum class RecordKind : uint32_t {
    Track = 0x4B435254,   // "TRCK"; the data is the name, a line feed and the source's address, in UTF-16
    Sample = 0x4C504D53,  // "SMPL"; the data is the payload as it was given
};

struct RecordHeader {
    RecordKind kind{};
    int32_t track = 0;
    uint64_t timestamp = 0;
    uint64_t size = 0;
};

struct Record : RecordHeader {
    std::string data;
};

inline std::filesystem::path FileOfSet(std::filesystem::path name, size_t index)
{
    return index == 0 ? name : name += '.' + std::to_string(index);
}

inline std::vector<std::filesystem::path> ListFileSet(const std::filesystem::path& name)
{
    std::vector<std::filesystem::path> files;
    for (std::error_code error; is_regular_file(FileOfSet(name, files.size()), error);)
        files.push_back(FileOfSet(name, files.size()));
    return files;
}

// Throws when a file is cut short.
inline std::vector<Record> ReadFileSet(const std::filesystem::path& name)
{
    std::vector<Record> records;
    for (const std::filesystem::path& path : ListFileSet(name)) {
        std::ifstream file(path, std::ios::binary);
        for (RecordHeader header; file.peek() != EOF;) {
            file.read(reinterpret_cast<char*>(&header), sizeof header);
            std::string data(file ? header.size : 0, '\0');
            if (!file.read(data.data(), std::ssize(data)))
                throw std::runtime_error("a media file is cut short");
            records.push_back({header, std::move(data)});
        }
    }
    return records;
}

// Lets a test see, hold up or fail the calls to the media-file classes. The host exports
// `void SetMediaFileObserver(MediaFileObserver*)`; the observer stays until it is replaced, by null if need be.
struct MediaFileObserver {
    // `call` is a member's name, or "Create" and that of a class. Any HRESULT but S_OK makes the call fail with it.
    virtual long OnCall(const char* call) = 0;
};

}  // namespace lumora
