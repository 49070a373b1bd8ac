#include "fx/section/FXPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mapping/FastExp.h"
#include "mapping/ShippedMappings.h"

namespace Korvane::quirvel_fx {

namespace {

using fw_dsp::MappedParam;

constexpr fw_dsp::ParamRange kLevelRange = fw_dsp::MakeParamRange(-18.0f, 10.0f);
constexpr fw_dsp::ParamRange kUnit = fw_dsp::MakeParamRange(0.0f, 1.0f);

// Master: level (dB), fade gain, mono.
const MappedParam kMasterRows[3] = {
    MappedParam(&fw_dsp::shipped::kLinear, &kLevelRange, 0),
    MappedParam(&fw_dsp::shipped::kExpMapping_2_2, &kUnit, 0),
    MappedParam(&fw_dsp::shipped::kLinear, &kUnit, 0),
};
// Slot: four knobs, enable, send routing.
const MappedParam kSlotRows[6] = {};
// The send level of a slot that runs as a send.
const MappedParam kSendLevelRow(&fw_dsp::shipped::kExpMapping_2_5, &kUnit, 32766);
// Bus: three types and two routing switches.
const MappedParam kBusRows[5] = {};

// Pan offsets of the two spread patterns.
constexpr float kSpreadOffsets[2][kFxSources] = {
    {0.0f, 1.0f, -1.0f, 0.0f, 0.5f, -0.5f, 0.0f},
    {-1.0f, -0.6f, -0.2f, 0.2f, 0.6f, 1.0f, 0.0f},
};

constexpr float kQuarterPi = 0.7853982f;
constexpr float kThreeQuarterPi = 2.3561945f;
constexpr float kSourceGain = 0.14154974f;

void Copy16(float* dst, const float* src) noexcept { std::memcpy(dst, src, sizeof(float) * kFxBlock); }
void Zero16(float* dst) noexcept { std::memset(dst, 0, sizeof(float) * kFxBlock); }

// 20*log10(x) from the float's exponent and a cubic in its mantissa.
float FastDb(float x) noexcept
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const float exponent = static_cast<float>((bits >> 23) & 0xFF);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return 6.0206003f * (exponent - 127.0f - 2.2134752f + m * (3.148298f + m * (-1.0988653f + m * 0.16404256f)));
}

// The fixed initialisation order of the unshared types within a column.
constexpr int kColumnInitOrder[] = {kFxBitCrusher, kFx3BandEQ, kFxPeakEQ,     kFxPhaser,
                                    kFxChorus,     kFxFlanger, kFxDistortion, kFxSuperUnison};
constexpr int kSharedInitOrder[] = {kFxMultibandComp, kFxDelay, kFxReverb, kFxVocoderSelf};

}  // namespace

// ---------------------------------------------------------------------------
// Master

Master<16, 48000>::Master() : FxBaseModule(kMasterRows)
{
}

void Master<16, 48000>::Reset()
{
    fade.Reset(fade.target);
    std::fill(std::begin(fadeGain), std::end(fadeGain), fade.target);
    for (LimiterChannel& ch : limiter)
        ch = LimiterChannel{};
}

void Master<16, 48000>::ProcessParams()
{
    if (Changed(kLevel)) {
        const float dB = Mapped(kLevel);
        levelGain = std::pow(10.0f, dB * 0.05f);
    }
    if (Changed(kFade)) {
        // The parameter may carry 0xFFFF, which maps slightly above 1; a fade
        // never amplifies, so the target stays within 0..1.
        const float target = std::clamp(Mapped(kFade), 0.0f, 1.0f);
        fade.SetTarget(target);
    }
    if (Changed(kMono))
        mono = SwitchOn(kMono);
}

