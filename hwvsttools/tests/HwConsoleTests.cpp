// The hardware commands of the remote console against the simulated unit,
// sent as a tool sends them (through the IPC client, which receives each
// reply as the command wrote it): listing and linking units, parameters
// both ways (with a silent unit), commands run by the unit, and the answers
// without a link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <stdexcept>
#include <thread>

#include <juce_events/juce_events.h>

#include "HwVstRemoteController.h"
#include "ManagedLink.h"
#include "NoPluginConsoleHost.h"
#include "RuntimeFolder.h"
#include "platform/LocalIpc.h"
#include "testsupport/WaitFor.h"

using namespace Korvane;
using namespace Korvane::HwVstTools;
using namespace Korvane::HwVstTools::Testing;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;

namespace {

using NoPluginHost = WrapperLib::Testing::NoPluginConsoleHost;

const std::string kNoLink = "Result: " + Cobwire::Result(Cobwire::Result::kError).ToString() + "\n";
const std::string kOk = "Result: " + Cobwire::Result().ToString() + "\n";

// The commands run on the message thread: a thread of the test owns the
// toolkit's message manager for the fixture's lifetime and runs its loop.
class MessageLoop
{
public:
    MessageLoop()
    {
        std::promise<void> started;
        mLoop = std::thread([&started] {
            auto* manager = juce::MessageManager::getInstance();
            manager->setCurrentThreadAsMessageThread();
            started.set_value();
            manager->runDispatchLoop();
        });
        started.get_future().wait();
    }
    ~MessageLoop()
    {
        juce::MessageManager::getInstance()->stopDispatchLoop();
        mLoop.join();
        juce::MessageManager::deleteInstance();
    }

private:
    std::thread mLoop;
};

class HwConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.serialNumber = "CONS01";
        options.productId = 0x0702;
        unit = StartUnit(options);
        ASSERT_NE(unit, nullptr);
        auto fake = std::make_unique<FakeConnectionManager>();
        connections = fake.get();
        Manager().InitWith(std::move(fake));
        link = std::make_unique<ManagedLink>();
        link->fwToSwParamIds = {{0x1003, 7}};
        link->swToFwParamIds = {{7, 0x1003}};
        Manager().Register(link->GetRegistration());
        console = std::make_unique<HwVstRemoteController>(std::make_unique<NoPluginHost>(), *link,
                                                          WrapperLib::RemoteController::kServerName);
    }
    void TearDown() override
    {
        console.reset();
        link.reset();
        unit->Stop();
    }
    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }
    std::string Key() const { return std::to_string(0x0702) + "-CONS01-Wifi"; }
    void ShowUnit() { connections->Report(NetworkInfo(*unit), true); }
    // What the client receives of a reply: the whole reply, line feeds included.
    static std::string Received(std::string reply) { return reply; }
    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, IPC::IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, IPC::IPCErrorCode::Ok) << line;
        return reply;
    }

    MessageLoop messages;
    remotetests::RuntimeFolder folder;
    IPC::IPCClient client{"hwconsole-test", nullptr};
    std::unique_ptr<UnitSimProcess> unit;
    FakeConnectionManager* connections = nullptr;
    std::unique_ptr<ManagedLink> link;
    std::unique_ptr<HwVstRemoteController> console;
};

} // namespace

TEST_F(HwConsoleTest, ListsTheVisibleUnitsInTheFormLinkTakes)
{
    EXPECT_EQ(Ask("ld"), Received(""));
    ShowUnit();
    EXPECT_EQ(Ask("ld"), Received("ConnectionKey: " + Key() + " {\n\tproduct: Zorvik61\n\tid: 127.0.0.1\n"
                                      "\tserial: CONS01\n}\n"));
    // The hardware commands join the console's own, which keep theirs.
    EXPECT_NE(Ask("help").find("getparam"), std::string::npos);
    EXPECT_NE(Ask("help").find("show_macro"), std::string::npos);
}

