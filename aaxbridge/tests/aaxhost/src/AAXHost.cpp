/*
 * Loads an AAX plug-in module on Linux, plays the host side of the AAX interfaces for it, and
 * records what the plug-in does so a caller can inspect it. Module runs the entry points, and the
 * descriptor classes write what the plug-in registers straight into one shared Description.
 * Instance reads that Description to create the effect's parameters, build the table of field
 * pointers the render callback receives, and drive rendering, automation and chunks. Editor hosts
 * the effect's GUI in an X11 window. A Module must outlive the Instances and Editors made from it,
 * because their objects run code from the loaded library.
 */
#include "aaxhost/AAXHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>

namespace aaxhost {

// ---------------------------------------------------------------- description

namespace {

// Appends pairs in call order and keeps duplicates. It holds only a reference, so the properties
// outlive the map inside the Description.
class PropertyMap final : public AAX_IPropertyMap
{
public:
    explicit PropertyMap(Description& d) : mD(d) {}
    AAX::Result AddProperty(int32_t property, AAX::CPropertyValue value) override
    {
        mD.properties.emplace_back(property, value);
        return AAX::kSuccess;
    }

private:
    Description& mD;
};

// Sets only the kind; the other members keep the defaults of FieldDescription, and the callers
// that need a size, name or MIDI type fill them in afterwards.
FieldDescription Of(FieldKind kind)
{
    FieldDescription f;
    f.kind = kind;
    return f;
}

// Turns the Add calls of the plug-in into FieldDescription entries, from which Instance later
// decides what pointer goes into which slot.
class ComponentDescriptor final : public AAX_IComponentDescriptor
{
public:
    ComponentDescriptor(Description& d, const HostOptions& o) : mD(d), mO(o), mMap(d) {}
    // The Add methods for fields end here, so this is where a field index is kept unique. A second
    // declaration of an index is refused and the first one stays, which lets Instance map one
    // index to one slot without checking again.
    AAX::Result Add(AAX::CFieldIndex field, FieldDescription f)
    {
        for (const auto& existing : mD.fields)
            if (existing.first == field)
                return AAX::kErrorInvalidField;
        mD.fields.emplace_back(field, std::move(f));
        return AAX::kSuccess;
    }
    AAX::Result AddAudioIn(AAX::CFieldIndex field) override { return Add(field, Of(FieldKind::AudioIn)); }
    AAX::Result AddAudioOut(AAX::CFieldIndex field) override { return Add(field, Of(FieldKind::AudioOut)); }
    AAX::Result AddSideChainIn(AAX::CFieldIndex field) override { return Add(field, Of(FieldKind::SideChainIn)); }
    AAX::Result AddAudioBufferLength(AAX::CFieldIndex field) override { return Add(field, Of(FieldKind::BufferLength)); }
    AAX::Result AddSampleRate(AAX::CFieldIndex field) override { return Add(field, Of(FieldKind::SampleRate)); }
    // The size is kept because Instance allocates a block of that many bytes for the field.
    AAX::Result AddPrivateData(AAX::CFieldIndex field, int32_t size, uint32_t) override
    {
        FieldDescription f = Of(FieldKind::PrivateData);
        f.size = size;
        return Add(field, f);
    }
    AAX::Result AddMIDINode(AAX::CFieldIndex field, AAX::EMIDINodeType type, const char* name, uint32_t mask) override
    {
        FieldDescription f = Of(FieldKind::MidiNode);
        f.midiType = type;
        // std::string cannot be built from a null pointer, so a missing name becomes an empty one.
        f.name = name != nullptr ? name : "";
        f.channelMask = mask;
        return Add(field, f);
    }
    AAX::Result AddDataInPort(AAX::CFieldIndex field, int32_t packetSize, bool buffered) override
    {
        FieldDescription f = Of(FieldKind::DataInPort);
        f.size = packetSize;
        f.buffered = buffered;
        return Add(field, f);
    }
    // Hands out the same member map on repeated calls, so properties from several maps would land
    // in one list. The plug-in must not delete it. The option makes the call return null, to
    // exercise the plug-in's handling of a refusal.
    AAX_IPropertyMap* NewPropertyMap() override { return mO.refusePropertyMap ? nullptr : &mMap; }
    AAX::Result AddProcessProc_Native(AAX::CRenderProc proc, AAX_IPropertyMap*) override
    {
        // The pointer is stored even when it is null; RenderBatch tests for that before calling
        // it. A later call replaces an earlier one.
        mD.render = proc;
        return proc != nullptr ? AAX::kSuccess : AAX::kErrorNullObject;
    }

private:
    Description& mD;
    const HostOptions& mO;
    PropertyMap mMap;
};

// Collects the effect's name, category and factory functions. It owns the single component
// descriptor, which shares the same Description.
class EffectDescriptor final : public AAX_IEffectDescriptor
{
public:
    EffectDescriptor(Description& d, const HostOptions& o) : mD(d), mO(o), mComponent(d, o) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        return mO.refuseComponentDescriptor ? nullptr : &mComponent;
    }
    // Nothing is left to do here: the component descriptor has already written its fields and
    // callback into the Description as they were declared.
    AAX::Result AddComponent(AAX_IComponentDescriptor*) override { return AAX::kSuccess; }
    AAX::Result AddName(const char* name) override
    {
        mD.effectName = name;
        return AAX::kSuccess;
    }
    AAX::Result AddCategory(uint32_t category) override
    {
        mD.category = category;
        return AAX::kSuccess;
    }
    // The procedure arrives as an untyped pointer, and the kind decides which function type it is
    // cast back to. Other kinds are accepted with success but not stored.
    AAX::Result AddProcPtr(void* procedure, AAX::EProcPtrID kind) override
    {
        if (kind == AAX::eProcPtrID_Create_EffectParameters)
            mD.createParameters = reinterpret_cast<AAX_IEffectParameters* (*)()>(procedure);
        else if (kind == AAX::eProcPtrID_Create_EffectGUI)
            mD.createGUI = reinterpret_cast<AAX_IEffectGUI* (*)()>(procedure);
        return AAX::kSuccess;
    }

private:
    Description& mD;
    const HostOptions& mO;
    ComponentDescriptor mComponent;
};

// The root object passed to the registration entry point. It hands out one effect descriptor, so
// the Description describes a single effect: registering a second would overwrite the id and name
// and add to the same field list.
class Collection final : public AAX_ICollection
{
public:
    Collection(Description& d, const HostOptions& o) : mD(d), mEffect(d, o) {}
    AAX_IEffectDescriptor* NewDescriptor() override { return &mEffect; }
    AAX::Result AddEffect(const char* id, AAX_IEffectDescriptor*) override
    {
        mD.effectId = id;
        return AAX::kSuccess;
    }
    AAX::Result SetManufacturerName(const char* name) override
    {
        mD.manufacturerName = name;
        return AAX::kSuccess;
    }
    AAX::Result AddPackageName(const char* name) override
    {
        mD.packageNames.emplace_back(name);
        return AAX::kSuccess;
    }
    AAX::Result SetPackageVersion(uint32_t version) override
    {
        mD.packageVersion = version;
        return AAX::kSuccess;
    }

private:
    Description& mD;
    EffectDescriptor mEffect;
};

// Finds the shared library for a path that may be a bundle folder. For example "/p/Foo.aaxplugin/"
// loses its trailing slash, the name becomes "Foo", and the result is
// "/p/Foo.aaxplugin/Contents/x86_64-linux/Foo.so" if that exists, otherwise the same path without
// ".so". A path that is not a folder is returned unchanged, so dlopen reports the error if it is
// missing.
std::string ModuleFile(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        std::string folder = path;
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        const size_t slash = folder.find_last_of('/');
        std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
        // Only the last extension is cut, so "My.Plug.aaxplugin" gives "My.Plug".
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos)
            name = name.substr(0, dot);
        const std::string file = folder + "/Contents/x86_64-linux/" + name;
        return ::stat((file + ".so").c_str(), &st) == 0 ? file + ".so" : file;
    }
    return path;
}

} // namespace

