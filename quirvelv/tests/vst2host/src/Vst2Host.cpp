/*
 * Opens a VST2 module, creates effects from its entry and runs them as a host would, while one
 * static callback serves every effect. A callback finds its HostState through a mutex-guarded map
 * keyed by the effect, or through a thread-local pointer while the entry call is still running.
 * Vst2Plugin sends its requests through the effect's dispatcher, and the plug-in's questions come
 * back to HostState::Answer, often on the same stack. A module must outlive the effects made from
 * it, as its destructor unloads their code.
 */
#include "vst2host/Vst2Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vst2host {

using namespace vst2;

namespace {

// Which host state answers for which effect. During the entry call the
// effect is not known yet: the state being created answers.
std::mutex gEffectsMutex;
std::map<AEffect*, HostState*> gEffects;
thread_local HostState* tCreating = nullptr;

// An effect counts as unknown when it is null or not yet in the map, and both cases fall back to
// this thread's tCreating. The result is null when a callback comes during creation from another
// thread.
HostState* StateOf(AEffect* effect)
{
    {
        std::lock_guard<std::mutex> lock(gEffectsMutex);
        if (auto it = gEffects.find(effect); effect != nullptr && it != gEffects.end())
            return it->second;
    }
    return tCreating;
}

VstIntPtr HostCallbackEntry(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    HostState* state = StateOf(effect);
    if (state == nullptr)
        return opcode == audioMasterVersion ? 2400 : 0;
    // The map's lock is already released here, so Answer runs under the state's own mutex only.
    return state->Answer(opcode, index, value, ptr, opt);
}

}  // namespace

// --- host state ---

std::vector<HostState::Call> HostState::Calls(VstInt32 opcode) const
{
    // Returns copies in order of arrival, so a test can go through them while plug-in threads go
    // on recording.
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.opcode == opcode)
            out.push_back(c);
    return out;
}

void HostState::Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
}

VstIntPtr HostState::Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The plug-in gets a pointer to the state's own time member, so it sees later changes to the
    // rate and position without a new answer.
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&time);
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({opcode, index, value, opt});
    }
    switch (opcode) {
    case audioMasterVersion:
        return version;
    case audioMasterCanDo:
        return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0
                   ? nksAnswer
                   : 0;
    case audioMasterGetProductString:
        if (ptr == nullptr || product.empty())
            return 0;
        std::strncpy(static_cast<char*>(ptr), product.c_str(), kVstMaxProductStrLen - 1);
        // strncpy leaves out the terminator when the product name fills the limit, so the last
        // byte is set by hand.
        static_cast<char*>(ptr)[kVstMaxProductStrLen - 1] = 0;
        return 1;
    case audioMasterGetVendorString:
        if (ptr == nullptr)
            return 0;
        std::strcpy(static_cast<char*>(ptr), "Quirvel Tests");
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(time.sampleRate);
    case audioMasterSizeWindow:
        return sizeWindowAnswer;
    default:
        return 0;
    }
}

// --- module ---

Vst2Module::Vst2Module(const std::string& path)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "dlopen failed";
        return;
    }
    main = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
    legacy = reinterpret_cast<Entry>(dlsym(handle, "main"));
    // One entry of the two is enough. With neither, the error is set although Loaded() stays true.
    if (main == nullptr && legacy == nullptr)
        error = "no VST2 entry in " + path;
}

Vst2Module::~Vst2Module()
{
    if (handle != nullptr)
        dlclose(handle);
}

// --- plug-in ---

Vst2Plugin::Vst2Plugin(Vst2Module::Entry entry, void (*configure)(HostState&))
{
    if (configure != nullptr)
        configure(host);
    if (entry == nullptr)
        return;
    tCreating = &host;
    effect = entry(&HostCallbackEntry);
    tCreating = nullptr;
    if (effect == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(gEffectsMutex);
        gEffects[effect] = &host;
    }
    // Opened only after registration, so callbacks made from effOpen on any thread find this host
    // through the map.
    Call(effOpen);
}

Vst2Plugin::~Vst2Plugin() { Close(); }

