#pragma once

#include <functional>
#include <vector>

#include "export/ExportStream.h"
#include "foundation/Sync.h"

namespace tarsk {

// Carries the streams that the command thread opens to the data thread, which alone holds them once it has taken
// them, and tells the control thread when the data thread has stopped reading. Its lock is its own, and is never held
// together with the worker's.
class CStreamHandOff {
public:
    CStreamHandOff() = default;
    CStreamHandOff(const CStreamHandOff&) = delete;
    CStreamHandOff& operator=(const CStreamHandOff&) = delete;

    // The control thread's: starts the data thread, which reads until it calls StopReading.
    void StartReading(const std::function<void()>& startThread);
    void WaitUntilReadingStops();

    // The command thread's. A stream that comes once the hand-off is closed is closed here.
    void HandOver(ExportStream stream);
    void EndOpening() noexcept;

    // The data thread's. Gives the streams opened since the last call, into an empty vector, and false once no more
    // will come.
    bool Take(std::vector<ExportStream>& opened);
    const CEvent& News() const noexcept { return m_news; }
    bool HasNews() const noexcept;
    void StopReading() noexcept;

    // At the end of the operation, from any thread: no more streams are taken, and the news stays set.
    void Close() noexcept;

private:
    CCriticalSection m_lock;
    CCondition m_readingStopped;
    std::vector<ExportStream> m_openedStreams;  // on their way to the data thread
    bool m_isOpening = true;
    bool m_isReading = false;
    bool m_isClosed = false;
    CEvent m_news{ResetMode::Manual};  // a stream, the end of the opening, or the end of the operation
};

}  // namespace tarsk
