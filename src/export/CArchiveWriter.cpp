// The worker's state, and the course of its two operations.
#include "export/CArchiveWriter.h"

#include "foundation/Log.h"

namespace tarsk {
namespace {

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

void CArchiveWriter::FailOnException(const std::function<void()>& step) noexcept
{
    try {
        step();
    } catch (const std::exception& error) {
        LOG_ERROR("The export failed: %s.", error.what());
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

void CArchiveWriter::Record(const ArchiveSettings& settings)
{
    FailOnException([&] {
        if (!m_isEnding && StartArchiveWrite(settings))
            StartStreamThreads(settings);
        else
            End(awsFailure);
    });

    SetStatus(CompleteArchiveWrite(WaitForOutcome(kForever).value_or(awsFailure), settings));
    Notify(&_IiCArchiveWriterEvents::OnRecordingProgress, kFinalProgress);
    LOG_OPERATE("CompleteArchiveWriter.");
}

void CArchiveWriter::StartStreamThreads(const ArchiveSettings& settings)
{
    CScopedLock lock(m_lock);
    StartThread([this, isLive = settings.mode != awmPlayback] { DataThread(isLive ? kForever : kMaxPlaybackSilence); });
    m_isReading = true;
    StartThread([this, settings] { FailOnException([&] { ExecuteCommands(settings); }); });
}

std::shared_ptr<IiCArchiveWriter> CreateArchiveWorker(const ArchiveWriterInit& init)
{
    auto worker = MakeRefCounted<CArchiveWriter>(init);
    worker->Start();
    return worker;
}

}  // namespace tarsk
