#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace tarsk {

// The bytes of a connection that have arrived and are not yet consumed, in one piece. It starts small, grows for a
// reader that needs much at once or a peer that sends much at once, and shrinks again once it has long held little.
class ReceiveBuffer {
public:
    std::span<uint8_t> Bytes() noexcept { return {m_storage.get() + m_begin, m_end - m_begin}; }
    std::string_view Text() const noexcept;
    void Consume(size_t count) noexcept;

    // The free space behind Bytes(), never empty. The only member that moves them.
    std::span<uint8_t> MakeRoom();

    // So many bytes of that space were filled.
    void Commit(size_t count) noexcept;

private:
    void Reallocate(size_t capacity);
    void MoveTo(uint8_t* destination) noexcept;

    std::unique_ptr<uint8_t[]> m_storage;
    size_t m_capacity = 0;
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_lastRead = 0;
    unsigned m_reads = 0;  // since the last change of capacity
    size_t m_held = 0;     // the most bytes held after any of those reads
};

}  // namespace tarsk