namespace {

// The envelope jumps to a louder level a and falls slowly towards a quieter one.
inline void FollowEnvelope(float& envelope, float a) noexcept
{
    if (a >= envelope)
        envelope = a;
    else
        envelope = envelope + (a - envelope) * 0.0020811558f;
}

// The gain reduction (dB) moves towards its target, faster when it deepens.
inline void MoveReduction(float& reduction, float target) noexcept
{
    const float coefficient = std::fabs(target) > std::fabs(reduction) ? 0.034126341f : 0.000078618527f;
    reduction = reduction + (target - reduction) * coefficient;
}

// The envelope and the gain reduction (dB) follow the level a of one sample.
inline void FollowLevel(float& envelope, float& reduction, float a) noexcept
{
    FollowEnvelope(envelope, a);
    float target = 0.0f;
    if (envelope >= 1e-7f) {
        const float level = FastDb(envelope + 1e-10f);
        if (level > -1.0f)
            target = -1.0f - level;
    }
    MoveReduction(reduction, target);
}

inline float ReductionGain(float reduction) noexcept { return fw_dsp::FastExp2(reduction * 0.1660964f); }

// FollowLevel with the level worked out only where it can pass the limit:
// FastDb gives at most -6.02 dB for every float below 0.5 (each exponent's
// cubic grows with the mantissa up to 6.0206 x (exponent - 126)), so there
// the target is 0 as FollowLevel finds it.
inline void FollowLevelAboveQuiet(float& envelope, float& reduction, float a) noexcept
{
    FollowEnvelope(envelope, a);
    float target = 0.0f;
    if (envelope >= 1e-7f) {
        const float shifted = envelope + 1e-10f;
        if (shifted >= 0.5f) {
            const float level = FastDb(shifted);
            if (level > -1.0f)
                target = -1.0f - level;
        }
    }
    MoveReduction(reduction, target);
}

bool SameBits(float a, float b) noexcept { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Whether all n values are zeros, +0 or -0 (a sounding block mostly shows
// it in its first value).
bool AllZero(const float* x, int n) noexcept
{
    if ((std::bit_cast<std::uint32_t>(x[0]) & 0x7FFFFFFFu) != 0)
        return false;
    std::uint32_t any = 0;
    for (int k = 0; k < n; ++k)
        any |= std::bit_cast<std::uint32_t>(x[k]) & 0x7FFFFFFFu;
    return any == 0;
}

// Whether all n values are +0.
bool AllPositiveZero(const float* x, int n) noexcept
{
    std::uint32_t any = 0;
    for (int k = 0; k < n; ++k)
        any |= std::bit_cast<std::uint32_t>(x[k]);
    return any == 0;
}

}  // namespace

float Master<16, 48000>::Limit(LimiterChannel& ch, float x) noexcept
{
    FollowLevel(ch.envelope, ch.reduction, std::fabs(x));
    const float gain = ReductionGain(ch.reduction);

    const int read = ch.position + 1 == kRing ? 0 : ch.position + 1;
    const float delayed = ch.ring[read];
    ch.ring[ch.position] = x;
    ch.position = read;
    return delayed * gain;
}

float Master<16, 48000>::LimitQuick(LimiterChannel& ch, float x) noexcept
{
    // Limit, the gain worked out again only for a reduction of other bits.
    FollowLevelAboveQuiet(ch.envelope, ch.reduction, std::fabs(x));
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(ch.reduction);
    if (!ch.gainKnown || bits != ch.gainReduction) {
        ch.gain = ReductionGain(ch.reduction);
        ch.gainReduction = bits;
        ch.gainKnown = true;
    }

    const int read = ch.position + 1 == kRing ? 0 : ch.position + 1;
    const float delayed = ch.ring[read];
    ch.ring[ch.position] = x;
    ch.position = read;
    return delayed * ch.gain;
}

void Master<16, 48000>::LimitBlock(LimiterChannel& ch, float* x) noexcept
{
    // A block of +0 on a channel at rest: the envelope and reduction do not
    // move on a level of 0 (one step leaves their bits as they are, and
    // every step is the same), their gain is a positive finite number and
    // the ring holds only +0, so every sample reads +0 and leaves +0 behind
    // it, and the output is +0 x gain = +0. Only the ring position moves.
    if (AllPositiveZero(x, kFxBlock)) {
        float envelope = ch.envelope;
        float reduction = ch.reduction;
        FollowLevel(envelope, reduction, 0.0f);
        const float gain = ReductionGain(reduction);
        if (SameBits(envelope, ch.envelope) && SameBits(reduction, ch.reduction) && std::isfinite(gain) &&
            gain > 0.0f) {
            if (!ch.ringSilent)
                ch.ringSilent = AllPositiveZero(ch.ring, kRing);
            if (ch.ringSilent) {
                ch.position = (ch.position + kFxBlock) % kRing;
                ++limiterRests;
                return;  // x holds +0 already
            }
        }
    } else {
        ch.ringSilent = false;
    }
    for (int k = 0; k < kFxBlock; ++k)
        x[k] = LimitQuick(ch, x[k]);
}

void ClampToFullScale(float* x) noexcept
{
#if defined(__SSE2__)
    // std::clamp's choice lane by lane: below -1 gives -1, else above 1
    // gives 1, else the value itself (a NaN or a signed zero included).
    const __m128 lo = _mm_set1_ps(-1.0f);
    const __m128 hi = _mm_set1_ps(1.0f);
    for (int k = 0; k < kFxBlock; k += 4) {
        const __m128 v = _mm_loadu_ps(x + k);
        const __m128 below = _mm_cmplt_ps(v, lo);
        const __m128 above = _mm_cmplt_ps(hi, v);
        const __m128 low = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, v));
        _mm_storeu_ps(x + k, _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, low)));
    }