// Receives assertion failures from the plug-in and appends them as text to the Description. Module
// keeps it as a member because the plug-in may report failures long after startup. The lock lets
// several plug-in threads report at once.
class HostServices final : public AAX_IHostServices
{
public:
    explicit HostServices(Description& d) : mD(d) {}
    AAX::Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mD.assertions.push_back(std::string(note) + " (" + file + ":" + std::to_string(line) + ")");
        return AAX::kSuccess;
    }

private:
    Description& mD;
    std::mutex mLock;
};

// Returns null when the index was not declared. The pointer refers into the fields vector, so it
// stays valid only while no field is added.
const FieldDescription* Description::Field(int32_t index) const
{
    for (const auto& f : fields)
        if (f.first == index)
            return &f.second;
    return nullptr;
}

// Matches the id and value together. As duplicates are kept, an id registered with two values
// answers true for either.
bool Description::HasProperty(int32_t id, int32_t value) const
{
    return std::find(properties.begin(), properties.end(), std::make_pair(id, value)) != properties.end();
}

// Loads the library, resolves the entry points and runs startup, then registration. Load problems
// leave a text in mError and a null handle; the outcome of registration goes into
// mDescription.result instead, so a caller needs to look at both.
Module::Module(const std::string& path, HostOptions options)
{
    const std::string file = ModuleFile(path);
    // RTLD_NOW makes unresolved symbols fail here, with a message, rather than in the middle of a
    // later call. RTLD_LOCAL keeps the module's symbols out of the lookup of libraries loaded
    // afterwards.
    mHandle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr)
    {
        const char* e = ::dlerror();
        mError = "cannot load " + file + ": " + (e != nullptr ? e : "");
        return;
    }
    auto startup = reinterpret_cast<AAX::EntryStartup>(::dlsym(mHandle, "ACFStartup"));
    auto registerPlugin = reinterpret_cast<AAX::EntryRegisterPlugin>(::dlsym(mHandle, "ACFRegisterPlugin"));
    mShutdown = reinterpret_cast<AAX::EntryShutdown>(::dlsym(mHandle, "ACFShutdown"));
    mCanUnload = reinterpret_cast<AAX::EntryCanUnloadNow>(::dlsym(mHandle, "ACFCanUnloadNow"));
    if (startup == nullptr || registerPlugin == nullptr || mShutdown == nullptr || mCanUnload == nullptr)
    {
        mError = "the module lacks an entry point";
        ::dlclose(mHandle);
        // A null handle tells the destructor that there is nothing to shut down or close.
        mHandle = nullptr;
        return;
    }
    // The services must exist before startup, which receives the pointer, and they live on in the
    // Module after this constructor returns.
    mServices = std::make_unique<HostServices>(mDescription);
    startup(mServices.get());
    // The collection and its descriptors live only for the registration call. What is needed later
    // has been copied into or recorded in mDescription by then.
    Collection collection(mDescription, options);
    mDescription.result = registerPlugin(&collection);
}

