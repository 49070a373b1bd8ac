// The processor interface between the plug-in and an engine library.
//
// An engine library exports `GetProcessorFactory` (C linkage). The factory
// creates processors; a processor implements the versioned interface chain
// IProcessor ... IProcessor_V9 and exchanges parameters, MIDI, audio and data
// blocks with the host through the records below. Both sides are compiled
// from this one header: the order of the virtual operations, the order and
// widths of the record fields and the members the host reads directly form
// the contract between them. Nothing may be reordered.
//
// Calling order for a version-9 processor (what a processor must support):
//   1. GetProcessorFactory, read the factory texts, CreateProcessor.
//   2. Initialize (must return true); GetInfo (mParameterNumber != 0);
//      GetParameterInfo for every index; GetInfoObjectV6.
//   3. GetPreferredBlockSize(rate) (< 4096); the host writes its Info copy
//      (mBlockSize = that size) into *mInfo and calls SetupProcessing.
//   4. Per host block: SetParameterData per input data packet; per engine
//      block BeginBlock, SetParameter per packet, ParametersDone,
//      PushMidiEvent per event, Process, GetOutputParameterPackets; after the
//      host block GetOutputDataPackets (and GetMidiOutputPackets only when
//      mMidiOutputInProcessData is 0).
//   5. Terminate, then the deleting destructor.
// All calls on one processor come from one thread at a time.
#pragma once

#include <cstdint>

namespace Korvane::Processor {

// ---------------------------------------------------------------------------
// Info records
// ---------------------------------------------------------------------------

// The data fields of the Info record as the host reads them through GetInfo
// (a plain record starting at mParameterNumber). A host of an older mode reads
// only the leading fields of its version.
struct InfoData {
    std::int32_t mParameterNumber;
    std::int32_t mOutputNumber;
    std::int32_t mInputNumber;
    std::int32_t mAuxOutputNumber;
    std::int32_t mBlockSize;
    std::int32_t mVersion;
    std::int32_t mAuxInputNumber;            // version 4 and above
    std::uint8_t mMidiOutputInProcessData;   // version 5 and above
    std::int32_t mMidiOutputBusNumber;       // version 6 and above
    float mMinSampleRate;                    // version 9
    float mMaxSampleRate;                    // version 9
};

// Legacy Info blocks held by every processor (written directly by hosts of
// modes 4 and 5).
struct InfoDataV3 {
    std::int32_t mParameterNumber;
    std::int32_t mOutputNumber;
    std::int32_t mInputNumber;
    std::int32_t mAuxOutputNumber;
    std::int32_t mBlockSize;
    std::int32_t mVersion;
};

struct InfoDataV4 {
    std::int32_t mParameterNumber;
    std::int32_t mOutputNumber;
    std::int32_t mInputNumber;
    std::int32_t mAuxOutputNumber;
    std::int32_t mBlockSize;
    std::int32_t mVersion;
    std::int32_t mAuxInputNumber;
};

struct InfoDataV5 {
    std::int32_t mParameterNumber;
    std::int32_t mOutputNumber;
    std::int32_t mInputNumber;
    std::int32_t mAuxOutputNumber;
    std::int32_t mBlockSize;
    std::int32_t mVersion;
    std::int32_t mAuxInputNumber;
    std::uint8_t mMidiOutputInProcessData;
};

// The Info object chain. Each version appends fields; the base has one
// virtual function, its destructor.
struct Info {
    Info() = default;
    Info(const Info&) = default;
    Info& operator=(const Info&) = default;
    virtual ~Info() = default;

    std::int32_t mParameterNumber = 0;
    std::int32_t mOutputNumber = 0;
    std::int32_t mInputNumber = 0;
    std::int32_t mAuxOutputNumber = 0;
    std::int32_t mBlockSize = 0;
    std::int32_t mVersion = 0;
};

struct Info_V2 : Info {};

struct Info_V3 : Info_V2 {
    std::int32_t mAuxInputNumber = 0;
};

struct Info_V4 : Info_V3 {
    std::uint8_t mMidiOutputInProcessData = 0;
};

// The Info object of interface versions 6 to 8.
struct Info_V5 : Info_V4 {
    std::int32_t mMidiOutputBusNumber = 0;
};

// The Info object of interface version 9: adds the supported rate range.
struct Info_V6 : Info_V5 {
    float mMinSampleRate = 0.0f;
    float mMaxSampleRate = 0.0f;
};

// ---------------------------------------------------------------------------
// Records and packets
// ---------------------------------------------------------------------------

// Filled by GetParameterDescription. The caller zeroes `name` and sets the
// four caller fields before each call; the processor leaves them alone.
struct ParameterDescription {
    static constexpr std::int32_t kFloatValue = 1;
    static constexpr std::int32_t kDataValue = 0;