TEST_F(HwConsoleTest, LinkKeys)
{
    ShowUnit();
    struct Case
    {
        std::string line;
        std::string reply;
        int32_t stateAfter;
    };
    const std::vector<Case> cases = {
        {"link 1794-CONS01", "Bad input: 1794-CONS01", 0},
        {"link abc-CONS01-Wifi", "Error: invalid stoi argument", 0},
        {"link 99999999999-CONS01-Wifi", "Error: stoi argument out of range", 0},
        // An unknown type word means type 0, which matches no unit here.
        {"link 1794-CONS01-Serial", "Link with connection: 1794-CONS01-Serial Status: KO\n", 0},
        // The low 16 bits of the product id count.
        {"link " + std::to_string(0x10702) + "-CONS01-Wifi",
         "Link with connection: " + std::to_string(0x10702) + "-CONS01-Wifi Status: OK\n", 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Ask(c.line), Received(c.reply)) << c.line;
        EXPECT_EQ(link->GetInstanceState() == 1 ? 1 : 0, c.stateAfter) << c.line;
    }
    EXPECT_TRUE(Manager().IsBound(link.get()));
    EXPECT_EQ(link->GetCurrentConnectionId().serialNumber, "CONS01");

    EXPECT_EQ(Ask("unlink"), Received("Unklink with connection: CONS01-Wifi"));
    ASSERT_TRUE(WaitFor([&] { return link->unsyncRuns.load() == 1; }));
    link->JoinUnsync();
    EXPECT_FALSE(link->IsRemoteAppRunning());
}

TEST_F(HwConsoleTest, ParametersBothWaysAndCommandsOnTheUnit)
{
    ShowUnit();
    ASSERT_EQ(Ask("link " + Key()), Received("Link with connection: " + Key() + " Status: OK\n"));

    ASSERT_TRUE(unit->CommandOk("param-set 0x1003 -12"));
    EXPECT_EQ(Ask("getparam 7"), Received("Get param 7 with value -12\n" + kOk));

    EXPECT_EQ(Ask("setparam 7 abc"), Received("Error: invalid stof argument"));
    EXPECT_EQ(Ask("setparam x 0.5"), Received("Error: invalid stoi argument"));
    // The unit's own value holds the parameter back for a moment, then it goes out.
    EXPECT_TRUE(WaitFor([&] { return Ask("setparam 7 1.0") == Received("Set param 7 with value 1.0\n" + kOk); }));
    EXPECT_TRUE(WaitFor([&] {
        const auto reply = unit->Command("param-get 0x1003");
        return !reply.empty() && reply[0] == "int 32767";
    }));

    EXPECT_EQ(Ask("app-cmd [sync].Lines 2 extra"),
              Received("Cmd exec: [sync].Lines 2 extra\n" + kOk + "Out: \nline 0\nline 1\n\nErr: \nlines done\n"));
}

TEST_F(HwConsoleTest, GetparamOfASilentUnitEndsWithinASecond)
{
    ShowUnit();
    ASSERT_EQ(Ask("link " + Key()), Received("Link with connection: " + Key() + " Status: OK\n"));
    ASSERT_TRUE(unit->CommandOk("stall 3000"));
    const std::string reply = Ask("getparam 7");
    EXPECT_EQ(reply.rfind("Error: no answer from the unit within 1000 ms", 0), 0u) << reply;
}

TEST_F(HwConsoleTest, WithoutALinkCommandsReportFailureAtOnce)
{
    EXPECT_EQ(Ask("getparam 7"), Received("Get param 7 with value \n" + kNoLink));
    EXPECT_EQ(Ask("internal-cmd ls -l"), Received("Cmd exec: ls -l\n" + kNoLink + "Out: \n\nErr: \n\n"));
    EXPECT_EQ(Ask("setparam 7 0.5"), Received("Set param 7 with value 0.5\n" + kNoLink));
    EXPECT_EQ(Ask("dl a b"), Received("Download: a --> b\n" + kNoLink));
    EXPECT_EQ(Ask("update fw.bin"), Received("Update device from file: fw.bin\n"));
}
