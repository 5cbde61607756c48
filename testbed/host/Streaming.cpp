// What media travels in. Buffers, items and metadata are filled by one thread and only read afterwards.
//
// Every frame of a live stream brings two buffers, two item collections and a metadata object. A host SDK keeps such
// objects in pools, and so does this one: each keeps its storage, and that of its bytes, items and texts, for the
// next frame's, so that the figures of the benchmarks are the plug-in's and not this stand-in's. Allocated anew,
// they would be three quarters of the allocations of a frame, and under Wine every allocation of hundreds of streams
// queues for the heap's one lock.
#include <atomic>

#include "foundation/Recycler.h"
#include "host/FrameMetadata.h"
#include "host/Host.h"

namespace lumora {
namespace {

using tarsk::PooledStorage;

// A buffer that held a frame larger than this gives its bytes back to the heap.
constexpr size_t kLargestKeptBuffer = size_t{1024} * 1024;

// Empties storage for its next user, and says whether it is worth keeping.
template <class Item>
bool Empty(std::vector<Item>& items) noexcept
{
    items.clear();
    return items.capacity() * sizeof(Item) <= kLargestKeptBuffer;
}

bool Empty(FrameMetadata& metadata) noexcept
{
    static_cast<FrameMetadataNumbers&>(metadata) = {};
    for (const auto text : kFrameMetadataTexts)
        (metadata.*text).clear();
    return true;
}

// Storage that an object fills, taken from what an earlier one left, and left for a later one.
template <class T>
class Recycled {
public:
    Recycled() noexcept : m_value(Kept().Take()) {}
    Recycled(const Recycled&) = delete;
    Recycled& operator=(const Recycled&) = delete;
    ~Recycled()
    {
        if (Empty(m_value))
            Kept().Give(std::move(m_value));
    }

    T& operator*() noexcept { return m_value; }
    T* operator->() noexcept { return &m_value; }

private:
    static constexpr size_t kKept = 4;

    static tarsk::Recycler<T, kKept>& Kept() noexcept
    {
        static tarsk::Recycler<T, kKept> kept;
        return kept;
    }

    T m_value;
};

// Is its own writer: a frame costs one object and one copy.
class Buffer : public com::Object<IBuffer, IWriteableStream>, public PooledStorage<Buffer> {
public:
    HRESULT CreateWriteableStream(IWriteableStream** stream) override { return com::Return(stream, ComPtr(this)); }
    HRESULT get_Size(ULONG* size) override { return com::Return(size, m_bytes->size()); }
    HRESULT get_Data(const BYTE** data) override { return data ? Store(*data, m_bytes->data()) : E_POINTER; }

    HRESULT Write(const BYTE* data, ULONG length) override
    {
        if (!data && length != 0)
            return E_POINTER;
        return com::Guard([&] { m_bytes->insert(m_bytes->end(), data, data + length); });
    }

private:
    Recycled<std::vector<BYTE>> m_bytes;
};

class StreamItems : public com::Object<IOpenStreamItems>, public PooledStorage<StreamItems> {
public:
    HRESULT AddItem(IStreamItem* item) override
    {
        return item ? com::Guard([&] { m_items->emplace_back(item); }) : E_POINTER;
    }

    HRESULT get_Count(long* count) override { return com::Return(count, m_items->size()); }
    HRESULT get_Item(long position, IStreamItem** item) override { return ReturnItem(item, *m_items, position); }

private:
    Recycled<std::vector<ComPtr<IStreamItem>>> m_items;
};

class ItemMetadata : public com::Object<IMediaItemMetadata>, public PooledStorage<ItemMetadata> {
public:
    HRESULT WriteTo(IWriteableStream* stream) override
    {
        if (!stream)
            return E_POINTER;
        return com::Guard([&] {
            Recycled<std::vector<uint8_t>> bytes;
            EncodeFrameMetadata(*m_values, *bytes);
            return stream->Write(bytes->data(), static_cast<ULONG>(bytes->size()));
        });
    }

    HRESULT SetDeviceName(BSTR name) override { return Store(m_values->deviceName, com::View(name)); }
    HRESULT SetMacAddress(BSTR address) override { return Store(m_values->macAddress, com::View(address)); }
    HRESULT SetInputName(BSTR name) override { return Store(m_values->inputName, com::View(name)); }
    HRESULT SetItemFlags(ULONG flags) override { return Store(m_values->itemFlags, flags); }
    HRESULT SetExtendedFlags(ULONG flags) override { return Store(m_values->extendedFlags, flags); }
    HRESULT SetStreamRate(float rate) override { return Store(m_values->streamRate, rate); }
    HRESULT SetTimeOffset(long seconds) override { return Store(m_values->timeOffset, seconds); }
    HRESULT SetText(BSTR text) override { return Store(m_values->text, com::View(text)); }

private:
    Recycled<FrameMetadata> m_values;
};

class TimingSetting : public com::Object<IHostTimingSetting> {
public:
    HRESULT get_Value(long* value) override { return com::Return(value, m_value.load()); }
    HRESULT put_Value(long value) override { return Store(m_value, value); }

private:
    std::atomic<long> m_value = 0;
};

class TimingReceiver : public com::Object<com::Dual<IMediaItemTimingReceiver>, IHostTimingControl> {
public:
    HRESULT get_Setting(IHostTimingSetting** setting) override { return com::Return(setting, m_setting); }

private:
    const ComPtr<TimingSetting> m_setting = com::Make<TimingSetting>();
};

// Plays nothing itself: a client takes the streams and the events from Source.
class LiveDataStream : public com::Object<com::Dual<IDataStream>, com::Dual<ILiveDataStream>> {
public:
    explicit LiveDataStream(IDataStream* source) : m_source(source) {}