// Shutdown runs while the library is still mapped and before mServices is destroyed, since members
// go after the destructor body. Swapping the two calls would jump into unmapped code.
Module::~Module()
{
    if (mHandle == nullptr)
        return;
    mShutdown();
    ::dlclose(mHandle);
}

AAX::Result Module::CanUnloadNow() const
{
    return mCanUnload != nullptr ? mCanUnload() : AAX::kErrorNullObject;
}

// ------------------------------------------------------------------ instance

class Instance::Controller final : public AAX_IController
{
public:
    // Keeps a reference to the Instance and writes its results there, so it must not outlive it.
    explicit Controller(Instance& i) : mI(i) {}
    AAX::Result GetSampleRate(float* rate) const override
    {
        // With this option the call fails and leaves the output untouched, which shows how the
        // effect copes without a sample rate.
        if (mI.mOptions.failSampleRate)
            return AAX::kErrorUnimplemented;
        *rate = mI.mOptions.sampleRate;
        return AAX::kSuccess;
    }
    AAX::Result GetInputStemFormat(uint32_t* format) const override
    {
        *format = mI.mOptions.inputStem;
        return AAX::kSuccess;
    }
    AAX::Result GetOutputStemFormat(uint32_t* format) const override
    {
        *format = mI.mOptions.outputStem;
        return AAX::kSuccess;
    }
    AAX::Result SetSignalLatency(int32_t samples) override
    {
        mI.mLatency.store(samples);
        return AAX::kSuccess;
    }
    // Accepts only a four-byte packet for the bypass port. The value is parked until Prepare
    // copies it into the field's block, so the render callback sees a change between blocks and
    // not during one. Two packets before the next block leave only the later value, though
    // mPackets counts both.
    AAX::Result PostPacket(AAX::CFieldIndex field, const void* data, uint32_t size) override
    {
        if (field != mI.mBypassField || size != 4)
            return AAX::kErrorInvalidField;
        int32_t value = 0;
        std::memcpy(&value, data, 4);
        mI.mPendingBypass.store(value);
        mI.mPackets.fetch_add(1);
        return AAX::kSuccess;
    }
    AAX::Result PostTouchRequest(const char* id) override { return Record({AutomationRequest::Touch, id, 0.0}); }
    // Writes the request to two lists under one lock: mRequests is the log that Requests returns,
    // and mPendingSets is the queue that PumpUpdates applies. The parameter itself does not change
    // until that pump. Touch and release requests go only to the log.
    AAX::Result PostSetValueRequest(const char* id, double value) override
    {
        std::lock_guard<std::mutex> lock(mI.mRequestsLock);
        mI.mRequests.push_back({AutomationRequest::Set, id, value});
        mI.mPendingSets.push_back({AutomationRequest::Set, id, value});
        return AAX::kSuccess;
    }
    AAX::Result PostReleaseRequest(const char* id) override { return Record({AutomationRequest::Release, id, 0.0}); }

private:
    AAX::Result Record(AutomationRequest r)
    {
        std::lock_guard<std::mutex> lock(mI.mRequestsLock);
        mI.mRequests.push_back(std::move(r));
        return AAX::kSuccess;
    }
    Instance& mI;
};

