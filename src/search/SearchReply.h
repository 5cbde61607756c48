// The replies of fastFileFind.cgi, mediaFileFind.cgi and log.cgi: blocks of a line "found=N" and lines
// "items[i].Key=value", where i counts from 0 within the block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarsk {

// The value of an item's Events or of one of its flags.
struct RecordKind {
    uint8_t bit = 0;  // one of the kRecord… bits, whatever the case of the name; 0 for an unknown name
    bool hasExactCase = false;
};

// A file or a log entry. A value that is missing or unreadable is empty. Times are the recorder's local seconds.
struct FoundItem {
    static constexpr size_t kMaxFlags = 8;

    // Whether it says where and when it was recorded.
    bool IsFile() const noexcept { return channel && start && end; }

    std::optional<int64_t> length;
    std::optional<int32_t> channel;
    std::optional<uint32_t> start;
    std::optional<uint32_t> end;
    std::optional<RecordKind> events;
    std::array<std::optional<RecordKind>, kMaxFlags> flags;

    std::optional<int32_t> recordNumber;
    std::optional<uint32_t> time;
    std::optional<int32_t> logType;
};

struct FoundBlock {
    // That of its last item that names one: a recorder never mixes channels in a block.
    std::optional<int32_t> Channel() const noexcept;

    uint32_t count = 0;            // as announced
    std::vector<FoundItem> items;  // by index; never more than `count`
    bool isCountReadable = true;
};

enum class ReplyEnd {
    Finished,
    Refused,  // "Error", which a recorder may also say when it has found nothing
    Broken,
};

// Goes over the text once. The text may begin with an HTTP header, and must outlive the reader.
class SearchReplyReader {
public:
    explicit SearchReplyReader(std::string_view reply) noexcept;

    // Valid until the next call; null when there is no more.
    const FoundBlock* NextBlock();

    // Once NextBlock has given null.
    ReplyEnd End() const noexcept;

    // Whether the text ends inside a count or an item, where a connection that closed may have cut a value short.
    // Such a last line is not read. A length in the header that the text has vouches for a last line without its end.
    bool IsCutShort() const noexcept { return m_isCutShort; }

    // The same for a page of files or log entries, which has no closing word, once NextBlock has given it. Without
    // such a length, a close between two lines is seen only in what is missing: fewer items than the count, or a last
    // item without what every file or entry has, a file's start or an entry's number and time. Recorders write files
    // without an end and entries without a type, so these are no sign of a cut.
    bool IsPageCutShort() const noexcept;

private:
    void ReadItems();
    void ReadField(std::string_view line);

    std::string_view m_rest;
    std::optional<uint32_t> m_nextCount;  // of the block whose first line was the last one read
    FoundBlock m_block;
    size_t m_roomForItems = 0;  // the text cannot hold more, whatever its indexes claim
    bool m_isBegun = false;
    bool m_isGarbled = false;
    bool m_isVouchedFor = false;
    bool m_isCutShort = false;
    ReplyEnd m_end = ReplyEnd::Broken;
};

// Whether a reply, with its header, says that a request was carried out: a 2xx status, and a line that is "OK".
bool IsConfirmed(std::string_view reply) noexcept;

// The same for a reply whose header has been read already: its status, and its body.
bool IsConfirmed(std::optional<int> status, std::string_view body) noexcept;

// The number in a reply of one line, such as "token=7", with or without a line end.
std::optional<int32_t> ParseReplyNumber(std::string_view reply, std::string_view key) noexcept;

}  // namespace tarsk
