#include "voicematrix/ModulationMatrix.h"

#include <cstring>

#include "params/ParamEnums.h"
#include "voicematrix/PitchComputer.h"
#include "voicesupport/BlockOps.h"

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
// The same sums four or eight columns at a time, two rows per step: the
// amounts of rows r and r + 1 are interleaved and multiplied by the pair of
// row values, each 32-bit lane getting both products summed. No product
// reaches 2^30, so the pair sum is exact.
inline __m128i RowPair(std::int16_t r0, std::int16_t r1) noexcept
{
    return _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(r0)) |
                                           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r1)) << 16)));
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
    for (int r = 0; r < 6; r += 2) {
        // Rows r and r + 1: eight amounts in a row.
        const __m128i a = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(amounts + 4 * r)), 2);
        const __m128i pairs = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 8));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, RowPair(row[r], row[r + 1])));
    }
    const __m128i a6 = _mm_srai_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(amounts + 24)), 2);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a6, _mm_setzero_si128()), RowPair(row[6], 0)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), Outputs(acc, acc));
}

// The nine assignable columns (amounts at stride 9): eight in vectors, the
// last one in scalar.
inline void AssignColumnOuts(const std::int16_t* row, const std::int16_t* amounts, std::int16_t* out) noexcept
{
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    auto load = [&](int r) {
        return _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(amounts + 9 * r)), 2);
    };
    for (int r = 0; r < 6; r += 2) {
        const __m128i a0 = load(r);
        const __m128i a1 = load(r + 1);
        const __m128i s = RowPair(row[r], row[r + 1]);
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(a0, a1), s));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(a0, a1), s));
    }
    {
        const __m128i a6 = load(6);
        const __m128i zero = _mm_setzero_si128();
        const __m128i s = RowPair(row[6], 0);
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(a6, zero), s));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(a6, zero), s));
    }
    std::int32_t last = 0;
    for (int r = 0; r < ModulationMatrix::kRows; ++r)
        last += static_cast<std::int32_t>(row[r]) * static_cast<std::int32_t>(amounts[9 * r + 8] >> 2);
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

// One synth value of each of the twelve voice layers (layer L = 2 x voice +
// layer, 224 values apart in a block), for applying additions to all layers
// at once. Lanes 12 to 15 are unused.
#if defined(__SSE2__)
struct LayerLanes
{
    __m128i lo, hi;
};

inline LayerLanes GatherLayers(const std::int16_t* base, int k, int stride) noexcept
{
    auto at = [&](int L) { return base[L * stride + k]; };
    return {_mm_setr_epi16(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)),
            _mm_setr_epi16(at(8), at(9), at(10), at(11), 0, 0, 0, 0)};
}

inline void ScatterLayers(const LayerLanes& x, std::int16_t* base, int k, int stride) noexcept
{
    auto put = [&](int L, int v) { base[L * stride + k] = static_cast<std::int16_t>(v); };
    put(0, _mm_extract_epi16(x.lo, 0));
    put(1, _mm_extract_epi16(x.lo, 1));
    put(2, _mm_extract_epi16(x.lo, 2));
    put(3, _mm_extract_epi16(x.lo, 3));
    put(4, _mm_extract_epi16(x.lo, 4));
    put(5, _mm_extract_epi16(x.lo, 5));
    put(6, _mm_extract_epi16(x.lo, 6));
    put(7, _mm_extract_epi16(x.lo, 7));
    put(8, _mm_extract_epi16(x.hi, 0));
    put(9, _mm_extract_epi16(x.hi, 1));
    put(10, _mm_extract_epi16(x.hi, 2));
    put(11, _mm_extract_epi16(x.hi, 3));
}

// The twelve lanes into out[0..11].
inline void StoreLayers(const LayerLanes& x, std::int16_t* out) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x.lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), x.hi);
}

inline LayerLanes BroadcastLanes(std::int16_t v) noexcept
{
    const __m128i x = _mm_set1_epi16(v);
    return {x, x};
}

