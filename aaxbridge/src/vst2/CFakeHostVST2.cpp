/*
 * Runs a VST2 effect inside the AAX module by turning AAX requests into dispatcher opcodes and the
 * effect's callbacks into calls on the AAX side. A constructor obtains the AEffect; Load opens it,
 * Setup sets the sample rate, Process runs one block at a time, and Quit closes it before the
 * destructor unloads the library. A failed start leaves the effect null, and the methods then do
 * nothing or return a neutral value. During Process, the time info and the current context are
 * shared with HostCallback, through which the effect reads the transport and sends MIDI out.
 */
#include "CFakeHostVST2.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "../AAXBridge_Parameters.h"
#include "../BridgeConfig.h"
#include "../Log.h"
#include "platform/AAXEffectGUI.h"
#include "platform/AAXHostServices.h"
#include "platform/AAXMidi.h"
#include "platform/SharedLibraryLoader.h"

namespace Korvane::AAXBridge {

using namespace vst3support::vst2;

namespace {

// Only reports: the caller carries on whatever the result was. The line is passed in so that the
// report names the place of the call.
void ReportIfFailed(AAX::Result res, int line)
{
    if (res != AAX::kSuccess)
        AAX::ReportAssertion("aaxbridge\\src\\vst2\\CFakeHostVST2", line, "res == AAX_SUCCESS");
}

} // namespace

CFakeHostVST2::CFakeHostVST2(AAXBridge_Parameters* owner, const std::string& path) : IFakeHost(owner)
{
    CLog::Log("bundle", kLogInfo, "HOST> Load library...");
    const MainEntry entry = loadPluginLibrary(path);
    if (entry == nullptr)
    {
        CLog::Log("bundle", kLogError, "VST Plugin main entry not found (", path, ")");
        return;
    }
    CLog::Log("bundle", kLogDebug, "HOST> Create effect in progress...");
    // The effect may already call back from inside its entry function, before its user pointer
    // leads to this object; staticHostCallback answers the basic questions without one.
    effect = entry(&CFakeHostVST2::staticHostCallback);
    if (effect != nullptr)
        CLog::Log("bundle", kLogNotice, "Audio Effect ok");
    else
        CLog::Log("bundle", kLogError, "Failed to create effect instance (", path, ")");
}

CFakeHostVST2::MainEntry CFakeHostVST2::loadPluginLibrary(const std::string& path)
{
    // Any earlier library is released first, so one record at most is held. It stays held even
    // when no entry point is found, until the next load or the destructor.
    SharedLibrary::FreeLib(library);
    library = new SharedLibrary();
    if (!SharedLibrary::LoadLib(*library, path))
    {
        CLog::Log("process", kLogNotice, "Library not found - Path = ", path);
        return nullptr;
    }
    CLog::Log("process", kLogNotice, "Loaded.");
    // The names are tried in this order and the first symbol found wins.
    for (const char* name : {"VSTPluginMain", "main", "main_macho"})
        if (auto entry = reinterpret_cast<MainEntry>(Platform::FindSymbol(library->handle, name)); entry != nullptr)
            return entry;
    return nullptr;
}

CFakeHostVST2::CFakeHostVST2(AAXBridge_Parameters* owner, MainEntry entry) : IFakeHost(owner)
{
    // Nothing is loaded here, so the code behind the entry must stay loaded for as long as this
    // object uses the effect.
    if (entry != nullptr)
        effect = entry(&CFakeHostVST2::staticHostCallback);
}

CFakeHostVST2::~CFakeHostVST2()
{
    CLog::Log("bundle", kLogInfo, "HOST> Unload library...");
    // The effect's functions live in the library, so the pointer is dropped before the library
    // goes. Closing the effect is Quit's task and has to happen earlier.
    effect = nullptr;
    SharedLibrary::FreeLib(library);
    library = nullptr;
}

VstIntPtr CFakeHostVST2::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // With no effect the answer is 0 and nothing is written through ptr, so callers prepare their
    // buffers and pointers beforehand.
    return effect != nullptr ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

void CFakeHostVST2::Load()
{
    if (effect == nullptr)
        return;
    CLog::Log("bundle", kLogDebug, "HOST> Create effect done");
    // Set before effOpen, so that callbacks the effect makes while opening already reach this
    // object.
    effect->user = this;
    Dispatch(effOpen);
    Dispatch(effMainsChanged, 0, 1);
    // The check sequence, for a developer who asked for the bundle's traces.
    if (CLog::IsEnabled("bundle", kLogDebug))
    {
        CLog::Log("init", kLogDebug, "*** This is a 64 Bit Build! ***");
        CLog::Log("init", kLogDebug, "VstIntPtr = ", sizeof(VstIntPtr), " Bytes, VstInt32 = ", sizeof(VstInt32),
                  " Bytes, Pointer = ", sizeof(void*), " Bytes, AEffect = ", sizeof(AEffect), " Bytes");
        CLog::Log("init", kLogDebug, "HOST> Init check sequence...");
        gatherProperties();
        runTestBlocks();
        CLog::Log("init", kLogDebug, "HOST> Done...");
    }
    // The check sequence may have selected other programs while reading their names, so the first
    // one is chosen after it.
    Dispatch(effSetProgram, 0, 0);
    midiEvent = std::make_unique<VstMidiEvent>();
    // pushInputEvents fills only some of the fields; the others keep the zeros written here.
    std::memset(midiEvent.get(), 0, sizeof(VstMidiEvent));
}

void CFakeHostVST2::gatherProperties()
{
    CLog::Log("init", kLogDebug, "HOST> Gathering properties...");
    char name[256] = {}, vendor[256] = {}, product[256] = {};
    Dispatch(effGetEffectName, 0, 0, name);
    Dispatch(effGetVendorString, 0, 0, vendor);
    Dispatch(effGetProductString, 0, 0, product);
    CLog::Log("init", kLogDebug, "Name = ", name);
    CLog::Log("init", kLogDebug, "Vendor = ", vendor);
    CLog::Log("init", kLogDebug, "Product = ", product);
    CLog::Log("init", kLogDebug, "numPrograms = ", effect->numPrograms);
    CLog::Log("init", kLogDebug, "numParams = ", effect->numParams);
    CLog::Log("init", kLogDebug, "numInputs = ", effect->numInputs);
    CLog::Log("init", kLogDebug, "numOutputs = ", effect->numOutputs);
    for (VstInt32 i = 0; i < effect->numPrograms; ++i)
    {
        char program[256] = {};
        // An effect that cannot name a program by index answers 0. The program is then selected
        // and asked for its name, which changes the effect's current program.
        if (Dispatch(effGetProgramNameIndexed, i, 0, program) == 0)
        {
            Dispatch(effSetProgram, 0, i);
            Dispatch(effGetProgramName, 0, 0, program);
        }
        CLog::Log("init", kLogDebug, "Program ", i, ": ", program);
    }
    CLog::Log("init", kLogDebug, "Iterate Program OK");
    for (VstInt32 i = 0; i < effect->numParams; ++i)
    {
        char parameter[256] = {}, label[256] = {}, display[256] = {};
        Dispatch(effGetParamName, i, 0, parameter);
        Dispatch(effGetParamLabel, i, 0, label);
        Dispatch(effGetParamDisplay, i, 0, display);
        CLog::Log("init", kLogDebug, "Param ", i, ": ", parameter, "[", display, ",", label,
                  "] normalized = ", effect->getParameter(effect, i));
    }
    CLog::Log("init", kLogDebug, "Iterate parameters OK");
    for (const char* canDo : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"})
    {
        CLog::Log("init", kLogDebug, "Can do ", canDo);
        // The dispatcher takes a non-const pointer, so the question is copied into a writable
        // buffer rather than passing the literal.
        char text[64];
        std::snprintf(text, sizeof text, "%s", canDo);
        const VstIntPtr answer = Dispatch(effCanDo, 0, 0, text);
        CLog::Log("init", kLogDebug,
                  answer == -1 ? "definitely not!" : answer == 1 ? "yes" : answer == 0 ? "don't know" : "?????");
    }
    CLog::Log("init", kLogDebug, "Can-Do OK");
}

void CFakeHostVST2::runTestBlocks()
{
    // A negative channel count is raised to 0 first; converted to size_t as it is, it would ask
    // for an enormous vector.
    std::vector<std::vector<float>> inputs(static_cast<size_t>(std::max(0, effect->numInputs)),
                                           std::vector<float>(512, 0.0f));
    std::vector<std::vector<float>> outputs(static_cast<size_t>(std::max(0, effect->numOutputs)),
                                            std::vector<float>(512, 0.0f));
    // The effect wants arrays of channel pointers. The vectors above own the samples and are not
    // resized, so these pointers hold for all the test blocks.
    std::vector<float*> in, out;
    for (auto& b : inputs)
        in.push_back(b.data());
    for (auto& b : outputs)
        out.push_back(b.data());
    CLog::Log("init", kLogDebug, "HOST> Resume effect...");
    Dispatch(effMainsChanged, 0, 1);
    for (int i = 0; i < 5; ++i)
    {
        CLog::Log("init", kLogDebug, "HOST> Process Replacing...");
        effect->processReplacing(effect, in.empty() ? nullptr : in.data(), out.empty() ? nullptr : out.data(), 512);
    }
    CLog::Log("init", kLogDebug, "HOST> Suspend effect...");
    // The effect is left suspended here; Setup switches it on again.
    Dispatch(effMainsChanged, 0, 0);
}

void CFakeHostVST2::Setup()
{
    if (effect == nullptr)
        return;
    float rate = 44100.0f;
    AAX_IController* aax = owner != nullptr ? owner->Controller() : nullptr;
    if (aax != nullptr)
    {
        float asked = 0.0f;
        const AAX::Result res = aax->GetSampleRate(&asked);
        ReportIfFailed(res, __LINE__);
        // Only a successful, positive answer replaces the default, so a failed query still leaves
        // the effect with a usable rate.
        if (res == AAX::kSuccess && asked > 0.0f)
            rate = asked;
    }
    else
        CLog::Log("warning", kLogNotice, CLog::Trace(__FILE__, __LINE__, "Setup"), " Setup hard-coded to 44100");
    // Stored before the effect is told, so that a callback asking for the time info or the rate
    // during the calls below gets the new value.
    timeInfo.sampleRate = rate;
    // The rate is changed while the effect is suspended, as VST2 expects; resuming lets it prepare
    // for the new rate.
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(effMainsChanged, 0, 1);
}

void CFakeHostVST2::Quit()
{
    if (effect == nullptr)
        return;
    // Without the event object, pushInputEvents returns at once, so no more MIDI goes to the
    // effect until Load makes a new one.
    midiEvent.reset();
    CLog::Log("fakehost", kLogInfo, CLog::Trace(__FILE__, __LINE__, "Quit"));
    Dispatch(effMainsChanged, 0, 0);
    // Comes last because a VST2 effect may delete its AEffect on effClose; nothing may be
    // dispatched through the pointer after that.
    Dispatch(effClose);
}

std::string CFakeHostVST2::GetVendor()
{
    if (effect == nullptr)
        return {};
    char text[256] = {};
    Dispatch(effGetVendorString, 0, 0, text);
    // Ends the text even if the effect filled the whole buffer.
    text[sizeof text - 1] = '\0';
    return text;
}

std::string CFakeHostVST2::VersionText(int32_t version)
{
    if (version <= 0)
        return {};
    std::string out = "V";
    int top = 3;
    while (top > 0 && ((static_cast<uint32_t>(version) >> (8 * top)) & 0xFF) == 0)
        --top;
    for (int b = top; b >= 0; --b)
    {
        out += std::to_string((static_cast<uint32_t>(version) >> (8 * b)) & 0xFF);
        if (b > 0)
            out += ".";
    }
    return out;
}

std::string CFakeHostVST2::GetVersion()
{
    if (effect == nullptr)
        return {};
    const auto v = static_cast<int32_t>(Dispatch(effGetVendorVersion));
    CLog::Log("fakehost", kLogDebug, "Vendor version = _", v, "_");
    return VersionText(v);
}

int32_t CFakeHostVST2::GetUniqueID()
{
    return effect != nullptr ? effect->uniqueID : -1;
}

int32_t CFakeHostVST2::GetParameterCount()
{
    // The -1 also guards GetParameterInfo: no index is at least 0 and below -1, so without an
    // effect every request is refused before the effect is used.
    return effect != nullptr ? effect->numParams : -1;
}

bool CFakeHostVST2::GetParameterInfo(int32_t index, std::string& name, float& value, bool& automatable)
{
    if (index < 0 || index >= GetParameterCount())
    {
        CLog::ReportAssertion("fakehost", "0<=inID && inID<GetParameterCount()", __FILE__, __LINE__,
                              "Bad access to parameters info\n[LOG] ## inID = " + std::to_string(index) +
                                  "\n[LOG] ## GetParameterCount() = " + std::to_string(GetParameterCount()));
        // The effect is never asked about an index it does not have.
        return false;
    }
    char text[256] = {};
    Dispatch(effGetParamName, index, 0, text);
    text[sizeof text - 1] = '\0';
    name = text;
    value = effect->getParameter(effect, index);
    // Every parameter is reported as automatable; the effect is not asked.
    automatable = true;
    return true;
}

void CFakeHostVST2::Process(AAX::Context context)
{
    if (effect == nullptr)
        return;
    // Kept for callbacks: when the effect sends MIDI during processing, HostCallback finds the
    // output node in this context.
    currentContext = context;
    CLog::Log("process", kLogDebug, "VST2> Process Replacing...");
    // Assigned afresh for each block, so the playing flag added below does not outlast a stop.
    timeInfo.flags = kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;
    if (const auto* rate = static_cast<const float*>(context[kFieldSampleRate]))
        timeInfo.sampleRate = *rate;
    auto* transportNode = static_cast<AAX_IMIDINode*>(context[kFieldTransport]);
    if (AAX_ITransport* transport = transportNode != nullptr ? transportNode->GetTransport() : nullptr)
    {
        int64_t sample = 0, ticks = 0;
        // These starting values stand when the transport leaves its output untouched.
        double tempo = 120.0;
        int32_t numerator = 4, denominator = 4;
        bool playing = false;
        transport->GetCurrentNativeSampleLocation(&sample);
        transport->GetCurrentTempo(&tempo);
        transport->GetCurrentMeter(&numerator, &denominator);
        transport->GetCurrentTickPosition(&ticks);
        transport->IsTransportPlaying(&playing);
        if (playing)
            timeInfo.flags |= kVstTransportPlaying;
        timeInfo.samplePos = static_cast<double>(sample);
        timeInfo.tempo = tempo;
        timeInfo.timeSigNumerator = numerator;
        timeInfo.timeSigDenominator = denominator;
        // VST2 counts this position in quarter notes: 1440000 ticks give 1.5.
        timeInfo.ppqPos = static_cast<double>(ticks) / 960000.0;
    }
    // Events go in before the audio call because VST2 effects apply them to the block that
    // follows. The time info is already complete by then, as the effect may ask for it in either
    // call.
    pushInputEvents(static_cast<AAX_IMIDINode*>(context[kFieldMidiIn]));
    const auto* frames = static_cast<const int32_t*>(context[kFieldBufferLength]);
    effect->processReplacing(effect, static_cast<float**>(context[kFieldAudioIn]),
                              static_cast<float**>(context[kFieldAudioOut]), frames != nullptr ? *frames : 0);
}

void CFakeHostVST2::pushInputEvents(AAX_IMIDINode* node)
{
    const AAX_CMidiStream* stream = node != nullptr ? node->GetNodeBuffer() : nullptr;
    if (stream == nullptr || stream->mBuffer == nullptr || stream->mBufferSize == 0 || !midiEvent)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize; ++i)
    {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        eventList.numEvents = 1;
        // One preallocated event is rewritten for each packet and sent alone, so nothing is
        // allocated during processing. Its content holds only until the next packet.
        eventList.events[0] = reinterpret_cast<VstEvent*>(midiEvent.get());
        midiEvent->type = kVstMidiType;
        midiEvent->byteSize = static_cast<VstInt32>(packet.mLength);
        midiEvent->deltaFrames = static_cast<VstInt32>(packet.mTimestamp);
        midiEvent->flags = packet.mIsImmediate ? 1 : 0;
        std::memcpy(midiEvent->midiData, packet.mData, 4);
        Dispatch(effProcessEvents, 0, 0, &eventList);
        ++mEventsSent;
    }
}

void CFakeHostVST2::AddInputChangeForProcessing(int32_t index, double value)
{
    if (effect == nullptr || index < 0 || index >= effect->numParams)
        return;
    CLog::Log("process", kLogDebug, "VST2> AddInputChangeForProcessing... ", index, " ", value);
    // The value is set at once, not queued with a sample position, so it holds for the whole of
    // the next block. An index outside the effect's range is dropped without a message.
    effect->setParameter(effect, index, static_cast<float>(value));
}

void CFakeHostVST2::GetState(uint32_t& size, void* data)
{
    if (effect == nullptr)
        return;
    // The size is both input and output: on entry the room in data, on return the size of the
    // state. A call with null data is the size query; a later call with a buffer fetches the state
    // itself.
    const uint32_t capacity = size;
    void* chunk = nullptr;
    const auto length = static_cast<uint32_t>(Dispatch(effGetChunk, 0, 0, &chunk));
    const char* bytes = chunk != nullptr ? static_cast<const char*>(chunk) : nullptr;
    // Taken only after the effect has answered, so the effect's own code never runs under this
    // lock, which guards the copy kept for the size query.
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (data == nullptr)
    {
        // The copy preserves the chunk just measured, in case the effect's state grows before the
        // data is fetched. With no chunk, both pointers are null and the copy is empty.
        mSizedState.assign(bytes, bytes != nullptr ? bytes + length : bytes);
        size = length + 60;
        return;
    }
    // The sum is made in 64 bits so that it cannot wrap. A chunk of 1000 bytes needs a capacity of
    // 1060; if it has grown to 1100, it needs 1160 and the stored copy is used instead.
    if (bytes != nullptr && static_cast<uint64_t>(length) + 60 <= capacity)
    {
        std::memcpy(data, bytes, length);
        size = length + 60;
        return;
    }
    // The chunk grew between the host's size query and this request: the
    // host gets the chunk it was sized for, never more than it holds.
    if (static_cast<uint64_t>(mSizedState.size()) + 60 <= capacity)
    {
        CLog::Log("fakehost", kLogWarning, "GetState: the chunk of ", length, " bytes no longer fits the chunk of ",
                  capacity, " bytes; the chunk of its size query is saved");
        std::memcpy(data, mSizedState.data(), mSizedState.size());
        size = static_cast<uint32_t>(mSizedState.size()) + 60;
        return;
    }
    CLog::Log("fakehost", kLogError, "GetState: a chunk of ", capacity, " bytes holds no effect chunk of ", length,
              " bytes; an empty chunk is saved");
    // Nothing was written to data here. Given back to SetState, a size of 60 means a chunk of
    // length 0.
    size = std::min<uint32_t>(60, capacity);
}

void CFakeHostVST2::SetState(uint32_t size, const void* data)
{
    // Smaller sizes are refused because the unsigned subtraction below would wrap. A state of 1060
    // bytes hands the effect 1000, matching the size GetState gave.
    if (effect == nullptr || size < 60)
        return;
    Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(size - 60), const_cast<void*>(data));
}

