// The system service over the in-memory link: the handler's slots, the
// command output stream, the synchronous handler that runs a peer's
// commands, and the remote command manager.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>

#include "ServiceLink.h"
#include "TestHelpers.h"
#include "testsupport/Gate.h"
#include "cobwire/protocol/control/system/SystemHandlerSync.h"
#include "cobwire/protocol/control/system/SystemService.h"
#include "cobwire/utils/CobwireCommandManager.h"

using namespace ServiceTest;
using namespace Korvane::Cobwire;

namespace {

// Named commands only: the table is all that can run.
class CommandTable : public ICommandExecution
{
public:
    using Command = std::function<Result(const std::vector<std::string>&, std::string&, std::string&, int32_t&)>;
    std::map<std::string, Command> commands;
    std::atomic<int> calls{0};

    Result Execute(const std::string& command, const std::vector<std::string>& arguments, std::string& stdOut,
                   std::string& stdErr, int32_t& exitCode) override
    {
        ++calls;
        auto it = commands.find(command);
        if (it == commands.end())
        {
            stdErr = "unknown command " + command;
            return Result(Result::kError);
        }
        return it->second(arguments, stdOut, stdErr, exitCode);
    }
};

using Korvane::TestSupport::Gate;

class Implementation : public ISystemHandlerImplementation
{
public:
    int EventRequestVersion(const Protobuf::SystemVersionInfo&, std::vector<Protobuf::SystemVersionValue>& v) override
    {
        for (const char* text : {"1.0", "2.0", "3.0"})
            v.emplace_back().set_value(text);
        return Protobuf::SYSTEM_RESULT_SUCCESS;
    }
    int EventRequestStatusStorage(uint32_t, uint32_t, uint64_t& total, uint64_t& free) override
    {
        total = 1000;
        free = 10;
        return Protobuf::SYSTEM_RESULT_ERROR;
    }
    int calledExecute = 0;
    int EventRequestCommandExecute(Channel&, const Channel::Options&, uint32_t, int, const std::string&, uint32_t,
                                   const std::vector<std::string>&, uint32_t& processId) override
    {
        ++calledExecute;
        processId = 42;
        return Protobuf::SYSTEM_RESULT_SUCCESS;
    }
};

class SystemService : public ServiceLink
{
protected:
    // Collects the output stream b sends until its final message.
    std::vector<Protobuf::SystemCommandExecuteOutput> Stream(int timeoutMs = 3000)
    {
        std::vector<Protobuf::SystemCommandExecuteOutput> out;
        while (auto top = a.Next(static_cast<uint32_t>(timeoutMs)))
        {
            if (!top->control().system().notification().has_command_output())
                continue;
            out.push_back(top->control().system().notification().command_output());
            if (!out.back().has_std_out() && !out.back().has_std_err())
                break;
        }
        return out;
    }
    static Protobuf::SystemCommandExecuteRequest ExecuteRequest(const std::string& command, int encryption = 0)
    {
        Protobuf::SystemCommandExecuteRequest request;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> none;
        Encrypt(encryption, command, {}, bytes, none);
        request.set_command(std::string(bytes.begin(), bytes.end()));
        request.set_encryption(static_cast<Protobuf::SystemProcessEncryption>(encryption));
        return request;
    }
};
} // namespace

TEST_F(SystemService, PlainHandlerSlots)
{
    Implementation impl;
    SystemHandler handler;
    handler.implementation = &impl;
    bool handled = false;

    EXPECT_EQ(handler.HandleRequest(*b.channel, {}, 1, Protobuf::SystemRequest{}, handled).GetMessage(),
              "unknown system request");
    Protobuf::SystemResponse output;
    output.mutable_status_storage();
    output.clear_content();
    EXPECT_EQ(handler.HandleResponse(1, output, handled).GetCode(), Result::kNotFound);
    EXPECT_TRUE(handler.HandleNotification(1, Protobuf::SystemNotification{}, handled).IsOk());
    EXPECT_FALSE(handled);

    Protobuf::SystemRequest version;
    version.mutable_version();
    handler.HandleRequest(*b.channel, {}, 77, version, handled);
    auto answer = a.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message_id(), 77u);
    const auto& values = answer->control().system().response().version().values();
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[2].value(), "3.0");

    Protobuf::SystemRequest storage;
    storage.mutable_status_storage()->set_system_id(4);
    handler.HandleRequest(*b.channel, {}, 78, storage, handled);
    answer = a.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->control().system().response().result(), Protobuf::SYSTEM_RESULT_ERROR);
    EXPECT_EQ(answer->control().system().response().status_storage().system_id(), 4u);
    EXPECT_EQ(answer->control().system().response().status_storage().total(), 1000u);

    // restart: not implemented -> no answer, unhandled
    handled = false;
    Protobuf::SystemRequest restart;
    restart.mutable_restart()->set_delay_ms(500);
    handler.HandleRequest(*b.channel, {}, 79, restart, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(a.Next(200).has_value());
}

