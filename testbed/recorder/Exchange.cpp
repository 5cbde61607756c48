/*
 * Carries one reply to the client and works the request's fault into it. Every piece of a reply or
 * stream passes through Send, which lists the request with the server on the first call, lets
 * through the bytes that come before the fault, and strikes when their count runs out. Dribble and
 * Corrupt then take bytes off the front of the same view, and Send passes on what they leave.
 */
#include "recorder/Exchange.h"

#include "recorder/Server.h"

#include <algorithm>
#include <random>
#include <utility>

namespace sim {
namespace {

std::string Noise()
{
    constexpr size_t kSize = 700;
    std::string noise(kSize, 0);
    // A default-seeded generator gives the same bytes at each call, so this noise is repeatable.
    std::ranges::generate(noise, std::minstd_rand());
    return noise;
}

}  // namespace

Exchange::Exchange(Server& server, Connection& connection, Request request, std::optional<ArmedFault> fault,
                   Framing framing)
    : m_server(server), m_connection(connection), m_request(std::move(request)), m_fault(std::move(fault)),
      m_framing(framing)
{
}

bool Exchange::Asks(std::string_view program, std::string_view action) const
{
    // The question mark belongs to the prefix, so a path without a query never matches.
    return m_request.path.starts_with("cgi-bin/" + std::string(program) + ".cgi?") &&
           m_request.Parameter("action") == action;
}

void Exchange::Refuse()
{
    // Set before the reply, as the first Send hands the request to the server's list.
    m_request.refused = true;
    Reply("Unauthorized\r\n", "401 Unauthorized");
}

void Exchange::Send(std::string_view bytes)
{
    // Both sizes describe the first send alone; for a stream that is the header and the opening
    // body.
    if (!std::exchange(m_listed, true)) {
        m_request.replySize = bytes.size();
        constexpr std::string_view kHeaderEnd = "\r\n\r\n";
        const size_t headerEnd = bytes.find(kHeaderEnd);
        m_request.replyHeaderSize = headerEnd == bytes.npos ? 0 : headerEnd + kHeaderEnd.size();
        m_server.List(m_request);
    }
    if (m_fault && !m_struck) {
        // With `after` at 5000 and sends of 3000 bytes, the first passes whole and leaves 2000.
        // The second passes 2000, strikes, and keeps 1000 in `bytes` for the steps below.
        const auto sound = bytes.substr(0, m_fault->after);
        m_connection.Send(sound);
        bytes.remove_prefix(sound.size());
        m_fault->after -= sound.size();
        if (m_fault->after == 0)
            Strike();
    }
    if (m_struck && m_fault->action == Action::Dribble)
        Dribble(bytes);
    // A strike at the very end of a send leaves no byte to invert, so the fault waits for the next
    // send that has one.
    if (m_struck && m_fault->action == Action::Corrupt && !bytes.empty())
        Corrupt(bytes);
    m_connection.Send(bytes);
}

void Exchange::Strike()
{
    m_struck = true;
    m_server.CountStrike();
    switch (m_fault->action) {
    case Action::Close: m_connection.Close();
    case Action::Reset: m_connection.Reset();
    case Action::Garbage: m_connection.Send(m_fault->bytes.empty() ? Noise() : m_fault->bytes); break;
    case Action::Stall:
        while (!*m_fault->cleared)
            Wait();
        break;
    case Action::Reply:
    case Action::Corrupt:
    case Action::Dribble: break;
    }
}

void Exchange::Dribble(std::string_view& bytes)
{
    while (!bytes.empty() && !*m_fault->cleared) {
        const auto piece = bytes.substr(0, m_fault->piece);
        m_connection.Send(piece);
        bytes.remove_prefix(piece.size());
        Wait(Clock::now() + std::chrono::milliseconds(1));
    }
}

void Exchange::Corrupt(std::string_view& bytes)
{
    m_connection.Send(std::string(1, static_cast<char>(~bytes.front())));
    bytes.remove_prefix(1);
    // Cleared together with the fault, because Send reads m_fault whenever m_struck is true. Later
    // bytes pass untouched.
    m_struck = false;
    m_fault.reset();
}

}  // namespace sim
