// The device-protocol services end to end: the plug-in side's library over
// TCP against the simulated unit on loopback.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "UnitTestSupport.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/control/system/SystemHandlerSync.h"
#include "cobwire/protocol/data/DataService.h"
#include "cobwire/protocol/security/SecurityService.h"
#include "cobwire/utils/CobwireCommandManager.h"
#include "networktools/comm/CommTcp.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane::Cobwire;
using namespace Korvane::UnitSim::Testing;
using namespace std::chrono_literals;

namespace {
constexpr uint32_t kServicesPacketSize = 4096;

class HostData : public IDataHandlerImplementation
{
public:
    std::mutex mutex;
    std::map<uint32_t, uint8_t> subscribeResults;
    std::map<uint32_t, std::vector<DataParameterGetResponse>> getResponses;
    std::vector<DataParameterNotification> notifications;
    std::atomic<int> getRequests{0};

    uint8_t EventResponseParameterSubscribe(uint32_t id, uint8_t result,
                                            const std::vector<DataParameterSubscribeResponse>&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        subscribeResults[id] = result;
        return 0;
    }
    uint8_t EventResponseParameterGet(uint32_t id, uint8_t, const std::vector<DataParameterGetResponse>& e) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        getResponses[id] = e;
        return 0;
    }
    uint8_t EventNotificationParameter(uint32_t, const std::vector<DataParameterNotification>& p) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        notifications.insert(notifications.end(), p.begin(), p.end());
        return 0;
    }
    uint8_t EventRequestParameterGet(const std::vector<DataParameterId>& ids,
                                     std::vector<DataParameterGetResponse>& answers) override
    {
        ++getRequests;
        for (const auto& id : ids)
        {
            DataParameterGetResponse entry;
            entry.id = id;
            entry.value = std::string("host");
            entry.status = 1;
            answers.push_back(entry);
        }
        return 0;
    }
};

class HostSecurity : public ISecurityHandlerImplementation
{
public:
    std::mutex mutex;
    std::map<uint32_t, SecurityResult> answers;
    SecurityResult EventResponseAuthentication(uint32_t id, SecurityResult result) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        answers[id] = result;
        return Protobuf::SECURITY_RESULT_SUCCESS;
    }
    std::optional<SecurityResult> Find(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = answers.find(id);
        return it == answers.end() ? std::nullopt : std::optional<SecurityResult>(it->second);
    }
};

// What this side lets the unit run: named commands only.
class HostCommands : public ICommandExecution
{
public:
    std::atomic<int> runs{0};
    Result Execute(const std::string& command, const std::vector<std::string>&, std::string& stdOut,
                   std::string& stdErr, int32_t&) override
    {
        ++runs;
        if (command == "[sync].VersionRequest")
        {
            stdOut = "[sync].VersionResponse 9.8.7";
            return Result();
        }
        stdErr = "ExecuteCommand: could not find command " + command;
        return Result(Result::kError);
    }
};

class UnitServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.serialNumber = "SERVICES-01";
        mUnit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(mUnit->Start()) << UnitSimProcess::ExecutablePath();
        mComm = std::make_shared<CommTcp>("127.0.0.1", mUnit->LinkPort(), kServicesPacketSize);
        ASSERT_TRUE(mComm->Open(2, true, 5000).IsOk());
        mChannel = std::make_shared<Channel>(mComm, &mCodec);
        mDispatcher = std::make_unique<MessageHandler>();
        mPlain.implementation = &mManager;
        mDispatcher->AddDataHandler(&mDataHandler);
        mDispatcher->AddSecurityHandler(&mSecurityHandler);
        mDispatcher->AddSystemHandler(&mPlain);
        mDispatcher->AddSystemHandler(&mSync);
        mSync.AttachComm(*mChannel, mComm);
        mManager.SetChannel(mChannel);
        mRunning = true;
        mReception = std::thread([this] {
            while (mRunning.load())
            {
                mDispatcher->Receive(*mChannel, 20);
                mSync.CleanOutdatedProcesses();
            }
        });
    }
    void TearDown() override
    {
        mRunning = false;
        if (mReception.joinable())
            mReception.join();
        mManager.TerminateAll(1000);
        mDispatcher.reset();
        if (mComm)
            mComm->Close();
        mUnit.reset();
    }

    std::shared_ptr<CobwireCommand> Run(const std::string& name, std::vector<std::string> args, int encryption,
                                        Result& result, uint32_t timeoutMs = 5000)
    {
        auto command = std::make_shared<CobwireCommand>(name, std::move(args), encryption);
        Channel::Options options;
        options.timeoutMs = timeoutMs;
        result = mManager.Execute(command, options, CobwireCommandManager::kModeWaitForEnd, 0);
        return command;
    }
    // Value of a "key value" line of a control reply.
    static std::string Line(const std::vector<std::string>& reply, const std::string& key)
    {
        for (const auto& line : reply)
            if (line.rfind(key + " ", 0) == 0)
                return line.substr(key.size() + 1);
        return "<missing " + key + ">";
    }

    std::unique_ptr<UnitSimProcess> mUnit;
    std::shared_ptr<CommTcp> mComm;
    CodecNull mCodec;
    std::shared_ptr<Channel> mChannel;
    HostData mData;
    Data mClient{0xFFFFFFFFu};
    DataHandler mDataHandler{&mData, &mClient};
    HostSecurity mSecurity;
    SecurityHandler mSecurityHandler{&mSecurity};
    CobwireCommandManager mManager;
    SystemHandler mPlain;
    HostCommands mCommands;
    SystemHandlerSync mSync{&mCommands};
    std::unique_ptr<MessageHandler> mDispatcher;
    std::atomic<bool> mRunning{false};
    std::thread mReception;
};
} // namespace

TEST_F(UnitServices, ParametersSubscribeSetGetAndNotify)
{
    Data request(0xFFFFFFFFu);
    uint32_t subscribeId = 0;
    ASSERT_TRUE(request
                    .ParameterSubscribe(*mChannel, {}, {DataParameterId(DataParameterId::MASK, 0xFFFFFFFFu)},
                                        subscribeId)
                    .IsOk());
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mData.mutex);
        return mData.subscribeResults.count(subscribeId) == 1;
    }));

    Data raw(0xFFFFFFFFu, ClientBase::kProtocolRaw);
    DataParameter three;
    three.id = DataParameterId(DataParameterId::SINGLE, uint16_t{3});
    three.value = int16_t{77};
    DataParameter four;
    four.id = DataParameterId(DataParameterId::SINGLE, uint32_t{4});
    four.value = 0.25f;
    uint32_t setId = 0;
    ASSERT_TRUE(raw.ParameterSet(*mChannel, {}, {three, four}, setId).IsOk());
    ASSERT_TRUE(WaitFor([&] { return mUnit->Command("param-get 4").front() == "float 0.25"; }));
    EXPECT_EQ(mUnit->Command("param-get 3").front(), "int 77");

    uint32_t getId = 0;
    ASSERT_TRUE(request
                    .ParameterGet(*mChannel, {},
                                  {DataParameterId(DataParameterId::SINGLE, 3u),
                                   DataParameterId(DataParameterId::SINGLE, 999u)},
                                  getId)
                    .IsOk());
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mData.mutex);
        return mData.getResponses.count(getId) == 1;
    }));
    {
        std::lock_guard<std::mutex> lock(mData.mutex);
        const auto& entries = mData.getResponses[getId];
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(boost::get<int16_t>(entries[0].value), 77);
        EXPECT_EQ(entries[0].status, 1);
        EXPECT_EQ(entries[1].status, 3); // not found
    }

    ASSERT_EQ(mUnit->Command("param-set 5 99").front(), "notified 1");
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mData.mutex);
        return !mData.notifications.empty();
    }));
    std::lock_guard<std::mutex> lock(mData.mutex);
    uint32_t id = 0;
    mData.notifications[0].id.GetNumber(id);
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(boost::get<int16_t>(mData.notifications[0].value), 99);
}