TEST_F(SystemService, ExecutionRequestsAndTheClearTextRule)
{
    Implementation impl;
    SystemHandler handler;
    handler.implementation = &impl;
    struct Case
    {
        std::string command;
        int encryption;
        int result;
        int status;
        uint32_t processId;
    };
    const std::vector<Case> cases = {
        {"ls /", 0, Protobuf::SYSTEM_RESULT_EXECUTION_ERROR, Protobuf::SYSTEM_PROCESS_STATUS_INTERNAL_ERROR, 0},
        {"[sync].Ping", 0, Protobuf::SYSTEM_RESULT_SUCCESS, Protobuf::SYSTEM_PROCESS_STATUS_RUNNING, 42},
        {"ls /", 1, Protobuf::SYSTEM_RESULT_SUCCESS, Protobuf::SYSTEM_PROCESS_STATUS_RUNNING, 42},
    };
    for (const Case& c : cases)
    {
        bool handled = false;
        Protobuf::SystemRequest request;
        *request.mutable_command_execute() = ExecuteRequest(c.command, c.encryption);
        handler.HandleRequest(*b.channel, {}, 5, request, handled);
        EXPECT_TRUE(handled);
        auto answer = a.Next();
        ASSERT_TRUE(answer);
        const auto& response = answer->control().system().response();
        EXPECT_EQ(response.result(), c.result) << c.command;
        EXPECT_EQ(response.command_execute().status(), c.status) << c.command;
        EXPECT_EQ(response.command_execute().process_id(), c.processId) << c.command;
    }
    EXPECT_EQ(impl.calledExecute, 2);
}

TEST_F(SystemService, OutputStreamShapes)
{
    // Fix the process-wide chunk size on this link first.
    ASSERT_TRUE(SendCommandOutput(*b.channel, {}, 1, 0, 3, "", "", 4, 0).IsOk());
    const auto first = Stream();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].has_exit_code());
    const uint32_t chunk = CommandOutputChunkSize();
    ASSERT_GT(chunk, 100u);
    ASSERT_LT(chunk, 4091u);

    struct Case
    {
        std::string out, err;
        int status;
        int32_t exitCode;
        std::vector<std::string> kinds; // "o", "e" or "f" per message
        int32_t chunkExit;
    };
    const std::vector<Case> cases = {
        {std::string(chunk + 1, 'x'), "", 4, 0, {"o", "o", "f"}, 0},
        {"", "oops", 5, 2, {"e", "f"}, 2},
        {"partial", "", 1, 5, {"o", "f"}, 0}, // still running: exit code 0 everywhere
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SendCommandOutput(*b.channel, {}, 9, 0, 3, c.out, c.err, c.status, c.exitCode).IsOk());
        const auto stream = Stream();
        ASSERT_EQ(stream.size(), c.kinds.size());
        for (size_t i = 0; i < stream.size(); ++i)
        {
            const std::string kind = stream[i].has_std_out() ? "o" : stream[i].has_std_err() ? "e" : "f";
            EXPECT_EQ(kind, c.kinds[i]);
            EXPECT_EQ(stream[i].exit_code(), c.chunkExit);
            EXPECT_EQ(stream[i].status(), kind == "f" ? c.status : 1);
        }
        if (c.kinds.size() == 3)
        {
            EXPECT_EQ(stream[0].std_out().size(), chunk);
            EXPECT_EQ(stream[1].std_out().size(), 1u);
        }
    }

    // Enciphered: every chunk deciphers by itself and they join to the text.
    std::string text;
    for (size_t i = 0; i < 3 * chunk; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    ASSERT_TRUE(SendCommandOutput(*b.channel, {}, 9, 1, 3, text, "", 4, 0).IsOk());
    std::string joined;
    for (const auto& message : Stream())
    {
        if (!message.has_std_out())
            continue;
        std::string piece;
        std::vector<std::string> none;
        ASSERT_TRUE(Decrypt(1, std::vector<uint8_t>(message.std_out().begin(), message.std_out().end()), {}, piece,
                            none, kDecryptAcceptClearText)
                        .IsOk());
        joined += piece;
    }
    EXPECT_EQ(joined, text);
}