#else
    for (int k = 0; k < kFxBlock; ++k)
        x[k] = std::clamp(x[k], -1.0f, 1.0f);
#endif
}

void Master<16, 48000>::Process(float* const* inputs, float* const*)
{
    float* left = inputs[0];
    float* right = inputs[1];
    const float g = 4.0f * levelGain;
#if defined(__SSE2__)
    // The same products, four samples at a time (here and below).
    {
        const __m128 vg = _mm_set1_ps(g);
        for (int k = 0; k < 16; k += 4) {
            _mm_storeu_ps(left + k, _mm_mul_ps(_mm_loadu_ps(left + k), vg));
            _mm_storeu_ps(right + k, _mm_mul_ps(_mm_loadu_ps(right + k), vg));
        }
    }
#else
    for (int k = 0; k < 16; ++k) {
        left[k] *= g;
        right[k] *= g;
    }
#endif
    if (mono) {
        for (int k = 0; k < 16; ++k) {
            const float sum = left[k] * 0.5f + right[k] * 0.5f;
            left[k] = sum;
            right[k] = sum;
        }
    }
    // The channels are independent: each is limited a block at a time.
    if (limiterShortcut) {
        LimitBlock(limiter[0], left);
        LimitBlock(limiter[1], right);
    } else {
        for (int k = 0; k < 16; ++k) {
            left[k] = Limit(limiter[0], left[k]);
            right[k] = Limit(limiter[1], right[k]);
        }
        limiter[0].ringSilent = false;
        limiter[1].ringSilent = false;
    }
    ClampToFullScale(left);
    ClampToFullScale(right);
    if (!fade.Settled()) {
        for (float& v : fadeGain)
            v = fade.Next();
    } else if (fadeGain[0] != fade.current) {
        // Settled during the last block: hold the final value rather than
        // repeating that block's ramp.
        std::fill(std::begin(fadeGain), std::end(fadeGain), fade.current);
    }
#if defined(__SSE2__)
    for (int k = 0; k < 16; k += 4) {
        const __m128 f = _mm_loadu_ps(fadeGain + k);
        _mm_storeu_ps(left + k, _mm_mul_ps(_mm_loadu_ps(left + k), f));
        _mm_storeu_ps(right + k, _mm_mul_ps(_mm_loadu_ps(right + k), f));
    }
#else
    for (int k = 0; k < 16; ++k) {
        left[k] *= fadeGain[k];
        right[k] *= fadeGain[k];
    }
#endif
}

// ---------------------------------------------------------------------------
// Slot

FXSlot<16, 48000>::FXSlot() : FxBaseModule(kSlotRows)
{
    current = &ownPlaceholder;
    std::fill(std::begin(sendGain), std::end(sendGain), sendLevel.current);
}

void FXSlot<16, 48000>::Init()
{
    current->Init();
}

void FXSlot<16, 48000>::Reset()
{
    current->Reset();
    sendLevel.Reset(sendLevel.target);
}

