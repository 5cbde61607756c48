#include "search/FileSearch.h"

namespace tarsk {
namespace {

CommandReply ReadLongReply(IiCommand& command, const std::string& path, const CEvent& abort)
{
    const OpenRequest request = command.ExecuteRequest({.path = path, .abort = &abort});
    if (request.result != CommandResult::Ok)
        return {request.result};
    return command.ReadCompleteResponse(*request.socket, &abort);
}

}  // namespace

std::string CFileSearch::FindFilePath(uint32_t channelMask, TimeTRange window) const
{
    return Format("cgi-bin/fastFileFind.cgi?action=findFile&condition.ChMask=%u%s&sessionId=%d", channelMask,
                  TimeConditions(window).c_str(), Device().GetSessionId());
}

ReplyEnd CFileSearch::DVRFastFileSearch(CSearchRun& run, const std::string& path,
                                        const std::function<void(const FoundBlock&)>& onBlock) const
{
    const CommandReply reply = ReadLongReply(*Device().GetCommand(), path, run.TerminatedEvent());
    SearchReplyReader reader(reply.text);
    while (const FoundBlock* block = reader.NextBlock()) {
        if (run.IsTerminated())
            return ReplyEnd::Broken;
        onBlock(*block);
    }

    const ReplyEnd end = reply.result == CommandResult::Ok && !reply.isCutShort ? reader.End() : ReplyEnd::Broken;
    if (end == ReplyEnd::Broken)
        run.Fail();
    return end;
}

}  // namespace tarsk
