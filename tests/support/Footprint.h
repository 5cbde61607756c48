#pragma once

#include <gtest/gtest.h>

#include <chrono>

namespace tarsk::test {

// Notes the threads and handles of this process. The system, COM and the log keep some from their first use on, so
// take it after a first round of the same work. A recorder in this process has some for each open connection.
class Footprint {
public:
    // The test program's own thread library makes an event when two of its threads first meet at its global lock,
    // and keeps it. A test that starts many threads cannot know whether that has happened yet.
    static constexpr size_t kThreadLibraryHandles = 1;

    explicit Footprint(size_t spareHandles = 0);

    // Pumps messages until there are no more threads and handles than at the start, and neither the plug-in nor the
    // host has an object left. The proxy core is an object too, so this comes after the plug-in's Shutdown.
    testing::AssertionResult IsRestored(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    size_t Threads() const { return m_threads; }
    size_t Handles() const { return m_handles; }

private:
    size_t m_threads = 0;
    size_t m_handles = 0;
    size_t m_spareHandles = 0;
};

}  // namespace tarsk::test
