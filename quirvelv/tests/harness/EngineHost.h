// A host that loads the engine library at run time and drives it the way the
// plug-in's processor handler does: load and look up the exports, create and
// initialise a processor, gather its parameter list, negotiate the block
// size, write the Info copy back, set processing up, then re-buffer host
// blocks of any size into engine blocks of exactly the preferred size.
#pragma once

#include <dlfcn.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "interface/IProcessor.h"

namespace harness {

using namespace Korvane::Processor;

// Keeps what the engine logs as "type:text", so a type 2 message "abc" is stored as "2:abc". A
// test can then check that nothing was logged. Dumps are dropped.
struct LoggingHandler : IProcessorHandler {
    std::vector<std::string> lines;
    void Log(const char* text, std::int32_t type) override { lines.push_back(std::to_string(type) + ":" + text); }
    void Dump(const void*, std::uint64_t) override {}
};

// Owns the dlopen handle. Everything created through the library runs code inside it, so slots and
// factories must be gone before this object is destroyed and the library is unloaded.
class EngineLibrary {
public:
    // RTLD_NOW resolves every symbol at load time, so an unresolved function fails here and not in
    // the middle of a test. RTLD_LOCAL keeps the library's symbols out of later lookups by other
    // libraries. On failure the handle is null and the caller reads dlerror().
    explicit EngineLibrary(const char* path) { handle = dlopen(path, RTLD_NOW | RTLD_LOCAL); }
    ~EngineLibrary()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    // A copy would close the same handle a second time.
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Gives null both when the library did not load and when the name is not exported. EngineSlot
    // accepts a null function and then stays not ok.
    GetProcessorFactoryFunction Find(const char* name) const
    {
        return handle != nullptr ? reinterpret_cast<GetProcessorFactoryFunction>(dlsym(handle, name)) : nullptr;
    }

    void* handle = nullptr;
};

// 16-byte aligned float channels.
struct AlignedChannels {
    // The stride is the frame count rounded up to a multiple of four floats, so that each channel
    // starts on a 16-byte boundary once the first one does: 30 frames give (30 + 3) & ~3 = 32. The
    // 4 extra floats leave room to shift the start.
    AlignedChannels(std::uint32_t channels, std::uint32_t frames)
        : stride((frames + 3u) & ~3u), storage(channels * stride + 4, 0.0f)
    {
        auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        // Skips to the first aligned float. With an address that is 8 past a 16-byte boundary, (16
        // - 8) % 16 = 8 bytes, or 2 floats; an aligned address gives 0 because of the outer
        // modulo.
        float* first = storage.data() + ((16 - base % 16) % 16) / sizeof(float);
        for (std::uint32_t c = 0; c < channels; ++c)
            pointers.push_back(first + c * stride);
    }
    std::uint32_t stride;
    std::vector<float> storage;
    // These point into `storage`. Moving the object, as Setup does, hands over the vector's heap
    // buffer and keeps them valid, but a copy would still point into the source's buffer. With
    // zero channels the list is empty.
    std::vector<float*> pointers;
};

// One engine instance as the plug-in keeps it.
class EngineSlot {
public:
    // Size of the array lent to the engine for its parameter output, and also the limit on packets
    // read back after each engine block.
    static constexpr std::int32_t kMaxParameterPackets = 4096;
    static constexpr std::int32_t kMaxMidiOutput = 1024;

