#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>

#include "client/EventSink.h"
#include "system/Dice.h"
#include "system/Watchdog.h"

namespace tarsk::test {

// How much got done.
struct Work {
    std::atomic<size_t> actions, actionsInEvents, actionsOnReaders;
    std::atomic<size_t> connects, secureConnects, reconnects;
    std::atomic<size_t> liveItems, replayedItems;
    std::atomic<size_t> searchResults, completedSearches;
    std::atomic<size_t> completedExports, cancelledExports;
};

// A host that uses the plug-in at random. Its objects lie in slots, where any thread may use, replace or drop them,
// and its event handlers do the same. It must outlive the plug-in's threads, which may still be in a handler.
class UnrulyHost {
public:
    UnrulyHost(std::vector<std::string> urls, std::filesystem::path exportFolder, uint32_t seed, Watchdog& watchdog,
               Work& work);

    // Does one thing. Any thread in an apartment may call it, and must pump until the plug-in has let go.
    void Act(Dice& dice);

    // Drops every object as it is, started or not, and does nothing from now on.
    void LetGo();

private:
    static constexpr int kSlots = 12, kDevices = 4;

    // An object and the sinks that are connected to it.
    template <class Interface>
    struct Held {
        ComPtr<Interface> object;
        std::vector<client::Connection> sinks;
        std::shared_ptr<void> farewell;  // its deleter runs before the sinks go
    };
    template <class Interface, size_t Count = kSlots>
    using Slots = std::array<std::shared_ptr<const Held<Interface>>, Count>;

    // An action works on the objects of one slot. A slot's objects come from the device that it shares with others.
    struct Turn {
        Dice& dice;
        int slot;
    };
    struct Action {
        const char* name;
        int weight;
        void (UnrulyHost::*run)(Turn);
    };
    static const Action kActions[];

    void Perform(Turn turn, const char* where);
    void React(int slot, int rarity, const char* where, std::atomic<size_t>& count);

    template <class Events, class Source>
    client::Connection Listen(const ComPtr<Source>& source, int slot,
                              std::function<void(const client::Event&)> note = nullptr);
    template <class Interface, size_t Count>
    ComPtr<Interface> Find(const Slots<Interface, Count>& slots, Turn turn);
    template <class Interface, size_t Count>
    void Keep(Slots<Interface, Count>& slots, Turn turn, Held<Interface> held = {});

    void Connect(Turn turn);
    void EndDevice(Turn turn);
    void Command(Turn turn);
    void OpenLive(Turn turn);
    void SwitchLive(Turn turn);
    void OpenReplay(Turn turn);
    void SwitchReplay(Turn turn);
    void Seek(Turn turn);
    void Pull(Turn turn);
    void OpenSearch(Turn turn);
    void SwitchSearch(Turn turn);
    void ListLog(Turn turn);
    void OpenExport(Turn turn);
    void SwitchExport(Turn turn);
    void Release(Turn turn);

    void OnSearchEvent(const client::Event& event);

    const std::vector<std::string> m_urls;
    const std::filesystem::path m_exportFolder;
    Watchdog& m_watchdog;
    Work& m_work;
    std::atomic<uint32_t> m_nextSeed;  // for the handlers
    std::atomic<uint32_t> m_nextId = 1;
    const std::array<ComPtr<IPlaybackController>, 2> m_controllers;

    CCriticalSection m_lock;  // never held during a call or a release
    std::atomic<bool> m_hasLetGo = false;
    Slots<IDeviceProxy, kDevices> m_devices;
    Slots<IOpenLiveStream2> m_liveStreams;
    Slots<IOpenReplayStream> m_replayStreams;
    Slots<ISearchSession> m_searches;
    Slots<IArchiveWriter> m_writers;
    ComPtr<IVcaConfigData> m_vcaConfig;
};

}  // namespace tarsk::test
