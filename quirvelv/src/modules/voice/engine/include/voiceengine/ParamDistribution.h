// Once per voice block the engine parameter blocks (int16 engine values,
// modulated by the matrix first) become the unsigned 16-bit inputs of the
// voice engine's modules, each flagged when its source changed since the
// previous block.
//
// Every conversion saturates: a value outside its 16-bit field is limited
// to the field, never wrapped (a wrapped negative value would read as a
// large positive one).
#pragma once

#include <algorithm>
#include <cstdint>

#include "models/ShaperModel.h"
#include "voicematrix/ModulationMatrix.h"
#include "voicematrix/PitchEngine.h"
#include "voicematrix/TriggerMatrix.h"
#include "voicematrix/VibratoGenerator.h"
#include "voiceengine/AudioIn.h"
#include "voiceengine/Voice.h"
#include "voicesupport/VoiceSupport.h"

namespace Korvane::quirvel_main {

namespace dist {

inline constexpr int kLayerValues = 224;
inline constexpr int kVoiceValues = 448;
inline constexpr int kShaperValues = 178;

// Shaper block positions.
inline constexpr int kShaperPitchBend = 32;
inline constexpr int kShaperController = 33;
inline constexpr int kShaperFirstParam = 34;  // Shp1_Step_En_0
inline constexpr int kShaperMasterTune = 174;
inline constexpr int kShaperAudioMode = 175;
inline constexpr int kShaperAudioLevel = 176;
// Offsets inside one shaper's 65 values (Shp2 follows at +65).
inline constexpr int kShpEnable = 0;
inline constexpr int kShpSlope = 16;
inline constexpr int kShpAmp = 32;
inline constexpr int kShpCurve = 48;
inline constexpr int kShpLength = 64;
inline constexpr int kShpStride = 65;
inline constexpr int kShp1Rate = 164;
inline constexpr int kShp2Rate = 165;

// Conversions of an engine value v into a module input.
constexpr std::uint16_t X4(int v) noexcept { return static_cast<std::uint16_t>(std::clamp(v, 0, 16383) * 4); }
// v x 4 limited to the input range (a negative v reads as 0, a value past
// full scale as full scale).
constexpr std::uint16_t RawX4(int v) noexcept { return static_cast<std::uint16_t>(std::clamp(v * 4, 0, 65532)); }
constexpr std::uint16_t Bip(int v) noexcept { return static_cast<std::uint16_t>(std::clamp(v, -16383, 16383) * 2 + 32766); }
// v x 2 + 32766 limited to the input range.
constexpr std::uint16_t RawBip(int v) noexcept { return static_cast<std::uint16_t>(std::clamp(v * 2 + 32766, 0, 65532)); }
// Shaper model values: v x 2, saturated to int16.
constexpr std::int16_t X2(int v) noexcept { return static_cast<std::int16_t>(std::clamp(v * 2, -32768, 32767)); }
constexpr std::uint16_t Switch(bool on) noexcept { return on ? 65532 : 0; }

// Choice indices of an engine value (negative values count as 0).
constexpr int Choice(int v, int mul, int add) noexcept { return (mul * std::clamp(v, 0, 16383) + add) >> 15; }
constexpr int NoteModeIndex(int v) noexcept { return Choice(v, 8, 1); }
constexpr int UnisonModeIndex(int v) noexcept { return Choice(v, 6, 1); }
constexpr int RetrigIndex(int v) noexcept { return Choice(v, 16, 3); }
constexpr int WaveIndex(int v) noexcept { return Choice(v, 18, 4); }
constexpr int SyncIndex(int v) noexcept { return Choice(v, 54, 13); }
constexpr int GlideIndex(int v) noexcept { return Choice(v, 24, 5); }
constexpr int Osc1TypeChoice(int v) noexcept { return Choice(v, 48, 11); }

// The firmware values of the coded choices: the shared enumeration lookups
// of the parameter's model word, which is the engine value x 4.
inline std::uint16_t WaveCode(int v) noexcept { return quirvel_main::LfoWaveValue(X4(v)); }
inline std::uint16_t SyncCodeOf(int v) noexcept { return quirvel_main::SyncRateValue(X4(v)); }
inline std::uint16_t GlideCode(int v) noexcept { return quirvel_main::GlideValue(X4(v)); }
inline std::uint16_t Osc2Code(int v) noexcept { return quirvel_main::Osc1TypeValue(X4(v)); }

}  // namespace dist

// What the distribution reaches: the engine's module table.
struct EngineModuleTable {
    using Engine = PitchEngine<6, 32, 96000, 2>;
    using Triggers = TriggerMatrix<6, 32, 96000, 2>;

    EngineVoice* voices[6] = {};
    AudioIn<32>* audioIn = nullptr;
    Engine* pitchEngine = nullptr;
    Triggers* triggerMatrix = nullptr;
    VibratoGenerator<3000>* vibrato = nullptr;
    const voice_trig_t* noteSlots = nullptr;
    ShaperModel* shaperModels[2] = {};
    ModulationMatrix* matrix = nullptr;
    const MatrixSources* sources = nullptr;
};

class ParamDistribution {
public:
    // Runs the matrix on `synth` / `shaper`, then writes every module input.
    void DistributeParams(EngineModuleTable& m, std::int16_t* synth, const std::int16_t* prevSynth,
                          std::int16_t* shaper, const std::int16_t* prevShaper,
                          const TriggerLayerBytes& bytes) noexcept;

    bool Paraphonic() const noexcept { return paraphonic_; }
    bool Mono() const noexcept { return mono_; }
    int NoteMode() const noexcept { return noteMode_; }

    // Derived modes of a block, from voice 0's layer-0 values.
    static bool IsParaphonic(const std::int16_t* layer0) noexcept;
    static bool IsMono(const std::int16_t* layer0) noexcept;

    // Forgets which inputs the voices hold, so the next pass writes all of
    // them: for when the modules were brought back to their defaults.
    void ForgetRoutedVoices() noexcept;
    // Whether the routes of voice v were left out in the last pass (its
    // modules already held all they would have been given).
    bool VoiceRoutesLeftOut(int v) const noexcept { return leftOut_[v]; }

private:
    // What the last pass that wrote all of a voice's own routes took them
    // from, outside paraphonic mode: the voice's words, its last layer and
    // voice 0's two scale words.
    struct RoutedVoice {
        bool valid = false;
        std::uint8_t lastLayer = 0;
        std::int16_t scale[2] = {};
        std::int16_t words[dist::kVoiceValues] = {};
    };
    RoutedVoice routed_[6];
    bool leftOut_[6] = {};
    // The matrix's call count after the last pass's call (valid: that pass
    // called it).
    std::uint64_t matrixCalls_ = 0;
    bool matrixCallsValid_ = false;

    bool paraphonic_ = false;
    bool mono_ = false;
    int noteMode_ = 0;
    bool prevParaphonic_ = false;
    bool prevMono_ = false;
};

}  // namespace Korvane::quirvel_main