// One class serves as MIDI input, MIDI output and transport node; the constructor arguments decide
// which.
class Instance::MidiNode final : public AAX_IMIDINode, public AAX_ITransport
{
public:
    MidiNode(const TransportState* transport, int32_t capacity) : mTransport(transport), mPackets(capacity)
    {
        // The stream points into mPackets, which must therefore not be resized after construction.
        mStream.mBuffer = mPackets.data();
    }
    AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
    // A node without transport state returns null here, so the tempo, meter and position getters,
    // which read mTransport directly, are reached only through the node that has it.
    AAX_ITransport* GetTransport() override { return mTransport != nullptr ? this : nullptr; }
    AAX::Result PostMIDIPacket(AAX_CMidiPacket* packet) override
    {
        if (packet == nullptr)
            return AAX::kErrorNullObject;
        posted.fetch_add(1);
        return AAX::kSuccess;
    }
    std::atomic<int32_t> posted{0};
    // Copies the messages for the next block into the fixed packet buffer. Messages beyond its
    // capacity are dropped: 1100 messages in a node of 1024 leave the first 1024. Offsets are
    // passed on in the order given, without sorting.
    void Set(const std::vector<MidiMessage>& midi)
    {
        const size_t n = std::min(midi.size(), mPackets.size());
        for (size_t i = 0; i < n; ++i)
        {
            AAX_CMidiPacket& p = mPackets[i];
            p.mTimestamp = midi[i].offset;
            p.mLength = 3;
            std::memcpy(p.mData, midi[i].bytes.data(), 3);
            p.mIsImmediate = false;
        }
        mStream.mBufferSize = static_cast<uint32_t>(n);
    }
    // Only the count is reset; the old packets stay in the buffer but lie outside the size the
    // effect reads.
    void Clear() { mStream.mBufferSize = 0; }

    AAX::Result GetCurrentTempo(double* bpm) const override
    {
        *bpm = mTransport->tempo;
        return AAX::kSuccess;
    }
    AAX::Result GetCurrentMeter(int32_t* n, int32_t* d) const override
    {
        *n = mTransport->numerator;
        *d = mTransport->denominator;
        return AAX::kSuccess;
    }
    AAX::Result IsTransportPlaying(bool* playing) const override
    {
        *playing = mTransport->playing;
        return AAX::kSuccess;
    }
    AAX::Result GetCurrentNativeSampleLocation(int64_t* location) const override
    {
        *location = mTransport->sampleLocation;
        return AAX::kSuccess;
    }
    AAX::Result GetCurrentTickPosition(int64_t* ticks) const override
    {
        *ticks = TicksAt(mTransport->sampleLocation);
        return AAX::kSuccess;
    }
    AAX::Result GetCustomTickPosition(int64_t* ticks, int64_t location) const override
    {
        *ticks = TicksAt(location);
        return AAX::kSuccess;
    }
    // Used only by TicksAt; Instance overwrites the default on its transport node with the rate
    // from its options.
    float rate = 48000.0f;

private:
    // Converts samples to quarter notes and then to ticks, with 960000 ticks to a quarter. At
    // 48000 Hz and 120 BPM, sample 24000 is 0.5 s, which is 1 quarter or 960000 ticks. The current
    // tempo is applied to the whole stretch from sample 0, so changing it moves earlier positions
    // too. Fractions are cut towards zero.
    int64_t TicksAt(int64_t location) const
    {
        const double quarters = static_cast<double>(location) / rate * mTransport->tempo / 60.0;
        return static_cast<int64_t>(quarters * 960000.0);
    }
    const TransportState* mTransport;
    std::vector<AAX_CMidiPacket> mPackets;
    AAX_CMidiStream mStream;
};

