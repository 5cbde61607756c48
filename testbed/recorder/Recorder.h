// A simulated recorder on real sockets.
//
//     sim::Recorder recorder({.channels = 16});
//     recorder.Inject({.match = "name=Ptz", .bytes = sim::HttpReply("Error")});
//     Connect(recorder.Url());
//     ASSERT_TRUE(recorder.WaitForRequest("action=attach"));
//     recorder.Raise(sim::Event::Motion, 2);
//
// Settings.h says what it is and how it answers, Fault.h how it misbehaves, Media.h what it shows, and Wire.h builds
// its bytes. Channels count from 0. A `match` is a part of a request's text, and an empty one matches every request.
// Any thread may call any member, but only one at a time Stop, Start or Restart.
#pragma once

#include "recorder/Fault.h"
#include "recorder/Settings.h"
#include "recorder/Wire.h"

#include <functional>
#include <memory>

namespace sim {

enum class Event { Motion, VideoLoss, Alarm };

// The eight characters that stand for a password in the second step of the login.
std::string LoginDigest(std::string_view password);
std::string Base64(std::string_view bytes);

class Recorder {
public:
    using Timeout = std::chrono::milliseconds;

    // Listens at once; throws std::runtime_error if it cannot.
    explicit Recorder(Settings settings = {});
    ~Recorder();

    // "http://name:password@127.0.0.1:port", for the first user or for the one given.
    std::string Url() const;
    std::string Url(const std::string& user, const std::string& password) const;
    uint16_t Port() const;
    uint16_t WebPort() const;  // where streams come from; it differs from Port() only with HTTPS

    // With HTTPS: the certificate, in DER, of the authority that was made up to sign this recorder's.
    std::string AuthorityCertificate() const;

    // The settings as requests and events have left them. A change holds for the requests that follow.
    std::shared_ptr<const Settings> Current() const;
    void Change(const std::function<void(Settings&)>& change);

    // These change the status and tell the event streams that are attached by now.
    void Raise(Event event, int channel);
    void Clear(Event event, int channel);
    void AddLogEntry(int type, std::string detail = {});  // at the recorder's present time

    // A request is listed once it has been carried out, just before the first byte of its reply.
    std::vector<Request> Requests(std::string_view match = {}) const;
    // The nth request that matches, from 1, counting those that have already arrived.
    std::optional<Request> WaitForRequest(std::string_view match, size_t nth = 1, Timeout timeout = kPatience) const;
    void ForgetRequests();

    // A connection counts, and has a thread here, until the client has closed it too, or it was reset or dropped.
    size_t OpenConnections(std::string_view match = {}) const;
    bool WaitUntilClosed(std::string_view match = {}, Timeout timeout = kPatience) const;
    std::vector<uint32_t> Sessions() const;  // logged in and not yet out

    void Inject(Fault fault);
    // Until faults have struck so often in all; with `after`, that is later than the request.
    bool WaitForStrikes(size_t count = 1, Timeout timeout = kPatience) const;
    void ClearFaults();  // also lets stalled replies go on

    // Hands the next connection whose request matches to the test. A scripted replay begins with
    // HttpReply(ReplayLine(...)); its control requests get "OK", and WaitForRequest gives their transaction ids.
    std::shared_ptr<Script> TakeOver(std::string match);

    // Ends the open connections that match, at once, with Action::Close or Action::Reset.
    void Drop(std::string_view match, Action how = Action::Close);

    // While stopped it refuses connections, and keeps its ports. With `forgetsSessions` a restart ends the sessions,
    // and every request but a login gets "401 Unauthorized" until the client has logged in again.
    void Stop();
    void Start();
    void Restart();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace sim