    char name[256];               // NUL-terminated, at most 255 characters
    std::int32_t callerField0;    // caller sets 0
    float callerScale;            // caller sets 1.0
    std::int32_t callerField1;    // caller sets 0; kept per parameter by the host
    std::int32_t callerField2;    // caller sets 0
    std::int32_t valueKind;       // kFloatValue (caller default) or kDataValue
    std::uint64_t dataSize;       // bytes of a data parameter, 0 for a float parameter
};

// A parameter value, host to engine or engine to host (feedback).
struct ParameterPacket {
    std::int32_t id;
    std::int32_t reserved;        // 0
    float value;                  // normalized 0..1
};

// A block of bytes for a data parameter. The memory of an output packet
// belongs to the processor and stays valid until its next Process call.
struct DataPacket {
    std::int32_t id;
    std::uint64_t size;
    const void* data;
};

// One short MIDI message.
struct KorvaneMIDIPacket {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t sampleOffset;    // frame within the block
    std::int32_t length;          // 3 for channel messages
    std::int32_t reserved;        // 0 in packets the engine writes
};

struct TransportInfo {
    std::uint32_t offline;        // 1 when the host renders offline
    float sampleRate;             // Hz
    float tempo;                  // beats per minute; 120 when the host gives none
    std::uint8_t playing;
};

// The groups of the process record; each begins at the alignment of its
// widest field.
struct ProcessAudio {
    float** outputs;
    float** inputs;
    std::uint32_t numInputs;
    std::uint32_t numOutputs;
    std::uint32_t numFrames;
};

struct ProcessMidiInput {
    std::uint32_t count;
    KorvaneMIDIPacket* events;
};

struct ProcessParameterInput {
    std::uint32_t count;
    ParameterPacket* packets;
};

struct ProcessDataInput {
    std::uint32_t count;
    DataPacket* packets;
};

struct ProcessParameterOutput {
    std::int32_t count;
    ParameterPacket* packets;     // host-owned, room for 4096 packets
};

struct ProcessDataOutput {
    std::int32_t count;
    DataPacket* packets;
};

struct ProcessMidiOutput {
    std::uint32_t count;
    KorvaneMIDIPacket* events;    // processor-owned
};

struct ProcessAuxOutput {
    float** channels;
    std::uint32_t count;
};

struct ProcessTransportV3 {
    TransportInfo transport;
    float songPosition;           // quarter notes at the block start; 0 when not playing
};

struct ProcessAuxInput {
    float** channels;
    std::uint32_t count;
};

struct ProcessMidiOutputBuses {
    ProcessMidiOutput** buses;    // one group per bus, filled by the processor
    std::uint32_t count;
};

struct ProcessSync {
    std::uint32_t offset;         // frame from which `position` applies (0 when no jump)
    float position;               // quarter notes
};

// The per-block process record: the host fills it and passes it to Process.
// Main output channel buffers start on 16-byte boundaries.
struct KorvaneProcessData {
    TransportInfo transport;
    ProcessAudio audio;
    ProcessMidiInput midiInput;
    ProcessParameterInput parameterInput;
    ProcessDataInput dataInput;
    ProcessParameterOutput parameterOutput;
    ProcessDataOutput dataOutput;
    ProcessMidiOutput midiOutput;
    ProcessAuxOutput auxOutput;
    ProcessTransportV3 transportV3;
    ProcessAuxInput auxInput;
    ProcessMidiOutputBuses midiOutputBuses;
    ProcessSync sync;
};

// The record handed to SetupProcessing; its first field is the rate.
struct ProcessSetup {
    float sampleRate;
};

// ---------------------------------------------------------------------------
// Host callback
// ---------------------------------------------------------------------------

// Implemented by the host and passed to Initialize. The processor keeps the
// pointer, never deletes it, and may call Log from any of its calls.
class IProcessorHandler {
public:
    static constexpr std::int32_t kLogWarning = 1;
    static constexpr std::int32_t kLogError = 2;