    // Loading and initialisation; `ok` tells whether the processor was accepted.
    EngineSlot(GetProcessorFactoryFunction getFactory, std::int32_t idOffset = 0) : offset(idOffset)
    {
        // Each failed step returns early with `ok` still false. Whatever was created by then stays
        // in the members and is freed by the destructor.
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return;
        versionText = factory->mVersionText;
        vendorText = factory->mVendorText;
        nameText = factory->mNameText;
        // Single inheritance: the interface of the version the processor reports.
        processor = static_cast<IProcessor_V9*>(factory->CreateProcessor());
        // The processor is given the address of the member `handler`, one more reason why a slot
        // must not be copied. The offset passed here is the one added to and taken from ids at the
        // host boundary.
        if (processor == nullptr || !processor->Initialize(&handler, nullptr, offset))
            return;
        const InfoData* info = processor->GetInfo();
        if (info == nullptr || info->mParameterNumber == 0)
            return;
        parameterCount = static_cast<std::uint32_t>(info->mParameterNumber);
        for (std::uint32_t i = 0; i < parameterCount; ++i) {
            // The caller* fields are filled in by the host before the call, the rest by the
            // processor. HarnessTest checks that callerScale is still 1 afterwards.
            ParameterDescription d{};
            d.callerField0 = 0;
            d.callerScale = 1.0f;
            d.callerField1 = 0;
            d.callerField2 = 0;
            d.valueKind = ParameterDescription::kFloatValue;
            d.dataSize = 0;
            std::uint32_t id = 0;
            if (!processor->GetParameterInfo(i, &id, &d))
                return;
            // strnlen stops at the end of the array, so a name that fills it without a terminator
            // is still read within bounds.
            const std::string name(d.name, strnlen(d.name, sizeof d.name));
            // A duplicate would overwrite the earlier entry in idByName and make a lookup by name
            // ambiguous, so the whole processor is rejected.
            if (name.size() > 256 || idByName.count(name) != 0)
                return;   // names must be unique
            idByName[name] = id;
            nameById[id] = name;
            descriptions.push_back(d);
        }
        mode = info->mVersion;
        // The copy is taken before anything is negotiated; Setup writes it back, with only the
        // block size changed.
        if (mode == 9) {
            Info_V6* v6 = processor->GetInfoObjectV6();
            if (v6 == nullptr)
                return;
            infoCopy = *v6;
        }
        ok = true;
    }

    ~EngineSlot() { Release(); }
    EngineSlot(const EngineSlot&) = delete;
    EngineSlot& operator=(const EngineSlot&) = delete;

    // Terminate comes before the delete, and the processor goes before its factory. Both pointers
    // are cleared, so a test may call this itself and the destructor then does nothing more.
    void Release()
    {
        if (processor != nullptr) {
            processor->Terminate();
            delete processor;
            processor = nullptr;
        }
        delete factory;
        factory = nullptr;
    }

    // Negotiates the block size, writes the Info copy back and sets up.
    bool Setup(float sampleRate)
    {
        // Must run on a slot that is ok, since the processor is used without a null check. It may
        // be called again with another rate; every call negotiates a new block size.
        blockSize = processor->GetPreferredBlockSize(sampleRate);
        if (blockSize >= 4096)
            return false;
        // Modes 6 to 9 hold an Info_V5 or (mode 9) an Info_V6 object. No
        // dynamic_cast: the engine library keeps its type information hidden.
        Info* target = processor->mInfo;
        if (target == nullptr || mode < 6)
            return false;
        auto* v5 = static_cast<Info_V5*>(target);
        v5->mParameterNumber = infoCopy.mParameterNumber;
        v5->mOutputNumber = infoCopy.mOutputNumber;
        v5->mInputNumber = infoCopy.mInputNumber;
        v5->mAuxOutputNumber = infoCopy.mAuxOutputNumber;
        // The one field that does not come from infoCopy: the engine is told the size that was
        // just negotiated.
        v5->mBlockSize = static_cast<std::int32_t>(blockSize);
        v5->mVersion = infoCopy.mVersion;
        v5->mAuxInputNumber = infoCopy.mAuxInputNumber;
        v5->mMidiOutputInProcessData = infoCopy.mMidiOutputInProcessData;
        v5->mMidiOutputBusNumber = infoCopy.mMidiOutputBusNumber;
        if (mode == 9) {
            auto* v6 = static_cast<Info_V6*>(target);
            v6->mMinSampleRate = infoCopy.mMinSampleRate;
            v6->mMaxSampleRate = infoCopy.mMaxSampleRate;
        }
        rate = sampleRate;
        // Fresh buffers are zeroed, so the first blockSize frames the host hears are silence. This
        // is the one block of delay that re-buffering costs. Replacing them also drops unread
        // output from an earlier setup, which is why readPos restarts at 0.
        engineOut = AlignedChannels(2, blockSize);
        auxOut = AlignedChannels(static_cast<std::uint32_t>(infoCopy.mAuxOutputNumber), blockSize);
        auxIn = AlignedChannels(static_cast<std::uint32_t>(infoCopy.mAuxInputNumber), blockSize);
        mainIn = AlignedChannels(static_cast<std::uint32_t>(infoCopy.mInputNumber), blockSize);
        readPos = 0;
        ProcessSetup setup{sampleRate};
        // Comes last, when the Info object already holds the final block size.
        return processor->SetupProcessing(&setup);
    }

    // Input of one host block.
    struct HostEvents {
        std::vector<ParameterPacket> parameters;   // ids in the host's space (offset added)
        std::vector<KorvaneMIDIPacket> midi;
        std::vector<DataPacket> data;
    };