// The chunk size stays the one of the process's first stream: a link with a
// larger payload streams chunks of that size, a link with a smaller one cuts
// chunks that still fit its own messages.
TEST_F(SystemService, LinksOfOtherSizesKeepTheFirstChunkSizeOrCutSmaller)
{
    ASSERT_TRUE(SendCommandOutput(*b.channel, {}, 1, 0, 3, "", "", 4, 0).IsOk());
    ASSERT_EQ(Stream().size(), 1u);
    const uint32_t chunk = CommandOutputChunkSize();

    struct Case
    {
        uint32_t maxPayload;
        bool sameChunks;
    };
    const Case cases[] = {{4 * Testing::MemoryComm::kDefaultMaxPayload, true}, {512, false}};
    for (const Case& c : cases)
    {
        auto pair = Testing::MemoryComm::CreatePair(c.maxPayload);
        End unit;
        End plugin;
        unit.comm = pair.first;
        plugin.comm = pair.second;
        unit.channel = std::make_shared<Channel>(unit.comm, &codec);
        plugin.channel = std::make_shared<Channel>(plugin.comm, &codec);

        std::string text;
        for (size_t i = 0; i < 3 * size_t{chunk} + 7; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        for (int encryption : {0, 1})
        {
            ASSERT_TRUE(SendCommandOutput(*plugin.channel, {}, 9, encryption, 3, text, "", 4, 0).IsOk())
                << c.maxPayload;
            std::string joined;
            std::vector<size_t> pieces;
            while (auto top = unit.Next())
            {
                const auto& output = top->control().system().notification().command_output();
                if (!output.has_std_out())
                    break;
                std::string piece;
                std::vector<std::string> none;
                ASSERT_TRUE(Decrypt(encryption, std::vector<uint8_t>(output.std_out().begin(), output.std_out().end()),
                                    {}, piece, none, kDecryptAcceptClearText)
                                .IsOk());
                pieces.push_back(piece.size());
                joined += piece;
            }
            EXPECT_EQ(joined, text) << c.maxPayload;
            ASSERT_FALSE(pieces.empty());
            if (c.sameChunks)
                EXPECT_EQ(pieces.front(), chunk) << c.maxPayload;
            else
                EXPECT_LT(pieces.front(), size_t{chunk}) << c.maxPayload;
        }
    }
}

namespace {
// An end without peer: its sizes are known, every send is refused. Notes the
// priority byte of each buffer it is given.
class RefusingComm : public Testing::MemoryComm
{
public:
    RefusingComm() : MemoryComm(kDefaultMaxPayload, 4) {}
    Result Send(Buffer& buffer, int32_t timeoutMs) override
    {
        priorities.push_back(buffer.GetPriority());
        return MemoryComm::Send(buffer, timeoutMs);
    }
    std::vector<uint8_t> priorities;
};
} // namespace

TEST(SystemClient, ARefusedSendIsLoggedByTheClientAndTheRequest)
{
    CobwireTest::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("cobwire.protocol.system", 0);
    auto comm = std::make_shared<RefusingComm>();
    CodecNull codec;
    Channel channel(comm, &codec);
    System client(100);
    EXPECT_EQ(client.CommandStatus(channel, {}, 5, 3, 0).GetCode(), Result::kCommunicationError);
    EXPECT_EQ(log.Count("Failed to send in channel!"), 1u);
    EXPECT_EQ(log.Count("Request/response failed!"), 1u);
}

TEST(SystemClient, OutputStreamBuffersTakeTheOptionsPriority)
{
    for (uint8_t priority : {uint8_t{0}, uint8_t{7}})
    {
        SCOPED_TRACE(static_cast<int>(priority));
        auto comm = std::make_shared<RefusingComm>();
        CodecNull codec;
        Channel channel(comm, &codec);
        Channel::Options options;
        options.priority = priority;
        EXPECT_FALSE(SendCommandOutput(channel, options, 9, 0, 3, "", "", 4, 0).IsOk());
        EXPECT_EQ(comm->priorities, std::vector<uint8_t>{priority});
    }
}

TEST_F(SystemService, SyncHandlerRunsNamedCommandsAndForgetsThemAfterAMinute)
{
    CommandTable table;
    table.commands["[sync].Echo"] = [](const std::vector<std::string>& args, std::string& out, std::string&,
                                       int32_t& exitCode) {
        for (const auto& arg : args)
            out += arg;
        exitCode = 3;
        return Result();
    };
    std::atomic<int64_t> now{1'000'000'000};
    SystemHandlerSync sync(&table, SystemHandlerSync::Limits{}, [&] { return now.load(); });

    bool handled = false;
    Protobuf::SystemRequest request;
    *request.mutable_command_execute() = ExecuteRequest("[sync].Echo");
    request.mutable_command_execute()->add_arguments("ab");
    request.mutable_command_execute()->add_arguments("cd");
    sync.HandleRequest(*b.channel, {}, 50, request, handled);
    auto response = a.Next();
    ASSERT_TRUE(response);
    const uint32_t pid = response->control().system().response().command_execute().process_id();
    EXPECT_EQ(response->control().system().response().command_execute().status(), 1);

    const auto stream = Stream();
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream[0].std_out(), "abcd");
    EXPECT_EQ(stream[1].status(), Protobuf::SYSTEM_PROCESS_STATUS_FINISHED_OK);
    EXPECT_EQ(stream[1].exit_code(), 3);
    ASSERT_TRUE(WaitFor([&] { return sync.RunningCount() == 0; }));

    // a refused request takes no process id
    Protobuf::SystemRequest refused;
    *refused.mutable_command_execute() = ExecuteRequest("not tagged");
    sync.HandleRequest(*b.channel, {}, 51, refused, handled);
    response = a.Next();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->control().system().response().result(), Protobuf::SYSTEM_RESULT_EXECUTION_ERROR);
    EXPECT_EQ(response->control().system().response().command_execute().process_id(), 0u);
    sync.HandleRequest(*b.channel, {}, 52, request, handled);
    response = a.Next();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->control().system().response().command_execute().process_id(), pid + 1);
    Stream();
    ASSERT_TRUE(WaitFor([&] { return sync.RunningCount() == 0; }));

    Protobuf::SystemRequest status;
    status.mutable_command_status()->set_process_id(pid);
    struct Step
    {
        int64_t afterMs;
        bool answered;
    };
    const int64_t finished = now.load();
    for (const Step step : {Step{59'999, true}, Step{60'000, false}})
    {
        now = finished + step.afterMs * 1'000'000;
        sync.CleanOutdatedProcesses();
        sync.HandleRequest(*b.channel, {}, 60, status, handled);
        EXPECT_TRUE(handled);
        const auto answer = Stream(300);
        EXPECT_EQ(!answer.empty(), step.answered) << step.afterMs;
        if (!answer.empty())
        {
            EXPECT_EQ(answer[0].std_out(), "abcd");
        }
    }
    status.mutable_command_status()->set_process_id(123456);
    sync.HandleRequest(*b.channel, {}, 61, status, handled);
    EXPECT_TRUE(Stream(200).empty()); // no record, no answer at all
}

