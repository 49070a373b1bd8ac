#include "voicematrix/ModulationMatrix.h"

#include "params/ParamEnums.h"
#include "voicematrix/PitchComputer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Korvane::quirvel_main {

namespace {

using E = Korvane::Processor::eSynthParams;
constexpr int K(E e) noexcept { return static_cast<int>(e); }

// Amplitude destinations in accumulator order.
constexpr int kAmpDest[4] = {K(E::Vca_Mod), K(E::MxDst_CycEnv_Amp), K(E::MxDst_LFO1_Amp), K(E::MxDst_LFO2_Amp)};

constexpr int AmpIndex(int k) noexcept
{
    for (int d = 0; d < 4; ++d)
        if (kAmpDest[d] == k)
            return d;
    return -1;
}

constexpr bool LastLayerOnly(int k) noexcept { return k >= K(E::Vcf_Cutoff) && k <= K(E::Vcf_EnvAmount); }

constexpr std::int32_t Clamp(std::int32_t x, std::int32_t lo, std::int32_t hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

inline std::int16_t Sat(std::int64_t x) noexcept { return ModulationMatrix::Sat16(x); }

// dst + x saturated; x is at most 2^30 in size, so the sum fits 32 bits.
inline void AddSat(std::int16_t& dst, std::int32_t x) noexcept
{
    dst = static_cast<std::int16_t>(Clamp(static_cast<std::int32_t>(dst) + x, -32768, 32767));
}

// Choice index floor((mul x v + add) / 32768), kept inside 0..n-1 for values
// that modulation pushed beyond the parameter's range.
constexpr int Choice(std::int16_t v, std::int32_t mul, std::int32_t add, int n) noexcept
{
    const std::int32_t x = mul * v + add;
    if (x < 0)
        return 0;
    const int idx = static_cast<int>(x / 32768);
    return idx >= n ? n - 1 : idx;
}

// Float to a Q15 int16, truncated, saturated.
inline std::int32_t ToQ15(float v) noexcept
{
    const float x = v * 32767.0f;
    if (!(x > -32768.0f))
        return x != x ? 0 : -32768;
    if (x > 32767.0f)
        return 32767;
    return static_cast<std::int32_t>(x);
}

inline std::int32_t CycEnvQ15(const MatrixLayerSources& s) noexcept
{
    if (s.cycEnvAdsrMode)
        return ToQ15(static_cast<float>(s.cycEnvAdsr) / 32768.0f);
    return ToQ15(s.cycEnv);
}

constexpr float kFixedKeys[12] = {0.0f, 64.0f, -64.0f, 0.0f, 32.0f, -32.0f, 12.8f, -51.2f, 51.2f, -12.8f, 38.4f, -38.4f};

inline float KeyCurve(float p) noexcept
{
    if (p < 36.0f)
        return p * 0.35555556f - 64.0f;
    if (p < 84.0f)
        return (p - 36.0f) * 2.1333334f - 51.2f;
    return (p - 84.0f) * 0.29767442f + 51.2f;
}

// Outputs of C matrix columns for one layer: the seven source rows times the
// amounts (Q14, read >> 2), where column c's amount of row r sits at
// amounts[C * r + c]. A row value is at most 2^15 and an amount at most 2^13
// in size, so seven products stay below 2^31 and sum in 32 bits; the sum
// limited to +-2^27 and taken >> 12 is the same as the sum >> 12 saturated.
template <int C>
inline void ColumnOutsScalar(const std::int16_t* row, const std::int16_t* amounts, std::int16_t* out) noexcept
{
    std::int32_t acc[C] = {};
    for (int r = 0; r < ModulationMatrix::kRows; ++r) {
        const std::int32_t s = row[r];
        const std::int16_t* a = amounts + C * r;
        for (int c = 0; c < C; ++c)
            acc[c] += s * static_cast<std::int32_t>(a[c] >> 2);
    }
    for (int c = 0; c < C; ++c)
        out[c] = static_cast<std::int16_t>(Clamp(acc[c] >> 12, -32768, 32767));
}

#if defined(__SSE2__)
// The same sums four or eight columns at a time: the 16 x 16-bit products
// are formed exactly from their low and high halves and widened to 32 bits.
inline __m128i Products(__m128i s, __m128i a, bool high) noexcept
{
    const __m128i lo = _mm_mullo_epi16(s, a);
    const __m128i hi = _mm_mulhi_epi16(s, a);
    return high ? _mm_unpackhi_epi16(lo, hi) : _mm_unpacklo_epi16(lo, hi);
}

// Sum >> 12 saturated to int16 (the saturating pack).
inline __m128i Outputs(__m128i acc0, __m128i acc1) noexcept
{
    return _mm_packs_epi32(_mm_srai_epi32(acc0, 12), _mm_srai_epi32(acc1, 12));
}

// The four fixed columns (amounts at stride 4).
inline void FixedColumnOuts(const std::int16_t* row, const std::int16_t* amounts, std::int16_t* out) noexcept
{
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < ModulationMatrix::kRows; ++r) {
        const __m128i s = _mm_set1_epi16(row[r]);
        const __m128i a = _mm_srai_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(amounts + 4 * r)), 2);
        acc = _mm_add_epi32(acc, Products(s, a, false));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), Outputs(acc, acc));
}

