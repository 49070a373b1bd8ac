#include "KorvaneProcessor/ProcessDataManager.h"

#include <algorithm>
#include <cmath>

#include <juce_events/juce_events.h>

#include "KorvaneProcessor/AudioThreadReport.h"
#include "KorvaneProcessor/ProcessorHandler.h"
#include "KorvaneProcessor/ProcessorsManager.h"
#include "Params/ParameterDescriptors.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "basictools/Log.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

struct ProcessDataManager::Timer : juce::Timer
{
    explicit Timer(ProcessDataManager& owner) : mOwner(owner) {}
    void timerCallback() override { mOwner.OnTimer(); }
    ProcessDataManager& mOwner;
};

ProcessDataManager::ProcessDataManager() = default;

ProcessDataManager::~ProcessDataManager()
{
    if (mTimer != nullptr)
    {
        mTimer->stopTimer();
        delete mTimer;
    }
}

void ProcessDataManager::SetUp(ProcessorsManager* manager, std::function<void()> tick, Deliver deliver)
{
    mTick = std::move(tick);
    mDeliver = std::move(deliver);
    if (mSetUp)
    {
        CLog::Log("process", kLogError, "second call to this function processDataManager::SetUp should not happen");
        return;
    }
    mSetUp = true;
    mManager = manager;
    mTimer = new Timer(*this);
    mTimer->startTimer(20);
}

void ProcessDataManager::OnTimer()
{
    AudioThreadReport::Instance().Flush();
    // Engine feedback: at most 514 values per tick; the rest waits.
    if (mDeliver && mManager != nullptr && InstrumentParamDescArray::Get().HasInstrumentParamDesc(66))
    {
        const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
        ProcessorHandler* handler = mManager->GetCurrentHandler(0);
        int budget = 512;
        ParameterPacket packet{};
        while (budget >= 0 && mParamOutputQueue.Pop(packet))
        {
            --budget;
            int32_t id = -1;
            if (packet.id < 0 || !store.GetParamIdFromEngineBinding(66, 0, static_cast<uint32_t>(packet.id), id) || id < 0)
                continue;
            float value = packet.value;
            if (handler != nullptr)
            {
                const ParamDescriptor& d = store.GetInstrumentParamDesc(66).GetDescriptor(static_cast<uint32_t>(id));
                value = ProcessorHandler::ScaleIProcessorValueToParam(
                    d, value, handler->GetEngineValueCount(static_cast<uint32_t>(packet.id)));
            }
            mDeliver(static_cast<uint32_t>(id), value);
        }
        mParamOutputOverflow.store(false, std::memory_order_relaxed);
    }
    if (mTick)
        mTick();
}

bool ProcessDataManager::AddParameterPacketsOnOutputQueue(const Processor::ProcessParameterOutput& packets)
{
    if (packets.packets == nullptr || packets.count <= 0 || mParamOutputOverflow.load(std::memory_order_relaxed))
        return true;
    for (int32_t i = 0; i < packets.count; ++i)
    {
        if (!mParamOutputQueue.Push(packets.packets[i]))
        {
            // Feedback stops for this slot until the timer has served it.
            mParamOutputOverflow.store(true, std::memory_order_relaxed);
            AudioThreadReport::Instance().Count(AudioThreadReport::kOutputParametersLost,
                                                static_cast<uint64_t>(packets.count - i));
            return false;
        }
    }
    return true;
}

bool ProcessDataManager::PushValue(uint32_t, const ParamValue& value, const ParamDescriptor& d)
{
    if (mManager == nullptr || d.mProcessorBinding == ProcessorBinding::NotTransmitted || d.mProcessorParamIndex < 0)
        return false;
    ProcessorHandler* handler = mManager->GetCurrentHandler(0);
    if (handler == nullptr || !handler->IsInitialised())
        return false;
    if (value.IsData())
    {
        if (mProcessHeartbeat.load(std::memory_order_relaxed))
            return false;  // data reaches a running engine with the real queues
        const void* bytes = nullptr;
        uint32_t size = 0;
        value.GetData(bytes, size);
        return handler->SetParameterData(static_cast<uint32_t>(d.mProcessorParamIndex), bytes, &size);
    }
    Processor::ParameterPacket packet{};
    if (!handler->CreateParameterPacket(d, value.GetFloat(), packet))
        return false;
    if (!mProcessHeartbeat.load(std::memory_order_relaxed))
        return handler->SetParameter(d, packet.value);
    if (mParamInputQueue.Push(QueuedValue{packet.id, packet.value}))
        return true;
    AudioThreadReport::Instance().Count(AudioThreadReport::kInputQueueFull);
    return false;
}

