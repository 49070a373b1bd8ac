/*
 * Drives a VST3 module directly through the SDK's interfaces, with no host framework in between. A
 * module object opens the shared library and gets its factory; an instance object creates a
 * component from that factory and takes it through initialize, bus activation, setup, processing
 * and terminate. The stream, event list and parameter queues are the host-side objects that the
 * plug-in reads and writes during those calls. The module has to outlive every instance made from
 * it, since closing it unloads the code behind their pointers. Processing calls need a setup
 * first, which records the block size, rate and mode they use.
 */
#include "testhost/RawVst3.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace Steinberg {
// The only interface id the SDK copy in use does not define itself; the
// others come with JUCE's VST3 hosting, which compiles the SDK's id tables.
// Its declaration, with the id's value, is the plug-in's own (vst3support);
// only the id object is defined here, as the programs that drive the raw
// half take the SDK's units from JUCE's hosting and not from vst3support.
DEF_CLASS_IID(IPluginCompatibility)
}  // namespace Steinberg

namespace testhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Array parameters decay to pointers, so the length comes from the type TUID (16 bytes) and not
// from the arguments.
bool Same(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// Shared queryInterface of the host-side objects: each answers to FUnknown and to the one
// interface it implements. A successful answer adds a reference, which the caller has to release;
// a refusal stores null.
template <class Interface, class Object>
tresult Answer(Object* self, const TUID iid, void** obj)
{
    // The cast to Interface comes before the pointer is stored as void*, because the caller reads
    // it back as that interface and a pointer to the whole object may have another address.
    if (Same(iid, FUnknown::iid) || Same(iid, Interface::iid)) {
        self->addRef();
        *obj = static_cast<Interface*>(self);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// The SDK's text fields have a fixed size and may be filled to the last byte without a terminator,
// so the length search stops at the field's size.
std::string Text(const char8* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

}  // namespace

// --- MemoryStream -----------------------------------------------------------

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) { return Answer<IBStream>(this, iid, obj); }

// Reads what is left, up to numBytes, and reports success even when that is less: with 10 bytes
// stored and the position at 8, a request for 4 copies 2. The caller learns of the end from
// numBytesRead.
tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const auto available = static_cast<std::int64_t>(data.size()) - position;
    // A seek may have put the position past the end, which makes `available` negative; the clamp
    // turns that into a read of 0 bytes.
    const auto count = static_cast<int32>(std::max<std::int64_t>(0, std::min<std::int64_t>(available, numBytes)));
    if (count > 0)
        std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

// Overwrites from the position on and grows the data as needed: with 10 bytes stored and the
// position at 8, writing 4 replaces 2 bytes and appends 2. After a seek past the end, the gap is
// filled with zeros by the resize.
tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    // Counted before any check, so refused and invalid calls count too.
    ++writeCalls;
    // A switched-on failure leaves data and position untouched and reports 0 bytes written, which
    // lets a caller see how the plug-in takes a stream that refuses its state.
    if (failWrites) {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const auto end = static_cast<std::size_t>(position) + static_cast<std::size_t>(numBytes);
    if (end > data.size())
        data.resize(end);
    if (numBytes > 0)
        std::memcpy(data.data() + position, buffer, static_cast<std::size_t>(numBytes));
    position = static_cast<std::int64_t>(end);
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

// The position may go past the end but not before the start; a refused seek leaves it where it
// was. With 10 bytes stored, kIBSeekEnd and -4 give position 6.
tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    std::int64_t base = 0;
    if (mode == kIBSeekCur)
        base = position;
    else if (mode == kIBSeekEnd)
        base = static_cast<std::int64_t>(data.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    if (base + pos < 0)
        return kResultFalse;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

// --- EventList --------------------------------------------------------------

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj) { return Answer<IEventList>(this, iid, obj); }

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= getEventCount())
        return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

// Events keep the order in which they were added; nothing sorts them by sample offset, so callers
// add them in time order.
tresult PLUGIN_API EventList::addEvent(Event& e)
{
    events.push_back(e);
    return kResultOk;
}

void EventList::NoteOn(int offset, int pitch, float velocity, int channel)
{
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = static_cast<int16>(channel);
    e.noteOn.pitch = static_cast<int16>(pitch);
    e.noteOn.velocity = velocity;
    // A note id of -1 means that the host gives none, so a note-off is matched to its note by
    // channel and pitch.
    e.noteOn.noteId = -1;
    events.push_back(e);
}

void EventList::NoteOff(int offset, int pitch, int channel)
{
    Event e{};
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.channel = static_cast<int16>(channel);
    e.noteOff.pitch = static_cast<int16>(pitch);
    e.noteOff.velocity = 0.0f;
    e.noteOff.noteId = -1;
    events.push_back(e);
}

// --- Parameter changes ------------------------------------------------------

tresult PLUGIN_API ParameterValueQueue::queryInterface(const TUID iid, void** obj)
{
    return Answer<IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].first;
    value = points[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

// Appends without sorting or merging, so points have to be added in rising sample offset, as a
// VST3 queue is expected to hold them. `index` receives the place of the new point.
tresult PLUGIN_API ParameterValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    index = getPointCount();
    points.emplace_back(sampleOffset, value);
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    return Answer<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return queues[static_cast<std::size_t>(index)].get();
}

// Returns the existing queue when the parameter already has one, so that a block never carries two
// queues for the same id. The queues are held by unique_ptr, which keeps pointers handed out
// earlier valid when the vector grows.
IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (std::size_t i = 0; i < queues.size(); ++i) {
        if (queues[i]->paramId == id) {
            index = static_cast<int32>(i);
            return queues[i].get();
        }
    }
    index = getParameterCount();
    queues.push_back(std::make_unique<ParameterValueQueue>(id));
    return queues.back().get();
}

// Adds one point to the parameter's queue, creating the queue on first use; the value is passed on
// as given, and VST3 expects it normalized to 0..1.
void ParameterChanges::Add(ParamID id, int offset, double value)
{
    int32 index = 0;
    int32 point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
}

// --- Host context -----------------------------------------------------------

tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj)
{
    // The NKS host interface is offered only when an object for it has been set, and that object
    // answers the query itself. Without one the request falls through to Answer, which refuses it.
    if (nksHost != nullptr && Same(iid, nks::INKSHost::iid))
        return nksHost->queryInterface(iid, obj);
    return Answer<IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API HostContext::getName(String128 name)
{
    // String128 holds 128 characters, so at most 127 are copied and the terminator always fits.
    // The step through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    std::size_t i = 0;
    for (; i < hostName.size() && i < 127; ++i)
        name[i] = static_cast<TChar>(static_cast<unsigned char>(hostName[i]));
    name[i] = 0;
    return kResultOk;
}

// This host makes no objects for the plug-in: every request is refused with a null result.
tresult PLUGIN_API HostContext::createInstance(TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

// --- Module -----------------------------------------------------------------

std::string RawModule::ModuleInBundle(const std::string& bundle)
{
    namespace fs = std::filesystem;
    const fs::path path(bundle);
    // A path that is not a directory is taken to be the shared library itself.
    if (!fs::is_directory(path))
        return bundle;
    const fs::path folder = path / "Contents" / "x86_64-linux";
    // For a bundle Name.vst3 this is Name.vst3/Contents/x86_64-linux/Name.so.
    const fs::path named = folder / (path.stem().string() + ".so");
    if (fs::exists(named))
        return named.string();
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".so")
            return entry.path().string();
    // Nothing was found, but the expected path is still returned, so that dlopen fails on it and
    // its message names the file.
    return named.string();
}

// Does not throw: a failure leaves `factory` null and the reason in `error`, so callers look at
// these before using the module.
RawModule::RawModule(const std::string& bundle) : modulePath(ModuleInBundle(bundle))
{
    // RTLD_NOW makes a missing symbol fail here and not in the middle of a later call; RTLD_LOCAL
    // keeps the module's symbols from resolving those of libraries loaded afterwards.
    handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "dlopen failed";
        return;
    }
    using EntryFunction = bool (*)(void*);
    // A module without ModuleEntry is accepted. `entered` is set only after a successful call,
    // since the destructor pairs ModuleExit with it.
    if (auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"))) {
        if (!entry(handle)) {
            error = "ModuleEntry failed";
            return;
        }
        entered = true;
    }
    factory = CallGetPluginFactory();
    if (factory == nullptr)
        error = "GetPluginFactory gave no factory";
}

