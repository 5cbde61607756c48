#pragma once

#include "search/ReportingSearch.h"
#include "search/SearchReply.h"

namespace tarsk {

// A search that asks fastFileFind.cgi, which lists the files of all selected channels in one reply.
class CFileSearch : public CReportingSearch {
protected:
    using CReportingSearch::CReportingSearch;

    // More conditions may follow it.
    std::string FindFilePath(uint32_t channelMask, TimeTRange window) const;

    // Hands each block of the reply to `onBlock`. Broken, which fails the run, unless all of the reply was read.
    ReplyEnd DVRFastFileSearch(CSearchRun& run, const std::string& path,
                               const std::function<void(const FoundBlock&)>& onBlock) const;
};

}  // namespace tarsk
