// The modelled oscillator modes built on the engine adapter: virtual analog,
// waveshaper, two-operator FM, formants and chords.
#pragma once

#include "osccommon/OscMode.h"
#include "oscmodelled/ChordEngine.h"
#include "oscmodelled/FMEngine.h"
#include "oscmodelled/GrainEngine.h"
#include "oscmodelled/ModeledOsc.h"
#include "oscmodelled/VirtualAnalogEngine.h"
#include "oscmodelled/WaveshapingEngine.h"

namespace Korvane::fw_dsp {

// A modelled-engine kernel with its output gain (and limiter pre-gain and
// initial enveloped flag) taken from the mode.
template <int Block, int Rate, class EngineT, quirvel_main::OscModeId Id>
class ModeledOscOf : public ModeledOsc<Block, Rate, EngineT> {
public:
    // Only the descriptors and the gain for Id are passed on. The limiter pre-gain and enveloped
    // flag keep the adapter's defaults of 0, so Render skips the output limiter for these modes.
    explicit ModeledOscOf(const MappedParam* descriptors) noexcept
        : ModeledOsc<Block, Rate, EngineT>(descriptors, quirvel_main::OscModeGain(Id))
    {
    }
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

// The engine has a 32-float scratch area in the work buffer, so SetBuffer has to come before Init,
// which hands that buffer to the allocator.
template <int Block, int Rate>
class QuirvVirtualAnalog
    : public QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::VirtualAnalogEngine, OscModeId::VirtualAnalog>> {
public:
    using QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::VirtualAnalogEngine, OscModeId::VirtualAnalog>>::QuirvMode;
};

// The inherited constructors let the mode be built just like its QuirvMode base.
template <int Block, int Rate>
class QuirvWaveshaper
    : public QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::WaveshapingEngine, OscModeId::Waveshaper>> {
public:
    using QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::WaveshapingEngine, OscModeId::Waveshaper>>::QuirvMode;
};

// FMEngine::Reset is empty, so the adapter's Reset leaves the operator phases running.
template <int Block, int Rate>
class Quirv2OPFM : public QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::FMEngine, OscModeId::TwoOpFM>> {
public:
    using QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::FMEngine, OscModeId::TwoOpFM>>::QuirvMode;
};

// GrainEngine keeps its oscillators and filter state as plain members and has no pointer into the
// work buffer.
template <int Block, int Rate>
class QuirvFormants
    : public QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::GrainEngine, OscModeId::Formants>> {
public:
    using QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::GrainEngine, OscModeId::Formants>>::QuirvMode;
};

// The chord ratios live in the work buffer and take 11 x 4 floats, 176 bytes; a smaller buffer
// makes the allocator return null.
template <int Block, int Rate>
class QuirvChords : public QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::ChordEngine, OscModeId::Chords>> {
public:
    using QuirvMode<fw_dsp::ModeledOscOf<Block, Rate, modeled::ChordEngine, OscModeId::Chords>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