// The order matters: the factory's code lives in the library, so it is released first, then
// ModuleExit runs, and dlclose comes last.
RawModule::~RawModule()
{
    if (factory != nullptr)
        factory->release();
    if (handle != nullptr) {
        using ExitFunction = bool (*)();
        if (auto exitFunction = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit")); exitFunction && entered)
            exitFunction();
        dlclose(handle);
    }
}

// Looks the function up and calls it anew each time. By the VST3 convention the returned factory
// carries a reference that the caller releases.
IPluginFactory* RawModule::CallGetPluginFactory() const
{
    if (handle == nullptr)
        return nullptr;
    using GetFactory = IPluginFactory* (*)();
    auto get = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
    return get != nullptr ? get() : nullptr;
}

PFactoryInfo RawModule::FactoryInfo() const
{
    PFactoryInfo info{};
    if (factory != nullptr)
        factory->getFactoryInfo(&info);
    return info;
}

// Lists the factory's classes in its order. A class whose basic info cannot be read is left out,
// so a position in the list need not equal the factory's index.
std::vector<ClassEntry> RawModule::Classes() const
{
    std::vector<ClassEntry> list;
    if (factory == nullptr)
        return list;
    IPluginFactory2* factory2 = nullptr;
    // The second factory interface is optional. When the factory lacks it, the entries keep
    // hasInfo2 unset and carry only the basic fields.
    factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        ClassEntry entry;
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) != kResultOk)
            continue;
        entry.cid.assign(info.cid, info.cid + sizeof(TUID));
        entry.category = Text(info.category, sizeof(info.category));
        entry.name = Text(info.name, sizeof(info.name));
        entry.cardinality = info.cardinality;
        PClassInfo2 info2{};
        if (factory2 != nullptr && factory2->getClassInfo2(i, &info2) == kResultOk) {
            entry.hasInfo2 = true;
            entry.classFlags = info2.classFlags;
            entry.subCategories = Text(info2.subCategories, sizeof(info2.subCategories));
            entry.vendor = Text(info2.vendor, sizeof(info2.vendor));
            entry.version = Text(info2.version, sizeof(info2.version));
            entry.sdkVersion = Text(info2.sdkVersion, sizeof(info2.sdkVersion));
        }
        list.push_back(std::move(entry));
    }
    // Gives back the reference that queryInterface added.
    if (factory2 != nullptr)
        factory2->release();
    return list;
}