void FXSlot<16, 48000>::ProcessParams()
{
    if (OnPlaceholder())
        return;
    if (Changed(kSendRouting)) {
        sendMode = SwitchOn(kSendRouting);
        changed[kMacro2] = 1;
    }
    for (int i : {kMacro0, kMacro1}) {
        if (Changed(i)) {
            current->SetParam(i, values[i]);
            current->SetParamChanged(i, true);
        }
    }
    if (Changed(kMacro2)) {
        if (sendMode) {
            sendTarget = kSendLevelRow.ToPlain(Normalized(kMacro2));
            sendLevel.SetTarget(sendTarget);
            current->SetParam(kMacro2, 0xFFFF);
        } else {
            current->SetParam(kMacro2, values[kMacro2]);
        }
        current->SetParamChanged(kMacro2, true);
    }
    if (Changed(kMacro3) && current->HasFourthMacro()) {
        current->SetParam(kMacro3, values[kMacro3]);
        current->SetParamChanged(kMacro3, true);
    }
    if (Changed(kEnable))
        bypass = values[kEnable] < 32766;
    current->ProcessParams();
}

void FXSlot<16, 48000>::Run(float* const* input, float* const* bus, float* aux, float* const* output,
                            float* const* send, float* const* ret) noexcept
{
    if (OnPlaceholder()) {
        // No effect to run (a shared type held by another slot, or the block
        // after a type request): the signal passes on unchanged and nothing
        // is sent, so no stale block of an earlier effect is heard.
        Copy16(output[0], input[0]);
        Copy16(output[1], input[1]);
        Zero16(send[0]);
        Zero16(send[1]);
        return;
    }

    if (!sendMode) {
        Copy16(dry[0], input[0]);
        Copy16(dry[1], input[1]);
        float* const in[kFxInputRecordSize] = {input[0], input[1], bus[0], bus[1], aux};
        float* const out[kFxOutputRecordSize] = {output[0], output[1], ret[0], ret[1]};
        current->Process(in, out);
        Zero16(send[0]);
        Zero16(send[1]);
        if (bypass) {
            Copy16(output[0], dry[0]);
            Copy16(output[1], dry[1]);
        }
        return;
    }

    // Send: the dry signal continues down the chain; the effect runs fully
    // wet on the input scaled by the send level.
    Copy16(output[0], input[0]);
    Copy16(output[1], input[1]);
    if (!sendLevel.Settled()) {
        for (float& g : sendGain)
            g = sendLevel.Next();
    } else if (sendGain[0] != sendLevel.current) {
        std::fill(std::begin(sendGain), std::end(sendGain), sendLevel.current);
    }
    for (int k = 0; k < 16; ++k) {
        dry[0][k] = input[0][k] * sendGain[k];
        dry[1][k] = input[1][k] * sendGain[k];
    }
    float* const in[kFxInputRecordSize] = {dry[0], dry[1], bus[0], bus[1], aux};
    float* const out[kFxOutputRecordSize] = {send[0], send[1], ret[0], ret[1]};
    current->Process(in, out);
    if (bypass) {
        Zero16(send[0]);
        Zero16(send[1]);
    }
}

// ---------------------------------------------------------------------------
// Bus

FXBus<16, 48000>::FXBus() : FxBaseModule(kBusRows)
{
}

void FXBus<16, 48000>::Init()
{
    for (auto& slot : slots)
        slot.Init();
}

void FXBus<16, 48000>::Reset()
{
    for (auto& slot : slots)
        slot.Reset();
    std::memset(chainIn, 0, sizeof(chainIn));
    std::memset(sends, 0, sizeof(sends));
    std::memset(returns, 0, sizeof(returns));
    std::memset(outputs, 0, sizeof(outputs));
}

void FXBus<16, 48000>::SetSlotType(int k, int type, bool& pendingFlag)
{
    type = std::clamp(type, 0, kFxTypeCount - 1);
    FXSlot<16, 48000>& slot = slots[k];
    IQuirvFXModule* next = table != nullptr ? (*table)[type][k] : nullptr;
    if (next == nullptr)
        next = placeholders[k] != nullptr ? placeholders[k] : &slot.ownPlaceholder;

    if (next->IsInUse()) {
        // Held by a slot (possibly this one): wait on the placeholder and ask
        // again at the next parameter pass.
        pendingFlag = true;
        slot.current->inUse = 0;
        slot.current->Reset();
        slot.current = placeholders[k] != nullptr ? placeholders[k] : &slot.ownPlaceholder;
        slot.current->Activate();
    } else {
        next->inUse = 1;
        if (type == kFxVocoderSelf)
            next->SetMode(true);
        else if (type == kFxVocoderExt)
            next->SetMode(false);
        slot.current->inUse = 0;
        slot.current->Reset();
        slot.current = next;
        next->Activate();
        pendingFlag = false;
    }
    slot.SetAllChanged(true);

    isReverb[k] = type == kFxReverb;
    isDelay[k] = type == kFxDelay;
    const bool send = (reverbRouting && isReverb[k]) || (delayRouting && isDelay[k]);
    slot.values[FXSlot<16, 48000>::kSendRouting] = send ? 0xFFFF : 0;
    slot.changed[FXSlot<16, 48000>::kSendRouting] = 1;
}

