// A minimal VST3 host that drives a plug-in module through its raw
// interfaces: load the module, read its factory, create and initialise
// components, arrange buses, set up and run blocks with MIDI and parameter
// changes, and read and write state. Used where JUCE's hosting hides the call
// a test needs (64-bit processing, rates outside the plug-in's range, the
// compatibility class, bus arrangements the host would never ask for).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testhost/Signal.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "platform/NksHost.h"
#include "vst3support/PluginCompatibilityInterface.h"

namespace testhost {

using Steinberg::tresult;

// Reference counting shared by the host-side objects below. Objects made by
// the test live on the test's stack or in a unique_ptr; the count only keeps
// plug-ins that add and release references honest.
template <class... Interfaces>
class HostObject : public Interfaces... {
public:
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override { return --refs; }
    std::atomic<Steinberg::uint32> refs{1};
};

// An IBStream over a byte vector, with an optional failure of every write.
class MemoryStream : public HostObject<Steinberg::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {}

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    std::string Text() const { return std::string(data.begin(), data.end()); }

    std::vector<std::uint8_t> data;
    std::int64_t position = 0;
    bool failWrites = false;
    int writeCalls = 0;
};

// Input events of one block (note on/off); offsets are within the block.
class EventList : public HostObject<Steinberg::Vst::IEventList> {
public:
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(events.size()); }
    tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    void NoteOn(int offset, int pitch, float velocity, int channel = 0);
    void NoteOff(int offset, int pitch, int channel = 0);

    std::vector<Steinberg::Vst::Event> events;
};

class ParameterValueQueue : public HostObject<Steinberg::Vst::IParamValueQueue> {
public:
    explicit ParameterValueQueue(Steinberg::Vst::ParamID id) : paramId(id) {}
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return paramId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
    tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                Steinberg::Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                Steinberg::int32& index) override;

    Steinberg::Vst::ParamID paramId;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges> {
public:
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    void Add(Steinberg::Vst::ParamID id, int offset, double value);

    std::vector<std::unique_ptr<ParameterValueQueue>> queues;
};

// The host context handed to `initialize`: it answers IHostApplication with
// the given name and offers no run loop, so the plug-in must run its own
// message thread. As an NKS host does, it also answers the NKS host
// interface when one is given.
class HostContext : public HostObject<Steinberg::Vst::IHostApplication> {
public:
    explicit HostContext(std::string name = "Quirvel Test Host") : hostName(std::move(name)) {}
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    std::string hostName;
    nks::INKSHost* nksHost = nullptr;
};

// One class as the factory lists it.
struct ClassEntry {
    std::vector<std::uint8_t> cid;  // 16 bytes
    std::string category;
    std::string name;
    Steinberg::int32 cardinality = 0;
    Steinberg::uint32 classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    bool hasInfo2 = false;
};

// A loaded plug-in module (the .so inside a bundle). ModuleEntry runs at load
// and ModuleExit at unload, as a Linux host does.
class RawModule {
public:
    // `bundle` is the bundle folder ("<name>.vst3") or the module file itself.
    explicit RawModule(const std::string& bundle);
    ~RawModule();
    RawModule(const RawModule&) = delete;
    RawModule& operator=(const RawModule&) = delete;

    bool Loaded() const { return factory != nullptr; }
    const std::string& Error() const { return error; }
    const std::string& ModulePath() const { return modulePath; }

    // A fresh reference to the module's factory (the caller releases it).
    Steinberg::IPluginFactory* CallGetPluginFactory() const;
    Steinberg::PFactoryInfo FactoryInfo() const;
    std::vector<ClassEntry> Classes() const;

    // Creates an instance of class `cid` answering `iid`; null on failure.
    void* Create(const std::uint8_t* cid, const Steinberg::TUID iid) const;

    // The module file inside a bundle folder (Contents/x86_64-linux/<name>.so).
    static std::string ModuleInBundle(const std::string& bundle);

    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;

private:
    std::string modulePath;
    std::string error;
    bool entered = false;
};

// A block's audio as the host owns it: channel buffers per bus.
struct BusBuffers {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    void Resize(int numChannels, int frames);
};

// One instance of the instrument class driven through its raw interfaces.
class RawInstance {
public:
    RawInstance(const RawModule& module, const std::uint8_t* cid);
    ~RawInstance();
    RawInstance(const RawInstance&) = delete;
    RawInstance& operator=(const RawInstance&) = delete;

    bool Created() const { return component != nullptr; }

    tresult Initialize(Steinberg::FUnknown* context);
    tresult Terminate();
    // initialize with the default context; on success activates the default
    // buses as a host does.
    bool Start();

    int BusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) const;
    Steinberg::Vst::BusInfo Bus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int index) const;

    // The mode of the last set-up is the process mode of every block after
    // it, as hosts do (kOffline for a render faster than real time).
    tresult SetupProcessing(double rate, int maxBlock,
                            Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                            Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    tresult SetActive(bool state);
    tresult SetProcessing(bool state);

    // Runs one block of `frames` samples; inputs are read from `inputs`
    // (resized to the bus layout, zero-filled when empty) and the outputs
    // written to `outputs`. Output buffers are pre-filled with `garbage` so
    // that a plug-in that leaves them untouched is seen.
    tresult Process(int frames, EventList* events = nullptr, ParameterChanges* changes = nullptr,
                    float garbage = 0.0f);

    // Renders `total` frames in blocks whose sizes cycle through `blocks`,
    // with `input` (per channel, may be empty) as the audio input and the
    // given events at absolute frames. Returns the output channels.
    // With `inPlace` the host hands the input buffers as output buffers.
    Channels Render(int total, const std::vector<int>& blocks, const Channels& input = {},
                    const std::vector<NoteEvent>& events = {}, bool inPlace = false);

    std::vector<std::uint8_t> GetState();
    // As a host that plays or reads the instance right after a restore: the
    // state is set, then a chunk is asked for (the instance applies a state
    // on its message thread, and writes a chunk once what was carried there
    // before is through).
    tresult SetState(const std::vector<std::uint8_t>& bytes);
    // The plain call: the instance returns once the state is in place.
    tresult SetStateOnly(const std::vector<std::uint8_t>& bytes);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    HostContext context;

    std::vector<BusBuffers> inputs;
    std::vector<BusBuffers> outputs;
    int maxBlock = 0;
    Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
    tresult lastProcessResult = Steinberg::kResultOk;
    // Above 0: the blocks carry a process context with this tempo (beats per
    // minute); otherwise they carry none.
    double tempo = 0.0;

private:
    void PrepareBuffers(int frames);
    std::vector<Steinberg::Vst::AudioBusBuffers> inBuses;
    std::vector<Steinberg::Vst::AudioBusBuffers> outBuses;
    Steinberg::Vst::ProcessContext processContext{};
    double sampleRate = 0.0;
    bool initialized = false;
    bool active = false;
};

// The 16 bytes of a class id given as text ("vroKVASIQrvVProc").
std::vector<std::uint8_t> ClassIdBytes(const char* sixteen);
// UTF-16 text of the SDK to UTF-8 (ASCII is all the tests need).
std::string ToAscii(const Steinberg::Vst::TChar* text);

}  // namespace testhost
