// Interface of the oscillator-type modules that an oscillator slot drives,
// the adapter that turns a kernel (see OscModule.h) into such a module, and
// the silent placeholder every slot holds until a type is selected.
#pragma once

#include <cstdint>

#include "oscslot/OscModule.h"

namespace Korvane::quirvel_main {

// Every oscillator mode (wave oscillators, sample and granular players,
// modelled oscillators and the oscillator-2 processors) is driven through
// these fifteen operations, in this slot order.
class IQuirvModule {
public:
    virtual ~IQuirvModule() = default;

    // Defaults into the raw values, every changed flag raised, kernel Init.
    virtual void ResetParams() noexcept = 0;
    // Restarts the kernel (its state, not its parameters).
    virtual void Reset() noexcept = 0;
    // One block: `in` is the block the voice passes (oscillators ignore it),
    // `out` the 32-float output block.
    virtual void Process(const float* in, float* out) noexcept = 0;
    // The kernel turns its changed raw values into controls; the flags are cleared.
    virtual void ProcessParams() noexcept = 0;
    // True when the mode can advance by one block without computing it:
    // its state does not depend on the block it is given or on what it
    // wrote before. Skip then leaves the mode exactly as Process would
    // (used for voices whose output is not heard).
    virtual bool CanSkip() const noexcept { return false; }
    virtual void Skip() noexcept {}
    // Re-derives what depends on the tables and the work buffer once the
    // module became current.
    virtual void SelectTables() noexcept {}
    // Note on (true) or note off (false).
    virtual void Trigger(bool on) noexcept {}
    virtual void SetPitch(float frequency, float note) noexcept = 0;
    // True when SetPitch derives all it writes from its two arguments and
    // nothing else writes those fields: a second call with the arguments of
    // the last one then changes nothing and may be left out.
    virtual bool RepeatedPitchChangesNothing() const noexcept { return false; }
    // Start phase in cycles, 0..1.
    virtual void SetPhase(float phase) noexcept {}
    // Lends the slot's work buffer.
    virtual void SetBuffer(void* buffer, std::uint32_t bytes) noexcept {}
    // The engine's shared sample or wavetable data (null / 0 when none).
    virtual void SetData(const void* data, std::uint32_t bytes) noexcept {}
    // Defaults into the raw values; changed flags untouched.
    virtual void ReloadDefaults() noexcept = 0;
    virtual bool IsActive() const noexcept { return active_ != 0; }
    virtual void SetActive(bool active) noexcept { active_ = active ? 1 : 0; }
    // Raw value of slot parameter `index` (0..2).
    virtual void SetParam(int index, std::uint16_t value) noexcept = 0;
    // Changed flag(s) belonging to slot parameter `index` (0..2).
    virtual void SetParamChanged(int index, bool changed) noexcept = 0;
    // Tempo input of the tempo-synchronised modes (raw 0..65532 for 30 to
    // 240 BPM), its changed flag raised; the other modes have none.
    virtual void SetTempo(std::uint16_t raw) noexcept {}

    // Names under which the voice frame calls the same operations.
    void Prepare() noexcept { Reset(); }
    void ApplyParams() noexcept { ProcessParams(); }
    void Gate(bool on) noexcept { Trigger(on); }
    void SetResources(const void* data, std::uint32_t bytes) noexcept { SetData(data, bytes); }
    bool IsInUse() const noexcept { return IsActive(); }
    void SetInUse(bool inUse) noexcept { SetActive(inUse); }
    void Process(const float* in, float* out, const float* /*modulation*/) noexcept { Process(in, out); }

    // The module's type byte.
    std::uint8_t GetType() const noexcept { return type_; }
    void SetType(std::uint8_t type) noexcept { type_ = type; }

protected:
    std::uint8_t active_ = 0;
    std::uint8_t type_ = 0;
};

// A mode built from a kernel (a class derived from fw_dsp::OscModule or
// fw_dsp::FilterModule). The interface operations forward to the kernel's
// operations of the same name. Optional kernel members, used when present:
//   void SelectTables() noexcept;
//   void SetData(const void* data, std::uint32_t bytes) noexcept;
//   void SetSlotParam(int index, std::uint16_t value) noexcept;   // spread of a
//   void SetSlotParamChanged(int index, bool changed) noexcept;   // slot parameter
//   static constexpr bool kStoresActiveFlag = false;               // SetActive ignored
// Without the spread members, slot parameter i is kernel parameter i.
template <class Kernel>
class QuirvMode : public Kernel, public virtual IQuirvModule {
public:
    using Kernel::Kernel;

