// The worker's state, the course of its two operations, and the rounds of its command and data threads.
#include "export/CArchiveWriter.h"

#include "foundation/com/Error.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kEstimationProgressPeriod{1};

// Of all streams together, for a recorder may serve them in turn. A live camera may be silent for any time.
constexpr std::chrono::milliseconds kMaxPlaybackSilence = std::chrono::seconds(30);

constexpr uint32_t kFinalProgress = 100;
constexpr uint64_t kKilobyte = 1024;
constexpr char kBusyText[] = "This Archive Writer is already busy recording/estimating";

}  // namespace

CArchiveWriter::CArchiveWriter(const ArchiveWriterInit& init)
    : m_device(init.device), m_connector(init.connector), m_mediaDatabase(init.mediaDatabase)
{
}

void CArchiveWriter::Start()
{
    m_connector->AddSinkAndNotify(this);
}

void CArchiveWriter::FinalRelease() noexcept
{
    m_connector->RemoveSink(static_cast<_IiConnectorEvents*>(this));
    Cancel();
}

ArchiveSettings CArchiveWriter::GetSettings() const
{
    CScopedLock lock(m_lock);
    return m_settings;
}

void CArchiveWriter::SetSettings(ArchiveSettings settings)
{
    CScopedLock lock(m_lock);
    m_settings = std::move(settings);
}

ArchiveWriterStatusEnum CArchiveWriter::GetStatus() const noexcept
{
    CScopedLock lock(m_lock);
    return m_status;
}

void CArchiveWriter::SetStatus(Status status)
{
    CScopedLock lock(m_lock);
    m_status = status;
}

HRESULT CArchiveWriter::StartSizeEstimation()
{
    if (Begin(awsEstimating, &CArchiveWriter::Estimate))
        return S_OK;
    LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, kBusyText);
    return E_FAIL;
}

HRESULT CArchiveWriter::StartRecording()
{
    if (!m_device->GetUserRights().canExport)
        return E_ACCESSDENIED;
    if (const ArchiveSettings settings = GetSettings(); !(settings.start < settings.end)) {
        LOG_ERROR("The window from %s to %s holds no time to export.", FormatDateTime(settings.start, true).c_str(),
                  FormatDateTime(settings.end, true).c_str());
        return E_INVALIDARG;
    }
    if (Begin(awsRecording, &CArchiveWriter::Record))
        return S_OK;
    LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, kBusyText);
    return E_FAIL;
}

// The status changes here and not on the control thread, so that neither a second start nor a cancel can overtake it.
bool CArchiveWriter::Begin(Status status, Operation operation)
{
    CScopedLock lock(m_lock);
    if (m_status != awsInitialized)
        return false;
    StartThread([this, operation, settings = m_settings] { (this->*operation)(settings); });
    m_status = status;
    return true;
}

// Any thread may ask for the end. The control thread, if there is one, sets the status once it has cleared up.
void CArchiveWriter::End(Status outcome) noexcept
{
    CScopedLock lock(m_lock);
    if (m_outcome)
        return;
    m_outcome = outcome;
    if (m_status == awsInitialized)
        m_status = outcome;

    m_isEnding = true;
    m_abort.Set();
    m_dataEvent.Set();
    m_changed.NotifyAll();
}

// The failure reporter names the line that threw.
void CArchiveWriter::FailOnException(const std::function<void()>& step) noexcept
{
    if (const HRESULT error = com::Guard(step); FAILED(error)) {
        LOG_ERROR("The export failed: HRESULT 0x%08lX.", error);
        End(awsFailure);
    }
}

// Gives nothing when the time passes first.
std::optional<ArchiveWriterStatusEnum> CArchiveWriter::WaitForOutcome(std::chrono::milliseconds timeout)
{
    std::optional<Status> outcome;
    {
        CScopedLock lock(m_lock);
        m_changed.Wait(
            lock, [this] { return m_outcome && !m_isReading; }, timeout);
        outcome = m_outcome;
    }
    // A lost connection may break a search or a stream before this listener has heard of it.
    return outcome == awsFailure && !m_connector->IsConnected() ? awsConnectionLost : outcome;
}

