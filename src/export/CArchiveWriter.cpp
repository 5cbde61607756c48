// The worker's state and the course of its two operations.
#include "export/CArchiveWriter.h"

#include "foundation/com/Error.h"
#include "foundation/log/Log.h"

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
    {
        CScopedLock lock(m_lock);
        if (m_outcome)
            return;
        m_outcome = outcome;
        if (m_status == awsInitialized)
            m_status = outcome;

        m_isEnding = true;
        m_abort.Set();
        m_changed.NotifyAll();
    }
    m_handOff.Close();
}

// The failure reporter names the line that threw.
bool CArchiveWriter::FailOnException(const std::function<void()>& step) noexcept
{
    const HRESULT error = com::Guard(step);
    if (FAILED(error)) {
        LOG_ERROR("The export failed: HRESULT 0x%08lX.", error);
        End(awsFailure);
    }
    return SUCCEEDED(error);
}

// Gives nothing when the time passes first.
std::optional<ArchiveWriterStatusEnum> CArchiveWriter::WaitForOutcome(std::chrono::milliseconds timeout)
{
    std::optional<Status> outcome;
    {
        CScopedLock lock(m_lock);
        m_changed.Wait(
            lock, [this] { return m_outcome.has_value(); }, timeout);
        outcome = m_outcome;
    }
    // The data thread stops reading soon after the end.
    if (outcome)
        m_handOff.WaitUntilReadingStops();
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
    const std::chrono::milliseconds maxSilence = settings.mode != awmPlayback ? kForever : kMaxPlaybackSilence;
    m_handOff.StartReading([&] {
        StartThread([this, &copier, maxSilence] {
            if (!FailOnException([&] { copier.Copy(m_handOff, maxSilence); }))
                copier.Spoil();
            m_handOff.StopReading();
        });
    });
    StartThread([this, settings] {
        FailOnException([&] {
            CStreamOpener opener({m_device, m_connector}, m_abort);
            if (!opener.OpenAll(settings, m_isEnding, m_handOff))
                End(awsFailure);
        });
    });
}

CopyWindow CArchiveWriter::GetCopyWindow() const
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
