#include "transport/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

namespace tarsk {
namespace {

constexpr size_t kFirstCapacity = size_t{16} * 1024;

// Reads larger than this save next to nothing more.
constexpr size_t kLargeRead = size_t{1024} * 1024;

// A buffer that a reader behind for a moment made large gives back half of it after so many reads in which it held at
// most a third: enough that a reader behind now and then keeps its room, few enough that a channel's buffer is small
// again within a minute or two. With a quarter, a buffer doubled for one read of two frames would keep that for good.
constexpr unsigned kQuietReads = 256;

}  // namespace

std::string_view ReceiveBuffer::Text() const noexcept
{
    return {reinterpret_cast<const char*>(m_storage.get()) + m_begin, m_end - m_begin};
}

void ReceiveBuffer::Consume(size_t count) noexcept
{
    m_begin += std::min(count, m_end - m_begin);
}

std::span<uint8_t> ReceiveBuffer::MakeRoom()
{
    const size_t size = m_end - m_begin;
    const bool wasFilled = m_end == m_capacity && m_lastRead >= m_capacity / 2;  // not just its last corner
    const bool isTight = m_capacity - m_end < m_capacity / 4;
    const size_t capacity = m_capacity;

    if ((wasFilled && m_capacity < kLargeRead) || (isTight && size > m_capacity / 2))
        Reallocate(std::max(2 * m_capacity, kFirstCapacity));
    else if (m_reads >= kQuietReads && m_capacity > kFirstCapacity && m_held <= m_capacity / 3)
        Reallocate(m_capacity / 2);
    else if (isTight || size == 0)
        MoveTo(m_storage.get());
    if (m_capacity != capacity || m_reads >= kQuietReads) {
        m_reads = 0;
        m_held = size;
    }
    return {m_storage.get() + m_end, m_capacity - m_end};
}

void ReceiveBuffer::Commit(size_t count) noexcept
{
    m_end += count;
    m_lastRead = count;
    m_held = std::max(m_held, m_end - m_begin);
    ++m_reads;
}

void ReceiveBuffer::Reallocate(size_t capacity)
{
    auto storage = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    MoveTo(storage.get());
    m_storage = std::move(storage);
    m_capacity = capacity;
}

void ReceiveBuffer::MoveTo(uint8_t* destination) noexcept
{
    const std::span<uint8_t> bytes = Bytes();
    if (!bytes.empty())
        std::memmove(destination, bytes.data(), bytes.size());
    m_begin = 0;
    m_end = bytes.size();
}

}  // namespace tarsk