// The nine assignable columns (amounts at stride 9): eight in vectors, the
// last one in scalar.
inline void AssignColumnOuts(const std::int16_t* row, const std::int16_t* amounts, std::int16_t* out) noexcept
{
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    std::int32_t last = 0;
    for (int r = 0; r < ModulationMatrix::kRows; ++r) {
        const __m128i s = _mm_set1_epi16(row[r]);
        const __m128i a = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(amounts + 9 * r)), 2);
        acc0 = _mm_add_epi32(acc0, Products(s, a, false));
        acc1 = _mm_add_epi32(acc1, Products(s, a, true));
        last += static_cast<std::int32_t>(row[r]) * static_cast<std::int32_t>(amounts[9 * r + 8] >> 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Outputs(acc0, acc1));
    out[8] = static_cast<std::int16_t>(Clamp(last >> 12, -32768, 32767));
}
#else
inline void FixedColumnOuts(const std::int16_t* row, const std::int16_t* amounts, std::int16_t* out) noexcept
{
    ColumnOutsScalar<4>(row, amounts, out);
}
inline void AssignColumnOuts(const std::int16_t* row, const std::int16_t* amounts, std::int16_t* out) noexcept
{
    ColumnOutsScalar<9>(row, amounts, out);
}
#endif

const voice_trig_t kIdleSlot{};

} // namespace

void ModulationMatrix::SetVoices(IVoiceLink* const voices[6]) noexcept
{
    for (int v = 0; v < 6; ++v)
        voices_[v] = voices[v];
}

