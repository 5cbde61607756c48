#include "session/IiAsyncCommand.h"
#include "session/TransportTest.h"

namespace tarsk::test {
namespace {

using enum ConnectorState;
using testing::ElementsAre;

// Starts with a mailbox whose thread is held up in a first command.
class AsyncCommand : public WorkerTest {
protected:
    void SetUp() override
    {
        m_mailbox->PostCommand("early");
        m_connector->Enter(Connected);
        m_mailbox->PostCommand("first");
        ASSERT_TRUE(m_first->WaitForRequest());
    }

    std::vector<std::string> Sent() const
    {
        std::vector<std::string> paths;
        for (const sim::Request& request : m_recorder.Requests())
            paths.push_back(request.path);
        return paths;
    }

    std::vector<std::string> SentInTheEnd()
    {
        m_mailbox->PostSlowCommand("last");
        m_first->Close();
        m_recorder.WaitForRequest("/last");
        return Sent();
    }

    std::shared_ptr<sim::Script> m_first = m_recorder.TakeOver("/first");
    std::shared_ptr<IiAsyncCommand> m_mailbox = CreateAsyncCommand({m_device, m_connector});
};

TEST_F(AsyncCommand, SendsInOrderAndCombinesInTheFirstPlace)
{
    for (const char* path :
         {"a&action=combine", "plain", "b&action=combine", "&action=combine", "plain", "c&action=combine"})
        m_mailbox->PostCommand(path);
    EXPECT_THAT(SentInTheEnd(), ElementsAre("first", "c&action=combine", "plain", "&action=combine", "plain", "last"));
}

TEST_F(AsyncCommand, NoCommandOutlivesALostConnection)
{
    m_mailbox->PostCommand("queued");
    m_connector->Enter(TemporarilyDisconnected);
    m_mailbox->PostCommand("meanwhile");
    m_connector->Enter(Connected);
    EXPECT_THAT(SentInTheEnd(), ElementsAre("first", "last"));
}

TEST_F(AsyncCommand, ReleaseEndsAStalledCommandAndDropsTheRest)
{
    m_mailbox->PostCommand("queued");
    m_mailbox.reset();
    ASSERT_TRUE(client::PumpUntil([&] { return m_device.use_count() == 1; }));
    EXPECT_THAT(Sent(), ElementsAre("first"));
}

}  // namespace
}  // namespace tarsk::test
