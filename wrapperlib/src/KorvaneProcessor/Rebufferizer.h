#pragma once
// Cuts and joins host blocks into engine blocks of exactly the engine's
// preferred size. Besides audio it moves MIDI events to the engine block and
// position where they fall, turns sample-accurate automation into one value
// per parameter and engine block, carries the transport across blocks and
// hands the engine's MIDI, feedback audio and parameter packets back at the
// matching host positions. Unless the host's blocks are a fixed multiple of
// the engine block, this costs exactly one engine block of delay.
//
// Everything runs on the audio thread: storage is allocated at set-up only.
#include <cstdint>
#include <optional>
#include <vector>

#include "wrapperlib/KorvaneProcessor/ProcessDataWithBuffers.h"

namespace Korvane::WrapperLib {

class Rebufferizer
{
public:
    // Asked for the engine's current value of a parameter the block automates
    // without a point at its start.
    using ValueQuery = float (*)(void* context, int32_t id);
    // Runs one engine block.
    using BlockCallback = bool (*)(void* context, KorvaneProcessData& block);

    static constexpr uint32_t kChannelSize = 4096;
    static constexpr uint32_t kMaxRemembered = 16384;

    struct Remembered
    {
        int32_t id;
        int32_t position;
        float value;
        uint32_t stamp;
    };

    Rebufferizer();
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    // Channel sets and records from the engine's information record.
    void SetUp(const Processor::InfoData& info, uint32_t idOffset);
    void Reset();

    bool Process(KorvaneProcessData& host, ValueQuery query, BlockCallback block, void* context);
    // Runs one silent engine block without MIDI or parameters and forgets
    // its output: the engine settles after a set-up before real audio comes.
    void WarmUp(BlockCallback block, void* context);
    // Runs one engine block without input, MIDI or parameters and keeps its
    // output as the block that the next call hands out first. An engine that
    // takes over a playing slot then sounds from its first host block on,
    // where its empty delay line would give one engine block of silence.
    void Prime(BlockCallback block, void* context);

    // Written by the processor handler while processing is stopped.
    void SetEngineBlockSize(uint32_t size);
    void SetFixedHostBlockSize(std::optional<uint32_t> size) { mFixedHostBlockSize = size; }
    std::optional<uint32_t> GetFixedHostBlockSize() const { return mFixedHostBlockSize; }
    // The engine id of the engine's parameter 0 (0 for a main processor, the
    // main processor's parameter count for a pre-processor).
    uint32_t GetIdOffset() const noexcept { return mIdOffset; }
    void ClearFill() { mFill = 0; }

    uint32_t GetEngineBlockSize() const { return mBlockSize; }
    uint32_t GetFill() const { return mFill; }
    uint32_t GetBlocksRun() const { return mBlocksRun; }
    const Processor::InfoData& GetConfiguration() const { return mConfig; }
    uint32_t GetRememberedCount() const { return mRememberedCount; }
    const Remembered& GetRemembered(uint32_t i) const { return mRemembered[i]; }

private:
    // One engine block on silent inputs, without MIDI or parameters; false
    // when no engine block size is set.
    bool RunSilentBlock(BlockCallback block, void* context);
    struct Prev
    {
        int32_t position;
        float value;
    };

    template <typename Sink>
    void ForEachGroupValue(const KorvaneProcessData& h, int32_t a, int32_t b, int32_t c, Sink&& sink);
    void CollectEngineParameters(const KorvaneProcessData& h, int32_t a, int32_t b, int32_t c);
    void RememberParameterValues(const KorvaneProcessData& h, int32_t a, int32_t b, int32_t c, uint32_t limit);
    // The value one parameter group gives for the engine block starting at a;
    // false when the group gives none.
    bool SelectGroupValue(const ParameterPacket* group, uint32_t n, int32_t a, int32_t b, int32_t c, float& out);
    Prev PreviousPoint(const ParameterPacket* group, int32_t id, int32_t k);
    Remembered* FindRemembered(int32_t id, uint32_t limit);
    void AppendRemembered(int32_t id, int32_t position, float value, uint32_t stamp);
    void AppendEngineParameter(int32_t id, int32_t offset, float value);
    void CopyInputs(const KorvaneProcessData& h, uint32_t sideChains, uint32_t from, uint32_t count);
    void CopyMidiInput(const KorvaneProcessData& h, uint32_t windowStart, uint32_t windowLength);
    void CopyOutput(KorvaneProcessData& h, KorvaneProcessData& s, uint32_t count, bool shifting);
    void AppendOutputRecordMidi();

    Processor::InfoData mConfig{};
    std::vector<std::vector<float>> mInputs, mSideChains, mOutputs, mFeedback;
    std::vector<float*> mInputPtrs, mSideChainPtrs, mOutputPtrs, mFeedbackPtrs;
    ProcessDataWithBuffers mEngine;
    ProcessDataWithBuffers mOutput;
    std::vector<Remembered> mRemembered;
    uint32_t mRememberedCount = 0;

    uint32_t mBlockSize = 0;   // B
    uint32_t mFill = 0;        // F
    uint32_t mIdOffset = 0;
    float mTempo = 0.0f;
    float mPosition = 0.0f;
    bool mPlaying = false;
    std::optional<uint32_t> mFixedHostBlockSize;
    uint32_t mBlocksRun = 0;
    uint32_t mCallCounter = 1;  // J
    uint32_t mDelivered = 0;    // K
    uint32_t mLastStep = 0;     // I
    uint32_t mHostPosition = 0; // G

    // Per call.
    bool mSmall = false;
    ValueQuery mQuery = nullptr;
    void* mQueryContext = nullptr;
};

// The per-version runners. RunHostBlock drives one host block through the
// rebufferizer; RunEngineBlock drives one engine block through the engine.
bool RunHostBlock(int32_t version, Rebufferizer& rebufferizer, KorvaneProcessData& host,
                  Processor::IProcessor* processor, uint32_t idOffset);
bool RunEngineBlock(int32_t version, Processor::IProcessor* processor, uint32_t idOffset, KorvaneProcessData& block);
void WarmUpEngine(int32_t version, Rebufferizer& rebufferizer, Processor::IProcessor* processor, uint32_t idOffset);
void PrimeEngine(int32_t version, Rebufferizer& rebufferizer, Processor::IProcessor* processor, uint32_t idOffset);

} // namespace Korvane::WrapperLib