    // type: 1 warning, 2 error, anything else notice.
    virtual void Log(const char* text, std::int32_t type) = 0;
    virtual void Dump(const void* data, std::uint64_t size) = 0;
    virtual ~IProcessorHandler() = default;
};

// ---------------------------------------------------------------------------
// Processor interface chain
// ---------------------------------------------------------------------------

class IProcessor {
public:
    // `info` is an Info object created by the derived class (owned from now
    // on) or null, in which case a later level of the chain creates one.
    explicit IProcessor(Info* info = nullptr) : mInfo(info) {}
    IProcessor(const IProcessor&) = delete;
    IProcessor& operator=(const IProcessor&) = delete;

    // 1
    virtual const InfoData* GetInfo()
    {
        return mInfo != nullptr ? reinterpret_cast<const InfoData*>(&mInfo->mParameterNumber) : nullptr;
    }
    // 2
    virtual bool ProcessLegacy(KorvaneProcessData* data) { return false; }
    // 3
    virtual bool SetupProcessing(const ProcessSetup* setup) = 0;
    // 4 (the chain's default is completed by IProcessor_V2)
    virtual bool Initialize(IProcessorHandler* handler, void* hostContext = nullptr, std::int32_t idOffset = 0)
    {
        mHandler = handler;
        return true;
    }
    // 5
    virtual bool Terminate() { return true; }
    // 6, 7
    virtual bool ReservedV1A() { return true; }
    virtual bool ReservedV1B() { return true; }
    // 8 - 13
    virtual bool GetParameter(std::uint32_t index, float* value) = 0;
    virtual bool SetParameter(std::uint32_t index, float value) = 0;
    virtual bool GetParameterData(std::uint32_t index, void* destination, std::uint32_t* size) { return false; }
    virtual bool SetParameterData(std::uint32_t index, const void* data, std::uint32_t* size) { return false; }
    virtual bool GetParameterDescription(std::uint32_t index, ParameterDescription* description) = 0;
    virtual bool GetParameterInfo(std::uint32_t index, std::uint32_t* id, ParameterDescription* description)
    {
        if (!GetParameterDescription(index, description))
            return false;
        if (id != nullptr)
            *id = index;
        return true;
    }
    // 14: deleting destructor; the processor owns its Info object.
    virtual ~IProcessor() { delete mInfo; }

    // --- base members, in this order; the host reads mInfo directly and a
    // host of mode 4 or 5 writes mInfoV4 / mInfoV5 directly ---
    InfoDataV3 mInfoV3{0, 2, 0, 2, 44, 3};
    IProcessorHandler* mHandler = nullptr;
    InfoDataV4 mInfoV4{0, 2, 0, 2, 44, 4, 2};
    InfoDataV5 mInfoV5{0, 2, 0, 2, 44, 5, 2, 1};
    Info* mInfo = nullptr;
};

class IProcessor_V2 : public IProcessor {
public:
    explicit IProcessor_V2(Info* info = nullptr) : IProcessor(info) {}

    // Stores the parameter count in the Info object and the legacy blocks,
    // keeps the handler and returns OnInitialize.
    bool Initialize(IProcessorHandler* handler, void* hostContext = nullptr, std::int32_t idOffset = 0) override
    {
        const auto count = static_cast<std::int32_t>(GetParameterCount());
        if (mInfo != nullptr)
            mInfo->mParameterNumber = count;
        mInfoV3.mParameterNumber = count;
        mInfoV4.mParameterNumber = count;
        mInfoV5.mParameterNumber = count;
        mHandler = handler;
        return OnInitialize();
    }
    bool Terminate() override { return OnTerminate(); }

