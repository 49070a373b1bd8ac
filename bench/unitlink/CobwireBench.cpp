// Messages per second of the device protocol's hot paths.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "cobwire/Channel.h"
#include "cobwire/protocol/control/system/SystemService.h"
#include "cobwire/protocol/MessageHandler.h"
#include "cobwire/protocol/ProtocolProtobuf.h"
#include "cobwire/testsupport/MemoryComm.h"

using namespace Korvane::Cobwire;

namespace {
std::vector<DataParameter> TwelveParameters()
{
    std::vector<DataParameter> params(12);
    for (uint32_t i = 0; i < 12; ++i)
    {
        params[i].id = DataParameterId(DataParameterId::SINGLE, uint32_t{1000 + i});
        if (i % 2 == 0)
            params[i].value = static_cast<int16_t>(i * 100);
        else
            params[i].value = 0.25f * static_cast<float>(i);
    }
    return params;
}

class CountingHandler : public DataHandler
{
public:
    std::atomic<uint64_t> count{0};
    Result HandleRequest(Channel&, const Channel::Options&, uint32_t, const Protobuf::DataRequest&,
                         bool& handled) override
    {
        count.fetch_add(1, std::memory_order_relaxed);
        handled = true;
        return Result();
    }
};
// Two channels joined through memory: what channel A sends, channel B
// receives.
struct ChannelPair
{
    ChannelPair() : comms(Testing::MemoryComm::CreatePair()), a(comms.first, &codec), b(comms.second, &codec) {}
    decltype(Testing::MemoryComm::CreatePair()) comms;
    CodecNull codec;
    Channel a;
    Channel b;
};
} // namespace

// Encode into the frame buffer, then decode into a fresh envelope, as the
// dispatcher does for every received frame.
static void BM_EncodeDecodeSetRequest(benchmark::State& state)
{
    ProtocolProtobuf protocol;
    Buffer buffer(5, 4091);
    const auto params = TwelveParameters();
    uint32_t id = 0;
    for (auto _ : state)
    {
        if (!protocol.EncodeParameterSet(buffer, params, id++, 0).IsOk())
            state.SkipWithError("encode failed");
        auto top = std::make_shared<Protobuf::Top>();
        if (!top->ParseFromArray(buffer.Payload(), static_cast<int>(buffer.GetSize())))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(top->data().request().parameter_set().parameters_size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(buffer.GetSize());
}
BENCHMARK(BM_EncodeDecodeSetRequest);

// Encode, send through channel A, receive through channel B.
static void BM_ChannelRoundTrip(benchmark::State& state)
{
    ChannelPair link;
    Channel& channelA = link.a;
    Channel& channelB = link.b;
    ProtocolProtobuf protocol;
    Buffer out(5, link.comms.first->GetMaxPayloadSize()), in(5, link.comms.second->GetMaxPayloadSize());
    const auto params = TwelveParameters();
    Channel::Options send, receive;
    receive.timeoutMs = 1000;
    uint32_t id = 0;
    for (auto _ : state)
    {
        protocol.EncodeParameterSet(out, params, id++, 0);
        if (!channelA.Send(out, send).IsOk() || !channelB.Receive(in, receive).IsOk())
            state.SkipWithError("round trip failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelRoundTrip);

// Encode and send on peer A; peer B's dispatcher receives, queues and hands
// each envelope to a data handler on its dispatch thread.
static void BM_DispatcherRoundTrip(benchmark::State& state)
{
    ChannelPair link;
    Channel& channelA = link.a;
    Channel& channelB = link.b;
    ProtocolProtobuf protocol;
    CountingHandler handler;
    MessageHandler dispatcher;
    dispatcher.AddDataHandler(&handler);
    Buffer out(5, link.comms.first->GetMaxPayloadSize());
    const auto params = TwelveParameters();
    uint32_t id = 0;
    uint64_t sent = 0;
    for (auto _ : state)
    {
        protocol.EncodeParameterSet(out, params, id++, 0);
        channelA.Send(out, Channel::Options{});
        if (!dispatcher.Receive(channelB, 1000).IsOk())
            state.SkipWithError("receive failed");
        ++sent;
        // Keep the dispatcher's queue short, as a real reception loop would.
        while (dispatcher.PendingCount() > 256)
            std::this_thread::yield();
    }
    while (handler.count.load() < sent)
        std::this_thread::yield();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatcherRoundTrip)->UseRealTime();

// The answer to a command status request of a command with a short output:
// one output chunk and the final message, sent through channel A and
// received through channel B.
static void BM_CommandStatusStream(benchmark::State& state)
{
    ChannelPair link;
    Buffer in(5, link.comms.second->GetMaxPayloadSize());
    Channel::Options options, receive;
    options.priority = 100;
    receive.timeoutMs = 1000;
    const std::string output = "done\n";
    uint32_t id = 0;
    for (auto _ : state)
    {
        if (!SendCommandOutput(link.a, options, id++, 0, 7, output, {}, 4, 0).IsOk())
            state.SkipWithError("stream failed");
        for (int message = 0; message < 2; ++message)
            if (!link.b.Receive(in, receive).IsOk())
                state.SkipWithError("receive failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommandStatusStream);