// Creates the effect's parameters and the storage its fields point to. The order matters:
// controller, nodes and blocks exist first, then the effect is initialised, then the field table
// is filled, and last the coefficients are generated. Without a parameter factory it stops at once
// and mParameters stays null.
Instance::Instance(const Module& module, Options options) : mModule(module), mOptions(options)
{
    const Description& d = module.GetDescription();
    if (d.createParameters == nullptr)
        return;
    mParameters = d.createParameters();
    mController = std::make_unique<Controller>(*this);
    // Mono gives one channel; any other stem format is treated as two.
    const int32_t inChannels = options.inputStem == AAX::eStemFormat_Mono ? 1 : 2;
    const int32_t outChannels = options.outputStem == AAX::eStemFormat_Mono ? 1 : 2;
    mInputs.assign(static_cast<size_t>(inChannels), std::vector<float>(static_cast<size_t>(options.maxFrames), 0.0f));
    mOutputs.assign(static_cast<size_t>(outChannels), std::vector<float>(static_cast<size_t>(options.maxFrames), 0.0f));
    mMidiIn = std::make_unique<MidiNode>(nullptr, 1024);
    mMidiOut = std::make_unique<MidiNode>(nullptr, 16);
    mTransportNode = std::make_unique<MidiNode>(&transport, 16);
    mTransportNode->rate = options.sampleRate;

    // The table must reach the highest declared index, not the number of fields: indices 0, 2 and
    // 5 give a count of 6, and the blocks at 1, 3 and 4 stay empty.
    for (const auto& [index, field] : d.fields)
        mFieldCount = std::max(mFieldCount, index + 1);
    // Sized once before pointers are taken, because growing mBlocks later could move or discard
    // the storage mFields refers to.
    mBlocks.assign(static_cast<size_t>(mFieldCount), {});
    mInitResult = mParameters->Initialize(mController.get());
    for (const auto& [index, field] : d.fields)
    {
        auto& block = mBlocks[static_cast<size_t>(index)];
        switch (field.kind)
        {
        // Audio fields stay null until Prepare sets them, since the arrays of channel pointers are
        // rebuilt for each block.
        case FieldKind::AudioIn: mFields[static_cast<size_t>(index)] = nullptr; break;
        case FieldKind::AudioOut: mFields[static_cast<size_t>(index)] = nullptr; break;
        case FieldKind::SideChainIn: mFields[static_cast<size_t>(index)] = &sideChainIndex; break;
        // The field points at the member itself, so a new frame count stored by Prepare is seen
        // without touching the table.
        case FieldKind::BufferLength: mFields[static_cast<size_t>(index)] = &mBufferLength; break;
        case FieldKind::SampleRate: mFields[static_cast<size_t>(index)] = &mOptions.sampleRate; break;
        case FieldKind::PrivateData:
            // The block is filled with a non-zero pattern before the effect resets it, so bytes
            // that ResetFieldData leaves alone do not pass for zeros.
            block.assign(static_cast<size_t>(field.size), 0xAB);
            mParameters->ResetFieldData(index, block.data(), static_cast<uint32_t>(block.size()));
            mFields[static_cast<size_t>(index)] = block.data();
            break;
        case FieldKind::MidiNode:
            // The node's type is lost in the table. A reader that takes the entry as an
            // AAX_IMIDINode pointer relies on that interface being the first base of MidiNode.
            mFields[static_cast<size_t>(index)] = field.midiType == AAX::eMIDINodeType_LocalInput    ? mMidiIn.get()
                                                  : field.midiType == AAX::eMIDINodeType_Transport ? mTransportNode.get()
                                                                                                  : mMidiOut.get();
            break;
        case FieldKind::DataInPort:
            block.assign(static_cast<size_t>(field.size), 0);
            mFields[static_cast<size_t>(index)] = block.data();
            // PostPacket compares against this index. With several data ports the last one in the
            // list would be the one that receives packets.
            mBypassField = index;
            break;
        }
    }
    // Packets posted by the initialisation.
    mParameters->GenerateCoefficients();
}

// The effect is uninitialised and deleted in the body, while the controller, nodes and blocks it
// may still use are alive; the members are destroyed afterwards.
Instance::~Instance()
{
    if (mParameters != nullptr)
    {
        mParameters->Uninitialize();
        delete mParameters;
    }
}

void Instance::SetMidi(const std::vector<MidiMessage>& midi)
{
    mMidiIn->Set(midi);
}