void ProcessDataManager::AddHostAutomation(Vst::ProcessData& data, ProcessorHandler& handler,
                                           ProcessDataWithBuffers& r)
{
    // Values the controller queued come first, at the block's start.
    QueuedValue q;
    while (r.parameterInput.count < ProcessDataWithBuffers::kMaxInputParameters && mParamInputQueue.Pop(q))
        r.parameterInput.packets[r.parameterInput.count++] = ParameterPacket{q.engineId, 0, q.value};

    Vst::IParameterChanges* changes = data.inputParameterChanges;
    if (changes == nullptr || !InstrumentParamDescArray::Get().HasInstrumentParamDesc(66))
        return;
    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66);
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const Vst::ParamID id = queue->getParameterId();
        if (id >= set.GetVstParamCount())
            continue;
        const ParamDescriptor& d = set.GetDescriptor(id);
        if (d.mProcessorBinding == ProcessorBinding::NotTransmitted || d.mProcessorParamIndex < 0 ||
            d.IsDataParameter())
            continue;
        const int32 points = queue->getPointCount();
        int32 lastOffset = -1;
        for (int32 k = 0; k < points; ++k)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (queue->getPoint(k, offset, value) != kResultOk || !std::isfinite(value))
                continue;
            // Points of one parameter stay ordered by offset inside the block.
            offset = std::clamp(offset, std::max(lastOffset, 0), std::max(data.numSamples - 1, 0));
            lastOffset = offset;
            float scaled = static_cast<float>(std::clamp(value, 0.0, 1.0));
            ProcessorHandler::ScaleParamValueToIProcessor(d, scaled, handler.GetEngineValueCount(
                                                                         static_cast<uint32_t>(d.mProcessorParamIndex)),
                                                          &scaled);
            if (r.parameterInput.count >= ProcessDataWithBuffers::kMaxInputParameters)
                return;
            r.parameterInput.packets[r.parameterInput.count++] = ParameterPacket{d.mProcessorParamIndex, offset, scaled};
        }
    }
}

bool ProcessDataManager::ConvertEvent(const Vst::Event& e, KorvaneMIDIPacket& out)
{
    out = KorvaneMIDIPacket{};
    out.sampleOffset = std::max<int32>(e.sampleOffset, 0);
    out.length = 3;
    switch (e.type)
    {
    case Vst::Event::kNoteOnEvent:
    {
        const int32 channel = e.noteOn.channel & 0x0f;
        const int32 pitch = e.noteOn.pitch;
        if (pitch < 0 || pitch > 127)
            return false;
        const int32 velocity = std::clamp(static_cast<int32>(std::lround(e.noteOn.velocity * 127.0f)), 0, 127);
        // A note-on of velocity 0 is a note-off.
        out.status = static_cast<uint8_t>((velocity == 0 ? 0x80 : 0x90) | channel);
        out.data1 = static_cast<uint8_t>(pitch);
        out.data2 = static_cast<uint8_t>(velocity == 0 ? 64 : velocity);
        return true;
    }
    case Vst::Event::kNoteOffEvent:
    {
        const int32 pitch = e.noteOff.pitch;
        if (pitch < 0 || pitch > 127)
            return false;
        out.status = static_cast<uint8_t>(0x80 | (e.noteOff.channel & 0x0f));
        out.data1 = static_cast<uint8_t>(pitch);
        out.data2 = static_cast<uint8_t>(std::clamp(static_cast<int32>(std::lround(e.noteOff.velocity * 127.0f)), 0, 127));
        return true;
    }
    case Vst::Event::kPolyPressureEvent:
    {
        const int32 pitch = e.polyPressure.pitch;
        if (pitch < 0 || pitch > 127)
            return false;
        out.status = static_cast<uint8_t>(0xA0 | (e.polyPressure.channel & 0x0f));
        out.data1 = static_cast<uint8_t>(pitch);
        out.data2 = static_cast<uint8_t>(std::clamp(static_cast<int32>(std::lround(e.polyPressure.pressure * 127.0f)), 0, 127));
        return true;
    }
    default:
        return false;
    }
}

