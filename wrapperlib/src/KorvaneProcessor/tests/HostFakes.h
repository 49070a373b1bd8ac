/*
 * Lets a test play the host around one process call. The test fills an event list and parameter
 * changes through NoteOn, NoteOff and Add, points the ProcessData of a HostBlock at them, and the
 * code under test reads them back through the VST3 interfaces. None of these objects is reference
 * counted, so the test owns them and keeps them alive while a block refers to them.
 * InstallSlotZero prepares the engine side: descriptors first, then the handler that is built for
 * their instrument number, then the slot in the manager.
 */
#pragma once
// Host-side objects for engine-hosting tests: an event list, parameter
// changes, a process record over owned stereo buffers, and the descriptor set
// of instrument 66 that the tests share (built once per test binary).
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Korvane::WrapperLib::Testing {

using namespace Steinberg;

// Stands in for COM lifetime: addRef and release do nothing and report 1, so an object can live on
// the stack or inside a vector and a balanced or unbalanced release never deletes it.
template <class I>
struct Unmanaged : I
{
    // Refuses whatever interface is asked for, so a caller has to work with the pointer it was
    // handed. The out pointer is cleared because COM callers may look at it even after a failure.
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct Events : Unmanaged<Vst::IEventList>
{
    // The reserved space doubles as the limit that addEvent enforces, so shrinking it lowers the
    // number of events a block can write.
    Events() { events.reserve(2048); }
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        // The index is signed, so negatives must be turned away before the cast to size_t, which
        // would make them huge.
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;
        e = events[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        if (events.size() == events.capacity())
            return kResultFalse;  // never grows while a block runs
        events.push_back(e);
        return kResultOk;
    }
    // Test-side helper that skips the capacity check of addEvent and may reallocate, so call it
    // between blocks. Events stay in call order; nothing sorts them by offset. The note id of -1
    // means that the host gives none.
    void NoteOn(int32 offset, int16 pitch, float velocity, int16 channel = 0)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
        events.push_back(e);
    }
    void NoteOff(int32 offset, int16 pitch, int16 channel = 0)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOffEvent;
        e.sampleOffset = offset;
        e.noteOff = {channel, pitch, 0.0f, -1, 0.0f};
        events.push_back(e);
    }
    std::vector<Vst::Event> events;
};

// Holds the points of one parameter as pairs of sample offset and normalised value, in the order
// they were added. It is input for the plug-in, hence addPoint refuses.
struct PointQueue final : Unmanaged<Vst::IParamValueQueue>
{
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        offset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }
    Vst::ParamID id = 0;
    std::vector<std::pair<int32, double>> points;
};

struct Changes : Unmanaged<Vst::IParameterChanges>
{
    // getParameterData hands out addresses of elements in this vector. Adding a parameter past the
    // reserved space would move them, so fill the changes before the block reads any queue.
    Changes() { queues.reserve(64); }
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }
    // Keeps one queue per parameter id, as VST3 expects. Adding id 0 at offset 0, id 1 at offset 0
    // and id 0 at offset 10 leaves two queues, the first with two points. Points are not sorted,
    // so add them by rising offset.
    void Add(Vst::ParamID id, int32 offset, double value)
    {
        for (auto& q : queues)
            if (q.id == id)
            {
                q.points.emplace_back(offset, value);
                return;
            }
        queues.emplace_back();
        queues.back().id = id;
        queues.back().points.emplace_back(offset, value);
    }
    std::vector<PointQueue> queues;
};

// A stereo output block (and optional event lists) for one host call.
struct HostBlock
{
    // The buffers hold 4096 samples whatever the frame count, so frames must not exceed that.
    // ProcessData points at the bus and the bus at the channel array of this same object, which
    // therefore has to stay where it was built.
    explicit HostBlock(int32 frames) : left(4096, 0.0f), right(4096, 0.0f)
    {
        channels[0] = left.data();
        channels[1] = right.data();
        bus.numChannels = 2;
        bus.channelBuffers32 = channels.data();
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.symbolicSampleSize = Vst::kSample32;
        data.processMode = Vst::kRealtime;
    }
    std::vector<float> left, right;
    std::array<float*, 2> channels{};
    Vst::AudioBusBuffers bus{};
    Vst::ProcessData data{};
};

// Local indices of the shared descriptor set.
enum TestParam : uint32_t
{
    kCutoff = 0,       // engine 0
    kReso = 1,         // engine 1
    kAllNotesOff = 2,  // engine 2, "VST3_CtrlAllNotesOff"
    kLinked = 3,       // not sent, linked to kCutoff
    kKeyboardNote1 = 4,  // 128 keyboard-note parameters, not sent
    kUnbound = 4 + 128,  // sent, but bound to no engine parameter
    // Comes to 133, as kUnbound is 132, and so is also the first id after the VST parameters.
    kVstCount,
};
// Internal ids carry a marker bit and count from 0 on their own, so they can't collide with the
// VST ids above. The same bit later picks the descriptor list.
inline constexpr uint32_t kWave = kInternalParamBit | 0;     // data, engine 3
inline constexpr uint32_t kDisplay = kInternalParamBit | 1;  // engine 4 (feedback)
inline constexpr uint32_t kMidiChannel = kInternalParamBit | 2;
inline constexpr uint32_t kLoseable = kInternalParamBit | 3;  // data, engine 5, may lose engine messages
inline constexpr uint32_t kPolyPressure = kInternalParamBit | 4;  // not sent, the family of controller 131
inline constexpr uint32_t kWaveSize = 16;
// The instrument's MIDI controller helper parameters (16 channels of 130)
// follow its VST parameters.
inline constexpr uint32_t kFirstHelper = kVstCount;
inline constexpr uint32_t HelperId(int32_t controller, int32_t channel)
{
    // Controller 1 on channel 2 gives 133 + 2 * 130 + 1 = 394. The controller must stay below 130:
    // 130 on channel 0 would be the id of controller 0 on channel 1.
    return kFirstHelper + static_cast<uint32_t>(channel * 130 + controller);
}