void FXBus<16, 48000>::ProcessParams()
{
    for (int k = 0; k < kFxSlots; ++k) {
        if (Changed(k) || pending[k])
            SetSlotType(k, Choice(k, 13, 6), pending[k]);
    }
    if (Changed(kReverbRouting) || Changed(kDelayRouting)) {
        reverbRouting = SwitchOn(kReverbRouting);
        delayRouting = SwitchOn(kDelayRouting);
        for (int k = 0; k < kFxSlots; ++k) {
            const bool send = (reverbRouting && isReverb[k]) || (delayRouting && isDelay[k]);
            slots[k].values[FXSlot<16, 48000>::kSendRouting] = send ? 0xFFFF : 0;
            slots[k].changed[FXSlot<16, 48000>::kSendRouting] = 1;
        }
    }
    for (auto& slot : slots) {
        slot.ProcessParams();
        slot.ClearChanged();
    }
}

void FXBus<16, 48000>::Process(const float* const* busIn, float* aux, float* const* out) noexcept
{
    // Every sample takes the same products and sums in the same order; the
    // vector form does four samples at a time.
    float busCopy[2][16];
#if defined(__SSE2__)
    const __m128 gains[4] = {_mm_set1_ps(busGains[0]), _mm_set1_ps(busGains[1]), _mm_set1_ps(busGains[2]),
                             _mm_set1_ps(busGains[3])};
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 16; k += 4) {
            const __m128 copy = _mm_mul_ps(_mm_loadu_ps(busIn[c] + k), gains[0]);
            _mm_storeu_ps(busCopy[c] + k, copy);
            __m128 sum = copy;
            for (int s = 0; s < kFxSlots; ++s) {
                const __m128 r = _mm_mul_ps(_mm_loadu_ps(returns[s][c] + k), gains[1 + s]);
                _mm_storeu_ps(returns[s][c] + k, r);
                sum = _mm_add_ps(sum, r);
            }
            _mm_storeu_ps(chainIn[c] + k, sum);
        }
    }
#else
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 16; ++k) {
            busCopy[c][k] = busIn[c][k] * busGains[0];
            float sum = busCopy[c][k];
            for (int s = 0; s < kFxSlots; ++s) {
                returns[s][c][k] *= busGains[1 + s];
                sum += returns[s][c][k];
            }
            chainIn[c][k] = sum;
        }
    }
#endif
    float* const busPair[2] = {busCopy[0], busCopy[1]};
    for (int s = 0; s < kFxSlots; ++s) {
        float* const in[2] = {s == 0 ? chainIn[0] : outputs[s - 1][0], s == 0 ? chainIn[1] : outputs[s - 1][1]};
        float* const o[2] = {outputs[s][0], outputs[s][1]};
        float* const snd[2] = {sends[s][0], sends[s][1]};
        float* const r[2] = {returns[s][0], returns[s][1]};
        slots[s].Run(in, busPair, aux, o, snd, r);
    }
#if defined(__SSE2__)
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 16; k += 4) {
            __m128 sum = _mm_add_ps(_mm_loadu_ps(outputs[2][c] + k), _mm_loadu_ps(sends[0][c] + k));
            sum = _mm_add_ps(sum, _mm_loadu_ps(sends[1][c] + k));
            sum = _mm_add_ps(sum, _mm_loadu_ps(sends[2][c] + k));
            _mm_storeu_ps(out[c] + k, sum);
        }
    }
#else
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 16; ++k)
            out[c][k] = outputs[2][c][k] + sends[0][c][k] + sends[1][c][k] + sends[2][c][k];
#endif
}

// ---------------------------------------------------------------------------
// Pool

FXBuildResult BuildLinkedFxType(const FXBuildRequest& request)
{
    {
        FXBuildResult r = BuildFxTypes1(request);
        if (r.module)
            return r;
    }
    {
        FXBuildResult r = BuildFxTypes2(request);
        if (r.module)
            return r;
    }
    return {};
}