bool ProcessDataManager::BuildBlock(Vst::ProcessData& data, ProcessorHandler& handler, ProcessDataWithBuffers& r)
{
    if (data.numSamples <= 0 || data.outputs == nullptr || data.numOutputs < 1)
        return false;
    Vst::AudioBusBuffers& out = data.outputs[0];
    if (out.channelBuffers32 == nullptr)
        return false;
    const Processor::InfoData& info = handler.GetInfo();
    r.audio.numFrames = static_cast<uint32_t>(data.numSamples);
    r.audio.outputs = out.channelBuffers32;
    r.audio.numOutputs = static_cast<uint32_t>(std::clamp<int32>(std::min(out.numChannels, info.mOutputNumber), 0, 64));
    r.audio.inputs = nullptr;
    r.audio.numInputs = 0;
    if (data.inputs != nullptr && data.numInputs > 0 && data.inputs[0].channelBuffers32 != nullptr)
    {
        r.audio.inputs = data.inputs[0].channelBuffers32;
        r.audio.numInputs = static_cast<uint32_t>(std::clamp<int32>(std::min(data.inputs[0].numChannels, info.mInputNumber), 0, 64));
    }
    r.parameterInput.count = 0;
    const auto& feedback = handler.GetFeedbackBuffers();
    r.auxOutput.channels = feedback.empty() ? nullptr : const_cast<float**>(feedback.data());
    r.auxOutput.count = static_cast<uint32_t>(feedback.size());
    r.auxInput.channels = nullptr;
    r.auxInput.count = 0;
    r.dataInput.count = 0;
    r.parameterOutput.count = 0;
    r.midiOutput.count = 0;

    // Transport.
    float rate = 44100.0f, tempo = 120.0f, position = 0.0f;
    bool playing = false;
    if (const Vst::ProcessContext* ctx = data.processContext)
    {
        if (ctx->sampleRate > 0.0)
            rate = static_cast<float>(ctx->sampleRate);
        if ((ctx->state & Vst::ProcessContext::kTempoValid) != 0 && ctx->tempo > 0.0 && std::isfinite(ctx->tempo))
            tempo = static_cast<float>(ctx->tempo);
        playing = (ctx->state & Vst::ProcessContext::kPlaying) != 0;
        if (playing && (ctx->state & Vst::ProcessContext::kProjectTimeMusicValid) != 0 &&
            std::isfinite(ctx->projectTimeMusic))
            position = static_cast<float>(ctx->projectTimeMusic);
    }
    const uint32_t offline = data.processMode == Vst::kOffline ? 1u : 0u;
    r.transport = Processor::TransportInfo{offline, rate, tempo, static_cast<uint8_t>(playing ? 1 : 0)};
    r.transportV3.transport = r.transport;
    r.transportV3.songPosition = playing ? position : 0.0f;

    AddHostAutomation(data, handler, r);

    // MIDI input.
    r.midiInput.count = 0;
    if (Vst::IEventList* events = data.inputEvents)
    {
        const int32 n = events->getEventCount();
        for (int32 i = 0; i < n; ++i)
        {
            Vst::Event e{};
            if (events->getEvent(i, e) != kResultOk)
                continue;
            KorvaneMIDIPacket p{};
            if (!ConvertEvent(e, p))
                continue;
            if (r.midiInput.count >= ProcessDataWithBuffers::kMaxMidiEvents)
            {
                AudioThreadReport::Instance().Count(AudioThreadReport::kMidiInputOverflow);
                continue;
            }
            p.sampleOffset = std::min<int32_t>(p.sampleOffset, data.numSamples - 1);
            r.midiInput.events[r.midiInput.count++] = p;
        }
    }
    return true;
}

} // namespace Korvane::WrapperLib
