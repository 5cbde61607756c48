#include <list>
#include <thread>

#include "foundation/Sync.h"
#include "support/Footprint.h"
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

// The other tests of this folder can find a leak only if this holds on the system that they run on.
TEST(Footprint, NoticesAHandleAThreadAndAnObject)
{
    const com::Apartment apartment(COINIT_APARTMENTTHREADED);
    MakeTime(0);
    PumpFor(10ms);
    const Footprint start;
    {
        const CEvent handle;
        EXPECT_FALSE(start.IsRestored(0ms));
    }
    {
        // The last of many, far behind the others in the table.
        std::list<CEvent> handles(3000);
        handles.erase(handles.begin(), std::prev(handles.end()));
        EXPECT_EQ(Footprint().Handles(), start.Handles() + 1);
    }
    {
        const auto object = MakeTime(0);
        EXPECT_FALSE(start.IsRestored(0ms));
    }
    EXPECT_TRUE(start.IsRestored());

    CEvent end;
    const std::jthread thread([&] { end.Wait(); });
    EXPECT_GT(Footprint().Threads(), start.Threads());
    end.Set();
}

}  // namespace
}  // namespace tarsk::test