// Brings the field table up to date for one block. RenderBatch calls it on each instance before
// the shared render call.
void Instance::Prepare(int32_t frames)
{
    const Description& d = mModule.GetDescription();
    mBufferLength = frames;
    // The exchange takes the pending packet and marks the slot empty in one step, so a packet
    // posted from another thread at this moment is either used now or kept for the next block. The
    // value -1 means that nothing is waiting, and the block then keeps its last value.
    const int32_t bypass = mPendingBypass.exchange(-1);
    if (bypass != -1 && mBypassField >= 0)
        std::memcpy(mBlocks[static_cast<size_t>(mBypassField)].data(), &bypass, 4);
    mInputPointers.clear();
    // With nullInputs the array of channel pointers is still supplied, but its entries are null.
    for (auto& channel : mInputs)
        mInputPointers.push_back(nullInputs ? nullptr : channel.data());
    mOutputPointers.clear();
    for (auto& channel : mOutputs)
        mOutputPointers.push_back(channel.data());
    // Done after the pointer vectors are filled, because push_back may have moved their storage.
    for (const auto& [index, field] : d.fields)
    {
        if (field.kind == FieldKind::AudioIn)
            mFields[static_cast<size_t>(index)] = mInputPointers.data();
        else if (field.kind == FieldKind::AudioOut)
            mFields[static_cast<size_t>(index)] = mOutputPointers.data();
    }
}

void Instance::Render(int32_t frames, const std::vector<MidiMessage>& midi)
{
    SetMidi(midi);
    RenderBatch({this}, frames);
}

// Renders several instances with one callback call, as a range of contexts from begin to one past
// the end. The callback is taken from the first instance, so the batch must consist of instances
// of the same module.
void Instance::RenderBatch(const std::vector<Instance*>& instances, int32_t frames)
{
    if (instances.empty())
        return;
    std::array<AAX::Context, 16> contexts{};
    size_t n = 0;
    for (Instance* i : instances)
    {
        i->Prepare(frames);
        contexts[n++] = i->mFields.data();
    }
    AAX::CRenderProc render = instances[0]->mModule.GetDescription().render;
    if (render != nullptr)
        render(contexts.data(), contexts.data() + n);
    // Clearing the input delivers a message in one block only. The transport moves on by the block
    // length whether or not it is marked as playing: three blocks of 512 frames advance it by 1536
    // samples.
    for (Instance* i : instances)
    {
        i->mMidiIn->Clear();
        i->transport.sampleLocation += frames;
    }
}

AAX::Result Instance::Update(const std::string& id, double value)
{
    const AAX::Result r = mParameters->UpdateParameterNormalizedValue(id.c_str(), value, 0);
    // Lets the effect post packets for the new value at once, so the next Prepare can pick them
    // up.
    mParameters->GenerateCoefficients();
    return r;
}

// Applies the queued set-value requests in the order they were posted, then runs the coefficient
// and timer steps. Those two also run when the queue is empty. Returns the number of requests
// applied.
int32_t Instance::PumpUpdates()
{
    std::vector<AutomationRequest> sets;
    {
        std::lock_guard<std::mutex> lock(mRequestsLock);
        // The queue is emptied under the lock and processed outside it. The effect may post a new
        // request while it is being updated, and that would block on the same mutex if it were
        // still held. Such a request waits for the next pump.
        sets.swap(mPendingSets);
    }
    for (const AutomationRequest& r : sets)
        mParameters->UpdateParameterNormalizedValue(r.id.c_str(), r.value, 1);
    mParameters->GenerateCoefficients();
    mParameters->TimerWakeup();
    return static_cast<int32_t>(sets.size());
}

std::vector<AutomationRequest> Instance::Requests()
{
    std::lock_guard<std::mutex> lock(mRequestsLock);
    return mRequests;
}

// Empties the log only; requests still waiting in mPendingSets are applied by the next pump.
void Instance::ClearRequests()
{
    std::lock_guard<std::mutex> lock(mRequestsLock);
    mRequests.clear();
}

// Builds a chunk whose stated size may disagree with its data, which allows malformed input for
// SetChunk. With 10 bytes of data and a dataSize of 4, four bytes are copied; with 4 and 10, the
// last six stay zero. A dataSize of -1 is stored as it is, copies nothing and still allocates one
// data byte after the header.
std::vector<unsigned char> Instance::MakeChunk(AAX::CTypeID id, const std::vector<unsigned char>& data,
                                               int32_t dataSize)
{
    std::vector<unsigned char> out(sizeof(AAX::SPlugInChunkHeader) + static_cast<size_t>(std::max(dataSize, 1)), 0);
    auto* chunk = reinterpret_cast<AAX::SPlugInChunk*>(out.data());
    chunk->fSize = dataSize;
    chunk->fChunkID = id;
    std::memcpy(chunk->fData, data.data(), std::min(data.size(), static_cast<size_t>(std::max(dataSize, 0))));
    return out;
}