    // One host block of `frames` frames into left/right; engine blocks run
    // whenever a whole preferred block has been consumed.
    void ProcessHostBlock(float* left, float* right, std::uint32_t frames, const HostEvents& events)
    {
        // Data goes straight to the processor, ahead of queued parameters and notes. Ids below the
        // offset do not belong to this slot and are skipped.
        for (const DataPacket& p : events.data) {
            if (p.id < offset)
                continue;
            std::uint32_t size = static_cast<std::uint32_t>(p.size);
            processor->SetParameterData(static_cast<std::uint32_t>(p.id - offset), p.data, &size);
        }
        // Parameters and notes wait in the queues until the next engine block starts, which may be
        // several calls later when host blocks are small.
        for (const auto& p : events.parameters)
            pendingParameters.push_back(p);
        for (const auto& m : events.midi)
            pendingMidi.push_back(m);

        std::uint32_t done = 0;
        while (done < frames) {
            // Copies up to the end of the host block or of the engine block, whichever comes
            // first. With a block size of 96 and 100 frames straight after Setup, the chunks are
            // 96 and 4: the first is the initial silence, then an engine block runs and the second
            // is its first 4 frames.
            const std::uint32_t chunk = std::min(frames - done, blockSize - readPos);
            std::memcpy(left + done, engineOut.pointers[0] + readPos, chunk * sizeof(float));
            std::memcpy(right + done, engineOut.pointers[1] + readPos, chunk * sizeof(float));
            readPos += chunk;
            done += chunk;
            // The engine runs only once its last output is fully read, because the new block
            // overwrites the same buffer.
            if (readPos == blockSize) {
                RunEngineBlock();
                readPos = 0;
            }
        }

        // Asked once per host block, even if no engine block ran in it. The bytes are copied, so
        // receivedData does not depend on the processor's own buffer.
        DataPacket* dataPackets = nullptr;
        std::int32_t dataCount = 0;
        if (processor->GetOutputDataPackets(&dataPackets, &dataCount) && dataPackets != nullptr) {
            for (std::int32_t i = 0; i < dataCount; ++i) {
                const auto* bytes = static_cast<const std::uint8_t*>(dataPackets[i].data);
                receivedData.push_back({dataPackets[i].id + offset,
                                        std::vector<std::uint8_t>(bytes, bytes + dataPackets[i].size)});
            }
        }
        // When this flag is set the MIDI output arrives inside the process data and RunEngineBlock
        // collects it, so it is not fetched here as well.
        if (infoCopy.mMidiOutputInProcessData == 0) {
            KorvaneMIDIPacket* midi = nullptr;
            std::int32_t count = 0;
            if (processor->GetMidiOutputPackets(&midi, &count) && midi != nullptr) {
                for (std::int32_t i = 0; i < count && i < kMaxMidiOutput; ++i)
                    midiOutput.push_back(midi[i]);
            }
        }
    }

    struct ReceivedData {
        std::int32_t id;
        std::vector<std::uint8_t> bytes;
    };