void CArchiveWriter::OnConnectionStateChanged(ConnectorState state, ConnectorResult /*result*/)
{
    LOG_ENTRY();
    if (state != ConnectorState::Connected)
        End(awsConnectionLost);
}

void CArchiveWriter::OnDataSize(uint32_t percent, uint64_t kilobytes)
{
    m_kilobytes += kilobytes;
    m_estimationPercent = percent;
}

void CArchiveWriter::OnDataSizeComplete(bool hasSucceeded)
{
    End(hasSucceeded ? awsCompleted : awsFailure);
}

void CArchiveWriter::OnCopyProgress(uint32_t percent)
{
    Notify(&_IiCArchiveWriterEvents::OnRecordingProgress, percent);
}

void CArchiveWriter::Estimate(const ArchiveSettings& settings)
{
    ComPtr<IiSearchDataSizeWorker> search;
    FailOnException([&] {
        search = m_mediaDatabase->CreateDataSizeSearch();
        if (!search)
            return End(awsFailure);
        search->SetupSearch(settings.start, settings.end, settings.trackMask);
        search->AddSink(this);
        search->StartSearch();
    });

    std::optional<Status> outcome;
    while (!(outcome = WaitForOutcome(kEstimationProgressPeriod)))
        Notify(&_IiCArchiveWriterEvents::OnEstimationProgress, m_estimationPercent.load());

    if (search) {
        LOG_DEBUG("%s", "");
        search->RemoveSink(this);
        search->StopSearch();
    }
    CompleteSizeEstimationSearch(*outcome, !search);
}

void CArchiveWriter::CompleteSizeEstimationSearch(Status outcome, bool wasRefused)
{
    SetStatus(outcome);
    if (outcome == awsFailure && wasRefused)
        Notify(&_IiCArchiveWriterEvents::OnSizeEstimation, uint64_t{0});
    Notify(&_IiCArchiveWriterEvents::OnEstimationProgress, kFinalProgress);
    if (outcome == awsCompleted)
        Notify(&_IiCArchiveWriterEvents::OnSizeEstimation, m_kilobytes * kKilobyte);
}

// The files and the copier outlive the data thread's reading, which WaitForOutcome awaits.
void CArchiveWriter::Record(const ArchiveSettings& settings)
{
    CArchiveFiles files(m_device);
    CStreamCopier copier(files, *m_device, m_isEnding, *this);
    FailOnException([&] {
        if (!m_isEnding && files.Open(settings))
            StartStreamThreads(settings, copier);
        else
            End(awsFailure);
    });

    const Status outcome = WaitForOutcome(kForever).value_or(awsFailure);
    SetStatus(files.Close(outcome, copier.AreFilesSound(), settings));
    Notify(&_IiCArchiveWriterEvents::OnRecordingProgress, kFinalProgress);
    LOG_OPERATE("CompleteArchiveWriter.");
}

void CArchiveWriter::StartStreamThreads(const ArchiveSettings& settings, CStreamCopier& copier)
{
    CScopedLock lock(m_lock);
    StartThread([this, &copier, isLive = settings.mode != awmPlayback] {
        DataThread(copier, isLive ? kForever : kMaxPlaybackSilence);
    });
    m_isReading = true;
    StartThread([this, settings] {
        FailOnException([&] {
            CStreamOpener opener({m_device, m_connector}, m_abort);
            ExecuteCommands(opener, settings);
        });
    });
}