TEST_F(UnitServices, AuthenticationModes)
{
    struct Case
    {
        std::string mode;
        std::optional<std::string> code;
        std::optional<Protobuf::SecurityResult> answer;
    };
    const std::vector<Case> cases = {
        {"success", std::nullopt, Protobuf::SECURITY_RESULT_SUCCESS},
        {"code 1234", std::nullopt, Protobuf::SECURITY_RESULT_NEED_CODE},
        {"code 1234", std::string("1234"), Protobuf::SECURITY_RESULT_SUCCESS},
        {"code 1234", std::string("0000"), Protobuf::SECURITY_RESULT_INVALID},
        {"refuse", std::nullopt, Protobuf::SECURITY_RESULT_INVALID},
        {"silent", std::nullopt, std::nullopt},
    };
    Security client(0xFFFFFFFFu);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(mUnit->CommandOk("auth-mode " + c.mode));
        uint32_t id = 0;
        Channel::Options options;
        options.timeoutMs = 2000;
        const Result sent = c.code ? client.RequestAuthenticationWithPin(*mChannel, options, "host", *c.code, id)
                                   : client.RequestAuthentication(*mChannel, options, "host", id);
        ASSERT_TRUE(sent.IsOk());
        if (c.answer)
        {
            ASSERT_TRUE(WaitFor([&] { return mSecurity.Find(id).has_value(); })) << c.mode;
            EXPECT_EQ(*mSecurity.Find(id), *c.answer) << c.mode;
        }
        else
        {
            std::this_thread::sleep_for(300ms);
            EXPECT_FALSE(mSecurity.Find(id).has_value());
        }
    }
}

TEST_F(UnitServices, CommandsRunOnTheUnitInClearAndEncipheredMode)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> args;
        int encryption;
        int status;
        std::string stdOutStart;
        size_t minSize;
    };
    const std::vector<Case> cases = {
        {"[sync].Ping", {}, 0, 4, "[sync].Pong", 11},
        {"[sync].Ping", {}, 1, 4, "[sync].Pong", 11},
        {"[sync].Lines", {"3000"}, 0, 4, "line 0\nline 1\n", 28890},
        {"[sync].Lines", {"3000"}, 1, 4, "line 0\nline 1\n", 28890},
        {"[sync].Unknown", {}, 0, 6, "", 0},
    };
    for (const Case& c : cases)
    {
        Result result;
        auto command = Run(c.name, c.args, c.encryption, result);
        ASSERT_TRUE(result.IsOk()) << c.name << " " << result.GetMessage();
        EXPECT_EQ(command->GetStatus(), c.status) << c.name;
        EXPECT_EQ(command->GetStdOut().rfind(c.stdOutStart, 0), 0u) << c.name;
        EXPECT_GE(command->GetStdOut().size(), c.minSize) << c.name;
    }
    Result result;
    auto lines = Run("[sync].Lines", {"3000"}, 1, result);
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(lines->GetStdOut(), expected);
    EXPECT_EQ(lines->GetStdErr(), "lines done");

    ASSERT_TRUE(mUnit->CommandOk("version-set 4.5.6"));
    auto version = Run("[sync].VersionRequest", {}, 0, result);
    EXPECT_EQ(version->GetStdOut(), "[sync].VersionResponse 4.5.6");
    auto exitCode = Run("[sync].Exit", {"9"}, 0, result);
    EXPECT_EQ(exitCode->GetExitCode(), 9);
}

