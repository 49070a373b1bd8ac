#pragma once
// Two peers over the in-memory transport pair: peer A sends with its own
// channel; peer B receives through a message dispatcher whose stand-in
// handlers record what reaches them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cobwire/Channel.h"
#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/protocol/control/resource/ResourceService.h"
#include "cobwire/testsupport/MemoryComm.h"
#include "testsupport/Gate.h"

namespace CobwireTest {

using namespace Korvane::Cobwire;

// What a stand-in handler saw.
struct Seen
{
    std::string kind;
    uint32_t messageId = 0;
    uint8_t priority = 0;
    Channel::Options options;
};

// Collects records from any thread; waits (bounded) until enough arrived.
class Journal
{
public:
    // Notifies under the lock: once a waiter is back, Add is done with the
    // journal, which may then go.
    void Add(Seen seen)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSeen.push_back(std::move(seen));
        mChanged.notify_all();
    }

    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mSeen.size() >= count; });
    }

    std::vector<Seen> All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }

    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const Seen& s : All())
            ids.push_back(s.messageId);
        return ids;
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Seen> mSeen;
};

using Korvane::TestSupport::Gate;

class RecordingDataHandler : public DataHandler
{
public:
    RecordingDataHandler(Journal& journal, bool takes = true, int32_t code = 0) : mJournal(journal), mTakes(takes), mCode(code) {}

    Gate* gateForId = nullptr; // blocks the request whose message id is gateId
    uint32_t gateId = 0;

    Result HandleRequest(Channel&, const Channel::Options& options, uint32_t messageId, const Protobuf::DataRequest&,
                         bool& handled) override
    {
        if (gateForId != nullptr && messageId == gateId)
            gateForId->Wait();
        return Record({"data request", messageId, options.priority, options}, handled);
    }
    Result HandleRawSetRequest(const RawParameterList& list, bool& handled) override
    {
        return Record({"raw values", list.count, 0, {}}, handled);
    }
    Result HandleRawNotification(uint8_t argument, const RawParameterList& list, bool& handled) override
    {
        return Record({"raw ids", static_cast<uint32_t>(argument * 100 + list.count), 0, {}}, handled);
    }

private:
    // The record comes last: a test that saw it may end and destroy this
    // handler while the dispatcher's thread is still on its way back.
    Result Record(Seen seen, bool& handled)
    {
        handled = mTakes;
        const Result result(mCode);
        mJournal.Add(std::move(seen));
        return result;
    }

    Journal& mJournal;
    bool mTakes;
    int32_t mCode;
};

class RecordingSystemHandler : public SystemHandler
{
public:
    explicit RecordingSystemHandler(Journal& journal) : mJournal(journal) {}
    Result HandleRequest(Channel&, const Channel::Options& options, uint32_t messageId, const Protobuf::SystemRequest&,
                         bool& handled) override
    {
        mJournal.Add({"system request", messageId, options.priority, options});
        handled = true;
        return Result();
    }

private:
    Journal& mJournal;
};

// A resource handler whose implementation records the store requests that
// reach it; what the handler answers is seen on the wire.
class RecordingResourceHandler : public ResourceHandler
{
public:
    explicit RecordingResourceHandler(Journal& journal) : ResourceHandler(&mRecorder), mRecorder(journal) {}

private:
    struct Recorder : IResourceHandlerImplementation
    {
        explicit Recorder(Journal& j) : journal(j) {}
        using IResourceHandlerImplementation::OnStoreRequest;
        Protobuf::ResourceResult OnStoreRequest(const std::string& name, Protobuf::ResourceLocation, bool,
                                                const std::string&, uint32_t) override
        {
            journal.Add({"resource store " + name, 0, 0, {}});
            return Protobuf::RESOURCE_RESULT_SUCCESS;
        }
        Journal& journal;
    };
    Recorder mRecorder;
};

class RecordingSecurityHandler : public SecurityHandler
{
public:
    explicit RecordingSecurityHandler(Journal& journal) : mJournal(journal) {}
    Result HandleRequest(Channel&, const Channel::Options& options, uint32_t messageId,
                         const Protobuf::SecurityRequest&, bool& handled) override
    {
        mJournal.Add({"security request", messageId, options.priority, options});
        handled = true;
        return Result();
    }

private:
    Journal& mJournal;
};

class CobwireDispatch : public ::testing::Test
{
protected:
    CobwireDispatch()
    {
        auto pair = Testing::MemoryComm::CreatePair();
        commA = pair.first;
        commB = pair.second;
        channelA = std::make_unique<Channel>(commA, &codec);
        channelB = std::make_unique<Channel>(commB, &codec);
        dispatcher = std::make_unique<MessageHandler>();
    }

    ~CobwireDispatch() override { dispatcher.reset(); }

    // Sends one envelope from peer A.
    void Send(const Protobuf::Top& top, const Channel::Options& options = {})
    {
        Buffer b(5, commA->GetMaxPayloadSize());
        ASSERT_TRUE(ProtocolProtobuf::Serialize(top, b).IsOk());
        ASSERT_TRUE(channelA->Send(b, options).IsOk());
    }

    // Sends raw frame bytes from peer A's side into B's inbox.
    void SendRawFrame(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(commB->InjectFrame(bytes)); }

    // One pass of peer B's reception loop.
    Result ReceiveOne() { return dispatcher->Receive(*channelB, 1000); }

    static Protobuf::Top DataGet(uint32_t id)
    {
        Protobuf::Top top;
        top.set_message_id(id);
        top.mutable_data()->mutable_request()->mutable_parameter_get();
        return top;
    }

    std::shared_ptr<Testing::MemoryComm> commA, commB;
    CodecNull codec;
    std::unique_ptr<Channel> channelA, channelB;
    std::unique_ptr<MessageHandler> dispatcher;
};

} // namespace CobwireTest
