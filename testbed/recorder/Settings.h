#pragma once

#include "recorder/Media.h"

#include <optional>
#include <vector>

namespace sim {

// Authority codes. Watching channel n live is kLiveRight + n, replaying it kReplayRight + n.
inline constexpr int kLiveRight = 4, kReplayRight = 21, kExportRight = 37, kRelayRight = 55, kProtectRight = 2000,
                     kUnprotectRight = 2001, kRestrictRight = 2002, kUnrestrictRight = 2003, kEraseRight = 2004;
std::vector<int> AllRightsBut(const std::vector<int>& withheld = {});

// The recorder reports a user's rights; it leaves it to the client to respect them.
struct User {
    std::string name;
    std::string password;
    std::vector<int> rights = AllRightsBut();
};

struct DstChange {
    int month = 0, week = 0, weekday = 0, hour = 0, minute = 0;
};

// One file, from `start` up to but without `end`. Both are whole seconds.
struct Recording {
    int channel = 0;
    Time start;
    Time end;
    std::string event = "VideoCommon";  // or "VideoMotion", "AlarmLocal", "VideoLoss"
    std::vector<std::string> flags;     // "Marker" (protected, which erasing spares) and "Restrict"
    uint32_t kilobytes = 100;
};

// On each of 16 channels, in seconds after `start`, at 10 KB a second:
// 0-10 VideoCommon, 10-20 VideoMotion, a gap, 30-40 AlarmLocal, a gap, 60-120 VideoCommon.
inline constexpr Time kRecordingsStart = Utc(2024, 3, 1, 10);
std::vector<Recording> DefaultRecordings(Time start = kRecordingsStart);

// So many motion files in all, dealt out to the channels: each lasts `length`, and a gap as long follows it.
std::vector<Recording> ManyRecordings(int files, int channels, std::chrono::seconds length = std::chrono::seconds(10));

// Its record number is its place in the log, from 1. Recorders write entries of a type that they cannot name
// without one.
struct LogEntry {
    Time time;
    std::optional<int> type = 0;
    std::string detail;
};
std::vector<LogEntry> DefaultLog(Time start = kRecordingsStart);

// How a reply that ends shows where it ends. Recorders of the family differ here, and so do web servers and proxies
// in front of them.
enum class Framing {
    Close,    // "Connection: close" and no length: the reply ends where the recorder closes
    Length,   // a Content-Length, and the connection stays open for the next request (HTTP/1.1's keep-alive)
    Chunked,  // "Transfer-Encoding: chunked", and the connection stays open
};

// All that the recorder is and holds. In a mask, bit n stands for channel or relay n, from 0.
struct Settings {
    // Read once, by the constructor. With HTTPS, streams come from a second, plain port.
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // any free one
    bool https = false;
    std::string certifiedNames = "IP:127.0.0.1,DNS:localhost";

    // Answers both discovery probes with `address` and the port. It overhears them on a raw socket and binds neither
    // of their ports, so any number of recorders and a detector can share a machine; that takes the rights which the
    // tests have in their own network. Switch it off with Recorder::Change to fall silent, and on again.
    bool discoverable = false;

    // Manners in which recorders of the family differ. The defaults are those this simulator always had.
    Framing framing = Framing::Close;  // of every reply but a stream's
    bool forgetsSessions = false;      // a restart ends every session, and a request with an old one gets a 401

    std::string model = "DVR-MVNE-16A";
    std::string name = "Harbour Street";
    std::string mac = "02:00:5e:10:00:01";
    std::string firmwareVersion = "version=v1.4.2(2024-01-15)";
    std::string softwareVersion = "version=3.200.0000.4";
    int channels = 4;
    int audioInputs = 2;  // the first channels have sound
    int relays = 2;
    std::vector<std::string> titles = {"Entrance", "Car park", "Loading bay", "Office"};  // then "Camera 5" and so on
    int brightness = 50;
    int contrast = 60;
    uint32_t ptzChannels = 0b0010;
    uint32_t controllableAlarms = 0b0011;

    std::vector<User> users = {{"admin", "Quay-7-lantern"}};
    bool tooManyUsers = false;
    bool qj = false;
    uint32_t firstSessionId = 1873400521;  // then counting up

    std::chrono::seconds timeZone{0};    // east of UTC
    std::chrono::seconds clockError{0};  // how far the recorder's clock is ahead of this machine's
    bool dst = false;                    // the rule is reported, but no time is moved by it
    DstChange dstStart{3, -1, 0, 2, 0};
    DstChange dstEnd{10, -1, 0, 3, 0};

    uint32_t motion = 0;
    uint32_t videoLoss = 0;
    uint32_t alarms = 0;        // SensorType=NC raises one, NO clears it
    uint32_t activeRelays = 0;  // Mode=1 sets one, any other mode clears it

    // Live begins with the latest key frame and goes on at the frame rate. Replay begins with the key frame at or
    // before the seek time and runs at the speed asked for: backward with key frames only, with sound only at
    // speed 1. A stream opened with export=true is never paced; if it is also played with export=true,
    // it passes its end by one frame, if there is one, and closes.
    AudioCoding audioCoding = AudioCoding::ALaw;
    bool paced = true;           // false: as fast as the client reads
    size_t frameSize = 0;        // pads every smaller frame to this size
    bool stampFrames = false;    // see SentAt; for paced streams
    bool repeatHeaders = false;  // every frame begins with the clip's SPS and PPS, as from many an encoder

    // A search with conditions finds the files that meet any of them; "Timing" means VideoCommon.
    // A smart search finds the VideoMotion files, at every level and in every region.
    // A search that repeats the last one, word for word, is answered from memory.
    std::vector<Recording> recordings = DefaultRecordings();
    bool ignoreConditions = false;
    size_t filesPerBlock = 100;  // a block never holds two channels
    std::vector<LogEntry> log = DefaultLog();

    Time Now() const;
};

}  // namespace sim
