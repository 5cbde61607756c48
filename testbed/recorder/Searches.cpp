#include "recorder/Searches.h"

#include "recorder/Information.h"
#include "recorder/Recordings.h"

#include <algorithm>
#include <set>
#include <span>

namespace sim {
namespace {

using Item = Searches::Item;
using Files = std::vector<const Recording*>;

constexpr auto kOk = "OK\r\n";

std::optional<Span> Window(const Request& request, const std::string& condition, const Settings& settings)
{
    const auto start = TimeParameter(request, condition + ".StartTime", settings);
    const auto end = TimeParameter(request, condition + ".EndTime", settings);
    return start && end ? std::optional(Span{*start, *end}) : std::nullopt;
}

Item Describe(const Recording& file, const Settings& settings)
{
    Item item{Line("Channel", file.channel), Line("StartTime", FormatTime(file.start + settings.timeZone)),
              Line("EndTime", FormatTime(file.end + settings.timeZone)), Line("Events", file.event),
              Line("Length", file.kilobytes)};
    for (size_t flag = 0; flag < file.flags.size(); ++flag)
        item.push_back(Line("Flag[" + std::to_string(flag) + "]", file.flags[flag]));
    return item;
}

std::string Block(std::span<const Item> items)
{
    auto text = Line("found", std::ssize(items));
    for (size_t index = 0; index < items.size(); ++index) {
        const auto prefix = "items[" + std::to_string(index) + "].";
        for (const auto& line : items[index])
            text.append(prefix).append(line);
    }
    return text;
}

// The events and flags that a request asks for.
std::set<std::string> Conditions(const Request& request)
{
    std::set<std::string> kinds;
    for (const std::string list : {"condition.Events[", "condition.Flag["}) {
        for (int index = 0;; ++index) {
            const auto kind = request.Parameter(list + std::to_string(index) + ']');
            if (kind.empty())
                break;
            kinds.insert(kind == "Timing" ? "VideoCommon" : kind);
        }
    }
    return kinds;
}

std::vector<std::string> KindsOf(const Recording& file)
{
    auto kinds = file.flags;
    kinds.push_back(file.event);
    return kinds;
}

void KeepFirstAndLastOfEachKind(Files& files)
{
    std::map<std::string, const Recording*> first, last;
    for (const auto* file : files) {
        for (const auto& kind : KindsOf(*file)) {
            first.emplace(kind, file);
            last[kind] = file;
        }
    }
    std::erase_if(files, [&](const Recording* file) {
        return std::ranges::none_of(KindsOf(*file),
                                    [&](const auto& kind) { return first[kind] == file || last[kind] == file; });
    });
}

Files Select(Files files, const Request& request, const Settings& settings)
{
    if (const auto wanted = Conditions(request); !wanted.empty() && !settings.ignoreConditions) {
        std::erase_if(files, [&](const Recording* file) {
            return std::ranges::none_of(KindsOf(*file), [&](const auto& kind) { return wanted.contains(kind); });
        });
    }
    if (request.Contains("&condition.FirstLast"))
        KeepFirstAndLastOfEachKind(files);
    return files;
}

std::string FindFiles(const Request& request, const Settings& settings)
{
    const auto window = Window(request, "condition", settings);
    if (!window)
        return {};
    std::string text;
    auto mask = static_cast<uint32_t>(request.Number("condition.ChMask"));
    for (int channel = 0; mask != 0; ++channel, mask >>= 1) {
        if (!(mask & 1))
            continue;
        const auto files = Select(FilesIn(settings, channel, *window), request, settings);
        std::vector<Item> items;
        for (const auto* file : files) {
            items.push_back(Describe(*file, settings));
            if (items.size() == settings.filesPerBlock || file == files.back()) {
                text += Block(items);
                items.clear();
            }
        }
    }
    return (text.empty() ? Block({}) : text) + "Finish\r\n";
}

}  // namespace

void Searches::Forget()
{
    const std::lock_guard lock(m_mutex);
    m_finders.clear();
    m_lastQuestion = {};
}

bool Searches::Answer(Exchange& exchange, const Settings& settings)
{
    const auto& request = exchange.GetRequest();
    std::string body;
    if (exchange.Asks("fastFileFind", "findFile"))
        body = FindFilesOnce(request);
    else if (request.path.starts_with("cgi-bin/mediaFileFind.cgi?"))
        body = FindMedia(request, settings);
    else if (request.path.starts_with("cgi-bin/log.cgi?"))
        body = FindInLog(request, settings);
    else if (request.path.starts_with("cgi-bin/FileManager.cgi?"))
        body = ManageFiles(request, settings);
    if (!body.empty())
        exchange.Reply(body);
    return !body.empty();
}

// A repeated search is answered from memory, so that a benchmark times its reader and not the writing of the reply.
std::string Searches::FindFilesOnce(const Request& request)
{
    const std::lock_guard lock(m_mutex);
    if (const std::pair question(m_model.Current(), request.path); question != m_lastQuestion) {
        m_lastAnswer = FindFiles(request, *question.first);
        m_lastQuestion = question;
    }
    return m_lastAnswer;
}

std::string Searches::FindMedia(const Request& request, const Settings& settings)
{
    const std::lock_guard lock(m_mutex);
    const auto action = request.Parameter("action");
    if (action == "factory.create")
        return Line("result", m_finders.try_emplace(++m_lastFinder).first->first);
    const auto finder = m_finders.find(request.Number("object"));
    if (finder == m_finders.end())
        return {};
    if (action == "findNextFile")
        return NextPage(finder->first, request.Number("count"));

    finder->second.clear();
    if (const auto window = Window(request, "condition", settings); window && action == "findFile") {
        for (const auto* file : FilesIn(settings, request.Number("condition.Channel"), *window))
            if (file->event == "VideoMotion")
                finder->second.push_back(Describe(*file, settings));
    } else if (action == "destroy") {
        m_finders.erase(finder);
    } else if (action != "close") {
        return {};
    }
    return kOk;
}

std::string Searches::FindInLog(const Request& request, const Settings& settings)
{
    const std::lock_guard lock(m_mutex);
    const auto action = request.Parameter("action");
    if (action == "doFind")
        return NextPage(request.Number("token"), request.Number("count"));
    if (action == "stopFind") {
        m_finders.erase(request.Number("token"));
        return kOk;
    }
    const auto window = Window(request, "condition", settings);
    if (!window || action != "startFind")
        return {};
    auto& items = m_finders[++m_lastFinder];
    int64_t number = 0;
    for (const auto& entry : settings.log) {
        ++number;
        if (entry.time < window->start || entry.time > window->end)
            continue;
        Item& item =
            items.emplace_back(Item{Line("RecNo", number), Line("Time", FormatTime(entry.time + settings.timeZone))});
        if (entry.type)
            item.push_back(Line("TypeEnum", *entry.type));
        item.push_back(Line("Detail.Data", entry.detail));
    }
    return Line("token", m_lastFinder);
}

std::string Searches::ManageFiles(const Request& request, const Settings& settings)
{
    const auto action = request.Parameter("action");
    const bool erase = action == "removeConditionList", add = action == "addConditionList";
    const auto window = Window(request, "condition[0]", settings);
    if (!window || !(erase || add || action == "cancelConditionList"))
        return {};
    const std::string flag = request.Parameter("condition[0].Types[0]") == "RecordProtect" ? "Marker" : "Restrict";
    m_model.Change([&](Settings& changed) {
        EditFiles(changed.recordings, request.Number("condition[0].Channel[0]"), *window, [&](Recording& file) {
            if (erase)
                return std::ranges::count(file.flags, "Marker") > 0;
            std::erase(file.flags, flag);
            if (add)
                file.flags.push_back(flag);
            return true;
        });
    });
    return kOk;
}

std::string Searches::NextPage(int64_t finder, int64_t count)
{
    if (!m_finders.contains(finder))
        return {};
    auto& items = m_finders[finder];
    const auto end = items.begin() + std::clamp<int64_t>(count, 0, std::ssize(items));
    auto page = Block({items.begin(), end});
    items.erase(items.begin(), end);
    return page;
}

}  // namespace sim
