#pragma once
// Two ends of an in-memory link for the service tests. Each end has its
// channel and dispatcher; an end can run a reception thread (so that its
// handlers serve what arrives) or be read frame by frame by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "cobwire/Channel.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/testsupport/MemoryComm.h"
#include "testsupport/WaitFor.h"

namespace ServiceTest {
using namespace Korvane::Cobwire;

struct End
{
    std::shared_ptr<Testing::MemoryComm> comm;
    std::shared_ptr<Channel> channel;
    std::unique_ptr<MessageHandler> dispatcher;
    std::atomic<bool> running{false};
    std::thread reception;

    void StartReception()
    {
        running = true;
        reception = std::thread([this] {
            while (running.load())
                dispatcher->Receive(*channel, 20);
        });
    }
    void StopReception()
    {
        running = false;
        if (reception.joinable())
            reception.join();
    }
    ~End() { StopReception(); }

    // The next envelope this end received; nothing within the time.
    std::optional<Protobuf::Top> Next(uint32_t timeoutMs = 2000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            auto buffer = NextBuffer(20);
            Protobuf::Top top;
            if (buffer && buffer->GetPacketType() == 0 &&
                top.ParseFromArray(buffer->Payload(), static_cast<int>(buffer->GetSize())))
                return top;
        }
        return std::nullopt;
    }
    // The next frame's buffer as received (any packet type).
    std::optional<Buffer> NextBuffer(uint32_t timeoutMs = 2000)
    {
        uint32_t max = 0;
        channel->GetMaxPayloadSize(max, {});
        Buffer buffer(5, max);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Channel::Options options;
            options.timeoutMs = 20;
            if (channel->Receive(buffer, options).IsOk() && buffer.GetSize() > 0)
                return buffer;
        }
        return std::nullopt;
    }
    void Send(const Protobuf::Top& top, const Channel::Options& options = {})
    {
        uint32_t max = 0;
        channel->GetMaxPayloadSize(max, options);
        Buffer b(5, max);
        ASSERT_TRUE(ProtocolProtobuf::Serialize(top, b).IsOk());
        ASSERT_TRUE(channel->Send(b, options).IsOk());
    }
};

class ServiceLink : public ::testing::Test
{
protected:
    explicit ServiceLink(uint32_t maxPayload = Testing::MemoryComm::kDefaultMaxPayload)
    {
        auto pair = Testing::MemoryComm::CreatePair(maxPayload);
        a.comm = pair.first;
        b.comm = pair.second;
        a.channel = std::make_shared<Channel>(a.comm, &codec);
        b.channel = std::make_shared<Channel>(b.comm, &codec);
        a.dispatcher = std::make_unique<MessageHandler>();
        b.dispatcher = std::make_unique<MessageHandler>();
    }
    ~ServiceLink() override
    {
        a.StopReception();
        b.StopReception();
    }

    // Stops both ends' threads and dispatchers: declare the guard after the
    // handlers of a test, so that nothing calls them once they are gone.
    struct StopGuard
    {
        ServiceLink& link;
        ~StopGuard() { link.Stop(); }
    };
    StopGuard Guard() { return StopGuard{*this}; }
    void Stop()
    {
        a.StopReception();
        b.StopReception();
        a.dispatcher.reset();
        b.dispatcher.reset();
    }

    // Waits (bounded) until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        return Korvane::TestSupport::WaitFor(condition);
    }

    CodecNull codec;
    // Members are destroyed in reverse: the ends' threads stop before the codec goes.
    End a; // the plug-in side
    End b; // the unit side
};

} // namespace ServiceTest