void CArchiveWriter::ExecuteCommands(CStreamOpener& opener, const ArchiveSettings& settings)
{
    TRACE(3, "[%s] %s: Setting up configuration from memory.", m_device->Host(), "ArchiveWriter");
    for (uint8_t channel = 0; channel < kMaxChannels && !m_isEnding; ++channel) {
        // A recorder may refuse a channel that it does not have, and that must not fail the others.
        if (!HasBit(settings.trackMask, channel) || channel >= m_device->GetChannelCount())
            continue;

        std::optional<ExportStream> stream = opener.Open(channel, settings);
        if (!stream) {
            if (!m_isEnding)
                LOG_ERROR("Could not open the stream of channel %d.", channel);
            return End(awsFailure);
        }
        TRACE(3, "[%s] %s: EnableVideoStream Recording: chan=%d", m_device->Host(), "ArchiveWriter", channel);
        if (stream->socket)
            HandOver(std::move(*stream));
        else
            LOG_WARNING("The recorder has no stream for channel %d.", channel);
    }

    CScopedLock lock(m_lock);
    m_isOpening = false;
    m_dataEvent.Set();
}

void CArchiveWriter::HandOver(ExportStream stream)
{
    CScopedLock lock(m_lock);
    if (m_outcome)
        return;
    m_openedStreams.push_back(std::move(stream));
    m_dataEvent.Set();
}

void CArchiveWriter::DataThread(CStreamCopier& copier, std::chrono::milliseconds maxSilence)
{
    bool hasRead = false;
    FailOnException([&] {
        ReadStreams(copier, maxSilence);
        hasRead = true;
    });
    if (!hasRead)
        copier.Spoil();

    CScopedLock lock(m_lock);
    m_openedStreams.clear();
    m_isReading = false;
    m_changed.NotifyAll();
}

// Owns the connections, so that no other thread closes one under a read.
void CArchiveWriter::ReadStreams(CStreamCopier& copier, std::chrono::milliseconds maxSilence)
{
    std::vector<ExportStream> streams;
    std::vector<CMySocket*> sockets;
    while (!m_isEnding) {
        const bool isOpening = TakeOpenedStreams(copier, streams);
        std::erase_if(streams, [](const ExportStream& stream) { return !stream.socket; });
        if (streams.empty() && !isOpening)
            return End(awsCompleted);

        sockets.clear();
        for (const ExportStream& stream : streams)
            sockets.push_back(stream.socket.get());
        const CMySocket::ReadySet ready = CMySocket::WaitReadable(sockets, maxSilence, m_dataEvent);
        if (ready.none() && !isOpening && !m_dataEvent.Wait(0ms)) {
            LOG_ERROR("The stream of channel %d has fallen silent.", streams.front().channel);
            return End(awsFailure);
        }
        for (size_t i = 0; i < streams.size() && !m_isEnding; ++i) {
            if (ready[i])
                copier.Retrieve(streams[i], TakeWindow());
        }
    }
}

// False once no more streams will come.
bool CArchiveWriter::TakeOpenedStreams(CStreamCopier& copier, std::vector<ExportStream>& streams)
{
    std::vector<ExportStream> opened;
    bool isOpening = false;
    {
        CScopedLock lock(m_lock);
        if (!m_outcome)
            m_dataEvent.Reset();
        opened.swap(m_openedStreams);
        isOpening = m_isOpening;
    }

    // The first packets may have come together with the reply, and no wait would tell of them.
    for (ExportStream& stream : opened)
        copier.ReadPackets(streams.emplace_back(std::move(stream)), TakeWindow());
    return isOpening;
}

CStreamCopier::Window CArchiveWriter::TakeWindow() const
{
    CScopedLock lock(m_lock);
    return {DateToInstant(m_settings.start), DateToInstant(m_settings.end)};
}

std::shared_ptr<IiCArchiveWriter> CreateArchiveWorker(const ArchiveWriterInit& init)
{
    auto worker = MakeRefCounted<CArchiveWriter>(init);
    worker->Start();
    return worker;
}

}  // namespace tarsk