FXPool<16, 48000>::FXPool(FXBuilder builder)
{
    for (int k = 0; k < kFxSlots; ++k) {
        bus.placeholders[k] = &columnPlaceholders[k];
        bus.slots[k].columnPlaceholder = &columnPlaceholders[k];
    }
    for (auto& row : table)
        for (int k = 0; k < kFxSlots; ++k)
            row[k] = &columnPlaceholders[k];
    bus.table = &table;

    FXArenas arenas{engineAllocator, reverbAllocator, singleAllocator, tripleAllocator};
    owned.reserve(kFxTypeCount * kFxSlots);
    for (int type = 0; type < kFxTypeCount; ++type) {
        if (type == kFxVocoderExt)
            continue;  // served by the vocoder instance of type 11
        const bool shared = IsSharedType(type);
        const int columns = shared ? 1 : kFxSlots;
        for (int column = 0; column < columns; ++column) {
            FXBuildResult built = builder != nullptr ? builder(FXBuildRequest{type, column, arenas}) : FXBuildResult{};
            if (!built.module)
                continue;
            IQuirvFXModule* instance = built.module.get();
            owned.push_back(std::move(built.module));
            if (shared) {
                for (int k = 0; k < kFxSlots; ++k) {
                    table[type][k] = instance;
                    lfos[type][k] = built.lfo;
                    if (type == kFxVocoderSelf) {
                        table[kFxVocoderExt][k] = instance;
                        lfos[kFxVocoderExt][k] = built.lfo;
                    }
                }
            } else {
                table[type][column] = instance;
                lfos[type][column] = built.lfo;
            }
        }
    }
}

FXPool<16, 48000>::~FXPool() = default;

void FXPool<16, 48000>::InitAll()
{
    for (int column = 0; column < kFxSlots; ++column)
        for (int type : kColumnInitOrder)
            if (table[type][column] != &columnPlaceholders[column])
                table[type][column]->Init();
    for (int type : kSharedInitOrder)
        if (table[type][0] != &columnPlaceholders[0])
            table[type][0]->Init();
    bus.Init();
    master.Init();
}

void FXPool<16, 48000>::Reset() noexcept
{
    for (int column = 0; column < kFxSlots; ++column)
        for (int type : kColumnInitOrder)
            table[type][column]->Reset();
    for (int type : kSharedInitOrder)
        table[type][0]->Reset();
    master.Reset();
    std::memset(stereoBus, 0, sizeof(stereoBus));
    std::memset(output, 0, sizeof(output));
    std::memset(auxCopy, 0, sizeof(auxCopy));
    std::memset(sourceBuffers, 0, sizeof(sourceBuffers));
    std::fill(std::begin(sourceZero), std::end(sourceZero), true);
}

