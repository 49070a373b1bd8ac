// The placeholder effect that a slot holds until it has a type, or while the
// shared instance of its type belongs to another slot. It produces no signal
// of its own: what a slot outputs while it holds it is the slot's business.
#pragma once

#include "fx/common/BaseModule.h"
#include "fx/common/IQuirvFXModule.h"

namespace Korvane::fw_dsp {

template <int Block, int Rate>
class DummyFX : public FXModule<Block, Rate, 3> {
public:
    DummyFX() : FXModule<Block, Rate, 3>(ownRows) {}

private:
    MappedParam ownRows[3] = {};
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

template <int Block, int Rate>
class QuirvDummyFX final : public QuirvFX<fw_dsp::DummyFX<Block, Rate>, false> {
public:
    // Never in use, so any number of slots can hold placeholders.
    bool IsInUse() override { return false; }
    void Reset() override {}
    void Process(float* const*, float* const*) override {}
    void ProcessParams() override { this->ClearChanged(); }
    void Activate() override {}
};

}  // namespace Korvane::quirvel_fx