    // --- state ---
    std::int32_t offset = 0;
    IProcessorFactory* factory = nullptr;
    // Owned by the slot, like the factory, and null after Release.
    IProcessor_V9* processor = nullptr;
    LoggingHandler handler;
    bool ok = false;
    std::string versionText, vendorText, nameText;
    std::uint32_t parameterCount = 0;
    std::map<std::string, std::uint32_t> idByName;
    std::map<std::uint32_t, std::string> nameById;
    // In the order of enumeration. Indexing it by id works only because the processor reports id i
    // at index i.
    std::vector<ParameterDescription> descriptions;
    std::int32_t mode = 0;
    Info_V6 infoCopy;
    float rate = 0.0f;
    std::uint32_t blockSize = 0;
    AlignedChannels engineOut{2, 4};
    AlignedChannels auxOut{2, 4};
    AlignedChannels auxIn{2, 4};
    AlignedChannels mainIn{0, 4};
    // Frames of engineOut already handed to the host. After Setup it stays below blockSize between
    // calls.
    std::uint32_t readPos = 0;
    std::vector<ParameterPacket> pendingParameters;
    std::vector<KorvaneMIDIPacket> pendingMidi;
    // Parameter changes reported by the engine, with host ids. Like receivedData and midiOutput it
    // keeps growing until a test clears it.
    std::vector<ParameterPacket> feedback;
    std::vector<ReceivedData> receivedData;
    std::vector<KorvaneMIDIPacket> midiOutput;
    std::uint64_t engineBlocks = 0;
    std::uint64_t processFailures = 0;
    bool playing = false;
    double songPosition = 0.0;
    // When set, every engine block's auxiliary (display) outputs are
    // appended here, one vector a channel (zeros while they are not read).
    std::vector<std::vector<float>>* auxRecord = nullptr;
    // Whether the host hands the engine its auxiliary outputs (somebody
    // reads the displays).
    bool auxRead = true;

private:
    void RunEngineBlock()
    {
        // Denormals flushed to zero for the engine block, then restored.
        const unsigned int savedCsr = _mm_getcsr();
        // 0x8000 flushes denormal results to zero and 0x0040 treats denormal inputs as zero. The
        // other control bits stay as they were.
        _mm_setcsr(savedCsr | 0x8040u);

        KorvaneProcessData data;
        // Every pointer and count not set below is null or zero for the engine.
        std::memset(&data, 0, sizeof data);
        data.transport = TransportInfo{0, rate, 120.0f, static_cast<std::uint8_t>(playing)};
        data.audio.outputs = engineOut.pointers.data();
        data.audio.numOutputs = 2;
        data.audio.inputs = mainIn.pointers.empty() ? nullptr : mainIn.pointers.data();
        data.audio.numInputs = static_cast<std::uint32_t>(infoCopy.mInputNumber);
        data.audio.numFrames = blockSize;
        // With auxRead off the engine gets a null array and a count of 0 together, so that the two
        // agree.
        data.auxOutput.channels = auxOut.pointers.empty() || !auxRead ? nullptr : auxOut.pointers.data();
        data.auxOutput.count = auxRead ? static_cast<std::uint32_t>(infoCopy.mAuxOutputNumber) : 0u;
        data.auxInput.channels = auxIn.pointers.empty() ? nullptr : auxIn.pointers.data();
        data.auxInput.count = static_cast<std::uint32_t>(infoCopy.mAuxInputNumber);
        data.midiOutputBuses.count = static_cast<std::uint32_t>(infoCopy.mMidiOutputBusNumber);
        data.transportV3.transport = data.transport;
        data.transportV3.songPosition = playing ? static_cast<float>(songPosition) : 0.0f;
        data.parameterOutput.packets = parameterOutput;

        // The order matters to the engine: open the block, send all parameters, close them with
        // ParametersDone, then push the notes, then process. Notes thus start with the new
        // parameter values.
        processor->BeginBlock();
        for (const ParameterPacket& p : pendingParameters) {
            // An id of -1 means no parameter. It is logged and dropped, since taking off the
            // offset and casting would turn it into a huge unsigned id.
            if (p.id == -1) {
                handler.lines.push_back("Trying to send param id -1 to engine");
                continue;
            }
            processor->SetParameter(static_cast<std::uint32_t>(p.id - offset), p.value);
        }
        pendingParameters.clear();
        processor->ParametersDone();
        for (const KorvaneMIDIPacket& m : pendingMidi)
            processor->PushMidiEvent(&m);
        pendingMidi.clear();
        // A failure is only counted. The output is still collected, and the tests expect the count
        // to be 0.
        if (!processor->Process(&data))
            ++processFailures;
        ParameterPacket* packets = nullptr;
        std::int32_t count = 0;
        if (processor->GetOutputParameterPackets(&packets, &count) && packets != nullptr) {
            for (std::int32_t i = 0; i < count && i < kMaxParameterPackets; ++i) {
                ParameterPacket p = packets[i];
                p.id += offset;
                feedback.push_back(p);
            }
        }
        for (std::uint32_t i = 0; i < data.midiOutput.count; ++i)
            midiOutput.push_back(data.midiOutput.events[i]);
        // Every block adds blockSize values per channel, zeros included, so the recorded channels
        // keep one common timeline.
        if (auxRecord != nullptr) {
            auxRecord->resize(auxOut.pointers.size());
            for (std::size_t c = 0; c < auxOut.pointers.size(); ++c) {
                auto& record = (*auxRecord)[c];
                if (auxRead)
                    record.insert(record.end(), auxOut.pointers[c], auxOut.pointers[c] + blockSize);
                else
                    record.insert(record.end(), blockSize, 0.0f);
            }
        }
        ++engineBlocks;
        // Counted in beats, and moving only while playing: a block of 96 frames at 96000 Hz adds
        // 96 / 96000 * 2 = 0.002.
        if (playing)
            songPosition += blockSize / rate * 2.0;   // 120 beats per minute

        _mm_setcsr(savedCsr);
    }

    // Lent to the engine through data.parameterOutput for each Process call.
    ParameterPacket parameterOutput[kMaxParameterPackets];
};

}  // namespace harness