    void ResetParams() noexcept override
    {
        Kernel::CopyDefaults();
        Kernel::SetAllParamsChanged();
        Kernel::Init();
    }
    void Reset() noexcept override { Kernel::Reset(); }
    void Process(const float* in, float* out) noexcept override { Kernel::Process(in, out); }
    void ProcessParams() noexcept override
    {
        Kernel::ProcessParams();
        Kernel::ClearParamsChanged();
    }
    // Kernels offer the skip with a SkipBlock() member.
    bool CanSkip() const noexcept override { return requires(Kernel& k) { k.SkipBlock(); }; }
    void Skip() noexcept override
    {
        if constexpr (requires(Kernel& k) { k.SkipBlock(); })
            Kernel::SkipBlock();
    }
    void SelectTables() noexcept override
    {
        if constexpr (requires(Kernel& k) { k.SelectTables(); })
            Kernel::SelectTables();
    }
    void Trigger(bool on) noexcept override { Kernel::Trigger(on); }
    void SetPitch(float hz, float note) noexcept override { Kernel::SetPitch(hz, note); }
    // Kernels declare it with a constant kRepeatedPitchChangesNothing.
    bool RepeatedPitchChangesNothing() const noexcept override
    {
        if constexpr (requires { Kernel::kRepeatedPitchChangesNothing; })
            return Kernel::kRepeatedPitchChangesNothing;
        return false;
    }
    void SetPhase(float phase) noexcept override { Kernel::SetPhase(phase); }
    void SetBuffer(void* buffer, std::uint32_t bytes) noexcept override { Kernel::SetBuffer(buffer, bytes); }
    void SetData(const void* data, std::uint32_t bytes) noexcept override
    {
        if constexpr (requires(Kernel& k) { k.SetData(data, bytes); })
            Kernel::SetData(data, bytes);
    }
    void ReloadDefaults() noexcept override { Kernel::CopyDefaults(); }
    void SetActive(bool active) noexcept override
    {
        if constexpr (requires { Kernel::kStoresActiveFlag; }) {
            if constexpr (!Kernel::kStoresActiveFlag)
                return;
        }
        IQuirvModule::SetActive(active);
    }
    void SetParam(int index, std::uint16_t value) noexcept override
    {
        if constexpr (requires(Kernel& k) { k.SetSlotParam(index, value); })
            Kernel::SetSlotParam(index, value);
        else if (index >= 0 && index < Kernel::kParamCount)
            this->params_[index] = value;
    }
    void SetParamChanged(int index, bool changed) noexcept override
    {
        if constexpr (requires(Kernel& k) { k.SetSlotParamChanged(index, changed); })
            Kernel::SetSlotParamChanged(index, changed);
        else if (index >= 0 && index < Kernel::kParamCount)
            Kernel::SetParamChanged(index, changed);
    }
    // Kernels with a tempo input name its parameter kTempoParam; the slot's
    // parameters never reach it.
    void SetTempo(std::uint16_t raw) noexcept override
    {
        if constexpr (requires { Kernel::kTempoParam; }) {
            this->params_[Kernel::kTempoParam] = raw;
            Kernel::SetParamChanged(Kernel::kTempoParam, true);
        }
    }

    // Both bases know these names; callers of a concrete mode mean the interface's.
    using IQuirvModule::ApplyParams;
    using IQuirvModule::Prepare;
    using IQuirvModule::IsInUse;
    using IQuirvModule::SetInUse;
    using IQuirvModule::Process;
    using IQuirvModule::SetParam;
    using IQuirvModule::SetParamChanged;
};

// Kernel of the placeholder: renders nothing, so Process leaves the block it
// is given times the output gain 1.0; SetPitch keeps frequency and
// frequency / Rate.
template <int Block, int Rate>
class DefaultQuirvKernel : public fw_dsp::OscModule<Block, Rate, 3> {
public:
    DefaultQuirvKernel() noexcept : fw_dsp::OscModule<Block, Rate, 3>(ownDescriptors, 1.0f) {}
    DefaultQuirvKernel(const DefaultQuirvKernel&) = delete;
    DefaultQuirvKernel& operator=(const DefaultQuirvKernel&) = delete;

    void Render(const float*, float*) noexcept override {}

    // Linear over the unit range, default 0.
    fw_dsp::MappedParam ownDescriptors[3] = {};
};

// The placeholder: each slot embeds one and renders through it until the
// first type switch.
template <int Block, int Rate>
class DefaultQuirvModule : public QuirvMode<DefaultQuirvKernel<Block, Rate>> {
};

}  // namespace Korvane::quirvel_main