void* RawModule::Create(const std::uint8_t* cid, const TUID iid) const
{
    if (factory == nullptr)
        return nullptr;
    void* obj = nullptr;
    // Both ids travel as raw 16-byte arrays behind the SDK's string type; they are not terminated
    // text. The object comes back with a reference that belongs to the caller.
    if (factory->createInstance(reinterpret_cast<FIDString>(cid), reinterpret_cast<FIDString>(iid), &obj) !=
        kResultOk)
        return nullptr;
    return obj;
}

// --- Instance ---------------------------------------------------------------

void BusBuffers::Resize(int numChannels, int frames)
{
    channels.resize(static_cast<std::size_t>(numChannels));
    pointers.resize(static_cast<std::size_t>(numChannels));
    for (int c = 0; c < numChannels; ++c) {
        // At least one sample is kept even for a block of 0 frames, so that data() yields a real
        // address. The pointer is taken after assign, which may move the storage.
        channels[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(std::max(frames, 1)), 0.0f);
        pointers[static_cast<std::size_t>(c)] = channels[static_cast<std::size_t>(c)].data();
    }
}

// Asks the component itself for the processor and the controller, so `controller` is set only when
// one object implements both halves. If creation fails, all later calls except Start, which checks
// for it, need a component that is not there.
RawInstance::RawInstance(const RawModule& module, const std::uint8_t* cid)
{
    component = static_cast<IComponent*>(module.Create(cid, IComponent::iid));
    if (component == nullptr)
        return;
    component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller));
}

// Undoes the life cycle backwards: deactivate, terminate, then release. Each step runs only if its
// counterpart was called, so a test that has already terminated the component does not cause a
// second terminate.
RawInstance::~RawInstance()
{
    if (active)
        SetActive(false);
    if (initialized)
        Terminate();
    if (controller != nullptr)
        controller->release();
    if (processor != nullptr)
        processor->release();
    if (component != nullptr)
        component->release();
}

tresult RawInstance::Initialize(FUnknown* hostContext)
{
    const tresult result = component->initialize(hostContext);
    initialized = true;  // a host terminates after a failed initialize too
    return result;
}

tresult RawInstance::Terminate()
{
    initialized = false;
    return component->terminate();
}

// Initializes with the instance's own host context and activates the buses that the plug-in marks
// as active by default; others stay off. Setup and setActive are left to the caller. After a
// failed initialize the destructor still terminates.
bool RawInstance::Start()
{
    if (component == nullptr || Initialize(&context) != kResultOk)
        return false;
    for (auto type : {kAudio, kEvent})
        for (auto dir : {kInput, kOutput})
            for (int i = 0; i < BusCount(type, dir); ++i)
                if ((Bus(type, dir, i).flags & BusInfo::kDefaultActive) != 0)
                    component->activateBus(type, dir, i, true);
    return true;
}

