// Carries events from worker threads to the client's thread, which must pump messages. An event that is only fired:
//
//     static inline const EventMessage<_IRelayEvents> kStateChanged{"WM_RELAY_STATECHANGED",
//     RelayEvents::StateChanged};
//     ...
//     PostEvent(*this, kStateChanged, static_cast<IRelay*>(this), isActive);  // on any thread
//
// One that needs more on the client's thread has a member of its own:
//
//     void HookProgress(long transactionId);  // runs on the client's thread
//     static inline const HookMessageEntry kProgress{"WM_MEDIADATABASE_PROGRESSEVENT", &CoMediaDatabase::HookProgress};
//     ...
//     PostMessage(kProgress, transactionId);  // on any thread
#pragma once

#include <functional>
#include <memory>

#include "foundation/com/Events.h"
#include "foundation/com/Object.h"

namespace tarsk {

class CHook;

// A registered message and the member that handles it. A class's entries are its message map.
template <class Class, class... Parameters>
struct HookMessageEntry {
    HookMessageEntry(const char* messageName, void (Class::*member)(Parameters...)) noexcept
        : id(RegisterWindowMessageA(messageName)), handler(member)
    {
    }

    UINT id;
    void (Class::*handler)(Parameters...);
};

// A registered message that fires one event of a dispatch interface.
template <class Source>
struct EventMessage {
    EventMessage(const char* messageName, DISPID eventId) noexcept
        : id(RegisterWindowMessageA(messageName)), event(eventId)
    {
    }

    UINT id;
    DISPID event;
};

// The base of a COM class that raises events.
class CThreadHook {
protected:
    CThreadHook() = default;
    explicit CThreadHook(DWORD threadId) { Attach(threadId); }

    // Binds the object to a thread, unless it is bound already. Call it before any worker can post.
    void Attach(DWORD threadId);

    // Has the handler called on the bound thread. The message owns the arguments and a reference to this object.
    // False, with both let go, when the object is unbound or in its final release, or the thread takes no message.
    template <class Class, class... Parameters>
    bool PostMessage(const HookMessageEntry<Class, Parameters...>& message,
                     std::decay_t<Parameters>... arguments) noexcept
    {
        auto& target = static_cast<Class&>(*this);
        return com::Guard([&] {
                   return Post(target, message.id, std::bind_front(message.handler, &target, std::move(arguments)...));
               }) == S_OK;
    }

    // Fires the event on the bound thread, with each argument as it is now; false as for PostMessage.
    template <class Class, class Source, class... Arguments>
    bool PostEvent(Class& target, const EventMessage<Source>& message, Arguments... arguments) noexcept
    {
        com::ConnectionPointContainer& events = target;
        return com::Guard([&] {
                   return Post(target, message.id,
                               [&events, event = message.event, ... arguments = std::move(arguments)] {
                                   events.Fire<Source>(event, arguments...);
                               });
               }) == S_OK;
    }

private:
    HRESULT Post(com::ObjectRoot& target, UINT message, std::function<void()> handler);

    std::shared_ptr<CHook> m_hook;
};

// For the end of one of our threads. A sink that ran on it may have created objects, whose events wait for a pump that
// never comes: they are dropped, or they would hold their objects for ever.
void CloseHookOfThread() noexcept;

// For the library's unloading. CoUninitialize unloads it even while events wait, which keep their thread hooked.
void RemoveThreadHooks() noexcept;

}  // namespace tarsk