const ERect* CFakeHostVST2::EditorRect()
{
    // The effect fills in a pointer to a rectangle it owns, so callers only read it and never free
    // it. It stays null when the effect gives none, and callers have to test for that.
    ERect* rect = nullptr;
    Dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        CLog::ReportAssertion("gui", "eRect != 0", __FILE__, __LINE__);
    return rect;
}

void CFakeHostVST2::CreateGUI(AAX_IViewContainer* container)
{
    // Leaves the sizing of the view to TimerWakeup, which applies the editor's size on a later
    // tick.
    resizePending = true;
    // Set before the editor opens, so that a size request the effect makes while opening finds the
    // container.
    viewContainer = container;
    if (effect == nullptr || container == nullptr)
        return;
    ERect* rect = nullptr;
    Dispatch(effEditGetRect, 0, 0, &rect);
    char canDo[] = "hasCockosViewAsConfig";
    Dispatch(effCanDo, 0, 0, canDo);
    Dispatch(effEditOpen, 0, 0, container->GetPtr());
}

void CFakeHostVST2::CloseGUI()
{
    if (effect != nullptr)
    {
        CLog::Log("gui", kLogInfo, CLog::Where(__FILE__, __LINE__), " HOST> Close editor...");
        Dispatch(effEditClose);
    }
    // Cleared after effEditClose; from here on, size requests and timer ticks no longer touch the
    // host's view.
    viewContainer = nullptr;
    resizePending = false;
}

