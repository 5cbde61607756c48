/*
 * Builds the packets of one channel, frame by frame, and sends them through the exchange that
 * asked for them. Add puts the line given to Restart in front of each packet and gathers them in a
 * batch. A paced feed flushes after each frame, an unpaced one once the batch holds 256 KiB, so
 * its caller must flush the rest at the end, and any gap packets that no frame follows.
 */
#include "recorder/Feed.h"

namespace sim {

constexpr size_t kBatchSize = size_t{256} * 1024;

Feed::Feed(Exchange& exchange, const Settings& settings, bool paced)
    : m_exchange(exchange), m_settings(settings), m_paced(paced),
      m_channel(static_cast<int>(exchange.GetRequest().Number("channel"))),
      m_encoder(exchange.GetRequest().Number("subtype") == 1 ? Encoder::Sub : Encoder::Main)
{
}

void Feed::Restart(std::string line)
{
    m_line = std::move(line);
    m_batch.clear();
    m_due = Clock::now();
}

bool Feed::AwaitTurn()
{
    if (!m_paced || Clock::now() >= m_due)
        return true;
    m_exchange.Wait(m_due);
    return false;
}

void Feed::AddFrame(Time time, Clock::duration period, bool withSound)
{
    auto frame = FrameAt(m_channel, time, m_encoder);
    const Vui vui = m_settings.timingVui ? Vui::TimingOnly : Vui::None;
    // A key frame already begins with the plain parameter sets, so these are cut out by their own
    // length and replaced. Other frames have none, and get them inserted below.
    if (frame.key && vui != Vui::None)
        frame.payload.replace(0, ParameterSets(m_encoder).size(), ParameterSets(m_encoder, vui));
    if (m_settings.repeatHeaders && !frame.key)
        frame.payload.insert(0, ParameterSets(m_encoder, vui));
    Pad(frame.payload, m_settings.frameSize);
    if (m_settings.stampFrames)
        Stamp(frame.payload);
    Add(VideoPacket(frame));
    if (withSound && m_channel < m_settings.audioInputs)
        Add(AudioPacket(m_channel, time, SoundAt(time, m_settings.audioCoding), m_settings.audioCoding));
    // Counts from the last due time and not from now, so that a late frame does not delay the
    // rest: with a 40 ms period, a frame due at 0 and sent at 15 is still followed by one due at
    // 40.
    m_due += period;
    if (m_paced || m_batch.size() >= kBatchSize)
        Flush();
}

void Feed::AddGap(Time start, Time end)
{
    Add(GapPacket(m_channel, start));
    Add(GapPacket(m_channel, end));
}

void Feed::Flush()
{
    m_exchange.Send(m_batch);
    m_batch.clear();
}

void Feed::Add(const std::string& packet)
{
    m_batch.append(m_line).append(packet);
}

}  // namespace sim
