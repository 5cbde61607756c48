#include "search/ReportingSearch.h"
#include "search/SearchResults.h"
#include "search/VcaConfig.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// The configuration that a smart search can start from. It is always the same, so the recorder is not asked.
class CoSearchVcaConfig final : public CReportingSearch {
public:
    explicit CoSearchVcaConfig(const SearchInit& init) : CReportingSearch(init, "VcaConfig", kVcaConfigTexts) {}

    void DoSearch(const std::shared_ptr<CSearchRun>& run) override;

    // This search reports no progress.
    void DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept override { run->Complete(); }

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoSearchVcaConfig; }
    void SelectChannel(uint32_t channel) override { LOG_OPERATE("Track=%u.", channel); }
    bool AcceptsStart(const CSearchRun& /*last*/) const override { return true; }
    bool ReportOutcome(const CSearchRun& run) const override;
};

void CoSearchVcaConfig::DoSearch(const std::shared_ptr<CSearchRun>& run)
{
    LOG_ENTRY();
    const auto configuration = CreateHostObject<IVcaConfigData>(CLSID_HostVcaConfigData);
    TARSK_CHECK(configuration->put_Buffer(com::SafeArray(BuildDefaultVcaConfig()).Get()));
    auto result = CreateVcaConfigSearchResult(run->Query().startTime, run->Query().endTime, configuration);

    // The result is the only sign of the end, so a sink that asks must find the run completed.
    CScopedLock lock(m_sessionLock);
    PostResultAlways(run, SearchEvent::VcaConfig, std::move(result));
    run->Complete();
}

bool CoSearchVcaConfig::ReportOutcome(const CSearchRun& run) const
{
    const bool isComplete = run.IsCompleted() && !run.IsSkipped() && !run.HasFailed();
    LOG_OPERATE("Compelete flag=%d.", com::ToVariantBool(isComplete));
    return isComplete;
}

}  // namespace

ComPtr<ISearchSession> CreateSearchVcaConfig(const SearchInit& init)
{
    return com::Make<CoSearchVcaConfig>(init);
}

}  // namespace tarsk