// Engine parameter names in engine-id order.
inline std::vector<std::string> EngineNames()
{
    // The position is the engine number used by the bindings below, so the order matters. Binding
    // goes by number: kLoseable uses 5, which is "Scope" here.
    return {"Cutoff", "Reso", "AllNotesOff", "Wave", "Display", "Scope"};
}

inline void EnsureTestInstrument()
{
    auto& store = InstrumentParamDescArray::Get();
    // The store outlives a single test, so later calls find instrument 66 and leave it as it is,
    // including anything a test has added to it.
    if (store.HasInstrumentParamDesc(66))
        return;
    InstrumentParamDesc& set = store.CreateInstrumentParamDesc(66);
    set.SetFirstMIDIHelper(static_cast<int32_t>(kFirstHelper));
    // A negative engine number makes a parameter that is not transmitted and skips the binding
    // step at the end.
    auto value = [&](const std::string& name, uint32_t local, int32_t engine, bool listener = false) {
        ParamDescriptor d;
        d.mName = name;
        d.mEngineListener = listener;
        if (listener)
            d.mProcessorParamName = name;
        // The engine's own changes of it also go to a MIDI controller.
        d.SetFlag(RealtimeMidi, listener);
        d.mProcessorId = 0;
        d.mProcessorBinding = engine < 0 ? ProcessorBinding::NotTransmitted : ProcessorBinding::Processor;
        set.AddDescriptor(IsInternalParamId(local) ? InstrumentParamDesc::List::Internal : InstrumentParamDesc::List::Vst,
                          d, local);
        // Follows AddDescriptor because the binding addresses the descriptor by its local id.
        if (engine >= 0)
            set.SetDescriptorProcessorBinding(local, std::nullopt, engine);
    };
    value("Cutoff", kCutoff, 0);
    value("Reso", kReso, 1);
    value("VST3_CtrlAllNotesOff", kAllNotesOff, 2);
    {
        ParamDescriptor d;
        d.mName = "Linked";
        d.mProcessorBinding = ProcessorBinding::NotTransmitted;
        d.mLinkedParamId = kCutoff;
        set.AddDescriptor(InstrumentParamDesc::List::Vst, d, kLinked);
    }
    // Names count from 1 and ids from kKeyboardNote1: k = 60 becomes "KeyboardNote61" at local id
    // 64.
    for (uint32_t k = 0; k < 128; ++k)
        value("KeyboardNote" + std::to_string(k + 1), kKeyboardNote1 + k, -1);
    {
        ParamDescriptor d;
        d.mName = "Unbound";
        d.mProcessorId = 0;
        set.AddDescriptor(InstrumentParamDesc::List::Vst, d, kUnbound);
    }
    // Data parameters are told apart by their default, here kWaveSize zero bytes, instead of a
    // float value.
    auto data = [&](const std::string& name, uint32_t local, int32_t engine, bool canLose) {
        ParamDescriptor d;
        d.mName = name;
        d.mProcessorId = 0;
        std::array<uint8_t, kWaveSize> zeros{};
        d.mDefaultValue.SetData(zeros.data(), zeros.size());
        d.mCanLoseMessageFromProcessor = canLose;
        set.AddDescriptor(InstrumentParamDesc::List::Internal, d, local);
        set.SetDescriptorProcessorBinding(local, std::nullopt, engine);
    };
    data("Wave", kWave, 3, false);
    value("Display", kDisplay, 4, true);  // the engine changes it itself
    value("MIDI Channel", kMidiChannel, -1);
    data("Loseable", kLoseable, 5, true);
    value("PolyPressure", kPolyPressure, -1);
    // Refers to "PolyPressure" by name, so it comes after that descriptor has been added.
    set.RegisterMidiChannelParams("PolyPressure", 131);
}

// Appends a host parameter that binds by its own name to processor 0.
inline void AddNamedVstParam(InstrumentParamDesc& set, const char* name, ProcessorBinding binding,
                             uint32_t flags = ParamDescriptor{}.mFlags)
{
    ParamDescriptor d;
    d.mName = name;
    d.mProcessorParamName = name;
    d.mProcessorId = 0;
    d.mFlags = flags;
    d.mProcessorBinding = binding;
    d.mTriggerTransition = binding == ProcessorBinding::SharedByPreAndProcessor;
    // The current count becomes the new local id, which keeps VST ids free of gaps: a set of five
    // gives the next one id 5.
    set.AddDescriptor(InstrumentParamDesc::List::Vst, d, static_cast<uint32_t>(set.GetVstParamCount()));
}

// Builds the shared instrument, clears the audio-thread counts and puts an
// initialised handler over `factory` into the manager's slot 0.
inline ProcessorHandler* InstallSlotZero(ProcessorsManager& manager, Processor::IProcessorFactory& factory)
{
    EnsureTestInstrument();
    AudioThreadReport::Instance().Flush();
    ProcessorSlot slot;
    // The handler is built for instrument 66, so the descriptors have to be registered by now.
    slot.mHandler = std::make_unique<ProcessorHandler>("Fake", 66, &factory);
    slot.mHandler->Initialize(false);
    slot.mProcessorId = 0;
    // The manager takes ownership here. The manager must have no slots yet for this one to be the
    // first, and the returned pointer is valid only while the manager keeps the handler.
    manager.Current().push_back(std::move(slot));
    return manager.GetCurrentHandler(0);
}

} // namespace Korvane::WrapperLib::Testing