    HRESULT get_TimingReceiver(IMediaItemTimingReceiver** receiver) override { return com::Return(receiver, m_timing); }
    HRESULT get_Source(IDataStream** source) override { return com::Return(source, m_source); }

    HRESULT get_Multicast(VARIANT_BOOL* value) override { return m_source->get_Multicast(value); }
    HRESULT put_Multicast(VARIANT_BOOL value) override { return m_source->put_Multicast(value); }
    HRESULT get_Encoder(long* value) override { return m_source->get_Encoder(value); }
    HRESULT put_Encoder(long value) override { return m_source->put_Encoder(value); }
    HRESULT get_Coding(CodingEnum* value) override { return m_source->get_Coding(value); }
    HRESULT put_Coding(CodingEnum value) override { return m_source->put_Coding(value); }
    HRESULT get_Filter(IUnknown** value) override { return m_source->get_Filter(value); }
    HRESULT put_Filter(IUnknown* value) override { return m_source->put_Filter(value); }
    HRESULT get_Volume(long* value) override { return m_source->get_Volume(value); }
    HRESULT put_Volume(long value) override { return m_source->put_Volume(value); }
    HRESULT get_MetaDataFilter(IUnknown** value) override { return m_source->get_MetaDataFilter(value); }
    HRESULT put_MetaDataFilter(IUnknown* value) override { return m_source->put_MetaDataFilter(value); }
    HRESULT get_EnableLipSync(VARIANT_BOOL* value) override { return m_source->get_EnableLipSync(value); }
    HRESULT put_EnableLipSync(VARIANT_BOOL value) override { return m_source->put_EnableLipSync(value); }
    HRESULT get_Protocol(StreamingProtocolEnum* value) override { return m_source->get_Protocol(value); }
    HRESULT put_Protocol(StreamingProtocolEnum value) override { return m_source->put_Protocol(value); }
    HRESULT get_KeyFrameMode(long* value) override { return m_source->get_KeyFrameMode(value); }
    HRESULT put_KeyFrameMode(long value) override { return m_source->put_KeyFrameMode(value); }
    HRESULT Stop() override { return m_source->Stop(); }
    HRESULT get_MediaType(MediaTypeEnum* value) override { return m_source->get_MediaType(value); }

private:
    const ComPtr<IDataStream> m_source;
    const ComPtr<TimingReceiver> m_timing = com::Make<TimingReceiver>();
};

// The inner object of an aggregate: IHostLiveVideo has the identity and the lifetime of the outer object.
class LiveVideo : public com::Object<IUnknown> {
public:
    explicit LiveVideo(IUnknown* outer = nullptr) : m_part(outer ? *outer : *this) {}

private:
    class Part final : public IHostLiveVideo {
    public:
        explicit Part(IUnknown& outer) : m_outer(outer) {}

        HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer.QueryInterface(iid, object); }
        ULONG AddRef() override { return m_outer.AddRef(); }
        ULONG Release() override { return m_outer.Release(); }

    private:
        IUnknown& m_outer;
    };

    IUnknown* FindInterface(REFIID iid) noexcept override
    {
        return iid == __uuidof(IHostLiveVideo) ? &m_part : Extends::FindInterface(iid);
    }

    Part m_part;
};

}  // namespace

ComPtr<IBuffer> MakeBuffer()
{
    return com::Make<Buffer>();
}

ComPtr<ILiveDataStream> MakeLiveDataStream(IDataStream* source)
{
    return com::Make<LiveDataStream>(source);
}

ComPtr<IUnknown> CreateLiveVideoInner(IUnknown* outer)
{
    return com::Make<LiveVideo>(outer);
}

ComPtr<IUnknown> CreateLiveVideo()
{
    return MakeUnknown<LiveVideo>();
}

ComPtr<IUnknown> CreateStreamItems()
{
    return MakeUnknown<StreamItems>();
}

ComPtr<IUnknown> CreateItemMetadata()
{
    return MakeUnknown<ItemMetadata>();
}

ComPtr<IUnknown> CreatePlaybackController()
{
    return MakeUnknown<com::Object<com::Dual<IPlaybackController>>>();
}

}  // namespace lumora