// a + b saturated to int16 in every lane.
inline LayerLanes AddSatLanes(const LayerLanes& a, const LayerLanes& b) noexcept
{
    return {_mm_adds_epi16(a.lo, b.lo), _mm_adds_epi16(a.hi, b.hi)};
}

inline LayerLanes AndLanes(const LayerLanes& a, const LayerLanes& mask) noexcept
{
    return {_mm_and_si128(a.lo, mask.lo), _mm_and_si128(a.hi, mask.hi)};
}

inline LayerLanes HalfLanes(const LayerLanes& a) noexcept
{
    return {_mm_srai_epi16(a.lo, 1), _mm_srai_epi16(a.hi, 1)};
}

// (A x V) >> 14 saturated to int16 in every lane.
inline LayerLanes ProductLanes(std::int16_t A, const LayerLanes& V) noexcept
{
    const __m128i a = _mm_set1_epi16(A);
    auto half = [&](__m128i v) {
        const __m128i lo = _mm_mullo_epi16(a, v);
        const __m128i hi = _mm_mulhi_epi16(a, v);
        return _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 14),
                               _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 14));
    };
    return {half(V.lo), half(V.hi)};
}
#else
struct LayerLanes
{
    std::int16_t v[12];
};

inline LayerLanes GatherLayers(const std::int16_t* base, int k, int stride) noexcept
{
    LayerLanes x;
    for (int L = 0; L < 12; ++L)
        x.v[L] = base[L * stride + k];
    return x;
}

inline void ScatterLayers(const LayerLanes& x, std::int16_t* base, int k, int stride) noexcept
{
    for (int L = 0; L < 12; ++L)
        base[L * stride + k] = x.v[L];
}

inline void StoreLayers(const LayerLanes& x, std::int16_t* out) noexcept
{
    for (int L = 0; L < 12; ++L)
        out[L] = x.v[L];
}

inline LayerLanes BroadcastLanes(std::int16_t v) noexcept
{
    LayerLanes x;
    for (std::int16_t& e : x.v)
        e = v;
    return x;
}

inline LayerLanes AddSatLanes(const LayerLanes& a, const LayerLanes& b) noexcept
{
    LayerLanes x;
    for (int L = 0; L < 12; ++L)
        x.v[L] = static_cast<std::int16_t>(Clamp(a.v[L] + b.v[L], -32768, 32767));
    return x;
}

inline LayerLanes AndLanes(const LayerLanes& a, const LayerLanes& mask) noexcept
{
    LayerLanes x;
    for (int L = 0; L < 12; ++L)
        x.v[L] = static_cast<std::int16_t>(a.v[L] & mask.v[L]);
    return x;
}

inline LayerLanes HalfLanes(const LayerLanes& a) noexcept
{
    LayerLanes x;
    for (int L = 0; L < 12; ++L)
        x.v[L] = static_cast<std::int16_t>(a.v[L] >> 1);
    return x;
}

inline LayerLanes ProductLanes(std::int16_t A, const LayerLanes& V) noexcept
{
    LayerLanes x;
    for (int L = 0; L < 12; ++L)
        x.v[L] = static_cast<std::int16_t>(Clamp((A * static_cast<std::int32_t>(V.v[L])) >> 14, -32768, 32767));
    return x;
}
#endif

const voice_trig_t kIdleSlot{};

// Source row 1: the envelope scaled by its velocity sensitivity vs (Q14)
// for a velocity of 0..127.
inline std::int16_t EnvelopeRow(std::int32_t vs, std::int32_t vel, std::int16_t adsr) noexcept
{
    const std::int32_t e = ((vs * vel) >> 7) - vs + 16383;
    return Sat((static_cast<std::int64_t>(e) * adsr) >> 14);
}

} // namespace

void ModulationMatrix::SetVoices(IVoiceLink* const voices[6]) noexcept
{
    for (int v = 0; v < 6; ++v)
        voices_[v] = voices[v];
    last_.valid = false;
}