void FXPool<16, 48000>::Process(const float* const* external, const float* aux, float* const* out,
                                const float* const* sources, const float* levels, const float* pans) noexcept
{
    const float* offsets = kSpreadOffsets[spreadPattern == 0 ? 0 : 1];
    for (int i = 0; i < kFxSources; ++i) {
        float* left = sourceBuffers[i][0];
        float* right = sourceBuffers[i][1];

        float p = pans[i] + spread * offsets[i];
        if (p > 1.0f)
            p = 2.0f - p;
        else if (p < -1.0f)
            p = -2.0f - p;
        // The pan law's two sines depend on the pan alone, which seldom moves.
        const float c = p * kQuarterPi;
        PanSines& sines = panSines[i];
        if (!sines.valid || !SameBits(sines.angle, c)) {
            sines.right = std::sin(c + kQuarterPi);
            sines.left = std::sin(c + kThreeQuarterPi);
            sines.angle = c;
            sines.valid = true;
        }
        const float gR = sines.right * levels[i] * kSourceGain;
        const float gL = sines.left * levels[i] * kSourceGain;
        const float gL0 = previousGains[i][0];
        const float gR0 = previousGains[i][1];
        previousGains[i][0] = gL;
        previousGains[i][1] = gR;
        // A block of zeros (of either sign) under gain ramps far from
        // overflow gives products that are zeros: each adds nothing to a bus
        // sum, which starts at +0 and so never holds -0, just as the +0 that
        // a source's buffer then keeps does.
        auto tame = [](float g) { return std::fabs(g) < 1e30f; };
        if (skipSilentSources && (sources[i] == nullptr || AllZero(sources[i], kFxBlock)) && tame(gR) &&
            tame(gR0) && tame(gL) && tame(gL0)) {
            if (!sourceZero[i]) {
                Zero16(left);
                Zero16(right);
                sourceZero[i] = true;
            }
            continue;
        }
        sourceZero[i] = false;
        if (sources[i] != nullptr)
            Copy16(left, sources[i]);
        else
            Zero16(left);
#if defined(__SSE2__)
        // The same products and sums as the scalar form, four samples at a time.
        {
            const __m128 r0 = _mm_set1_ps(gR0);
            const __m128 l0 = _mm_set1_ps(gL0);
            const __m128 dR = _mm_set1_ps(gR - gR0);
            const __m128 dL = _mm_set1_ps(gL - gL0);
            const __m128 step = _mm_set1_ps(1.0f / 16.0f);
            for (int k = 0; k < kFxBlock; k += 4) {
                const __m128 t = _mm_mul_ps(_mm_setr_ps(static_cast<float>(k), static_cast<float>(k + 1),
                                                        static_cast<float>(k + 2), static_cast<float>(k + 3)),
                                            step);
                const __m128 s = _mm_loadu_ps(left + k);
                _mm_storeu_ps(right + k, _mm_mul_ps(_mm_add_ps(r0, _mm_mul_ps(dR, t)), s));
                _mm_storeu_ps(left + k, _mm_mul_ps(_mm_add_ps(l0, _mm_mul_ps(dL, t)), s));
            }
        }
#else
        for (int k = 0; k < kFxBlock; ++k) {
            const float t = static_cast<float>(k) * (1.0f / 16.0f);
            const float s = left[k];
            right[k] = (gR0 + (gR - gR0) * t) * s;
            left[k] = (gL0 + (gL - gL0) * t) * s;
        }
#endif
    }

    // Each sample's sum runs over the sources in order from +0, four
    // samples side by side.
    for (int c = 0; c < 2; ++c) {
#if defined(__SSE2__)
        for (int k = 0; k < kFxBlock; k += 4) {
            __m128 sum = _mm_setzero_ps();
            for (int i = 0; i < kFxSources; ++i)
                sum = _mm_add_ps(sum, _mm_load_ps(sourceBuffers[i][c] + k));
            _mm_store_ps(stereoBus[c] + k, sum);
        }
#else
        for (int k = 0; k < kFxBlock; ++k) {
            float sum = 0.0f;
            for (int i = 0; i < kFxSources; ++i)
                sum += sourceBuffers[i][c][k];
            stereoBus[c][k] = sum;
        }
#endif
    }
    if (external != nullptr && external[0] != nullptr && external[1] != nullptr) {
        Copy16(stereoBus[0], external[0]);
        Copy16(stereoBus[1], external[1]);
    }

#if defined(__SSE2__)
    {
        const __m128 a = _mm_set1_ps(auxGain);
        const __m128 b = _mm_set1_ps(busGain);
        for (int k = 0; k < kFxBlock; k += 4) {
            _mm_store_ps(auxCopy + k, aux != nullptr ? _mm_mul_ps(_mm_loadu_ps(aux + k), a) : _mm_setzero_ps());
            _mm_store_ps(stereoBus[0] + k, _mm_mul_ps(_mm_load_ps(stereoBus[0] + k), b));
            _mm_store_ps(stereoBus[1] + k, _mm_mul_ps(_mm_load_ps(stereoBus[1] + k), b));
        }
    }
#else
    for (int k = 0; k < kFxBlock; ++k) {
        auxCopy[k] = aux != nullptr ? aux[k] * auxGain : 0.0f;
        stereoBus[0][k] *= busGain;
        stereoBus[1][k] *= busGain;
    }
#endif

    const float* const busPair[2] = {stereoBus[0], stereoBus[1]};
    float* const outPair[2] = {output[0], output[1]};
    bus.Process(busPair, auxCopy, outPair);
    master.Process(outPair, outPair);
    if (out != nullptr) {
        if (out[0] != nullptr)
            Copy16(out[0], output[0]);
        if (out[1] != nullptr)
            Copy16(out[1], output[1]);
    }
}

}  // namespace Korvane::quirvel_fx