TEST_F(SystemService, SyncHandlerBoundsThreadsAndRecords)
{
    CommandTable table;
    Gate latch;
    table.commands["[t].Wait"] = [&](const std::vector<std::string>&, std::string&, std::string&, int32_t&) {
        latch.Wait();
        return Result();
    };
    SystemHandlerSync sync(&table, SystemHandlerSync::Limits{2, 3});
    int accepted = 0;
    for (int i = 0; i < 20; ++i)
    {
        bool handled = false;
        Protobuf::SystemRequest request;
        *request.mutable_command_execute() = ExecuteRequest(i % 2 ? "[t].Wait" : "[t].Unknown");
        sync.HandleRequest(*b.channel, {}, 100 + static_cast<uint32_t>(i), request, handled);
        EXPECT_LE(sync.RunningCount(), 2u);
        EXPECT_LE(sync.RecordCount(), 3u);
        // Output streams of finished commands interleave: find the response.
        std::optional<Protobuf::Top> answer;
        while ((answer = a.Next()) && !answer->control().system().has_response())
        {
        }
        ASSERT_TRUE(answer);
        if (answer->control().system().response().result() == Protobuf::SYSTEM_RESULT_SUCCESS)
            ++accepted;
    }
    EXPECT_LE(accepted, 3);
    EXPECT_GE(accepted, 2);
    latch.Open();
    EXPECT_TRUE(WaitFor([&] { return sync.RunningCount() == 0; }));
    // The unknown name ran nowhere but the table: it failed with an internal error.
    EXPECT_LE(table.calls.load(), 3);
}

