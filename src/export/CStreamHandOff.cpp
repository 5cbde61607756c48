// The streams on their way from the command thread to the data thread.
#include "export/CStreamHandOff.h"

namespace tarsk {

using namespace std::chrono_literals;

// The flag is set with the thread under the lock, so that a data thread that ends at once cannot clear it first.
void CStreamHandOff::StartReading(const std::function<void()>& startThread)
{
    CScopedLock lock(m_lock);
    startThread();
    m_isReading = true;
}

void CStreamHandOff::WaitUntilReadingStops()
{
    CScopedLock lock(m_lock);
    m_readingStopped.Wait(lock, [this] { return !m_isReading; });
}

void CStreamHandOff::HandOver(ExportStream stream)
{
    CScopedLock lock(m_lock);
    if (m_isClosed)
        return;
    m_openedStreams.push_back(std::move(stream));
    m_news.Set();
}

void CStreamHandOff::EndOpening() noexcept
{
    CScopedLock lock(m_lock);
    m_isOpening = false;
    m_news.Set();
}

bool CStreamHandOff::Take(std::vector<ExportStream>& opened)
{
    CScopedLock lock(m_lock);
    if (!m_isClosed)
        m_news.Reset();
    opened.swap(m_openedStreams);
    return m_isOpening;
}

bool CStreamHandOff::HasNews() const noexcept
{
    return m_news.Wait(0ms);
}

// Reading stops only once the operation has ended, and what comes after that has no reader.
void CStreamHandOff::StopReading() noexcept
{
    CScopedLock lock(m_lock);
    m_openedStreams.clear();
    m_isClosed = true;
    m_isReading = false;
    m_readingStopped.NotifyAll();
}

void CStreamHandOff::Close() noexcept
{
    CScopedLock lock(m_lock);
    m_isClosed = true;
    m_news.Set();
}

}  // namespace tarsk
