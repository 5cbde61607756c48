#pragma once

#include <memory>
#include <utility>

#include "foundation/Module.h"
#include "foundation/Thread.h"

namespace tarsk {

// The base of the workers' `Ii…` interfaces. A worker has owners, who hold the pointer from MakeRefCounted, and it
// may have threads. The last owner to let go tells the threads to end; the last of all frees the worker.
class CRefCounted : public CTrackedObject {
protected:
    // Runs once, on the thread of the last owner: the place to stop listening and to wake the threads.
    // It must not wait for them, for it may be running on one.
    virtual void FinalRelease() noexcept {}

    // Starts a thread that keeps this worker alive without being an owner. Not for use in a constructor.
    void StartThread(std::function<void()> body)
    {
        tarsk::StartThread([self = m_self.lock(), body = std::move(body)] { body(); });
    }

private:
    template <class T, class... Arguments>
    friend std::shared_ptr<T> MakeRefCounted(Arguments&&... arguments);

    std::weak_ptr<CRefCounted> m_self;
};

template <class T, class... Arguments>
std::shared_ptr<T> MakeRefCounted(Arguments&&... arguments)
{
    auto worker = std::make_shared<T>(std::forward<Arguments>(arguments)...);
    std::shared_ptr<CRefCounted> life = worker;
    life->m_self = life;
    return std::shared_ptr<T>(worker.get(), [life](T*) mutable { std::exchange(life, nullptr)->FinalRelease(); });
}

}  // namespace tarsk