void CFakeHostVST2::GetViewSize(float& width, float& height)
{
    if (effect == nullptr)
        return;
    CLog::Log("gui", kLogInfo, CLog::Where(__FILE__, __LINE__), " Ask Get View Size...");
    const ERect* rect = EditorRect();
    // Without an effect or a rectangle, width and height keep the caller's values.
    if (rect == nullptr)
        return;
    width = static_cast<float>(rect->right - rect->left);
    height = static_cast<float>(rect->bottom - rect->top);
    CLog::Log("gui", kLogInfo, CLog::Where(__FILE__, __LINE__), " VST2 Get View Size Width = ", width,
              " - Height = ", height);
    CLog::Log("gui", kLogDebug, "[LOG] ## eRect->bottom = ", rect->bottom, "\n[LOG] ## eRect->top = ", rect->top,
              "\n[LOG] ## eRect->right = ", rect->right, "\n[LOG] ## eRect->left = ", rect->left);
}

int32_t CFakeHostVST2::TimerWakeup()
{
    if (effect == nullptr)
        return 0;
    Dispatch(effEditIdle);
    // The flag is cleared only once a rectangle was obtained, so an effect that has none yet is
    // asked again on the next tick.
    if (resizePending && viewContainer != nullptr)
    {
        if (const ERect* rect = EditorRect())
        {
            AAX::Point size;
            size.vert = static_cast<float>(rect->bottom - rect->top);
            size.horz = static_cast<float>(rect->right - rect->left);
            CLog::Log("gui", kLogInfo, "VST2 - TimerWakeup set view size to ", size.vert, "x", size.horz);
            viewContainer->SetViewSize(size);
            resizePending = false;
        }
    }
    return 0;
}