void ModulationMatrix::ApplyMatrix(std::int16_t* synth, const std::int16_t* prevSynth, std::int16_t* shaper,
                                   const std::int16_t* prevShaper, const TriggerLayerBytes& bytes,
                                   const MatrixSources& sources, bool paraphonic) noexcept
{
    auto cur = [&](int i, int j) { return synth + i * kBlockValues + j * kLayerValues; };
    auto prev = [&](int i, int j) { return prevSynth + i * kBlockValues + j * kLayerValues; };
    auto slot = [&](int l) -> const voice_trig_t& { return slots_ != nullptr ? slots_[l] : kIdleSlot; };
    auto velocity = [&](int l) -> std::int32_t {
        const std::int32_t v = slot(l).velocity;
        return v > 127 ? 127 : v;
    };

    const std::int16_t* c00 = cur(0, 0);
    const std::int16_t* p00 = prev(0, 0);
    const int latestV = bytes.latestSlot % 6;
    const int latestJ = (bytes.latestSlot / 6) & 1;
    const int legatoV = bytes.legatoStartSlot % 6;
    const int legatoJ = (bytes.legatoStartSlot / 6) & 1;

    // 1. Shared sources.
    const int lfoIdx[2] = {Choice(c00[K(E::LFO1_Retrig)], 16, 3, 8), Choice(c00[K(E::LFO2_Retrig)], 16, 3, 8)};
    bool lfoShared[2];
    float lfoSharedValue[2] = {0.0f, 0.0f};
    for (int n = 0; n < 2; ++n) {
        lfoShared[n] = true;
        if (lfoIdx[n] == 0 || lfoIdx[n] == 2)
            lfoSharedValue[n] = sources.layer[0][0].lfo[n];
        else if (lfoIdx[n] == 3)
            lfoSharedValue[n] = sources.layer[legatoV][legatoJ].lfo[n];
        else
            lfoShared[n] = false;
    }
    const int cycMode = Choice(c00[K(E::CycEnv_Mode)], 6, 1, 3);
    const int cycSource = Choice(c00[K(E::CycEnv_RetrigSrc)], 10, 2, 5);
    bool cycShared = true;
    std::int32_t cycSharedValue = 0;
    if (cycMode == 1 || cycSource == 1)
        cycSharedValue = CycEnvQ15(sources.layer[0][0]);
    else if (cycSource == 2)
        cycSharedValue = CycEnvQ15(sources.layer[legatoV][legatoJ]);
    else
        cycShared = false;

    const std::int16_t controller = prevShaper[33];
    const std::int32_t vibrato = [&] {
        float v = sources.vibrato;
        if (!(v > -1.0f))
            v = -1.0f;
        if (v > 1.0f)
            v = 1.0f;
        return static_cast<std::int32_t>((v + 1.0f) * 32766.0f);
    }();

    // Assignable columns with a destination: their outputs are worked out
    // with the fixed ones.
    bool assignUsed = false;
    for (int c = 0; c < 9; ++c) {
        const auto code = static_cast<std::uint16_t>(p00[K(E::Mx_ColId_0) + c]);
        assignUsed = assignUsed || (code >= kSynthDest && code < kSynthDest + kLayerValues) ||
                     (code >= kGlobalDest && code < kGlobalDest + 31);
    }
    std::int16_t assignOut[kVoices][2][9];

    // 2. Sources and fixed columns per voice and layer.
    for (int i = 0; i < kVoices; ++i) {
        for (int j = 0; j < 2; ++j) {
            std::int16_t* b = cur(i, j);
            const std::int16_t* pb = prev(i, j);
            const int l = paraphonic ? i + 6 * j : i;
            const voice_trig_t& t = slot(l);
            const std::int32_t vel = velocity(l);
            const MatrixLayerSources& src = sources.layer[i][j];
            std::int16_t* row = rows_[i][j];

            // 2.1 one-shot LFOs follow the retrigger mode.
            b[K(E::LFO1_Loop)] = Choice(b[K(E::LFO1_Retrig)], 16, 3, 8) == 4 ? 32767 : 0;
            b[K(E::LFO2_Loop)] = Choice(b[K(E::LFO2_Retrig)], 16, 3, 8) == 4 ? 32767 : 0;

            // 2.2 source rows 1, 0, 2, 3, 4, 5, 6.
            {
                const std::int32_t vs = pb[K(E::VeloMod_Env)];
                const std::int32_t e = ((vs * vel) >> 7) - vs + 16383;
                row[1] = Sat((static_cast<std::int64_t>(e) * src.adsr) >> 14);
            }
            {
                const std::int32_t q = cycShared ? cycSharedValue : CycEnvQ15(src);
                row[0] = Sat((static_cast<std::int64_t>(q) * Clamp(pb[K(E::MxDst_CycEnv_Amp)], 0, 16383)) >> 14);
            }
            for (int n = 0; n < 2; ++n) {
                const std::int32_t q = ToQ15(lfoShared[n] ? lfoSharedValue[n] : src.lfo[n]);
                const int amp = n == 0 ? K(E::MxDst_LFO1_Amp) : K(E::MxDst_LFO2_Amp);
                row[2 + n] = Sat((static_cast<std::int64_t>(q) * Clamp(pb[amp], 0, 16383)) >> 14);
            }
            {
                const std::int32_t v256 = vel * 256;
                const std::int32_t at = Clamp(voicetrig::Aftertouch(t), 0, 32767);
                switch (Choice(b[K(E::Mx_VeloAt)], 6, 1, 3)) {
                case 0:
                    row[4] = Sat(v256);
                    break;
                case 1:
                    row[4] = Sat(at);
                    break;
                default:
                    row[4] = Sat((((32767 - v256) * at) >> 15) + v256);
                    break;
                }
            }
            row[5] = Sat(2 * static_cast<std::int32_t>(controller));
            {
                float h = 0.0f;
                switch (Choice(b[K(E::Kbd_Src)], 8, 1, 4)) {
                case 0:
                    h = src.notePitch - 60.0f;
                    break;
                case 1:
                    h = KeyCurve(src.notePitch);
                    break;
                case 2:
                    if (voicetrig::Kind(t) == kTrigAttack && (paraphonic || j == 0)) {
                        random_ = random_ * 196314165u + 907633515u;
                        randomKey_[l] = static_cast<std::int16_t>(static_cast<std::uint16_t>(random_ & 0xFFFFu));
                    }
                    h = static_cast<float>(randomKey_[l]) * 0.0019531846f;
                    break;
                default:
                    h = kFixedKeys[l];
                    break;
                }
                if (!(h > -64.0f))
                    h = h != h ? 0.0f : -64.0f;
                if (h > 64.0f)
                    h = 64.0f;
                row[6] = Sat(static_cast<std::int32_t>(h * 511.98438f));
            }

            // 2.3 amplitude destinations start from full level.
            for (int d : kAmpDest)
                b[d] = 16383;
            b[K(E::Vibrato_Amount_Global)] = b[K(E::Vibrato_On)] != 0 ? controller : std::int16_t{0};

            // 2.4 envelope times scaled by the note's aux word (Q14).
            const std::int32_t aux = bytes.aux[i][j];
            b[K(E::Env_Decay)] = Sat((Clamp(b[K(E::Env_Decay)], 0, 16383) * aux) >> 14);
            b[K(E::Env_Release)] = Sat((Clamp(b[K(E::Env_Release)], 0, 16383) * aux) >> 14);

            // 2.5 fixed columns, and the assignable columns applied in step 4.
            FixedColumnOuts(row, pb + K(E::Mx_Dot_0), fixedOut_[i][j]);
            if (assignUsed)
                AssignColumnOuts(row, pb + K(E::Mx_AssignDot_0), assignOut[i][j]);

            // 2.6 pitch and vibrato inputs of oscillator slot j.
            if (voices_[i] != nullptr) {
                std::int32_t q = (fixedOut_[i][paraphonic ? j : 0][0] >> 1) + 16383;
                if (q < 0)
                    q = 0;
                const auto pitch = static_cast<std::uint16_t>(2 * q);
                const auto vib = static_cast<std::uint16_t>(vibrato);
                PitchComputer& pc = voices_[i]->OscPitchComputer(j);
                if (!sentValid_ || pitch != sentPitch_[i][j])
                    pc.SetParam(PitchComputerParams::kPitchMod, pitch);
                if (!sentValid_ || vib != sentVibrato_[i][j])
                    pc.SetParam(PitchComputerParams::kVibratoSignal, vib);
                sentPitch_[i][j] = pitch;
                sentVibrato_[i][j] = vib;
            }

            // 2.7 fixed columns 1 to 3.
            AddSat(b[K(E::Osc1_Param1)], fixedOut_[i][j][1] >> 1);
            AddSat(b[K(E::Osc1_Param2)], fixedOut_[i][j][2] >> 1);
            AddSat(b[K(E::Vcf_Cutoff)], fixedOut_[i][j][3] >> 1);

            // 2.8 filter envelope.
            if (!paraphonic) {
                const std::int32_t ve = pb[K(E::VeloMod_EnvAmount)];
                const std::int32_t e = ((ve * vel) >> 7) - ve + 16383;
                const std::int32_t a = Clamp(pb[K(E::Vcf_EnvAmount)], -16383, 16383);
                const std::int32_t env = Sat((static_cast<std::int64_t>(e) * a) >> 13);
                AddSat(b[K(E::Vcf_Cutoff)], (env * row[1]) >> 16);
            }

            // 2.9 velocity on envelope times.
            const std::int32_t n = (static_cast<std::int32_t>(pb[K(E::VeloMod_Time)]) * vel) >> 8;
            AddSat(b[K(E::Env_Decay)], n);
            AddSat(b[K(E::Env_Release)], n);

            // 2.10 amplifier velocity factor (Q14).
            const std::int32_t vca = pb[K(E::VeloMod_VCA)];
            gain_[i][j] = ((vca * vel) >> 7) - vca + 16383;
        }

        if (paraphonic) {
            const int L = bytes.lastLayer[i] & 1;
            const std::int32_t m = rows_[i][0][1] > rows_[i][1][1] ? rows_[i][0][1] : rows_[i][1][1];
            const std::int16_t* pL = prev(i, L);
            const std::int32_t ve = pL[K(E::VeloMod_EnvAmount)];
            const std::int32_t e = ((ve * velocity(i + 6 * L)) >> 7) - ve + 16383;
            const std::int32_t a = Clamp(pL[K(E::Vcf_EnvAmount)], -16383, 16383);
            const std::int32_t env = Sat((static_cast<std::int64_t>(e) * a) >> 13);
            AddSat(cur(i, L)[K(E::Vcf_Cutoff)], (m * env) >> 16);
        }
    }
    sentValid_ = true;

    // 3. Amplitude accumulators start from zero.
    for (int i = 0; i < kVoices; ++i)
        for (int j = 0; j < 2; ++j)
            for (int d = 0; d < 4; ++d)
                depth_[i][j][d] = columnSum_[i][j][d] = routeSum_[i][j][d] = 0;

    // A value added to synth destination k of every voice and layer
    // (`value(i, j)`), or of the last layer only for the filter destinations.
    auto addSynth = [&](int k, auto value) {
        if (LastLayerOnly(k)) {
            for (int i = 0; i < kVoices; ++i) {
                const int j = bytes.lastLayer[i] & 1;
                AddSat(cur(i, j)[k], value(i, j));
            }
        } else {
            for (int i = 0; i < kVoices; ++i) {
                AddSat(cur(i, 0)[k], value(i, 0));
                AddSat(cur(i, 1)[k], value(i, 1));
            }
        }
    };

    // 4. Assignable columns.
    for (int c = 0; c < 9; ++c) {
        const auto code = static_cast<std::uint16_t>(p00[K(E::Mx_ColId_0) + c]);
        const int first = K(E::Mx_AssignDot_0) + c;
        if (code >= kSynthDest && code < kSynthDest + kLayerValues) {
            const int k = code - kSynthDest;
            const int amp = AmpIndex(k);
            if (amp >= 0) {
                // Depth: the bipolar rows (LFOs, keyboard) count with their
                // size, the others with their positive part.
                auto pos = [](std::int32_t a) { return a > 0 ? a : 0; };
                auto mag = [](std::int32_t a) { return a < 0 ? -a : a; };
                for (int i = 0; i < kVoices; ++i)
                    for (int j = 0; j < 2; ++j) {
                        const std::int16_t* a = prev(i, j) + first;
                        const std::int32_t depth = pos(a[0]) + pos(a[9]) + mag(a[18]) + mag(a[27]) + pos(a[36]) +
                                                   pos(a[45]) + mag(a[54]);
                        columnSum_[i][j][amp] += assignOut[i][j][c] >> 1;
                        depth_[i][j][amp] += depth;
                    }
            } else {
                addSynth(k, [&](int i, int j) { return static_cast<std::int32_t>(assignOut[i][j][c] >> 1); });
            }
        } else if (code >= kGlobalDest && code < kGlobalDest + 31) {
            const int k = code - kGlobalDest;
            AddSat(shaper[k], assignOut[latestV][latestJ][c] >> 1);
        }
    }

    // 5, 6. Macros and controller routes: amount A x value V >> 14.
    auto route = [&](int amountPos, int destPos, int valuePos) {
        const std::int32_t A = p00[amountPos];
        const auto code = static_cast<std::uint16_t>(p00[destPos]);
        // A x V is at most 2^30 in size.
        auto product = [&](int i, int j) {
            return Clamp((A * static_cast<std::int32_t>(prev(i, j)[valuePos])) >> 14, -32768, 32767);
        };
        if (code >= kSynthDest && code < kSynthDest + kLayerValues) {
            const int k = code - kSynthDest;
            const int amp = AmpIndex(k);
            if (amp >= 0) {
                const std::int32_t depth = Clamp(A, 0, 32767);
                for (int i = 0; i < kVoices; ++i)
                    for (int j = 0; j < 2; ++j) {
                        depth_[i][j][amp] += depth;
                        routeSum_[i][j][amp] += product(i, j);
                    }
            } else {
                addSynth(k, product);
            }
        } else if (code >= kGlobalDest && code < kGlobalDest + 31) {
            AddSat(shaper[code - kGlobalDest], product(latestV, latestJ));
        }
    };
    for (int m = 0; m < 2; ++m)
        for (int n = 0; n < 4; ++n)
            route(K(E::Macro1_Amount_0) + 4 * m + n, K(E::Macro1_Dest_0) + 4 * m + n, K(E::Macro1_Value) + m);
    for (int n = 0; n < 5; ++n)
        route(K(E::MxCtrl_Amount_0) + n, K(E::MxCtrl_Dest_0) + n, K(E::MxCtrl_Value_0) + n);

    // 7. Offset routes from the previous shaper block.
    for (int n = 0; n < 4; ++n) {
        const auto code = static_cast<std::uint16_t>(prevShaper[166 + n]);
        const std::int32_t amount = prevShaper[170 + n];
        if (code >= kSynthDest && code < kSynthDest + kLayerValues)
            addSynth(code - kSynthDest, [&](int, int) { return amount; });
        else if (code >= kGlobalDest && code < kGlobalDest + 31)
            AddSat(shaper[code - kGlobalDest], amount);
        else if (code == kOffsetController)
            AddSat(shaper[33], amount);
        else if (code == kOffsetBend)
            AddSat(shaper[32], amount);
    }

    // 8. AHR para envelope pair.
    for (int i = 0; i < kVoices; ++i) {
        prevAhrAttack_[i] = ahrAttack_[i];
        prevAhrRelease_[i] = ahrRelease_[i];
        const std::int16_t a0 = cur(i, 0)[K(E::Env_Attack)];
        const std::int16_t a1 = cur(i, 1)[K(E::Env_Attack)];
        const std::int16_t r0 = cur(i, 0)[K(E::Env_Release)];
        const std::int16_t r1 = cur(i, 1)[K(E::Env_Release)];
        ahrAttack_[i] = a0 < a1 ? a0 : a1;
        ahrRelease_[i] = r0 > r1 ? r0 : r1;
    }

    // 9. Amplitude destinations become levels; 10. the amplifier.
    for (int i = 0; i < kVoices; ++i)
        for (int j = 0; j < 2; ++j) {
            std::int16_t* b = cur(i, j);
            for (int d = 0; d < 4; ++d) {
                const std::int32_t v = columnSum_[i][j][d] + (b[kAmpDest[d]] - Clamp(depth_[i][j][d], 0, 16383)) +
                                       routeSum_[i][j][d];
                b[kAmpDest[d]] = static_cast<std::int16_t>(Clamp(v, 0, 16383));
            }
            const std::int32_t env = Sat((static_cast<std::int64_t>(rows_[i][j][1]) * gain_[i][j]) >> 15);
            b[K(E::Vca_Mod)] = static_cast<std::int16_t>(Clamp((env * b[K(E::Vca_Mod)]) >> 14, 0, 16383));
        }

    // 11. Shared sources take the settings of the latest note.
    std::int16_t* b00 = cur(0, 0);
    const std::int16_t* bl = cur(latestV, latestJ);
    auto copy = [&](E e) { b00[K(e)] = bl[K(e)]; };
    if (lfoShared[0]) {
        copy(E::LFO1_Wave);
        copy(E::LFO1_Rate);
        copy(E::LFO1_RateSync);
    }
    if (lfoShared[1]) {
        copy(E::LFO2_Wave);
        copy(E::LFO2_Rate);
        copy(E::LFO2_RateSync);
    }
    if (cycShared) {
        copy(E::CycEnv_Rise);
        copy(E::CycEnv_Hold);
        copy(E::CycEnv_Fall);
    }
}

} // namespace Korvane::quirvel_main
