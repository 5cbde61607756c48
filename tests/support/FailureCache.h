// Points the failure reporter at a list for as long as it lives, and takes it away again however the test ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/com/Error.h"

namespace tarsk::test {

struct Failure {
    HRESULT result = S_OK;
    LogSite where;
    std::string what;
};

// One at a time: the reporter is the process's.
class FailureCache {
public:
    FailureCache() noexcept
    {
        s_failures = &m_failures;
        com::SetFailureReporter(Record);
    }
    ~FailureCache()
    {
        com::SetFailureReporter(nullptr);
        s_failures = nullptr;
    }
    FailureCache(const FailureCache&) = delete;
    FailureCache& operator=(const FailureCache&) = delete;

    // What was reported since the last call.
    std::vector<Failure> Take() { return std::exchange(m_failures, {}); }

private:
    static void Record(HRESULT result, const LogSite& where, const char* what) noexcept
    {
        s_failures->push_back({result, where, what ? what : ""});
    }

    static inline std::vector<Failure>* s_failures = nullptr;
    std::vector<Failure> m_failures;
};

}  // namespace tarsk::test
