/*
 * Gets a host from a data stream to its live streams, delivers their items to a handler, and
 * unpacks the video in them. SourceOf and LiveStreamOf lead to the stream, and ListenToItems
 * connects a sink that calls the handler once per item. PayloadOf then gives a view of an item's
 * bytes, which WriteAnnexB can write as a video file.
 */
#include "client/Media.h"

#include <stdexcept>

#include "foundation/com/Com.h"

namespace client {
namespace {

class ItemSink : public com::Object<_IOpenLiveStreamEvents2> {
public:
    explicit ItemSink(ItemHandler handler) : m_handler(std::move(handler)) {}

    HRESULT NewItemsArrived(IUnknown* sender, IOpenStreamItems* items) override
    {
        return com::Guard([&] {
            // An exception from the handler leaves the loop, so the remaining items of that
            // arrival are not handled.
            for (const ComPtr<IStreamItem>& item : Items(ComPtr(items)))
                m_handler(*sender, *item);
        });
    }

private:
    const ItemHandler m_handler;
};

}  // namespace

ComPtr<IDataStream> SourceOf(const ComPtr<IDataStream>& wrapper)
{
    return Get(wrapper, &ILiveDataStream::get_Source);
}

ComPtr<IOpenLiveStream2> LiveStreamOf(const ComPtr<IDataStream>& source, ULONG index)
{
    return Get(source, &IOpenDataStream3::GetStream, index).As<IOpenLiveStream2>();
}

ComPtr<IUnknown> MakeItemSink(ItemHandler handler)
{
    return com::Make<ItemSink>(std::move(handler));
}

Connection ListenToItems(const ComPtr<IOpenLiveStream2>& stream, ItemHandler handler)
{
    return {stream, __uuidof(_IOpenLiveStreamEvents2), MakeItemSink(std::move(handler))};
}

std::string_view PayloadOf(IStreamItem& item)
{
    // The view returned points into this buffer's memory without a copy. The local reference ends
    // with the function, so from then on the bytes depend on the item.
    const ComPtr<IBuffer> buffer = Get(ComPtr(&item), &IStreamItem::get_Payload);
    if (!buffer)
        return {};
    return {reinterpret_cast<const char*>(Get(buffer, &IBuffer::get_Data)), Get(buffer, &IBuffer::get_Size)};
}

void WriteAnnexB(std::ostream& out, std::string_view payload)
{
    // The size is given because the text begins with a zero byte, at which a plain literal would
    // end.
    constexpr std::string_view kStartCode("\0\0\0\1", 4);
    while (!payload.empty()) {
        size_t length = 0;
        // Reads the length, highest byte first: 00 00 01 02 gives 258. The cast keeps a byte of
        // 0x80 or more from being extended as a negative char.
        for (const char byte : payload.substr(0, kStartCode.size()))
            length = length << 8 | static_cast<uint8_t>(byte);
        // This also catches a rest of fewer than four bytes, as the sum is then at least 4. Units
        // before the malformed one have already been written.
        if (kStartCode.size() + length > payload.size())
            throw std::runtime_error("A video item is malformed.");
        // For example, 00 00 00 02 65 88 is written as 00 00 00 01 65 88.
        out << kStartCode << payload.substr(kStartCode.size(), length);
        payload.remove_prefix(kStartCode.size() + length);
    }
}

}  // namespace client