VstIntPtr CFakeHostVST2::staticHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt)
{
    // These opcodes need no object, so they are answered before the user pointer is looked at.
    // That matters during the entry function, when the pointer is not yet set.
    switch (opcode)
    {
    case audioMasterVersion: return kVstVersion;
    case audioMasterIdle: return 1;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr != nullptr)
        {
            // strncpy adds no terminator when the name fills the count, hence the explicit one.
            // The effect's buffer must hold 64 bytes, as the copy pads up to there.
            std::strncpy(static_cast<char*>(ptr), kHostName, 63);
            static_cast<char*>(ptr)[63] = '\0';
        }
        return 1;
    default: break;
    }
    auto* self = effect != nullptr ? static_cast<CFakeHostVST2*>(effect->user) : nullptr;
    // The user pointer is set in Load; as long as it is null, the remaining opcodes get 0.
    return self != nullptr ? self->HostCallback(opcode, index, value, ptr, opt) : 0;
}

VstIntPtr CFakeHostVST2::HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
    {
        CLog::Log("fakehost", kLogDebug, "Plugin asked us to automate parameter ", index, " ", opt);
        char id[32];
        // The AAX side knows a parameter by text, here the plain decimal index: 7 becomes "7". The
        // value goes to the owner, not straight back to the effect.
        std::snprintf(id, sizeof id, "%d", index);
        if (owner != nullptr)
            ReportIfFailed(owner->SetParameterNormalizedValue(id, static_cast<double>(opt)), __LINE__);
        return 0;
    }
    // The effect reads the member in place, so it sees what Process or Setup last wrote.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
    case audioMasterProcessEvents:
    {
        auto* events = static_cast<VstEvents*>(ptr);
        auto* out = currentContext != nullptr ? static_cast<AAX_IMIDINode*>(currentContext[kFieldMidiOut]) : nullptr;
        if (events != nullptr && out != nullptr)
            for (VstInt32 i = 0; i < events->numEvents; ++i)
            {
                const auto* e = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
                AAX_CMidiPacket packet;
                packet.mTimestamp = static_cast<uint32_t>(e->deltaFrames);
                // A packet holds four data bytes, so a longer event is cut to 4. The copy below
                // uses this length, which keeps it inside the packet.
                packet.mLength = static_cast<uint32_t>(e->byteSize < 4 ? e->byteSize : 4);
                std::memcpy(packet.mData, e->midiData, packet.mLength);
                out->PostMIDIPacket(&packet);
            }
        return 0;
    }
    case audioMasterSizeWindow:
        CLog::Log("fakehost", kLogInfo, "VST2 - staticHostCallback - audioMasterSizeWindow \n[LOG] ## index = ", index,
                  "\n[LOG] ## value = ", value);
        // Here index is the width and value the height. Sizes of zero or less are ignored, yet the
        // effect still gets 1 as its answer.
        if (viewContainer != nullptr && index > 0 && value > 0)
        {
            AAX::Point size;
            size.vert = static_cast<float>(value);
            size.horz = static_cast<float>(index);
            viewContainer->SetViewSize(size);
        }
        return 1;
    case audioMasterGetSampleRate:
        CLog::Log("fakehost", kLogWarning, "VST2 - audioMasterGetSampleRate ");
        // The callback returns an integer, so any fraction of the rate is cut off.
        return static_cast<VstIntPtr>(timeInfo.sampleRate);
    default:
        CLog::Log("fakehost", kLogDebug, "VST2 - staticHostCallback - .. opcode = ", opcode);
        return 0;
    }
}

} // namespace Korvane::AAXBridge
