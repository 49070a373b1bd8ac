// The test AAX host: loads an AAX module built on the project's AAX layer,
// registers it, reads its description, creates and initialises instances,
// builds their algorithm contexts and calls the render procedure with audio,
// MIDI and transport, sends parameter updates, chunks and notifications, and
// opens editors in X11 windows. The tests start it in-process; the program
// `aaxhost` drives it from a command line.
//
// Threads: Render is meant for one audio thread; everything else for the
// host's other threads. The controller answers automation requests as a host
// does: touch, set and release are recorded, and set requests reach the
// effect as UpdateParameterNormalizedValue on the next PumpUpdates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AAXDescriptors.h"
#include "platform/AAXEffectGUI.h"
#include "platform/AAXEffectParameters.h"
#include "platform/AAXEntry.h"
#include "platform/AAXMidi.h"

namespace aaxhost {

enum class FieldKind
{
    AudioIn,
    AudioOut,
    SideChainIn,
    BufferLength,
    SampleRate,
    PrivateData,
    MidiNode,
    DataInPort,
};

struct FieldDescription
{
    FieldKind kind{};
    int32_t size = 0;             // private data, data-in packets
    AAX::EMIDINodeType midiType{}; // MIDI nodes
    std::string name;             // MIDI nodes
    uint32_t channelMask = 0;     // MIDI nodes
    bool buffered = false;        // data-in ports
};

struct Description
{
    AAX::Result result = 0;
    std::string effectId;
    std::string effectName;
    uint32_t category = 0;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    uint32_t packageVersion = 0;
    // Field index to what was declared there, in declaration order.
    std::vector<std::pair<int32_t, FieldDescription>> fields;
    std::vector<std::pair<int32_t, int32_t>> properties;
    AAX::CRenderProc render = nullptr;
    AAX_IEffectParameters* (*createParameters)() = nullptr;
    AAX_IEffectGUI* (*createGUI)() = nullptr;
    std::vector<std::string> assertions;

    const FieldDescription* Field(int32_t index) const;
    bool HasProperty(int32_t id, int32_t value) const;
};

// What the host refuses, for fault cases.
struct HostOptions
{
    bool refuseComponentDescriptor = false;
    bool refusePropertyMap = false;
};

class HostServices;

class Module
{
public:
    // `path`: the ".aaxplugin" folder or the module file inside it.
    explicit Module(const std::string& path, HostOptions options = {});
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool Loaded() const { return mHandle != nullptr; }
    const std::string& Error() const { return mError; }
    const Description& GetDescription() const { return mDescription; }
    // 0 when the module can be unloaded now.
    AAX::Result CanUnloadNow() const;

private:
    void* mHandle = nullptr;
    std::string mError;
    Description mDescription;
    std::unique_ptr<HostServices> mServices;
    AAX::EntryShutdown mShutdown = nullptr;
    AAX::EntryCanUnloadNow mCanUnload = nullptr;
};

struct MidiMessage
{
    uint32_t offset = 0;
    std::array<uint8_t, 3> bytes{};
};

struct TransportState
{
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = false;
    int64_t sampleLocation = 0;
};

struct AutomationRequest
{
    enum Kind
    {
        Touch,
        Set,
        Release,
    } kind;
    std::string id;
    double value = 0.0;
};

class Instance
{
public:
    struct Options
    {
        float sampleRate = 48000.0f;
        uint32_t inputStem = AAX::eStemFormat_Stereo;
        uint32_t outputStem = AAX::eStemFormat_Stereo;
        int32_t maxFrames = 4096;
        // A failing GetSampleRate.
        bool failSampleRate = false;
    };

    Instance(const Module& module, Options options);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AAX_IEffectParameters& Parameters() { return *mParameters; }
    bool Initialized() const { return mInitResult == AAX::kSuccess; }

