// Keeps what a stream makes and lets go at its pace, a frame's items and their storage, for the next frame. Under Wine
// a heap has one lock, and hundreds of streams that allocate for each frame queue for it; what a recycler keeps is
// shared by fewer threads.
//
//     class CoStreamItem : public com::Object<…>, public PooledStorage<CoStreamItem> { … };
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "foundation/Module.h"
#include "foundation/Sync.h"

namespace tarsk {

// What a recycler keeps is kept only while the module has objects: once the last is gone, every recycler of the module
// lets go of all that it keeps, so that a module at rest holds no more of the heap than it did before, as a leak check
// of the heap expects. Until then it may keep a few blocks for each thread that gave some back.
class CRecyclerBase {
public:
    CRecyclerBase(const CRecyclerBase&) = delete;
    CRecyclerBase& operator=(const CRecyclerBase&) = delete;

protected:
    CRecyclerBase() noexcept;
    ~CRecyclerBase();

    // A recycler that the module could not list keeps nothing.
    bool MayKeep() const noexcept { return m_isListed && GetModuleLockCount() > 0; }

private:
    const bool m_isListed;

    friend void ReleaseRecycledStorage() noexcept;
    virtual void ReleaseAll() noexcept = 0;
};

// Called by the module as its last object goes.
void ReleaseRecycledStorage() noexcept;

// Keeps up to `kKept` things for each of its shards. A thread takes from and gives to the shard of its id, so the
// threads that meet on a shard's lock are few.
template <class T, size_t kKept>
class Recycler final : private CRecyclerBase {
public:
    // One that was given back, or a new one.
    T Take() noexcept
    {
        Shard& shard = ShardOfThisThread();
        CScopedLock lock(shard.lock);
        return shard.count > 0 ? std::move(shard.things[--shard.count]) : T{};
    }

    // Keeps it, or lets it go, outside the lock, when the shard is full. The caller leaves nothing in it that is not
    // for the next taker.
    void Give(T thing) noexcept
    {
        if (!MayKeep())
            return;
        Shard& shard = ShardOfThisThread();
        CScopedLock lock(shard.lock);
        if (shard.count < kKept)
            shard.things[shard.count++] = std::move(thing);
    }

private:
    void ReleaseAll() noexcept override
    {
        for (Shard& shard : m_shards) {
            CScopedLock lock(shard.lock);
            for (; shard.count > 0; --shard.count)
                shard.things[shard.count - 1] = T{};
        }
    }

    static constexpr size_t kShards = 64;

    struct alignas(64) Shard {
        CCriticalSection lock;
        std::array<T, kKept> things{};
        size_t count = 0;
    };

    // The system's thread ids are multiples of four.
    Shard& ShardOfThisThread() noexcept { return m_shards[(GetCurrentThreadId() >> 2) % kShards]; }

    std::array<Shard, kShards> m_shards;
};

// Storage for objects of one size, handed out again once an object is destroyed. An object is made and destroyed as
// with `new` and `delete`, so its constructor, its destructor and the module's count of objects run as ever; only the
// memory stays, and only while the module has objects. A block that waits for its next object is filled with a pattern
// of non-canonical addresses, so that a call through a pointer to a destroyed object faults as it would on memory that
// the heap's checks have freed.
template <size_t kSize>
class BlockPool {
public:
    static BlockPool& Instance()
    {
        static BlockPool pool;
        return pool;
    }

    void* Allocate()
    {
        Block block = m_blocks.Take();
        if (!block)
            block = std::make_unique_for_overwrite<std::byte[]>(kSize);
        return block.release();
    }

    void Free(void* storage) noexcept
    {
        std::memset(storage, kFreedFill, kSize);
        m_blocks.Give(Block(static_cast<std::byte*>(storage)));
    }

private:
    using Block = std::unique_ptr<std::byte[]>;
    static constexpr int kFreedFill = 0xFE;
    static constexpr size_t kKept = 4;

    Recycler<Block, kKept> m_blocks;
};

// The base of a class whose objects come and go a frame at a time. A class derived from it again, of another size,
// allocates as usual.
template <class T>
class PooledStorage {
public:
    static void* operator new(size_t size)
    {
        return size == sizeof(T) ? BlockPool<sizeof(T)>::Instance().Allocate() : ::operator new(size);
    }

    static void operator delete(void* storage, size_t size) noexcept
    {
        if (size == sizeof(T))
            BlockPool<sizeof(T)>::Instance().Free(storage);
        else
            ::operator delete(storage);
    }
};

}  // namespace tarsk