int RawInstance::BusCount(MediaType type, BusDirection dir) const { return component->getBusCount(type, dir); }

BusInfo RawInstance::Bus(MediaType type, BusDirection dir, int index) const
{
    BusInfo info{};
    component->getBusInfo(type, dir, index, info);
    return info;
}

// Remembers block size, rate and mode, as Process and Render fill their process data from them.
// VST3 wants this call while the component is inactive.
tresult RawInstance::SetupProcessing(double rate, int block, int32 sampleSize, int32 mode)
{
    ProcessSetup setup{};
    setup.processMode = mode;
    setup.symbolicSampleSize = sampleSize;
    setup.maxSamplesPerBlock = block;
    setup.sampleRate = rate;
    maxBlock = block;
    sampleRate = rate;
    processMode = mode;
    return processor->setupProcessing(setup);
}

tresult RawInstance::SetActive(bool state)
{
    // Recorded whatever the plug-in answers, so the destructor also deactivates after a failed
    // activation.
    active = state;
    return component->setActive(state);
}

tresult RawInstance::SetProcessing(bool state) { return processor->setProcessing(state); }

void RawInstance::PrepareBuffers(int frames)
{
    // One buffer set per audio bus of each direction, each channel `frames`
    // long; kept between blocks of the same size.
    auto prepare = [&](std::vector<BusBuffers>& buses, BusDirection dir) {
        buses.resize(static_cast<std::size_t>(BusCount(kAudio, dir)));
        for (std::size_t b = 0; b < buses.size(); ++b) {
            auto& bus = buses[b];
            const int channels = Bus(kAudio, dir, static_cast<int>(b)).channelCount;
            // Channel count and length are compared with the same lower limit of 1 that Resize
            // applies; without it, a 0-frame block would be reallocated and cleared on each call.
            if (static_cast<int>(bus.channels.size()) != channels ||
                (channels > 0 && static_cast<int>(bus.channels[0].size()) != std::max(frames, 1)))
                bus.Resize(channels, frames);
        }
    };
    prepare(inputs, kInput);
    prepare(outputs, kOutput);
}

// Processes one block with whatever the input buffers hold at the moment. If they already have the
// right shape, PrepareBuffers leaves their samples alone, which is how Render passes its input in.
tresult RawInstance::Process(int frames, EventList* events, ParameterChanges* changes, float garbage)
{
    PrepareBuffers(frames);
    inBuses.assign(inputs.size(), AudioBusBuffers{});
    outBuses.assign(outputs.size(), AudioBusBuffers{});
    for (std::size_t b = 0; b < inputs.size(); ++b) {
        inBuses[b].numChannels = static_cast<int32>(inputs[b].pointers.size());
        inBuses[b].channelBuffers32 = inputs[b].pointers.data();
    }
    for (std::size_t b = 0; b < outputs.size(); ++b) {
        // The outputs are filled with a known value first, so samples that the plug-in fails to
        // write show up as that value.
        for (auto& channel : outputs[b].channels)
            std::fill(channel.begin(), channel.end(), garbage);
        outBuses[b].numChannels = static_cast<int32>(outputs[b].pointers.size());
        outBuses[b].channelBuffers32 = outputs[b].pointers.data();
    }
    ProcessData data;
    data.processMode = processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(inBuses.size());
    data.numOutputs = static_cast<int32>(outBuses.size());
    data.inputs = inBuses.empty() ? nullptr : inBuses.data();
    data.outputs = outBuses.empty() ? nullptr : outBuses.data();
    data.inputParameterChanges = changes;
    data.inputEvents = events;
    // With no positive tempo the plug-in gets no process context at all, a case that VST3 allows.
    // Otherwise only the tempo is flagged as valid.
    if (tempo > 0.0) {
        processContext = ProcessContext{};
        processContext.state = ProcessContext::kTempoValid;
        processContext.tempo = tempo;
        processContext.sampleRate = sampleRate;
        data.processContext = &processContext;
    }
    lastProcessResult = processor->process(data);
    return lastProcessResult;
}

