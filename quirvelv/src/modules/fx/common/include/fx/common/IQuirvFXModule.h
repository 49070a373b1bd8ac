// The interface through which an effect slot drives whatever effect it holds,
// and QuirvFX<DSP>, the ready-made implementation of that interface over an
// effect's DSP class (an FXModule). Every effect type is either
//   - QuirvFX<DSP> (or a class derived from it) used directly (bit crusher),
//   - or wrapped in MacroQuirvFXModule (MacroModule.h), which holds a
//     QuirvFX-derived class by value and maps the slot's knobs onto it.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"

namespace Korvane::quirvel_fx {

// Channel positions in the records passed to IQuirvFXModule::Process. Each
// channel is one block of 16 floats.
enum FXInputChannel : int {
    kFxInLeft = 0,
    kFxInRight = 1,
    kFxBusLeft = 2,   // the stereo bus before the slot chain
    kFxBusRight = 3,
    kFxAux = 4,       // the auxiliary mono input (vocoder modulator)
    kFxInputRecordSize = 5,
};
enum FXOutputChannel : int {
    kFxOutLeft = 0,
    kFxOutRight = 1,
    kFxReturnLeft = 2,  // no effect writes the return entries
    kFxReturnRight = 3,
    kFxOutputRecordSize = 4,
};

class IQuirvFXModule {
public:
    virtual ~IQuirvFXModule() = default;

    // All defaults loaded, all changed flags set, DSP initialised.
    virtual void Init() = 0;
    // Clears the DSP state (a slot gives the instance up).
    virtual void Reset() = 0;
    // inputs: kFxInputRecordSize channels; outputs: kFxOutputRecordSize channels.
    // Inputs 0 and 1 may be scaled in place by the input gain.
    virtual void Process(float* const* inputs, float* const* outputs) = 0;
    // Applies changed parameters and clears the changed flags.
    virtual void ProcessParams() = 0;
    // A slot takes the instance: macro defaults, DSP initialised, the effect's
    // fixed settings applied.
    virtual void Activate() = 0;
    virtual bool IsInUse() = 0;
    // True when the slot's fourth knob (Opt1) reaches the effect.
    virtual bool HasFourthMacro() = 0;
    // Values = row defaults, changed flags untouched.
    virtual void LoadDefaults() = 0;
    virtual void SetParam(int index, std::uint16_t value) = 0;
    virtual void SetParamChanged(int index, bool flag) = 0;
    // Vocoder only: true = the slot's own signal is the modulator, false = the
    // auxiliary input is.
    virtual void SetMode(bool selfMode) = 0;

    std::uint8_t inUse = 0;
};

// The slot interface over an effect DSP class. DSP must derive from
// fw_dsp::FXModule (or FxBaseModule) and take its rows pointer (plus any
// further constructor arguments) in its constructor.
//
// Customisation points for a derived effect class:
//   - ApplyFixedSettings(): the effect's fixed settings applied on Activate
//     (after the DSP Init); nothing by default.
//   - kHasFourthMacro: what HasFourthMacro answers (true by default).
//   - SetMode / ProcessParams may be overridden (call QuirvFX::ProcessParams()).
//
// The DSP's Process receives the inputs {left, right, auxiliary} (three
// pointers; effects other than the vocoder read only the first two) and the
// outputs {left, right}.
template <class DSP, bool FourthMacro = true>
class QuirvFX : public DSP, public IQuirvFXModule {
public:
    static constexpr bool kHasFourthMacro = FourthMacro;
    using DspType = DSP;

    template <class... Args>
    explicit QuirvFX(Args&&... args) : DSP(static_cast<Args&&>(args)...)
    {
    }

    void Init() override
    {
        DSP::SetAllChanged(true);
        DSP::LoadRowDefaults();
        DSP::Init();
    }
    void Reset() override { DSP::Reset(); }
    void Process(float* const* inputs, float* const* outputs) override
    {
        float* inL = inputs[kFxInLeft];
        float* inR = inputs[kFxInRight];
        const float gIn = this->inputGain;
        if (gIn != 1.0f) {
            for (int k = 0; k < DSP::kBlock; ++k) {
                inL[k] *= gIn;
                inR[k] *= gIn;
            }
        }
        float* const in[3] = {inL, inR, inputs[kFxAux]};
        float* const out[2] = {outputs[kFxOutLeft], outputs[kFxOutRight]};
        DSP::Process(in, out);
        const float gOut = this->outputGain;
        if (gOut != 1.0f) {
            for (int k = 0; k < DSP::kBlock; ++k) {
                out[0][k] *= gOut;
                out[1][k] *= gOut;
            }
        }
    }
    void ProcessParams() override
    {
        DSP::ProcessParams();
        DSP::ClearChanged();
    }
    void Activate() override
    {
        DSP::Init();
        ApplyFixedSettings();
    }
    bool IsInUse() override { return inUse != 0; }
    bool HasFourthMacro() override { return FourthMacro; }
    void LoadDefaults() override { DSP::LoadRowDefaults(); }
    void SetParam(int index, std::uint16_t value) override
    {
        if (index >= 0 && index < DSP::kNumParams)
            this->values[index] = value;
    }
    void SetParamChanged(int index, bool flag) override
    {
        if (index >= 0 && index < DSP::kNumParams)
            this->changed[index] = flag ? 1 : 0;
    }
    void SetMode(bool) override {}

protected:
    virtual void ApplyFixedSettings() {}
};

}  // namespace Korvane::quirvel_fx