// A second call does nothing, as effect is null by then. The effect stays registered through
// effClose so that its last callbacks still reach this host, and the lock is taken only afterwards
// because StateOf locks the same non-recursive mutex. Without the erase, a later effect at the
// same address would get this host's answers during its creation.
void Vst2Plugin::Close()
{
    if (effect == nullptr)
        return;
    Call(effMainsChanged, 0, 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    std::lock_guard<std::mutex> lock(gEffectsMutex);
    gEffects.erase(effect);
    effect = nullptr;
}

VstIntPtr Vst2Plugin::Call(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string Vst2Plugin::Text(VstInt32 opcode, VstInt32 index)
{
    // Larger than any documented limit, filled with a marker to see overruns.
    char buffer[512];
    std::memset(buffer, 'X', sizeof buffer);
    // An opcode that the plug-in leaves unanswered gives an empty text.
    buffer[0] = 0;
    Call(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

int Vst2Plugin::ParamIndex(const std::string& name)
{
    for (int i = 0; i < effect->numParams; ++i)
        if (Text(effGetParamName, i) == name)
            return i;
    return -1;
}

void Vst2Plugin::Start(double rate, int block)
{
    // Set before the dispatcher call, so a plug-in that asks for the rate while handling it gets
    // the new one.
    host.time.sampleRate = rate;
    Call(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    Call(effSetBlockSize, 0, block);
    Call(effMainsChanged, 0, 1);
}

void Vst2Plugin::Stop() { Call(effMainsChanged, 0, 0); }

// Needs a block above 0, as it is the loop's step. With total 1000 and block 512 the plug-in gets
// 512 and then 488 frames, and an event at frame 600 goes into the second block with deltaFrames
// 88. Events at or past total are dropped.
testhost::Channels Vst2Plugin::Render(int total, int block, const std::vector<MidiAt>& midi)
{
    const auto outs = static_cast<std::size_t>(effect->numOutputs);
    const auto ins = static_cast<std::size_t>(effect->numInputs);
    testhost::Channels out(outs, std::vector<float>(static_cast<std::size_t>(total), 0.0f));
    std::vector<std::vector<float>> inBuffers(ins, std::vector<float>(static_cast<std::size_t>(block), 0.0f));
    std::vector<std::vector<float>> outBuffers(outs, std::vector<float>(static_cast<std::size_t>(block), 0.0f));
    std::vector<float*> inPointers, outPointers;
    for (auto& b : inBuffers)
        inPointers.push_back(b.data());
    for (auto& b : outBuffers)
        outPointers.push_back(b.data());
    for (int at = 0; at < total; at += block) {
        const int n = std::min(block, total - at);
        std::vector<VstMidiEvent> events;
        for (const auto& m : midi)
            if (m.frame >= at && m.frame < at + n) {
                VstMidiEvent e{};
                e.type = kVstMidiType;
                e.byteSize = sizeof(VstMidiEvent);
                e.deltaFrames = m.frame - at;
                e.midiData[0] = static_cast<char>(m.status);
                e.midiData[1] = static_cast<char>(m.data1);
                e.midiData[2] = static_cast<char>(m.data2);
                events.push_back(e);
            }
        if (!events.empty()) {
            std::vector<char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * events.size());
            auto* list = reinterpret_cast<VstEvents*>(storage.data());
            list->numEvents = static_cast<VstInt32>(events.size());
            // Pointers are taken only once events is complete, since a push_back could move its
            // elements.
            for (std::size_t i = 0; i < events.size(); ++i)
                list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
            Call(effProcessEvents, 0, 0, list);
            // Called inside this branch so that the event list is still alive while the plug-in
            // renders the block.
            effect->processReplacing(effect, inPointers.data(), outPointers.data(), n);
        } else {
            effect->processReplacing(effect, inPointers.data(), outPointers.data(), n);
        }
        for (std::size_t c = 0; c < outs; ++c)
            std::copy(outBuffers[c].begin(), outBuffers[c].begin() + n, out[c].begin() + at);
        // Moved on after the block, so the plug-in reads the block's first frame as its position.
        // A further Render continues from there.
        host.time.samplePos += n;
    }
    return out;
}

std::vector<std::uint8_t> Vst2Plugin::GetChunk()
{
    void* data = nullptr;
    const VstIntPtr size = Call(effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    // The memory belongs to the plug-in, so the bytes are copied out at once.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool Vst2Plugin::SetChunk(const std::vector<std::uint8_t>& chunk)
{
    std::vector<std::uint8_t> copy = chunk;
    return Call(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()) == 1;
}

}  // namespace vst2host