ModulationMatrix::RowContext ModulationMatrix::MakeRowContext(const std::int16_t* synth,
                                                              const std::int16_t* prevSynth,
                                                              const std::int16_t* prevShaper,
                                                              const TriggerLayerBytes& bytes,
                                                              const MatrixSources& sources, bool paraphonic,
                                                              const voice_trig_t* slots) noexcept
{
    RowContext c;
    c.synth = synth;
    c.prevSynth = prevSynth;
    c.slots = slots;
    c.sources = &sources;
    c.paraphonic = paraphonic;
    c.controller = prevShaper[33];

    const std::int16_t* c00 = synth;
    const int legatoV = bytes.legatoStartSlot % 6;
    const int legatoJ = (bytes.legatoStartSlot / 6) & 1;
    const int lfoIdx[2] = {Choice(c00[K(E::LFO1_Retrig)], 16, 3, 8), Choice(c00[K(E::LFO2_Retrig)], 16, 3, 8)};
    for (int n = 0; n < 2; ++n) {
        c.lfoShared[n] = true;
        if (lfoIdx[n] == 0 || lfoIdx[n] == 2)
            c.lfoSharedValue[n] = sources.layer[0][0].lfo[n];
        else if (lfoIdx[n] == 3)
            c.lfoSharedValue[n] = sources.layer[legatoV][legatoJ].lfo[n];
        else
            c.lfoShared[n] = false;
    }
    const int cycMode = Choice(c00[K(E::CycEnv_Mode)], 6, 1, 3);
    const int cycSource = Choice(c00[K(E::CycEnv_RetrigSrc)], 10, 2, 5);
    c.cycShared = true;
    if (cycMode == 1 || cycSource == 1)
        c.cycSharedValue = CycEnvQ15(sources.layer[0][0]);
    else if (cycSource == 2)
        c.cycSharedValue = CycEnvQ15(sources.layer[legatoV][legatoJ]);
    else
        c.cycShared = false;
    return c;
}

bool ModulationMatrix::StartsRandomKey(const RowContext& c, int i, int j) noexcept
{
    const std::int16_t* b = c.synth + i * kBlockValues + j * kLayerValues;
    const int l = c.paraphonic ? i + 6 * j : i;
    const voice_trig_t& t = c.slots != nullptr ? c.slots[l] : kIdleSlot;
    return Choice(b[K(E::Kbd_Src)], 8, 1, 4) == 2 && voicetrig::Kind(t) == kTrigAttack && (c.paraphonic || j == 0);
}