// Renders `total` frames of the first output bus, cycling through the sizes in `blocks`: {64, 100}
// and a total of 300 give blocks of 64, 100, 64 and 72. `blocks` must not be empty and its sizes
// must be positive, or the loop cannot advance. Input that is too short or lacks channels is
// continued with silence.
Channels RawInstance::Render(int total, const std::vector<int>& blocks, const Channels& input,
                             const std::vector<NoteEvent>& timed, bool inPlace)
{
    Channels result;
    // Run once ahead of the loop so that the number of output channels is known for sizing the
    // result.
    PrepareBuffers(maxBlock);
    const std::size_t outChannels = outputs.empty() ? 0 : outputs[0].channels.size();
    result.assign(outChannels, std::vector<float>(static_cast<std::size_t>(total), 0.0f));
    int done = 0;
    std::size_t next = 0;
    while (done < total) {
        int frames = std::min(blocks[next++ % blocks.size()], total - done);
        EventList events;
        for (const auto& e : timed) {
            if (e.frame >= done && e.frame < done + frames) {
                if (e.on)
                    events.NoteOn(e.frame - done, e.pitch, e.velocity);
                else
                    events.NoteOff(e.frame - done, e.pitch);
            }
        }
        // Shapes the buffers before the input is written, since a resize clears them; the same
        // call inside Process then changes nothing and the input survives.
        PrepareBuffers(frames);
        if (!inputs.empty()) {
            auto& bus = inputs[0];
            for (std::size_t c = 0; c < bus.channels.size(); ++c)
                for (int i = 0; i < frames; ++i)
                    bus.channels[c][static_cast<std::size_t>(i)] =
                        c < input.size() && static_cast<std::size_t>(done + i) < input[c].size()
                            ? input[c][static_cast<std::size_t>(done + i)]
                            : 0.0f;
        }
        if (inPlace && !inputs.empty() && !outputs.empty()) {
            // The host hands the same buffers for input and output.
            const std::size_t n = std::min(inputs[0].pointers.size(), outputs[0].pointers.size());
            // Only the pointers are redirected, and only for channels that both buses have;
            // further output channels keep their own storage.
            for (std::size_t c = 0; c < n; ++c)
                outputs[0].pointers[c] = inputs[0].pointers[c];
            inBuses.assign(inputs.size(), AudioBusBuffers{});
            outBuses.assign(outputs.size(), AudioBusBuffers{});
            inBuses[0].numChannels = static_cast<int32>(inputs[0].pointers.size());
            inBuses[0].channelBuffers32 = inputs[0].pointers.data();
            outBuses[0].numChannels = static_cast<int32>(outputs[0].pointers.size());
            outBuses[0].channelBuffers32 = outputs[0].pointers.data();
            ProcessData data;
            data.processMode = processMode;
            data.numSamples = frames;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = inBuses.data();
            data.outputs = outBuses.data();
            data.inputEvents = &events;
            lastProcessResult = processor->process(data);
            // Read through the pointers, because a shared channel's output is in the input's
            // memory and not in outputs[0].channels.
            for (std::size_t c = 0; c < outChannels; ++c)
                std::copy_n(outputs[0].pointers[c], frames, result[c].begin() + done);
            // Points the outputs back at their own storage; otherwise a later separate-buffer
            // block would still write over its input.
            for (std::size_t c = 0; c < n; ++c)
                outputs[0].pointers[c] = outputs[0].channels[c].data();
        } else {
            Process(frames, &events);
            for (std::size_t c = 0; c < outChannels; ++c)
                std::copy_n(outputs[0].channels[c].begin(), frames, result[c].begin() + done);
        }
        done += frames;
    }
    return result;
}

// An empty result stands for a failed getState as well as for a component that wrote nothing.
std::vector<std::uint8_t> RawInstance::GetState()
{
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk)
        return {};
    return stream.data;
}

// Reads the state back straight after setting it and drops what it gets; SetStateOnly leaves out
// that extra call. The result returned is that of setState.
tresult RawInstance::SetState(const std::vector<std::uint8_t>& bytes)
{
    const tresult result = SetStateOnly(bytes);
    GetState();
    return result;
}

tresult RawInstance::SetStateOnly(const std::vector<std::uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return component->setState(&stream);
}

// --- Helpers ----------------------------------------------------------------

std::vector<std::uint8_t> ClassIdBytes(const char* sixteen)
{
    // Takes exactly 16 bytes by count, so an id may contain zero bytes; the argument must be at
    // least that long.
    return std::vector<std::uint8_t>(sixteen, sixteen + 16);
}

// Works per UTF-16 unit: each one outside ASCII becomes '?', so a character stored as a surrogate
// pair gives two. A null pointer gives an empty string.
std::string ToAscii(const TChar* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

}  // namespace testhost