    // 15 - 27
    virtual std::int32_t GetVersion() { return mInfo != nullptr ? mInfo->mVersion : 0; }
    virtual std::uint32_t GetParameterCount() = 0;
    virtual bool ProcessV2(KorvaneProcessData* data) { return false; }
    virtual bool PushMidiEvent(const KorvaneMIDIPacket* packet) { return true; }
    virtual bool OnInitialize() { return true; }
    virtual bool OnTerminate() { return true; }
    virtual bool ReservedV2() { return false; }
    virtual bool BeginBlock() { return true; }
    virtual bool ParametersDone() { return true; }
    virtual bool GetOutputParameterPackets(ParameterPacket** packets, std::int32_t* count)
    {
        *packets = nullptr;
        *count = 0;
        return true;
    }
    virtual bool GetOutputDataPackets(DataPacket** packets, std::int32_t* count)
    {
        *packets = nullptr;
        *count = 0;
        return true;
    }
    virtual bool GetMidiOutputPackets(KorvaneMIDIPacket** packets, std::int32_t* count)
    {
        *packets = nullptr;
        *count = 0;
        return true;
    }
    virtual std::uint32_t GetPreferredBlockSize(float sampleRate)
    {
        return static_cast<std::uint32_t>(mInfoV3.mBlockSize);
    }
};

class IProcessor_V3 : public IProcessor_V2 {
public:
    explicit IProcessor_V3(Info* info = nullptr) : IProcessor_V2(info) {}
    // 28
    virtual bool ProcessV3(KorvaneProcessData* data) { return false; }
};

class IProcessor_V4 : public IProcessor_V3 {
public:
    explicit IProcessor_V4(Info* info = nullptr) : IProcessor_V3(info) {}
    // 29 - 31
    virtual bool ProcessV4(KorvaneProcessData* data) { return false; }
    virtual std::uint32_t GetLatency()
    {
        const std::int32_t block = mInfo != nullptr ? mInfo->mBlockSize : 0;
        return static_cast<std::uint32_t>(block) + GetExtraLatency();
    }
    virtual std::uint32_t GetExtraLatency() { return 0; }
};

class IProcessor_V5 : public IProcessor_V4 {
public:
    explicit IProcessor_V5(Info* info = nullptr) : IProcessor_V4(info) {}
};

class IProcessor_V6 : public IProcessor_V5 {
public:
    // Creates an Info_V5 of version 6 when none is given, then fills the
    // channel layout of whichever Info object it holds.
    explicit IProcessor_V6(Info* info = nullptr) : IProcessor_V5(info != nullptr ? info : MakeInfo(6))
    {
        if (auto* v5 = dynamic_cast<Info_V5*>(mInfo)) {
            v5->mOutputNumber = 2;
            v5->mInputNumber = 0;
            v5->mAuxOutputNumber = 2;
            v5->mBlockSize = 44;
            v5->mAuxInputNumber = 2;
            v5->mMidiOutputInProcessData = 1;
            v5->mMidiOutputBusNumber = 0;
        }
    }
    // 32 - 35
    virtual bool ProcessV6(KorvaneProcessData* data) = 0;
    // Told when the plug-in parks the processor in its engine cache and when
    // it takes it out again.
    virtual void EnterCache() {}
    virtual void LeaveCache() {}
    virtual Info* GetInfoObject() { return mInfo; }

protected:
    static Info_V5* MakeInfo(std::int32_t version)
    {
        auto* info = new Info_V5();
        info->mVersion = version;
        return info;
    }
};

class IProcessor_V7 : public IProcessor_V6 {
public:
    explicit IProcessor_V7(Info* info = nullptr) : IProcessor_V6(info != nullptr ? info : MakeInfo(7)) {}
    // 36, 37
    // True while the processor still loads in the background.
    virtual bool IsAsyncLoading() { return false; }
    virtual void ReservedV7() {}
};

class IProcessor_V8 : public IProcessor_V7 {
public:
    explicit IProcessor_V8(Info* info = nullptr) : IProcessor_V7(info) {}
    // 38
    virtual bool Process(KorvaneProcessData* data) = 0;
};

class IProcessor_V9 : public IProcessor_V8 {
public:
    explicit IProcessor_V9(Info* info = nullptr) : IProcessor_V8(info) {}
    // 39
    virtual Info_V6* GetInfoObjectV6() = 0;
};

// ---------------------------------------------------------------------------
// Factory and library entry point
// ---------------------------------------------------------------------------

class IProcessorFactory {
public:
    static constexpr std::uint32_t kTextSize = 256;

    IProcessorFactory() = default;
    IProcessorFactory(const IProcessorFactory&) = delete;
    IProcessorFactory& operator=(const IProcessorFactory&) = delete;

    // Newest processor interface the factory's processors implement.
    virtual std::int32_t GetInterfaceVersion() = 0;
    // One new processor, or null when memory cannot be obtained.
    virtual IProcessor* CreateProcessor() = 0;
    virtual ~IProcessorFactory() = default;

    // Read directly by the host after loading; NUL-terminated.
    char mVersionText[kTextSize] = {};
    char mVendorText[kTextSize] = {};
    char mNameText[kTextSize] = {};
};

// Signature of the library exports `GetProcessorFactory` (required) and
// `GetPreProcessorFactory` (optional, not exported by every engine). Each
// call returns a new factory, released through its deleting destructor.
using GetProcessorFactoryFunction = IProcessorFactory* (*)();

}  // namespace Korvane::Processor