// Asks for the size, allocates header plus data, and lets the effect fill it in. If the size query
// fails the result is empty; if GetChunk fails the buffer is still returned, so the caller tells
// the cases apart through result.
std::vector<unsigned char> Instance::GetChunk(AAX::CTypeID id, AAX::Result* result)
{
    uint32_t size = 0;
    AAX::Result r = mParameters->GetChunkSize(id, &size);
    std::vector<unsigned char> out;
    if (r == AAX::kSuccess)
    {
        // Filled with a pattern: the bytes the effect leaves are visible.
        out.assign(sizeof(AAX::SPlugInChunkHeader) + size, 0xCD);
        auto* chunk = reinterpret_cast<AAX::SPlugInChunk*>(out.data());
        chunk->fSize = static_cast<int32_t>(size);
        chunk->fChunkID = id;
        r = mParameters->GetChunk(id, chunk);
    }
    if (result != nullptr)
        *result = r;
    return out;
}

AAX::Result Instance::SetChunk(AAX::CTypeID id, const std::vector<unsigned char>& chunk)
{
    const AAX::Result r = mParameters->SetChunk(id, reinterpret_cast<const AAX::SPlugInChunk*>(chunk.data()));
    mParameters->GenerateCoefficients();
    return r;
}

double Instance::Value(const std::string& id)
{
    // Stays -1 when the effect writes nothing, a value outside the normalized range from 0 to 1.
    double v = -1.0;
    mParameters->GetParameterNormalizedValue(id.c_str(), &v);
    return v;
}

// An index whose lookup fails is skipped, so the list can be shorter than the count and a position
// in it need not equal the parameter index.
std::vector<std::string> Instance::ParameterIds()
{
    int32_t count = 0;
    mParameters->GetNumberOfParameters(&count);
    std::vector<std::string> ids;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string id;
        if (mParameters->GetParameterIDFromIndex(i, &id) == AAX::kSuccess)
            ids.push_back(id);
    }
    return ids;
}

std::string Instance::ParameterName(const std::string& id)
{
    std::string name;
    mParameters->GetParameterName(id.c_str(), &name);
    return name;
}

// -------------------------------------------------------------------- editor

class Editor::Container final : public AAX_IViewContainer
{
public:
    explicit Container(Editor& e) : mE(e) {}
    int32_t GetType() override { return AAX::eViewContainer_Type_X11; }
    // An X11 window is an integer id, so it travels inside the pointer value and must not be
    // dereferenced.
    void* GetPtr() override { return reinterpret_cast<void*>(mE.mWindow); }
    AAX::Result GetModifiers(uint32_t* modifiers) override
    {
        *modifiers = 0;
        return AAX::kSuccess;
    }
    AAX::Result SetViewSize(AAX::Point& size) override
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            // The request is recorded whatever its size, but only positive dimensions go on to the
            // window, because X11 rejects a zero width or height. The lock is released before the
            // X calls.
            requested = size;
        }
        if (mE.mDisplay != nullptr && size.horz > 0 && size.vert > 0)
        {
            XResizeWindow(static_cast<::Display*>(mE.mDisplay), mE.mWindow, static_cast<unsigned>(size.horz),
                          static_cast<unsigned>(size.vert));
            // Sends the resize now instead of leaving it in Xlib's output buffer.
            XFlush(static_cast<::Display*>(mE.mDisplay));
        }
        return AAX::kSuccess;
    }
    AAX::Result HandleParameterMouseDown(const char* id, uint32_t) override { return Record("down", id); }
    AAX::Result HandleParameterMouseDrag(const char* id, uint32_t) override { return Record("drag", id); }
    AAX::Result HandleParameterMouseUp(const char* id, uint32_t) override { return Record("up", id); }

    AAX::Result Record(const char* kind, const char* id)
    {
        std::lock_guard<std::mutex> lock(mLock);
        gestures.emplace_back(kind, id);
        return AAX::kSuccess;
    }
    mutable std::mutex mLock;
    AAX::Point requested;
    std::vector<std::pair<std::string, std::string>> gestures;

private:
    Editor& mE;
};

Editor::Editor(Instance& instance, const Module& module) : mInstance(instance), mModule(module)
{
    mContainer = std::make_unique<Container>(*this);
}

Editor::~Editor()
{
    Close();
}

