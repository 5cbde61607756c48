// What searches hand to a client. Each object is filled by one thread and only read afterwards.
#include "host/Host.h"

namespace lumora {
namespace {

class TimelineRowInfo : public com::Object<com::Dual<ITimelineRowInfo>, IHostTimelineRowInfoSetup> {
public:
    HRESULT get_TrackID(long* track) override { return com::Return(track, m_track); }
    HRESULT get_EventType(EventTypeEnum* type) override { return com::Return(type, m_type); }

    HRESULT SetTrackID(long track) override { return Store(m_track, track); }
    HRESULT SetEventType(EventTypeEnum type) override { return Store(m_type, type); }

private:
    long m_track = 0;
    EventTypeEnum m_type = eteNone;
};

class Timeline : public com::Object<com::Dual<ITimeline>, IHostTimelineSetup> {
public:
    HRESULT get_SearchType(SearchTypeEnum* type) override { return com::Return(type, m_type); }
    HRESULT get_Granularity(long* seconds) override { return com::Return(seconds, m_granularity); }
    HRESULT get_RowCount(long* count) override { return com::Return(count, m_rows.size()); }
    HRESULT get_ColumnCount(long* count) override { return com::Return(count, m_columnCount); }
    HRESULT get_RowInfo(long row, ITimelineRowInfo** info) override { return ReturnItem(info, m_rows, row); }
    HRESULT get_StartTime(ITime64** time) override { return com::Return(time, m_start); }
    HRESULT get_EndTime(ITime64** time) override { return com::Return(time, m_end); }

    HRESULT get_Cell(long row, long column, VARIANT_BOOL* isSet) override
    {
        return com::Guard([&] { return com::Return(isSet, bool{m_cells[CellIndex(row, column)]}); });
    }

    HRESULT SetSearchType(SearchTypeEnum type) override { return Store(m_type, type); }
    HRESULT SetGranularity(long seconds) override { return Store(m_granularity, seconds); }
    HRESULT SetRowCount(long count) override { return Resize(count, m_columnCount); }
    HRESULT SetColumnCount(long count) override { return Resize(static_cast<long>(m_rows.size()), count); }
    HRESULT GetRowInfo(long row, IHostTimelineRowInfoSetup** info) override { return ReturnItem(info, m_rows, row); }
    HRESULT SetStartTime(ITime64* time) override { return Store(m_start, time); }
    HRESULT SetEndTime(ITime64* time) override { return Store(m_end, time); }

    HRESULT SetRowInfo(long row, IHostTimelineRowInfoSetup* info) override
    {
        return IsPosition(row, m_rows.size()) ? Store(m_rows[row - 1], info) : E_INVALIDARG;
    }

    HRESULT SetCell(long row, long column, BOOL isSet) override
    {
        return com::Guard([&] { m_cells[CellIndex(row, column)] = isSet != FALSE; });
    }

private:
    // Clears every cell.
    HRESULT Resize(long rowCount, long columnCount)
    {
        if (rowCount < 0 || columnCount < 0)
            return E_INVALIDARG;
        return com::Guard([&] {
            m_cells.assign(static_cast<size_t>(rowCount) * columnCount, false);
            m_rows.resize(rowCount);
            m_columnCount = columnCount;
        });
    }

    size_t CellIndex(long row, long column) const
    {
        com::Check(IsPosition(row, m_rows.size()) && IsPosition(column, m_columnCount) ? S_OK : E_INVALIDARG);
        return static_cast<size_t>(row - 1) * m_columnCount + (column - 1);
    }

    SearchTypeEnum m_type = steTimeline;
    long m_granularity = 0;
    long m_columnCount = 0;
    std::vector<ComPtr<IHostTimelineRowInfoSetup>> m_rows;
    std::vector<bool> m_cells;
    ComPtr<ITime64> m_start;
    ComPtr<ITime64> m_end;
};

// Unlike the others it may be changed by the client while a search reads it.
class VcaConfigData : public com::Object<com::Dual<IVcaConfigData>> {
public:
    HRESULT get_Buffer(SAFEARRAY** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = nullptr;
        CScopedLock lock(m_lock);
        return com::Guard([&] { *buffer = com::SafeArray(m_bytes.Elements<uint8_t>()).Detach(); });
    }

    HRESULT put_Buffer(SAFEARRAY* buffer) override
    {
        if (SafeArrayGetDim(buffer) != 1 || SafeArrayGetElemsize(buffer) != 1)
            return E_INVALIDARG;
        CScopedLock lock(m_lock);
        return SafeArrayCopy(buffer, m_bytes.Put());
    }

    HRESULT get_BufferSize(long* size) override
    {
        CScopedLock lock(m_lock);
        return com::Return(size, m_bytes.Elements<uint8_t>().size());
    }

private:
    CCriticalSection m_lock;
    com::SafeArray m_bytes;
};

}  // namespace

ComPtr<IUnknown> CreateTimeline()
{
    return MakeUnknown<Timeline>();
}

ComPtr<IUnknown> CreateTimelineRowInfo()
{
    return MakeUnknown<TimelineRowInfo>();
}

ComPtr<IUnknown> CreateVcaConfigData()
{
    return MakeUnknown<VcaConfigData>();
}

}  // namespace lumora
