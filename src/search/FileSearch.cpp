/*
 * Builds the file search request and runs it: the whole reply is fetched first, then taken apart
 * block by block for the caller's callback. Whether the reply was complete is known only after the
 * last block.
 */
#include "search/FileSearch.h"

namespace tarsk {

std::string CFileSearch::FindFilePath(uint32_t channelMask, TimeTRange window) const
{
    // The time conditions follow the mask directly, so their text must bring its own leading "&".
    return Format("cgi-bin/fastFileFind.cgi?action=findFile&condition.ChMask=%u%s&sessionId=%d", channelMask,
                  TimeConditions(window).c_str(), Device().GetSessionId());
}

ReplyEnd CFileSearch::DVRFastFileSearch(CSearchRun& run, const std::string& path,
                                        const std::function<void(const FoundBlock&)>& onBlock) const
{
    const CommandReply reply = RequestWhole(path, run.TerminatedEvent());
    SearchReplyReader reader(reply.text);
    while (const FoundBlock* block = reader.NextBlock()) {
        // A terminated run ends here without being marked as failed.
        if (run.IsTerminated())
            return ReplyEnd::Broken;
        onBlock(*block);
    }

    const bool isWhole = reply.result == CommandResult::Ok && !reply.isCutShort && !reader.IsCutShort();
    const ReplyEnd end = isWhole ? reader.End() : ReplyEnd::Broken;
    if (end == ReplyEnd::Broken)
        run.Fail();
    return end;
}

}  // namespace tarsk
