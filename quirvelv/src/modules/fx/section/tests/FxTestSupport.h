// A stand-in effect for the section tests and the driver that runs the
// section the way the engine container does.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/Module.h"
#include "fx/common/FXTypes.h"
#include "fx/common/MacroModule.h"
#include "fx/section/QuirvelFX.h"
#include "params/ParamEnums.h"

namespace fxtest {

using namespace Korvane;
using Korvane::Processor::eFXParams;

// Mix effect: out = in * (1 - 2w), w = the fraction of internal parameter 2
// (the slot's Param3). w = 0 passes the input, w = 1 inverts it. Counts the
// blocks it processed and records its type.
class MixDSP : public fw_dsp::FXModule<16, 48000, 6> {
public:
    MixDSP(const fw_dsp::MappedParam* rows, int typeIndex, quirvel_fx::FXArenas& arenas, std::size_t arenaBytes)
        : FXModule(rows), type(typeIndex)
    {
        if (arenaBytes != 0)
            memory = quirvel_fx::ArenaArray<float>(arenas.engine, arenaBytes / sizeof(float));
    }
    void Init() override { ++inits; }
    void Reset() override { ++resets; }
    void ProcessParams() override
    {
        if (Changed(2))
            wet = Normalized(2);
        if (Changed(4))
            tempoValue = values[4];
    }
    void Process(float* const* in, float* const* out) override
    {
        const float g = 1.0f - 2.0f * wet;
        for (int k = 0; k < 16; ++k) {
            out[0][k] = in[0][k] * g;
            out[1][k] = in[1][k] * g;
        }
        ++blocks;
    }

    int type;
    float wet = 0.0f;
    std::uint16_t tempoValue = 0;
    int inits = 0;
    int resets = 0;
    int blocks = 0;
    float* memory = nullptr;
};

class QuirvMix : public quirvel_fx::QuirvFX<MixDSP> {
public:
    using QuirvFX::QuirvFX;
    void SetMode(bool self) override { selfMode = self; }
    bool selfMode = false;
};

using MixWrapper = quirvel_fx::MacroQuirvFXModule<16, QuirvMix, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 1>,
                                                  fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 3>,
                                                  fw_dsp::MacroParam<4, 4>>;

inline const fw_dsp::MappedParam kMixRows[6] = {};

// Builds a mix effect for every type, taking `bytesPerInstance` from the
// engine arena for each.
inline std::size_t g_bytesPerInstance = 0;
inline quirvel_fx::FXBuildResult BuildMix(const quirvel_fx::FXBuildRequest& request)
{
    quirvel_fx::FXBuildResult result;
    result.module = std::make_unique<MixWrapper>(kMixRows, request.type, request.arenas, g_bytesPerInstance);
    return result;
}

inline MixDSP& DspOf(quirvel_fx::IQuirvFXModule* module)
{
    return static_cast<MixWrapper*>(module)->inner;
}

// Runs the section as the engine container does: control pass, model words,
// then ProcessParams/Process.
class Driver {
public:
    explicit Driver(quirvel_fx::FXBuilder builder = &BuildMix)
        : fx(std::make_unique<Processor::QuirvelFX>("", builder))
    {
        for (auto& ch : inputs)
            ch.fill(0.0f);
        for (int i = 0; i < 8; ++i)
            inPtr[i] = inputs[i].data();
        outPtr[0] = outL.data();
        outPtr[1] = outR.data();
        fx->Init(48000.0f, 16);
        // Every source centred at full level, 0 dB master.
        for (int i = 0; i < 7; ++i) {
            Set(31 + i, 1.0f);
            Set(38 + i, 0.5f);
        }
        SetStep(eFXParams::Preset_Volume, 18, 29);
    }

    void Set(std::uint32_t id, float normalized) { fx->SetParameterNormalized(id, normalized); }
    void Set(eFXParams id, float normalized) { Set(static_cast<std::uint32_t>(id), normalized); }
    // A stepped parameter at step `step` of `count`.
    void SetStep(eFXParams id, int step, int count)
    {
        Set(id, static_cast<float>(step) / static_cast<float>(count - 1));
    }
    // Slot n (0..2): enable, type and Param3.
    void SetSlot(int n, bool enable, int type, float param3 = 0.0f)
    {
        const std::uint32_t first = static_cast<std::uint32_t>(9 * n);
        Set(first, enable ? 1.0f : 0.0f);
        Set(first + 1, static_cast<float>(type) / 12.0f);
        Set(first + 4, param3);
    }

    // One block; `source` fills input 0 (other sources silent unless set).
    void Block()
    {
        fx->ConvertParameters();
        fx->ApplyModel(fx->ModelValues());
        dsp::ProcessContext ctx;
        ctx.inputs = inPtr;
        ctx.numInputs = 8;
        ctx.outputs = outPtr;
        ctx.numOutputs = 2;
        ctx.numFrames = 16;
        dsp::RunModule(*fx, ctx);
    }
    void Blocks(int n)
    {
        for (int i = 0; i < n; ++i)
            Block();
    }

    quirvel_fx::FXPool<16, 48000>& Pool() { return fx->Pool(); }

    std::unique_ptr<Processor::QuirvelFX> fx;
    std::array<std::array<float, 16>, 8> inputs;
    std::array<float, 16> outL{};
    std::array<float, 16> outR{};
    float* inPtr[8];
    float* outPtr[2];
};

// Gain from a centred source at level 1 to the output at 0 dB master level:
// sin(pi/4) * 0.14154974 (pan and source scaling) * 4 (the master stage).
inline constexpr float kCentreGain = 0.70710678f * 0.14154974f * 4.0f;

}  // namespace fxtest