// The records of a comm that went away are marked and removed, also while
// their command still runs: the removal waits for the command without
// holding the records, so nobody else waits for it.
TEST_F(SystemService, SyncHandlerMarksRecordsOfADisconnectedComm)
{
    CommandTable table;
    Gate latch;
    table.commands["[t].Wait"] = [&](const std::vector<std::string>&, std::string&, std::string&, int32_t&) {
        latch.Wait();
        return Result();
    };
    SystemHandlerSync sync(&table);
    sync.AttachComm(*b.channel, b.comm);
    bool handled = false;
    Protobuf::SystemRequest request;
    *request.mutable_command_execute() = ExecuteRequest("[t].Wait");
    sync.HandleRequest(*b.channel, {}, 1, request, handled);
    ASSERT_TRUE(a.Next());
    ASSERT_TRUE(latch.WaitEntered());
    sync.OnEvent(EventComm(b.comm.get(), int32_t{EventComm::kDisconnected}));
    auto cleaned = std::async(std::launch::async, [&] { return sync.CleanOutdatedProcesses().IsOk(); });
    EXPECT_TRUE(WaitFor([&] { return sync.RecordCount() == 0; }));
    EXPECT_EQ(cleaned.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    latch.Open();
    EXPECT_TRUE(cleaned.get());
    EXPECT_EQ(sync.RunningCount(), 0u);
    EXPECT_TRUE(Stream(200).empty()); // no notification on an invalid channel
}

// Each accepted command listens to its transport: after the cleanup of an
// earlier command stopped listening, a later disconnection still marks the
// records of that transport.
TEST_F(SystemService, ADisconnectionAfterAnEarlierCommandsCleanupStillMarksTheRecords)
{
    CommandTable table;
    Gate latch;
    table.commands["[t].Quick"] = [](const std::vector<std::string>&, std::string&, std::string&, int32_t&) {
        return Result();
    };
    table.commands["[t].Wait"] = [&](const std::vector<std::string>&, std::string&, std::string&, int32_t&) {
        latch.Wait();
        return Result();
    };
    std::atomic<int64_t> now{1'000'000'000};
    SystemHandlerSync sync(&table, SystemHandlerSync::Limits{}, [&] { return now.load(); });
    sync.AttachComm(*b.channel, b.comm);
    bool handled = false;
    Protobuf::SystemRequest quick;
    *quick.mutable_command_execute() = ExecuteRequest("[t].Quick");
    sync.HandleRequest(*b.channel, {}, 1, quick, handled);
    ASSERT_TRUE(a.Next());
    Stream();
    ASSERT_TRUE(WaitFor([&] { return sync.RunningCount() == 0; }));
    now = now.load() + 60'000'000'000;
    sync.CleanOutdatedProcesses();
    ASSERT_EQ(sync.RecordCount(), 0u);

    Protobuf::SystemRequest wait;
    *wait.mutable_command_execute() = ExecuteRequest("[t].Wait");
    sync.HandleRequest(*b.channel, {}, 2, wait, handled);
    ASSERT_TRUE(a.Next());
    ASSERT_TRUE(latch.WaitEntered());
    b.comm->Notify(EventComm(b.comm.get(), int32_t{EventComm::kDisconnected}));
    latch.Open();
    ASSERT_TRUE(WaitFor([&] { return sync.RunningCount() == 0; }));
    EXPECT_TRUE(Stream(200).empty()); // no notification on an invalid channel
    sync.CleanOutdatedProcesses();
    EXPECT_EQ(sync.RecordCount(), 0u);
}

TEST(CobwireCommandOutput, ChunksJoinInIdOrderWithIdZeroLast)
{
    CobwireCommand command("[x]", {});
    command.NotifyOutput(0, "c", "", 0);
    command.NotifyOutput(12, "b", "", 0);
    command.NotifyOutput(11, "a", "z", 0);
    EXPECT_EQ(command.GetStdOut(), "abc");
    EXPECT_EQ(command.GetStdErr(), "z");

    CobwireCommand capped("[x]", {});
    const std::string big(CobwireCommand::kMaxOutputBytes / 2 + 1, 'x');
    EXPECT_TRUE(capped.NotifyOutput(1, big, "", 0));
    EXPECT_FALSE(capped.NotifyOutput(2, big, "", 0));
    EXPECT_TRUE(capped.IsOverflowed());
    EXPECT_EQ(capped.GetStdOut().size(), big.size());
}

namespace {
class CommandRoundTrip : public ServiceLink
{
protected:
    CommandRoundTrip()
    {
        table.commands["[sync].Ping"] = [](const std::vector<std::string>&, std::string& out, std::string&,
                                           int32_t&) {
            out = "[sync].Pong";
            return Result();
        };
        table.commands["[sync].Lines"] = [](const std::vector<std::string>& args, std::string& out, std::string& err,
                                            int32_t& exitCode) {
            const size_t n = args.empty() ? 0 : std::stoul(args[0]);
            for (size_t i = 0; i < n; ++i)
                out += "line " + std::to_string(i) + "\n";
            err = "done";
            exitCode = 7;
            return Result();
        };
        table.commands["[sync].Hold"] = [this](const std::vector<std::string>&, std::string&, std::string&,
                                               int32_t&) {
            hold.Wait();
            return Result();
        };
        plain.implementation = &manager;
        a.dispatcher->AddSystemHandler(&plain);
        b.dispatcher->AddSystemHandler(&sync);
        manager.SetChannel(a.channel);
        a.StartReception();
        b.StartReception();
    }
    ~CommandRoundTrip() override { Stop(); }

    CommandTable table;
    Korvane::TestSupport::Gate hold;
    CobwireCommandManager manager;
    SystemHandler plain;
    SystemHandlerSync sync{&table};
};
} // namespace

TEST_F(CommandRoundTrip, CommandsRunOnThePeerInClearAndEncipheredMode)
{
    Channel::Options options;
    options.timeoutMs = 3000;
    struct Case
    {
        std::string command;
        std::vector<std::string> arguments;
        int encryption;
        std::string stdOutStart;
        size_t stdOutSize;
    };
    std::string many;
    for (size_t i = 0; i < 2000; ++i)
        many += "line " + std::to_string(i) + "\n";
    const std::vector<Case> cases = {
        {"[sync].Ping", {}, 0, "[sync].Pong", 11},
        {"[sync].Ping", {}, 1, "[sync].Pong", 11},
        {"[sync].Lines", {"2000"}, 0, "line 0\n", many.size()},
        {"[sync].Lines", {"2000"}, 1, "line 0\n", many.size()},
    };
    for (const Case& c : cases)
    {
        auto command = std::make_shared<CobwireCommand>(c.command, c.arguments, c.encryption);
        const Result r = manager.Execute(command, options, CobwireCommandManager::kModeWaitForEnd, 0);
        ASSERT_TRUE(r.IsOk()) << r.GetMessage();
        EXPECT_EQ(command->GetStatus(), Protobuf::SYSTEM_PROCESS_STATUS_FINISHED_OK);
        EXPECT_EQ(command->GetStdOut().size(), c.stdOutSize);
        EXPECT_EQ(command->GetStdOut().rfind(c.stdOutStart, 0), 0u);
        if (c.command == "[sync].Lines")
        {
            EXPECT_EQ(command->GetStdOut(), many);
            EXPECT_EQ(command->GetStdErr(), "done");
            EXPECT_EQ(command->GetExitCode(), 7);
        }
    }
    EXPECT_EQ(manager.CommandCount(), 0u);
}

TEST_F(CommandRoundTrip, UnknownAndRefusedCommands)
{
    Channel::Options options;
    options.timeoutMs = 2000;
    auto unknown = std::make_shared<CobwireCommand>("[sync].Nothing", std::vector<std::string>{}, 0);
    ASSERT_TRUE(manager.Execute(unknown, options, 0, 0).IsOk());
    EXPECT_EQ(unknown->GetStatus(), Protobuf::SYSTEM_PROCESS_STATUS_INTERNAL_ERROR);

    // Clear text without a tag is refused on the peer, which sends no output
    // for it. The refusal is kept in the record and the wait goes on to the
    // command's time limit. The refusal names process id 0, which is the id
    // of the command above: that id is not polled, so the refused command
    // collects none of that command's output. Its wait still ends at the
    // time limit (time-out plus 1 s), checked every poll period.
    options.timeoutMs = 2000;
    auto shell = std::make_shared<CobwireCommand>("rm -rf /", std::vector<std::string>{}, 0);
    const auto started = std::chrono::steady_clock::now();
    const Result r = manager.Execute(shell, options, CobwireCommandManager::kModeWaitForEnd, 50);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(3000));
    EXPECT_LT(waited, std::chrono::milliseconds(3700));
    EXPECT_EQ(r.GetCode(), Result::kProcessExecutionTimeout) << r.GetMessage();
    EXPECT_EQ(r.GetMessage(), "Execute (rm -rf /): timeout!");
    EXPECT_EQ(shell->GetExecuteResult(), Protobuf::SYSTEM_RESULT_EXECUTION_ERROR);
    EXPECT_EQ(shell->GetProcessId(), 0);
    EXPECT_TRUE(shell->GetStdErr().empty());
    EXPECT_TRUE(shell->GetStdOut().empty());
    EXPECT_FALSE(shell->IsFinished());
    EXPECT_EQ(table.calls.load(), 1);

    // Acknowledge mode returns once the peer answered the start, whether it
    // accepted it or not; the record tells which.
    options.timeoutMs = 2000;
    auto refused = std::make_shared<CobwireCommand>("ls", std::vector<std::string>{"/"}, 0);
    EXPECT_TRUE(manager.Execute(refused, options, CobwireCommandManager::kModeAcknowledge, 0).IsOk());
    EXPECT_EQ(refused->GetExecuteResult(), Protobuf::SYSTEM_RESULT_EXECUTION_ERROR);
    EXPECT_EQ(refused->GetProcessId(), 0);
    auto ping = std::make_shared<CobwireCommand>("[sync].Ping", std::vector<std::string>{}, 0);
    EXPECT_TRUE(manager.Execute(ping, options, CobwireCommandManager::kModeAcknowledge, 0).IsOk());
    EXPECT_EQ(ping->GetExecuteResult(), 0);
    EXPECT_GE(ping->GetProcessId(), 0);
    EXPECT_EQ(manager.CommandCount(), 0u);
}

TEST_F(CommandRoundTrip, ALinkThatGoesDownEndsTheWaitForTheCommand)
{
    Channel::Options options;
    options.timeoutMs = 20000;
    auto command = std::make_shared<CobwireCommand>("[sync].Hold", std::vector<std::string>{}, 0);
    auto running = std::async(std::launch::async, [&] {
        return manager.Execute(command, options, CobwireCommandManager::kModeWaitForEnd, 20);
    });
    ASSERT_TRUE(hold.WaitEntered());
    a.comm->Close();
    const Result r = running.get();
    hold.Open();
    EXPECT_EQ(r.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(r.GetMessage(), "Execute ([sync].Hold): communication disconnected!");
}

TEST_F(CommandRoundTrip, ATransportThatIsGoneEndsTheWaitAsExpired)
{
    Channel::Options options;
    options.timeoutMs = 20000;
    auto command = std::make_shared<CobwireCommand>("[sync].Hold", std::vector<std::string>{}, 0);
    auto running = std::async(std::launch::async, [&] {
        return manager.Execute(command, options, CobwireCommandManager::kModeWaitForEnd, 20);
    });
    ASSERT_TRUE(hold.WaitEntered());
    // The owner lets the transport go while the channel still exists.
    std::weak_ptr<Testing::MemoryComm> gone = a.comm;
    a.comm.reset();
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return gone.expired(); }));
    const Result r = running.get();
    hold.Open();
    EXPECT_EQ(r.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(r.GetMessage(), "Execute ([sync].Hold): communication expired!");
}

TEST_F(CommandRoundTrip, ExecuteWithoutChannelFails)
{
    CobwireCommandManager lonely;
    auto command = std::make_shared<CobwireCommand>("[sync].Ping", std::vector<std::string>{}, 0);
    const Result r = lonely.Execute(command, {}, 0, 0);
    EXPECT_EQ(r.GetCode(), Result::kCommunicationError);
    EXPECT_EQ(r.GetMessage(), "Execute: channel expired!");
    EXPECT_EQ(lonely.CommandCount(), 0u);
}
