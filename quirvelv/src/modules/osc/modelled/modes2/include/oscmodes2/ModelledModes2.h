// The oscillator modes speech, modal, Karplus string, noise and harmo.
// Speech and modal are engines behind the 48 kHz adapter; the other three are
// fixed-point kernels on the oscillator frame.
#pragma once

#include "osccommon/OscMode.h"
#include "oscmodelled/ModeledOsc.h"
#include "oscmodes2/Harmo.h"
#include "oscmodes2/KarplusStrong.h"
#include "oscmodes2/ModalEngine.h"
#include "oscmodes2/Noise.h"
#include "oscmodes2/SpeechEngine.h"

namespace Korvane::fw_dsp {

// Speech engine behind the adapter: output limiter with pre-gain 0.7.
template <int Block, int Rate>
class SpeechOsc : public ModeledOsc<Block, Rate, modeled::SpeechEngine> {
public:
    static constexpr float kLimiterPreGain = 0.7f;
    explicit SpeechOsc(const MappedParam* descriptors) noexcept
        : ModeledOsc<Block, Rate, modeled::SpeechEngine>(
              descriptors, quirvel_main::OscModeGain(quirvel_main::OscModeId::Speech), kLimiterPreGain)
    {
    }
};

// Modal engine behind the adapter: output limiter with pre-gain 1.0, the
// enveloped flag starts at 1.
template <int Block, int Rate>
class ModalOsc : public ModeledOsc<Block, Rate, modeled::ModalEngine> {
public:
    static constexpr float kLimiterPreGain = 1.0f;
    explicit ModalOsc(const MappedParam* descriptors) noexcept
        : ModeledOsc<Block, Rate, modeled::ModalEngine>(
              descriptors, quirvel_main::OscModeGain(quirvel_main::OscModeId::Modal), kLimiterPreGain, 1)
    {
    }
};

// The fixed-point kernels with the output gain of their mode.
template <int Block, int Rate>
class KarplusStrongOsc : public KarplusStrong<Block, Rate> {
public:
    explicit KarplusStrongOsc(const MappedParam* descriptors) noexcept
        : KarplusStrong<Block, Rate>(descriptors, quirvel_main::OscModeGain(quirvel_main::OscModeId::Karplus))
    {
    }
};

template <int Block, int Rate>
class NoiseOsc : public Noise<Block, Rate> {
public:
    explicit NoiseOsc(const MappedParam* descriptors) noexcept
        : Noise<Block, Rate>(descriptors, quirvel_main::OscModeGain(quirvel_main::OscModeId::Noise))
    {
    }
};

template <int Block, int Rate>
class HarmoOsc : public Harmo<Block, Rate> {
public:
    explicit HarmoOsc(const MappedParam* descriptors) noexcept
        : Harmo<Block, Rate>(descriptors, quirvel_main::OscModeGain(quirvel_main::OscModeId::Harmo))
    {
    }
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

template <int Block, int Rate>
class QuirvSpeech : public QuirvMode<fw_dsp::SpeechOsc<Block, Rate>> {
public:
    using QuirvMode<fw_dsp::SpeechOsc<Block, Rate>>::QuirvMode;
};

template <int Block, int Rate>
class QuirvModal : public QuirvMode<fw_dsp::ModalOsc<Block, Rate>> {
public:
    using QuirvMode<fw_dsp::ModalOsc<Block, Rate>>::QuirvMode;
};

template <int Block, int Rate>
class QuirvKarplus : public QuirvMode<fw_dsp::KarplusStrongOsc<Block, Rate>> {
public:
    using QuirvMode<fw_dsp::KarplusStrongOsc<Block, Rate>>::QuirvMode;
};

template <int Block, int Rate>
class QuirvNoise : public QuirvMode<fw_dsp::NoiseOsc<Block, Rate>> {
public:
    using QuirvMode<fw_dsp::NoiseOsc<Block, Rate>>::QuirvMode;
};

template <int Block, int Rate>
class QuirvHarmo : public QuirvMode<fw_dsp::HarmoOsc<Block, Rate>> {
public:
    using QuirvMode<fw_dsp::HarmoOsc<Block, Rate>>::QuirvMode;
};

}  // namespace Korvane::quirvel_main
