#pragma once

#include "recorder/Exchange.h"
#include "recorder/Model.h"

#include <map>

namespace sim {

// The searches of the recordings and of the log, and the file manager.
class Searches {
public:
    explicit Searches(Model& model) : m_model(model) {}

    bool Answer(Exchange& exchange, const Settings& settings);
    void Forget();

    // One item of a reply, as lines of key=value without the item's prefix.
    using Item = std::vector<std::string>;

private:
    // These give a reply's body; empty for an error.
    std::string FindFilesOnce(const Request& request);
    std::string FindMedia(const Request& request, const Settings& settings);
    std::string FindInLog(const Request& request, const Settings& settings);
    std::string ManageFiles(const Request& request, const Settings& settings);
    std::string NextPage(int64_t finder, int64_t count);

    Model& m_model;
    std::mutex m_mutex;
    int64_t m_lastFinder = 0;
    std::map<int64_t, std::vector<Item>> m_finders;  // with what each has yet to hand out
    std::pair<std::shared_ptr<const Settings>, std::string> m_lastQuestion;
    std::string m_lastAnswer;
};

}  // namespace sim