void ModulationMatrix::SourceRows(const RowContext& c, int i, int j, std::int16_t* row, unsigned which) const noexcept
{
    const std::int16_t* b = c.synth + i * kBlockValues + j * kLayerValues;
    const std::int16_t* pb = c.prevSynth + i * kBlockValues + j * kLayerValues;
    const int l = c.paraphonic ? i + 6 * j : i;
    const voice_trig_t& t = c.slots != nullptr ? c.slots[l] : kIdleSlot;
    const std::int32_t vel = t.velocity > 127 ? 127 : static_cast<std::int32_t>(t.velocity);
    const MatrixLayerSources& src = c.sources->layer[i][j];
    if (which & (1u << 1))
        row[1] = EnvelopeRow(pb[K(E::VeloMod_Env)], vel, src.adsr);
    if (which & (1u << 0)) {
        const std::int32_t q = c.cycShared ? c.cycSharedValue : CycEnvQ15(src);
        row[0] = Sat((static_cast<std::int64_t>(q) * Clamp(pb[K(E::MxDst_CycEnv_Amp)], 0, 16383)) >> 14);
    }
    for (int n = 0; n < 2; ++n) {
        if (!(which & (1u << (2 + n))))
            continue;
        const std::int32_t q = ToQ15(c.lfoShared[n] ? c.lfoSharedValue[n] : src.lfo[n]);
        const int amp = n == 0 ? K(E::MxDst_LFO1_Amp) : K(E::MxDst_LFO2_Amp);
        row[2 + n] = Sat((static_cast<std::int64_t>(q) * Clamp(pb[amp], 0, 16383)) >> 14);
    }
    if (which & (1u << 4)) {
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
    if (which & (1u << 5))
        row[5] = Sat(2 * static_cast<std::int32_t>(c.controller));
    if (which & (1u << 6)) {
        float h = 0.0f;
        switch (Choice(b[K(E::Kbd_Src)], 8, 1, 4)) {
        case 0:
            h = src.notePitch - 60.0f;
            break;
        case 1:
            h = KeyCurve(src.notePitch);
            break;
        case 2:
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
}

unsigned ModulationMatrix::ReadRows(const std::int16_t* pb, bool assignUsed) noexcept
{
    // The envelope row is read outside the columns too.
    unsigned read = 1u << 1;
    for (int r = 0; r < kRows; ++r) {
        bool any = false;
        for (int c = 0; c < 4; ++c)
            any = any || pb[K(E::Mx_Dot_0) + 4 * r + c] != 0;
        for (int c = 0; c < 9 && assignUsed; ++c)
            any = any || pb[K(E::Mx_AssignDot_0) + 9 * r + c] != 0;
        if (any)
            read |= 1u << r;
    }
    return read;
}

void ModulationMatrix::MaterializeRows() const noexcept
{
    const RowContext c = MakeRowContext(last_.synthIn, last_.prevSynthIn, last_.prevShaperIn, last_.bytes,
                                        *rowSources_, last_.paraphonic, last_.slots ? last_.slotsIn : nullptr);
    for (int i = 0; i < kVoices; ++i)
        for (int j = 0; j < 2; ++j)
            SourceRows(c, i, j, rows_[i][j], kAllRows);
    rowsStale_ = false;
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

    const std::int16_t* p00 = prev(0, 0);
    const int latestV = bytes.latestSlot % 6;
    const int latestJ = (bytes.latestSlot / 6) & 1;

    // 1. Shared sources.
    const RowContext rc = MakeRowContext(synth, prevSynth, prevShaper, bytes, sources, paraphonic, slots_);
    const bool* lfoShared = rc.lfoShared;
    const bool cycShared = rc.cycShared;
    const std::int16_t controller = rc.controller;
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

    // The same call again. Given the synth and shaper blocks before and
    // after the last call, its note slots, layer bytes and mode, every value
    // the matrix writes is integer arithmetic on those and on the source
    // rows; a row whose amounts in every column the matrix reads are 0 adds
    // exactly 0 to each column, and only the envelope row is read outside
    // the columns. So when those inputs and every row that is read are the
    // last call's, the result is the last call's. No note may start (a
    // random key would move). The rows nobody reads are worked out when
    // asked for (Row), from the last call's inputs and this call's
    // sources; the AHR pair moves on as in the full pass, and each
    // oscillator's vibrato input is sent as the full pass sends it (the
    // pitch it would send is the one already sent).
    constexpr std::size_t kSynthBytes = sizeof(last_.synthIn);
    constexpr std::size_t kGlobalBytes = sizeof(last_.shaperIn);
    const bool remember = repeatShortcut;
    // A valid last_ holds the latest call's blocks: it worked the matrix out
    // from them or found them equal to last_'s.
    const SameBlocks vouched = sameAsLatestCall;
    sameAsLatestCall = {};
    ++calls_;
    latestRepeated_ = false;
    if (!remember) {
        last_.valid = false;
    } else if (last_.valid && last_.paraphonic == paraphonic && last_.slots == (slots_ != nullptr)) {
        bool same = true;
        if (slots_ != nullptr) {
            for (int l = 0; l < kSlots && same; ++l)
                same = voicetrig::Kind(slots_[l]) != kTrigAttack;
            same = same && std::memcmp(last_.slotsIn, slots_, sizeof(last_.slotsIn)) == 0;
        }
        same = same && std::memcmp(&last_.bytes, &bytes, sizeof(TriggerLayerBytes)) == 0 &&
               std::memcmp(last_.prevShaperIn, prevShaper, sizeof(last_.prevShaperIn)) == 0 &&
               std::memcmp(last_.shaperIn, shaper, kGlobalBytes) == 0 &&
               (vouched.prevSynth || std::memcmp(last_.prevSynthIn, prevSynth, kSynthBytes) == 0) &&
               (vouched.synth || std::memcmp(last_.synthIn, synth, kSynthBytes) == 0);
        // The rows that are read are never left to be worked out later:
        // rows_ holds them as the last call had them.
        for (int i = 0; i < kVoices && same; ++i) {
            for (int j = 0; j < 2 && same; ++j) {
                const unsigned read = last_.readRows[i][j];
                if (read == 1u << 1) {
                    // Only the envelope row: worked out here as SourceRows does.
                    const std::int16_t* pb = prev(i, j);
                    const std::int32_t vel = velocity(paraphonic ? i + 6 * j : i);
                    same = EnvelopeRow(pb[K(E::VeloMod_Env)], vel, sources.layer[i][j].adsr) == rows_[i][j][1];
                    continue;
                }
                std::int16_t row[kRows];
                SourceRows(rc, i, j, row, read);
                for (int r = 0; r < kRows && same; ++r)
                    same = !(read & (1u << r)) || row[r] == rows_[i][j][r];
            }
        }
        if (same) {
            rowSources_ = &sources;
            rowsStale_ = true;
            // synth holds synthIn: only the words the matrix changed move.
            for (int n = 0; n < last_.changedCount; ++n)
                synth[last_.changed[n]] = last_.synthOut[last_.changed[n]];
            std::memcpy(shaper, last_.shaperOut, kGlobalBytes);
            const auto vib = static_cast<std::uint16_t>(vibrato);
            for (int i = 0; i < kVoices; ++i) {
                prevAhrAttack_[i] = ahrAttack_[i];
                prevAhrRelease_[i] = ahrRelease_[i];
                if (voices_[i] == nullptr)
                    continue;
                for (int j = 0; j < 2; ++j) {
                    if (vib != sentVibrato_[i][j])
                        voices_[i]->OscPitchComputer(j).SetParam(PitchComputerParams::kVibratoSignal, vib);
                    sentVibrato_[i][j] = vib;
                }
            }
            ++repeatedCalls;
            latestRepeated_ = true;
            return;
        }
    }
    rowsStale_ = false;  // every row is worked out below
    if (remember) {
        last_.paraphonic = paraphonic;
        last_.slots = slots_ != nullptr;
        if (slots_ != nullptr)
            std::memcpy(last_.slotsIn, slots_, sizeof(last_.slotsIn));
        last_.bytes = bytes;
        std::memcpy(last_.prevShaperIn, prevShaper, sizeof(last_.prevShaperIn));
        std::memcpy(last_.shaperIn, shaper, kGlobalBytes);
        blockops::CopyWords(last_.prevSynthIn, prevSynth, kVoices * kBlockValues);
        blockops::CopyWords(last_.synthIn, synth, kVoices * kBlockValues);
        for (int i = 0; i < kVoices; ++i)
            for (int j = 0; j < 2; ++j)
                last_.readRows[i][j] = ReadRows(prev(i, j), assignUsed);
    }

    // 2. Sources and fixed columns per voice and layer.
    for (int i = 0; i < kVoices; ++i) {
        for (int j = 0; j < 2; ++j) {
            std::int16_t* b = cur(i, j);
            const std::int16_t* pb = prev(i, j);
            const int l = paraphonic ? i + 6 * j : i;
            const std::int32_t vel = velocity(l);
            std::int16_t* row = rows_[i][j];

            // 2.1 one-shot LFOs follow the retrigger mode.
            b[K(E::LFO1_Loop)] = Choice(b[K(E::LFO1_Retrig)], 16, 3, 8) == 4 ? 32767 : 0;
            b[K(E::LFO2_Loop)] = Choice(b[K(E::LFO2_Retrig)], 16, 3, 8) == 4 ? 32767 : 0;

            // 2.2 source rows 1, 0, 2, 3, 4, 5, 6 (a random key moves on a
            // note's attack).
            if (StartsRandomKey(rc, i, j)) {
                random_ = random_ * 196314165u + 907633515u;
                randomKey_[l] = static_cast<std::int16_t>(static_cast<std::uint16_t>(random_ & 0xFFFFu));
            }
            SourceRows(rc, i, j, row, kAllRows);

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
                const bool sendPitch = !sentValid_ || pitch != sentPitch_[i][j];
                const bool sendVibrato = !sentValid_ || vib != sentVibrato_[i][j];
                if (sendPitch || sendVibrato) {
                    PitchComputer& pc = voices_[i]->OscPitchComputer(j);
                    if (sendPitch)
                        pc.SetParam(PitchComputerParams::kPitchMod, pitch);
                    if (sendVibrato)
                        pc.SetParam(PitchComputerParams::kVibratoSignal, vib);
                }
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

    // Destinations of the assignable columns (4), the macro and controller
    // routes (5, 6: amount A x value V >> 14) and the offset routes (7),
    // decoded once for all layers. Synth and global destinations each
    // receive their additions in the order columns, macros, controller
    // routes, offsets.
    struct SynthOp
    {
        int k = -1;         // synth destination, -1 for none
        int amp = -1;       // amplitude accumulator, -1 for an ordinary destination
        bool lastOnly = false;
        std::int32_t amount = 0;
        int valuePos = 0;
    };
    auto decode = [](std::uint16_t code, SynthOp& op) {
        if (code >= kSynthDest && code < kSynthDest + kLayerValues) {
            op.k = code - kSynthDest;
            op.amp = AmpIndex(op.k);
            op.lastOnly = LastLayerOnly(op.k);
        }
    };
    constexpr int kRoutes = 13;
    SynthOp colOps[9];
    SynthOp routeOps[kRoutes];
    SynthOp offsetOps[4];
    bool anyColumn = false;
    for (int c = 0; c < 9; ++c) {
        decode(static_cast<std::uint16_t>(p00[K(E::Mx_ColId_0) + c]), colOps[c]);
        anyColumn = anyColumn || colOps[c].k >= 0;
    }
    for (int n = 0; n < kRoutes; ++n) {
        const int amountPos = n < 8 ? K(E::Macro1_Amount_0) + n : K(E::MxCtrl_Amount_0) + n - 8;
        const int destPos = n < 8 ? K(E::Macro1_Dest_0) + n : K(E::MxCtrl_Dest_0) + n - 8;
        routeOps[n].amount = p00[amountPos];
        routeOps[n].valuePos = n < 8 ? K(E::Macro1_Value) + n / 4 : K(E::MxCtrl_Value_0) + n - 8;
        decode(static_cast<std::uint16_t>(p00[destPos]), routeOps[n]);
    }
    for (int n = 0; n < 4; ++n) {
        offsetOps[n].amount = prevShaper[170 + n];
        decode(static_cast<std::uint16_t>(prevShaper[166 + n]), offsetOps[n]);
    }
    // A x V is at most 2^30 in size.
    auto product = [](std::int32_t A, std::int16_t V) {
        return Clamp((A * static_cast<std::int32_t>(V)) >> 14, -32768, 32767);
    };
    // Depth of an amplitude column: the bipolar rows (LFOs, keyboard) count
    // with their size, the others with their positive part.
    auto columnDepth = [](const std::int16_t* a) {
        auto pos = [](std::int32_t x) { return x > 0 ? x : 0; };
        auto mag = [](std::int32_t x) { return x < 0 ? -x : x; };
        return pos(a[0]) + pos(a[9]) + mag(a[18]) + mag(a[27]) + pos(a[36]) + pos(a[45]) + mag(a[54]);
    };

    // 3. Amplitude accumulators start from zero, per amplitude destination
    // (Vca_Mod, CycEnv, LFO1, LFO2) and layer L = 2 x voice + layer: the
    // depth, and the column outputs plus route products (only their sum is
    // used; no sum comes near the 32-bit limits).
    std::int32_t depth[4][12] = {};
    std::int32_t modSum[4][12] = {};

    // 4, 5, 6. Amplitude destinations of the columns and routes accumulate.
    for (int c = 0; c < 9 && anyColumn; ++c) {
        const SynthOp& op = colOps[c];
        if (op.k < 0 || op.amp < 0)
            continue;
        for (int L = 0; L < 12; ++L) {
            depth[op.amp][L] += columnDepth(prevSynth + L * kLayerValues + K(E::Mx_AssignDot_0) + c);
            modSum[op.amp][L] += assignOut[L >> 1][L & 1][c] >> 1;
        }
    }
    for (const SynthOp& op : routeOps) {
        if (op.k < 0 || op.amp < 0)
            continue;
        const std::int32_t d = Clamp(op.amount, 0, 32767);
        const LayerLanes values = GatherLayers(prevSynth, op.valuePos, kLayerValues);
        std::int16_t p[12];
        StoreLayers(ProductLanes(static_cast<std::int16_t>(op.amount), values), p);
        for (int L = 0; L < 12; ++L) {
            depth[op.amp][L] += d;
            modSum[op.amp][L] += p[L];
        }
    }

    // 4 to 7. Other synth destinations: each destination of the columns,
    // routes and offsets (offsets also onto amplitude destinations) takes its
    // additions in their order, all twelve layers at once. The filter
    // destinations only change in each voice's last layer.
    {
        struct Addition
        {
            const SynthOp* op;
            int kind;   // 0 column, 1 route, 2 offset
            int index;  // column or route number
        };
        Addition additions[9 + kRoutes + 4];
        int count = 0;
        for (int c = 0; c < 9; ++c)
            if (colOps[c].k >= 0 && colOps[c].amp < 0)
                additions[count++] = {&colOps[c], 0, c};
        for (int n = 0; n < kRoutes; ++n)
            if (routeOps[n].k >= 0 && routeOps[n].amp < 0)
                additions[count++] = {&routeOps[n], 1, n};
        for (int n = 0; n < 4; ++n)
            if (offsetOps[n].k >= 0)
                additions[count++] = {&offsetOps[n], 2, n};

        LayerLanes lastMask = BroadcastLanes(0);
        bool maskReady = false;
        bool done[9 + kRoutes + 4] = {};
        for (int a = 0; a < count; ++a) {
            if (done[a])
                continue;
            const int k = additions[a].op->k;
            const bool lastOnly = additions[a].op->lastOnly;
            if (lastOnly && !maskReady) {
                std::int16_t m[12];
                for (int L = 0; L < 12; ++L)
                    m[L] = (L & 1) == (bytes.lastLayer[L >> 1] & 1) ? std::int16_t{-1} : std::int16_t{0};
                lastMask = GatherLayers(m, 0, 1);
                maskReady = true;
            }
            LayerLanes value = GatherLayers(synth, k, kLayerValues);
            for (int next = a; next < count; ++next) {
                const Addition& add = additions[next];
                if (add.op->k != k)
                    continue;
                done[next] = true;
                LayerLanes x;
                if (add.kind == 0)
                    x = HalfLanes(GatherLayers(&assignOut[0][0][0], add.index, 9));
                else if (add.kind == 1)
                    x = ProductLanes(static_cast<std::int16_t>(add.op->amount),
                                     GatherLayers(prevSynth, add.op->valuePos, kLayerValues));
                else
                    x = BroadcastLanes(static_cast<std::int16_t>(add.op->amount));
                if (lastOnly)
                    x = AndLanes(x, lastMask);
                value = AddSatLanes(value, x);
            }
            ScatterLayers(value, synth, k, kLayerValues);
        }
    }

    for (int i = 0; i < kVoices; ++i) {
        // 8. AHR para envelope pair.
        prevAhrAttack_[i] = ahrAttack_[i];
        prevAhrRelease_[i] = ahrRelease_[i];
        const std::int16_t a0 = cur(i, 0)[K(E::Env_Attack)];
        const std::int16_t a1 = cur(i, 1)[K(E::Env_Attack)];
        const std::int16_t r0 = cur(i, 0)[K(E::Env_Release)];
        const std::int16_t r1 = cur(i, 1)[K(E::Env_Release)];
        ahrAttack_[i] = a0 < a1 ? a0 : a1;
        ahrRelease_[i] = r0 > r1 ? r0 : r1;

        // 9. Amplitude destinations become levels; 10. the amplifier.
        for (int j = 0; j < 2; ++j) {
            std::int16_t* b = cur(i, j);
            const int L = 2 * i + j;
            for (int d = 0; d < 4; ++d) {
                const std::int32_t v = (b[kAmpDest[d]] - Clamp(depth[d][L], 0, 16383)) + modSum[d][L];
                b[kAmpDest[d]] = static_cast<std::int16_t>(Clamp(v, 0, 16383));
            }
            const std::int32_t env = Sat((static_cast<std::int64_t>(rows_[i][j][1]) * gain_[i][j]) >> 15);
            b[K(E::Vca_Mod)] = static_cast<std::int16_t>(Clamp((env * b[K(E::Vca_Mod)]) >> 14, 0, 16383));
        }
    }

    // Global destinations of the columns and routes take the latest note's
    // values; offsets also reach the controller and the bend.
    for (int c = 0; c < 9; ++c) {
        const auto code = static_cast<std::uint16_t>(p00[K(E::Mx_ColId_0) + c]);
        if (code >= kGlobalDest && code < kGlobalDest + 31)
            AddSat(shaper[code - kGlobalDest], assignOut[latestV][latestJ][c] >> 1);
    }
    for (int n = 0; n < kRoutes; ++n) {
        const int destPos = n < 8 ? K(E::Macro1_Dest_0) + n : K(E::MxCtrl_Dest_0) + n - 8;
        const auto code = static_cast<std::uint16_t>(p00[destPos]);
        if (code >= kGlobalDest && code < kGlobalDest + 31)
            AddSat(shaper[code - kGlobalDest],
                   product(routeOps[n].amount, prev(latestV, latestJ)[routeOps[n].valuePos]));
    }
    for (int n = 0; n < 4; ++n) {
        const auto code = static_cast<std::uint16_t>(prevShaper[166 + n]);
        const std::int32_t amount = prevShaper[170 + n];
        if (code >= kGlobalDest && code < kGlobalDest + 31)
            AddSat(shaper[code - kGlobalDest], amount);
        else if (code == kOffsetController)
            AddSat(shaper[33], amount);
        else if (code == kOffsetBend)
            AddSat(shaper[32], amount);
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

    if (remember) {
        blockops::CopyWords(last_.synthOut, synth, kVoices * kBlockValues);
        int count = 0;
        for (int k = 0; k < kVoices * kBlockValues; ++k)
            if (last_.synthOut[k] != last_.synthIn[k])
                last_.changed[count++] = static_cast<std::uint16_t>(k);
        last_.changedCount = count;
        last_.outIsPrevIn = std::memcmp(last_.synthOut, last_.prevSynthIn, kSynthBytes) == 0;
        std::memcpy(last_.shaperOut, shaper, kGlobalBytes);
        last_.valid = true;
    }
}

} // namespace Korvane::quirvel_main
