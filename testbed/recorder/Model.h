#pragma once

#include "recorder/Settings.h"

#include <functional>
#include <memory>
#include <mutex>

namespace sim {

// The settings as they are now. A change makes a new copy, so a reply is written from one state without a lock.
class Model {
public:
    explicit Model(Settings settings) : m_settings(std::make_shared<const Settings>(std::move(settings))) {}

    std::shared_ptr<const Settings> Current() const
    {
        const std::lock_guard lock(m_mutex);
        return m_settings;
    }

    void Change(const std::function<void(Settings&)>& change)
    {
        const std::lock_guard lock(m_mutex);
        auto changed = std::make_shared<Settings>(*m_settings);
        change(*changed);
        m_settings = std::move(changed);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Settings> m_settings;
};

}  // namespace sim