// Creates the window first and the GUI second, because the GUI asks for the window as soon as it
// gets its container. Returns false if an editor is already open, the effect has no GUI, or no
// display can be reached.
bool Editor::Open()
{
    if (mGui != nullptr || mModule.GetDescription().createGUI == nullptr)
        return false;
    mDisplay = XOpenDisplay(nullptr);
    if (mDisplay == nullptr)
        return false;
    auto* display = static_cast<::Display*>(mDisplay);
    mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display, mWindow);
    // Waits until the server has processed the window's creation, so the effect can use its id
    // even through a connection of its own.
    XSync(display, False);
    mGui = mModule.GetDescription().createGUI();
    mGui->Initialize(&mInstance.Parameters());
    mGui->SetViewContainer(mContainer.get());
    // The window starts at 400 by 300 and then takes the effect's own size. This goes through the
    // container, so RequestedSize reports it too, even if the effect has asked for nothing.
    AAX::Point size = ViewSize();
    if (size.horz > 0 && size.vert > 0)
        mContainer->SetViewSize(size);
    return true;
}

// Takes the window away from the GUI before it is destroyed, and deletes the GUI before the
// display is closed. Pointers are cleared as they are released, so a second call, such as the one
// from the destructor, does nothing.
void Editor::Close()
{
    if (mGui != nullptr)
    {
        mGui->SetViewContainer(nullptr);
        mGui->Uninitialize();
        delete mGui;
        mGui = nullptr;
    }
    if (mDisplay != nullptr)
    {
        auto* display = static_cast<::Display*>(mDisplay);
        XDestroyWindow(display, mWindow);
        XCloseDisplay(display);
        mDisplay = nullptr;
        mWindow = 0;
    }
}

void Editor::Pump()
{
    if (mDisplay != nullptr)
    {
        auto* display = static_cast<::Display*>(mDisplay);
        // Events on this connection are read and dropped so that the queue does not grow.
        while (XPending(display) > 0)
        {
            XEvent e;
            XNextEvent(display, &e);
        }
    }
    if (mGui != nullptr)
        mGui->TimerWakeup();
    mInstance.Parameters().TimerWakeup();
}

AAX::Point Editor::ViewSize()
{
    // A default-constructed Point is returned when no GUI is open, and Open skips the resize
    // unless both dimensions are positive.
    AAX::Point size;
    if (mGui != nullptr)
        mGui->GetViewSize(&size);
    return size;
}

AAX::Point Editor::RequestedSize() const
{
    std::lock_guard<std::mutex> lock(mContainer->mLock);
    return mContainer->requested;
}

std::vector<std::pair<std::string, std::string>> Editor::Gestures() const
{
    std::lock_guard<std::mutex> lock(mContainer->mLock);
    return mContainer->gestures;
}

// Reads the window's pixels from the server and writes them as an 8-bit RGB PNG. Failures after
// the image is fetched fall through to one clean-up section, which releases only what was
// obtained.
bool SaveWindowPng(void* displayPointer, unsigned long window, const std::string& path)
{
    auto* display = static_cast<::Display*>(displayPointer);
    if (display == nullptr)
        return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero. That
    // makes ok false, so writing is skipped and the clean-up runs. The null checks come first
    // because png_jmpbuf needs a valid png.
    bool ok = file != nullptr && png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0;
    if (ok)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<size_t>(image->width) * 3);
        for (int y = 0; y < image->height; ++y)
        {
            for (int x = 0; x < image->width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                // The fixed shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to
                // 7: pixel 0x336699 gives the bytes 0x33, 0x66 and 0x99.
                row[static_cast<size_t>(x) * 3] = static_cast<png_byte>((pixel & image->red_mask) >> 16);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((pixel & image->green_mask) >> 8);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(pixel & image->blue_mask);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    if (png != nullptr)
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (file != nullptr)
        ok = std::fclose(file) == 0 && ok;
    XDestroyImage(image);
    return ok;
}

// ----------------------------------------------------------------------- WAV

bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, int32_t rate)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || channels.empty())
    {
        if (f != nullptr)
            std::fclose(f);
        return false;
    }
    const auto numChannels = static_cast<uint16_t>(channels.size());
    // The first channel sets the length, so the other channels must hold at least as many samples.
    const auto frames = static_cast<uint32_t>(channels[0].size());
    const uint32_t dataBytes = frames * numChannels * 4;
    // The helpers write integers in the machine's own byte order, which matches the little-endian
    // WAV format on x86-64.
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. Two channels of 100 frames hold 800 data bytes, so 836 is
    // stored and the file is 844 bytes long.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3); // IEEE float
    u16(numChannels);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * numChannels * 4);
    u16(static_cast<uint16_t>(numChannels * 4));
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    // Samples are interleaved by frame: the first sample of each channel, then the second of each,
    // and so on.
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            std::fwrite(&channel[i], 4, 1, f);
    return std::fclose(f) == 0;
}

} // namespace aaxhost