TEST_F(UnitServices, TheUnitRunsNamedCommandsOnThisSide)
{
    for (const char* mode : {"", "--enc "})
    {
        const auto reply = mUnit->Command(std::string("unit-exec ") + mode + "[sync].VersionRequest");
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(Line(reply, "result"), "0") << mode;
        EXPECT_EQ(Line(reply, "status"), "4") << mode;
        EXPECT_EQ(Line(reply, "stdout"), "[sync].VersionResponse 9.8.7") << mode;
    }
    const auto unknown = mUnit->Command("unit-exec [sync].Nothing");
    EXPECT_EQ(Line(unknown, "status"), "6");
    EXPECT_NE(Line(unknown, "stderr").find("could not find command"), std::string::npos);
    const int runs = mCommands.runs.load();

    // Clear text that is no tagged command never runs here: this side
    // refuses the start and sends no output, so the unit's wait ends at the
    // command's time limit.
    const auto shell = mUnit->Command("unit-exec --timeout 300 rm -rf /tmp/x");
    EXPECT_EQ(Line(shell, "result"), std::to_string(Result::kProcessExecutionTimeout));
    EXPECT_EQ(Line(shell, "execute"), std::to_string(Protobuf::SYSTEM_RESULT_EXECUTION_ERROR));
    EXPECT_EQ(Line(shell, "stdout"), "");
    EXPECT_EQ(mCommands.runs.load(), runs);

    // The unit's data request reaches this side's application and is answered.
    const std::string mid = Line(mUnit->Command("unit-data-get 12"), "mid");
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& line : mUnit->Command("data-seen"))
            if (line.rfind("get-response " + mid + " result 0 | 12 text host", 0) == 0)
                return true;
        return false;
    }));
}

TEST_F(UnitServices, HostileRequestsGetClearErrorsAndTheLinkKeepsWorking)
{
    System client(500);
    // A flood of execution requests: the unit runs a bounded number at once
    // and keeps a bounded number of records.
    for (uint32_t i = 0; i < 200; ++i)
    {
        const std::string name = i % 3 == 0 ? "[sync].NoSuchCommand" : "[sync].Lines";
        ASSERT_TRUE(client.CommandExecute(*mChannel, {}, 100000 + i, name, {"20000"}, 1000, 0).IsOk());
        if (i % 20 == 0)
        {
            const auto stats = mUnit->Command("protocol-stats");
            EXPECT_LE(std::stoul(Line(stats, "running")), 4u);
            EXPECT_LE(std::stoul(Line(stats, "records")), 64u);
        }
    }
    // Status requests for processes that do not exist, and payloads that fit
    // no key.
    for (uint32_t i = 0; i < 200; ++i)
        ASSERT_TRUE(client.CommandStatus(*mChannel, {}, 200000 + i, 900000 + i, 0).IsOk());
    Protobuf::SystemRequest garbage;
    garbage.mutable_command_execute()->set_encryption(Protobuf::SYSTEM_PROCESS_ENCRYPTION_CHACHA20);
    garbage.mutable_command_execute()->set_command(std::string(3000, '\x5A'));
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(client.SendRequest(*mChannel, {}, 300000 + i, garbage).IsOk());
    const auto stats = mUnit->Command("protocol-stats");
    EXPECT_LE(std::stoul(Line(stats, "running")), 4u);
    EXPECT_LE(std::stoul(Line(stats, "records")), 64u);

    // Endless output: the collected output is capped and the command fails.
    // The unit writes all 16 MiB and the host reads them whatever the cap,
    // the ping's answer behind what is still on the link once the unit's
    // command has ended: about a second. The deadlines below are generous for
    // a loaded machine (each wait ends as soon as it is met) and together
    // stay inside the test's time-out.
    Result result;
    auto endless = Run("[sync].Bytes", {"16777216"}, 0, result, 90000);
    EXPECT_EQ(result.GetCode(), Result::kProcessExecutionError) << result.GetMessage();
    EXPECT_LE(endless->GetStdOut().size(), CobwireCommand::kMaxOutputBytes);

    // The link still works.
    ASSERT_TRUE(WaitFor([&] { return std::stoul(Line(mUnit->Command("protocol-stats"), "running")) == 0; }, 90000ms));
    auto ping = Run("[sync].Ping", {}, 1, result, 90000);
    ASSERT_TRUE(result.IsOk()) << result.GetMessage();
    EXPECT_EQ(ping->GetStdOut(), "[sync].Pong");
}
