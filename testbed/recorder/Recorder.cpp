#include "recorder/Recorder.h"

#include "recorder/Accounts.h"
#include "recorder/Discovery.h"
#include "recorder/Information.h"
#include "recorder/Searches.h"
#include "recorder/Signals.h"
#include "recorder/Streams.h"

namespace sim {

struct Recorder::Parts {
    explicit Parts(Settings settings) : model(std::move(settings)) {}
    ~Parts() { server.Shutdown(); }  // its threads use the other parts

    void Answer(Exchange& exchange)
    {
        const auto settings = model.Current();
        if (accounts.Answer(exchange, *settings))
            return;
        if (!accounts.Admits(exchange, *settings))
            return exchange.Refuse();
        if (!AnswerInformation(exchange, *settings, server.WebPort()) && !signals.Answer(exchange) &&
            !searches.Answer(exchange, *settings) && !streams.Answer(exchange, *settings))
            exchange.ReplyError();
    }

    void UpdateDiscovery()
    {
        const std::lock_guard lock(discoveryMutex);
        if (!running || !model.Current()->discoverable)
            discovery.reset();
        else if (!discovery)
            discovery.emplace(model, server.Port());
    }

    Winsock winsock;
    Model model;
    Server server{*model.Current(), [this](Exchange& exchange) { Answer(exchange); }};
    Accounts accounts;
    Signals signals{model, server};
    Searches searches{model};
    Streams streams{model, server};
    std::atomic<bool> running = false;
    std::mutex discoveryMutex;
    std::optional<Discovery> discovery;
};

Recorder::Recorder(Settings settings) : m_parts(std::make_unique<Parts>(std::move(settings)))
{
    Start();
}

Recorder::~Recorder() = default;

std::string Recorder::Url() const
{
    const auto user = Current()->users.at(0);
    return Url(user.name, user.password);
}

std::string Recorder::Url(const std::string& user, const std::string& password) const
{
    const auto settings = Current();
    return (settings->https ? "https://" : "http://") + user + ':' + password + '@' + settings->address + ':' +
           std::to_string(Port());
}

std::shared_ptr<const Settings> Recorder::Current() const
{
    return m_parts->model.Current();
}

void Recorder::Change(const std::function<void(Settings&)>& change)
{
    m_parts->model.Change(change);
    m_parts->UpdateDiscovery();
}

void Recorder::Raise(Event event, int channel)
{
    m_parts->signals.Set(event, channel, true);
}

void Recorder::Clear(Event event, int channel)
{
    m_parts->signals.Set(event, channel, false);
}

void Recorder::AddLogEntry(int type, std::string detail)
{
    Change([&](Settings& settings) {
        settings.log.push_back({std::chrono::floor<std::chrono::seconds>(settings.Now()), type, std::move(detail)});
    });
}

std::vector<uint32_t> Recorder::Sessions() const
{
    return m_parts->accounts.Sessions();
}

uint16_t Recorder::Port() const
{
    return m_parts->server.Port();
}

uint16_t Recorder::WebPort() const
{
    return m_parts->server.WebPort();
}

std::string Recorder::AuthorityCertificate() const
{
    return m_parts->server.AuthorityCertificate();
}

std::vector<Request> Recorder::Requests(std::string_view match) const
{
    return m_parts->server.Requests(match);
}

std::optional<Request> Recorder::WaitForRequest(std::string_view match, size_t nth, Timeout timeout) const
{
    return m_parts->server.WaitForRequest(match, nth, timeout);
}

void Recorder::ForgetRequests()
{
    m_parts->server.ForgetRequests();
}

size_t Recorder::OpenConnections(std::string_view match) const
{
    return m_parts->server.OpenConnections(match);
}

bool Recorder::WaitUntilClosed(std::string_view match, Timeout timeout) const
{
    return m_parts->server.WaitUntilClosed(match, timeout);
}

void Recorder::Inject(Fault fault)
{
    m_parts->server.Inject(std::move(fault));
}

bool Recorder::WaitForStrikes(size_t count, Timeout timeout) const
{
    return m_parts->server.WaitForStrikes(count, timeout);
}

void Recorder::ClearFaults()
{
    m_parts->server.ClearFaults();
}

void Recorder::Drop(std::string_view match, Action how)
{
    m_parts->server.Drop(match, how == Action::Reset);
}

std::shared_ptr<Script> Recorder::TakeOver(std::string match)
{
    auto script = std::make_shared<ScriptedConnection>();
    m_parts->server.Inject({.match = std::move(match)}, script);
    return script;
}

void Recorder::Stop()
{
    m_parts->running = false;
    m_parts->UpdateDiscovery();
    m_parts->server.Stop();
    m_parts->accounts.Forget(m_parts->model.Current()->forgetsSessions);
    m_parts->signals.Forget();
    m_parts->searches.Forget();
    m_parts->streams.Forget();
}

void Recorder::Start()
{
    m_parts->server.Start();
    m_parts->running = true;
    m_parts->UpdateDiscovery();
}

void Recorder::Restart()
{
    Stop();
    Start();
}

}  // namespace sim