    // Audio thread: one render call of this instance alone.
    void Render(int32_t frames, const std::vector<MidiMessage>& midi = {});
    // Renders several instances in one call of the render procedure.
    static void RenderBatch(const std::vector<Instance*>& instances, int32_t frames);
    // Sets this call's MIDI (read by the next Render or RenderBatch).
    void SetMidi(const std::vector<MidiMessage>& midi);

    std::vector<float>& Input(int32_t channel) { return mInputs[static_cast<size_t>(channel)]; }
    const std::vector<float>& Output(int32_t channel) const { return mOutputs[static_cast<size_t>(channel)]; }
    // The buffer itself, to see what a render call leaves untouched.
    std::vector<float>& OutputBuffer(int32_t channel) { return mOutputs[static_cast<size_t>(channel)]; }
    int32_t OutputChannels() const { return static_cast<int32_t>(mOutputs.size()); }
    TransportState transport;
    // Null input buffers in the context.
    bool nullInputs = false;
    int32_t sideChainIndex = 0;

    // Host updates (non-real-time thread).
    AAX::Result Update(const std::string& id, double value);
    // Answers pending set requests with updates; the number answered.
    int32_t PumpUpdates();
    std::vector<AutomationRequest> Requests();
    void ClearRequests();
    int32_t Latency() const { return mLatency.load(); }
    int32_t PacketsPosted() const { return mPackets.load(); }

    // Chunks: the whole record, header and data.
    std::vector<unsigned char> GetChunk(AAX::CTypeID id, AAX::Result* result = nullptr);
    AAX::Result SetChunk(AAX::CTypeID id, const std::vector<unsigned char>& chunk);
    // A record of `dataSize` bytes of data holding `data` (the rest zero).
    static std::vector<unsigned char> MakeChunk(AAX::CTypeID id, const std::vector<unsigned char>& data,
                                                int32_t dataSize);

    double Value(const std::string& id);
    std::vector<std::string> ParameterIds();
    std::string ParameterName(const std::string& id);

    class Controller;
    class MidiNode;

private:
    void Prepare(int32_t frames);

    const Module& mModule;
    Options mOptions;
    AAX_IEffectParameters* mParameters = nullptr;
    std::unique_ptr<Controller> mController;
    AAX::Result mInitResult = -1;
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<const float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::unique_ptr<MidiNode> mMidiIn;
    std::unique_ptr<MidiNode> mMidiOut;
    std::unique_ptr<MidiNode> mTransportNode;
    std::vector<std::vector<unsigned char>> mBlocks;
    std::array<void*, 16> mFields{};
    int32_t mFieldCount = 0;
    int32_t mBufferLength = 0;
    int32_t mBypassField = -1;
    std::atomic<int32_t> mPendingBypass{-1};
    std::atomic<int32_t> mLatency{-1};
    std::atomic<int32_t> mPackets{0};
    std::mutex mRequestsLock;
    std::vector<AutomationRequest> mRequests;
    std::vector<AutomationRequest> mPendingSets;
    friend class Controller;
};

// An editor of one instance in an X11 window of its own (the test's thread
// is the GUI thread: it calls Pump, which calls the GUI's TimerWakeup).
class Editor
{
public:
    explicit Editor(Instance& instance, const Module& module);
    ~Editor();

    bool Open();
    void Close();
    void Pump();
    AAX::Point ViewSize();
    // The size the plug-in last asked its container for.
    AAX::Point RequestedSize() const;
    unsigned long Window() const { return mWindow; }
    void* Display() const { return mDisplay; }
    // Gestures the view container received: ("down"|"drag"|"up", id).
    std::vector<std::pair<std::string, std::string>> Gestures() const;

    class Container;

private:
    Instance& mInstance;
    const Module& mModule;
    AAX_IEffectGUI* mGui = nullptr;
    std::unique_ptr<Container> mContainer;
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
};

// Writes what the X server shows of a window as a PNG file.
bool SaveWindowPng(void* display, unsigned long window, const std::string& path);

// Writes a 32-bit float WAV file of interleaved channels.
bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, int32_t rate);

} // namespace aaxhost
