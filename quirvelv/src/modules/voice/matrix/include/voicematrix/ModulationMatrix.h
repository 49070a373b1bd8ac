#pragma once
// The voice engine's modulation matrix, once per voice block at the start of
// the parameter distribution. It computes seven source rows per voice layer
// (cycling envelope, envelope, LFO 1, LFO 2, velocity/aftertouch, controller,
// keyboard), multiplies them by the matrix amounts and adds the results into
// the current synth block; it also applies the macros, controller routes and
// offset routes, the velocity sensitivities, the filter envelope amount, and
// turns the amplitude destinations into levels.
//
// All arithmetic is int16 fixed point: sources in Q15, amounts in Q14, sums in
// 32 bits, and every value written back into a 16-bit field is saturated to
// -32768..32767 (never wrapped).

#include <cstdint>

#include "voicematrix/TriggerMatrix.h"
#include "voicematrix/VoiceLink.h"
#include "voicematrix/VoiceTrig.h"

namespace Korvane::quirvel_main {

// Source values of one voice layer, gathered by the voice engine before the
// matrix runs.
struct MatrixLayerSources
{
    float lfo[2] = {0.0f, 0.0f};     // LFO 1, LFO 2 outputs
    std::int16_t adsr = 0;           // ADSR envelope output (Q15)
    float cycEnv = 0.0f;             // cycling envelope output in its cycle modes
    std::int16_t cycEnvAdsr = 0;     // its inner ADSR output (envelope mode)
    bool cycEnvAdsrMode = false;     // envelope mode: the inner ADSR is the source
    float notePitch = 60.0f;         // the layer's note in semitones (pitch engine)
};

struct MatrixSources
{
    MatrixLayerSources layer[6][2];  // [voice][layer]
    float vibrato = 0.0f;            // vibrato generator output, -1..1
};

class ModulationMatrix
{
public:
    static constexpr int kVoices = 6;
    static constexpr int kBlockValues = 448;   // per voice, 224 per layer
    static constexpr int kLayerValues = 224;
    static constexpr int kShaperValues = 178;
    static constexpr int kRows = 7;
    static constexpr std::uint32_t kRandomSeed = 305419896u;

    // Destination codes.
    static constexpr std::uint16_t kSynthDest = 0x1000;
    static constexpr std::uint16_t kGlobalDest = 0x2000;
    static constexpr std::uint16_t kOffsetController = 0x3000; // shaper value 33
    static constexpr std::uint16_t kOffsetBend = 0x3001;       // shaper value 32

    ModulationMatrix() noexcept = default;

    void SetVoices(IVoiceLink* const voices[6]) noexcept;
    void SetVoice(int v, IVoiceLink* voice) noexcept
    {
        voices_[v] = voice;
        last_.valid = false;
    }
    void SetNoteSlots(const voice_trig_t* slots) noexcept
    {
        slots_ = slots;
        last_.valid = false;
    }

    // Adds this block's modulation to `synth` (6 x 448 values) and to the
    // global values 0..30 and 32..33 of `shaper`; writes the pitch and vibrato
    // inputs of the pitch computers.
    void ApplyMatrix(std::int16_t* synth, const std::int16_t* prevSynth, std::int16_t* shaper,
                     const std::int16_t* prevShaper, const TriggerLayerBytes& bytes,
                     const MatrixSources& sources, bool paraphonic) noexcept;

    // Per-voice pair for the AHR para envelope and the pair of the previous block.
    std::int16_t ShorterAttack(int v) const noexcept { return ahrAttack_[v]; }
    std::int16_t LongerRelease(int v) const noexcept { return ahrRelease_[v]; }
    std::int16_t PrevShorterAttack(int v) const noexcept { return prevAhrAttack_[v]; }
    std::int16_t PrevLongerRelease(int v) const noexcept { return prevAhrRelease_[v]; }

    // Source row r of voice v, layer j, as computed in the last block. After
    // a call that gave the result of the one before it again, the rows no
    // column reads are worked out here, from the sources that call was
    // given: those must still hold what they held then.
    std::int16_t Row(int v, int j, int r) const noexcept
    {
        if (rowsStale_)
            MaterializeRows();
        return rows_[v][j][r];
    }
    // Fixed column outputs of the last block.
    std::int16_t FixedOut(int v, int j, int c) const noexcept { return fixedOut_[v][j][c]; }
    // Random keyboard value of layer l (0..11).
    std::int16_t RandomKey(int l) const noexcept { return randomKey_[l]; }
    std::uint32_t RandomState() const noexcept { return random_; }
    std::uint16_t SentPitch(int v, int osc) const noexcept { return sentPitch_[v][osc]; }
    std::uint16_t SentVibrato(int v, int osc) const noexcept { return sentVibrato_[v][osc]; }

