// Drives the voice engine the way the engine frame does: arenas and
// allocators, the descriptor table, note slots and feedback area; prepare
// (Initialize, buffers, blocks set to all bits / zero, one applied block);
// then per block: previous = current, current rewritten from the base
// parameter words, note slot changes, ApplyModel, the six voices rendered,
// the slots' trigger kinds cleared.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "params/ParamEnums.h"
#include "params/VoiceParamTable.h"
#include "voiceengine/AudioEngine.h"

namespace Korvane::quirvel_main::test {

using SP = Processor::eSynthParams;
constexpr int W(SP p) { return static_cast<int>(p); }

// Engine word selecting type `t` of a slot with `types` types (the voice's
// index is (4 v x types + offset) >> 16).
inline std::int16_t TypeWord(int t, int types)
{
    return static_cast<std::int16_t>(std::lround((t + 0.5) * 16384.0 / types));
}

struct EngineRig {
    struct ObjTag {};
    struct BufTag {};
    ModuleArena<16, kVoiceObjectArenaBytes> objectArena;
    ModuleArena<16, kVoiceBufferArenaBytes> slotArenaA;
    ModuleArena<16, kVoiceBufferArenaBytes> slotArenaB;
    ModuleAllocator<16, ObjTag> objects{objectArena};
    ModuleAllocator<16, BufTag> slotsA{slotArenaA};
    ModuleAllocator<16, BufTag> slotsB{slotArenaB};
    std::vector<std::uint8_t> sampleBytes = std::vector<std::uint8_t>(SampleMemory::kCapacity);
    SampleMemory samples{0, nullptr, 0, sampleBytes.data()};
    Processor::VoiceParamTable table;
    VoiceNoteRecord slots[12];
    VoiceEngineOutput output;
    std::unique_ptr<QuirvelAudioEngine> engine;

    // Base parameter words (one layer, written into both layers of every voice)
    // and the shaper block's base words.
    std::array<std::int16_t, 224> base{};
    std::array<std::int16_t, 178> shaperBase{};
    std::array<std::int16_t, 6 * 448> synth{};
    std::array<std::int16_t, 6 * 448> prevSynth{};
    std::array<std::int16_t, 178> shaper{};
    std::array<std::int16_t, 178> prevShaper{};
    std::vector<float> pool;
    float input[32] = {};

    EngineRig()
    {
        Processor::InitVoiceParamTable(table);
        for (auto& s : slots) {
            s.gate = 0;
            s.note = 60;
            s.velocity = 100;
            s.word16 = 16000;
            s.note2 = 60;
        }
        engine = std::make_unique<QuirvelAudioEngine>(objects, slotsA, slotsB, samples, table.data(), slots, output);
        // A playable patch: full sustain, short release, cutoff half open.
        base[W(SP::Env_Sustain)] = 16383;
        base[W(SP::Env_Release)] = 4000;
        base[W(SP::Vcf_Cutoff)] = 8000;
        base[W(SP::LFO1_Rate)] = 12000;
        base[W(SP::LFO2_Rate)] = 9000;
        base[W(SP::Osc1_Volume)] = 16383;
    }

    void Prepare()
    {
        engine->Prepare();
        pool.assign(21 * 32, 0.0f);
        engine->DistributeBuffers(pool.data(), 32);
        synth.fill(-1);
        prevSynth.fill(0);
        shaper.fill(-1);
        prevShaper.fill(0);
        engine->SetTempo(12000);
        engine->SetModelBlocks(synth.data(), prevSynth.data(), shaper.data(), prevShaper.data());
        engine->ApplyModel();
    }

    // One 96 kHz block.
    void Block()
    {
        prevSynth = synth;
        prevShaper = shaper;
        for (int v = 0; v < 6; ++v)
            for (int l = 0; l < 2; ++l)
                std::copy(base.begin(), base.end(), synth.begin() + v * 448 + l * 224);
        shaper = shaperBase;
        engine->SetModelBlocks(synth.data(), prevSynth.data(), shaper.data(), prevShaper.data());
        engine->ApplyModel();
        for (int v = 0; v < 6; ++v)
            engine->RenderVoice(v, input, engine->buffers.signal[v], engine->buffers.aux[v]);
        for (auto& s : slots)
            s.fresh = 0;
    }
    void Blocks(int n)
    {
        for (int i = 0; i < n; ++i)
            Block();
    }

    void NoteOn(int slot, int note, int velocity = 100)
    {
        slots[slot].gate = 1;
        slots[slot].note = static_cast<std::uint8_t>(note);
        slots[slot].note2 = static_cast<std::uint8_t>(note);
        slots[slot].velocity = static_cast<std::uint8_t>(velocity);
        slots[slot].fresh = kTrigAttack;
    }
    void NoteOff(int slot)
    {
        slots[slot].gate = 0;
        slots[slot].fresh = kTrigRelease;
    }

    std::int16_t Word(int voice, int layer, SP p) const { return synth[voice * 448 + layer * 224 + W(p)]; }
};

}  // namespace Korvane::quirvel_main::test
