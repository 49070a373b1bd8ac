// The macro wrapper: maps a slot's knobs (macros) onto chosen internal
// parameters of an effect. MacroParam<i, j> states that macro i drives
// internal parameter j. The copy is unscaled: the macro's raw 16-bit value
// becomes the internal parameter's raw value, which the effect then maps
// through its own row.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"
#include "fx/common/IQuirvFXModule.h"

namespace Korvane::fw_dsp {

template <int Macro, int Target>
struct MacroParam {
    static constexpr int kMacro = Macro;
    static constexpr int kTarget = Target;
};

// The three shared groups of macro rows (all default rows: linear, 0..1,
// default 0), by macro count.
const MappedParam* MacroRows(int count) noexcept;

// X: the inner effect (a class with FxBaseModule fields values/changed and
// kNumParams). Held by value after the macro fields.
template <int Block, class X, class... Maps>
class MacroModule : public FxBaseModule<1, 1, Block, static_cast<int>(sizeof...(Maps)), float> {
public:
    static constexpr int kMacros = static_cast<int>(sizeof...(Maps));
    using Base = FxBaseModule<1, 1, Block, kMacros, float>;
    using Inner = X;

    static_assert(kMacros >= 1 && kMacros <= 8, "one to eight macros");
    static_assert(((Maps::kMacro >= 0 && Maps::kMacro < kMacros) && ...), "macro index out of range");
    static_assert(((Maps::kTarget >= 0 && Maps::kTarget < X::kNumParams) && ...), "target out of range");

    template <class... Args>
    explicit MacroModule(Args&&... args) : Base(MacroRows(kMacros)), inner(static_cast<Args&&>(args)...)
    {
    }

    // The macro copy: each changed macro is written into its target with the
    // target's changed flag set.
    void CopyMacros() noexcept { (CopyOne<Maps>(), ...); }

    X inner;

private:
    template <class M>
    void CopyOne() noexcept
    {
        if (this->changed[M::kMacro] != 0) {
            inner.values[M::kTarget] = this->values[M::kMacro];
            inner.changed[M::kTarget] = 1;
        }
    }
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

// Index of the tempo macro of the phaser, flanger and delay wrappers.
inline constexpr int kTempoMacro = 4;

// X must implement IQuirvFXModule (normally a QuirvFX<DSP>-derived class).
template <int Block, class X, class... Maps>
class MacroQuirvFXModule : public fw_dsp::MacroModule<Block, X, Maps...>, public IQuirvFXModule {
public:
    using Macro = fw_dsp::MacroModule<Block, X, Maps...>;
    using Macro::Macro;
    static constexpr int kMacros = Macro::kMacros;

    void Init() override
    {
        Macro::SetAllChanged(true);
        Macro::LoadRowDefaults();
        Macro::Init();
        this->inner.Init();
    }
    void Reset() override
    {
        Macro::Reset();
        this->inner.Reset();
    }
    void Process(float* const* inputs, float* const* outputs) override { this->inner.Process(inputs, outputs); }
    void ProcessParams() override
    {
        Macro::CopyMacros();
        Macro::ClearChanged();
        this->inner.ProcessParams();
    }
    void Activate() override
    {
        Macro::SetAllChanged(true);
        Macro::LoadRowDefaults();
        Macro::Init();
        this->inner.Activate();
    }
    bool IsInUse() override { return inUse != 0; }
    bool HasFourthMacro() override { return kMacros >= 4 && this->inner.HasFourthMacro(); }
    void LoadDefaults() override { Macro::LoadRowDefaults(); }
    void SetParam(int index, std::uint16_t value) override
    {
        if (index >= 0 && index < kMacros)
            this->values[index] = value;
    }
    void SetParamChanged(int index, bool flag) override
    {
        if (index >= 0 && index < kMacros)
            this->changed[index] = flag ? 1 : 0;
    }
    void SetMode(bool selfMode) override { this->inner.SetMode(selfMode); }
};

}  // namespace Korvane::quirvel_fx