    // A call with the inputs of the last call that worked the matrix out
    // gives that call's result again without working it out (see
    // ApplyMatrix). false: every call works it out (the path the shortcut
    // is checked against).
    bool repeatShortcut = true;
    // Calls that gave the last result again.
    std::uint64_t repeatedCalls = 0;
    // What the caller vouches for about the next call's blocks, so that the
    // call need not compare them: `synth` holds what the latest call was
    // given as its synth block (before that call added its modulation),
    // `prevSynth` what it was given as its previous block. Taken and cleared
    // by the next call.
    struct SameBlocks {
        bool synth = false;
        bool prevSynth = false;
    };
    SameBlocks sameAsLatestCall;
    // Calls so far, and whether the latest gave the result of the one before
    // it again (its synth block and the one it was given as the previous
    // block are that call's).
    std::uint64_t Calls() const noexcept { return calls_; }
    bool LatestRepeated() const noexcept { return latestRepeated_; }
    // Whether the latest call gave the result of the one before it again and
    // that result is the previous block that call was given.
    bool LatestRepeatedItsPrevious() const noexcept { return latestRepeated_ && last_.outIsPrevIn; }
    // Makes a block that holds the latest call's result into the synth block
    // that call was given, moving only the words the matrix changed. Only
    // after a call that worked the matrix out or repeated.
    void PutBackLatestInput(std::int16_t* synth) const noexcept
    {
        for (int n = 0; n < last_.changedCount; ++n)
            synth[last_.changed[n]] = last_.synthIn[last_.changed[n]];
    }

    // Saturation of a 32-bit value into the int16 range.
    static constexpr std::int16_t Sat16(std::int64_t x) noexcept
    {
        return static_cast<std::int16_t>(x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
    }

private:
    // What the source rows of a call are worked out from.
    struct RowContext {
        const std::int16_t* synth = nullptr;
        const std::int16_t* prevSynth = nullptr;
        const voice_trig_t* slots = nullptr;
        const MatrixSources* sources = nullptr;
        bool paraphonic = false;
        std::int16_t controller = 0;
        bool lfoShared[2] = {false, false};
        float lfoSharedValue[2] = {0.0f, 0.0f};
        bool cycShared = false;
        std::int32_t cycSharedValue = 0;
    };
    static constexpr unsigned kAllRows = (1u << kRows) - 1;
    static RowContext MakeRowContext(const std::int16_t* synth, const std::int16_t* prevSynth,
                                     const std::int16_t* prevShaper, const TriggerLayerBytes& bytes,
                                     const MatrixSources& sources, bool paraphonic,
                                     const voice_trig_t* slots) noexcept;
    // Whether layer j of voice i takes a new random key in this call.
    static bool StartsRandomKey(const RowContext& c, int i, int j) noexcept;
    // The rows of `which` (bit r: row r) of voice i, layer j, into row.
    void SourceRows(const RowContext& c, int i, int j, std::int16_t* row, unsigned which) const noexcept;
    // The rows some column reads (bit r: row r), from a layer's amounts.
    static unsigned ReadRows(const std::int16_t* pb, bool assignUsed) noexcept;
    // Works out the rows a repeated call left to be worked out when asked for.
    void MaterializeRows() const noexcept;

    IVoiceLink* voices_[6] = {};
    const voice_trig_t* slots_ = nullptr;

    // The rows of the last call; while rowsStale_, those no column reads
    // are still to be worked out from last_ and the sources that call was
    // given (not copied: only Row reads them).
    mutable std::int16_t rows_[6][2][7] = {};
    mutable bool rowsStale_ = false;
    const MatrixSources* rowSources_ = nullptr;
    std::int16_t fixedOut_[6][2][4] = {};
    std::int32_t gain_[6][2] = {};

    std::int16_t randomKey_[12] = {};
    std::uint32_t random_ = kRandomSeed;
    std::uint16_t sentPitch_[6][2] = {};
    std::uint16_t sentVibrato_[6][2] = {};
    bool sentValid_ = false;
    std::int16_t ahrAttack_[6] = {};
    std::int16_t ahrRelease_[6] = {};
    std::int16_t prevAhrAttack_[6] = {};
    std::int16_t prevAhrRelease_[6] = {};

    // The inputs and the result of the last call that worked the matrix
    // out (the shaper's global values 0..33 are the ones it adds to).
    static constexpr int kGlobalValues = 34;
    static constexpr int kSlots = 12;
    struct LastCall {
        bool valid = false;
        bool paraphonic = false;
        bool slots = false;  // note slots were given
        std::int16_t synthIn[kVoices * kBlockValues] = {};
        std::int16_t prevSynthIn[kVoices * kBlockValues] = {};
        std::int16_t synthOut[kVoices * kBlockValues] = {};
        // The positions where synthOut differs from synthIn, in order.
        std::uint16_t changed[kVoices * kBlockValues] = {};
        int changedCount = 0;
        bool outIsPrevIn = false;  // synthOut equals prevSynthIn
        std::int16_t shaperIn[kGlobalValues] = {};
        std::int16_t shaperOut[kGlobalValues] = {};
        std::int16_t prevShaperIn[kShaperValues] = {};
        TriggerLayerBytes bytes;
        voice_trig_t slotsIn[kSlots] = {};
        unsigned readRows[kVoices][2] = {};  // the rows some column reads, per layer
    };
    LastCall last_;
    std::uint64_t calls_ = 0;
    bool latestRepeated_ = false;
};

} // namespace Korvane::quirvel_main
