#include "resampling/HostRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <libresample.h>

namespace Korvane::dsp {

namespace {
constexpr int kHighQuality = 1;
constexpr int kNotLastBlock = 0;
} // namespace

HostRateConverter::HostRateConverter(float internalRate_, uint32_t internalBlock_,
                                     const std::array<uint32_t, kMaxInputs>& inputKinds_,
                                     const std::array<uint32_t, kMaxInputs>& inputMarkers_,
                                     const std::array<uint32_t, kMaxOutputs>& outputKinds_)
    : inputKinds(inputKinds_)
    , inputMarkers(inputMarkers_)
    , outputKinds(outputKinds_)
    , internalRate(internalRate_)
    , invInternalRate(1.0f / internalRate_)
    , internalBlock(internalBlock_ < 1 ? 1 : internalBlock_)
{
    for (uint32_t k : inputKinds)
        audioInputCount += k == kAudio ? 1 : 0;
    for (uint32_t k : outputKinds)
        audioOutputCount += k == kAudio ? 1 : 0;
}

HostRateConverter::~HostRateConverter()
{
    CloseAll();
    CloseDesigns();
}

void HostRateConverter::CloseDesigns() noexcept
{
    for (Design& d : designs) {
        if (d.handle != nullptr)
            resample_close(d.handle);
        d = Design{};
    }
    unitSource = nullptr;
}

void* HostRateConverter::FreshHandle(std::array<Design, 2>& kept, double ratio)
{
    for (Design& d : kept) {
        if (d.handle != nullptr && d.ratio == ratio) {
            void* h = d.handle;
            d.handle = nullptr;
            return h;
        }
    }
    return resample_open(kHighQuality, ratio, ratio);
}

void HostRateConverter::CloseAll() noexcept
{
    auto closeOne = [](void*& h) {
        if (h != nullptr)
            resample_close(h);
        h = nullptr;
    };
    for (auto* list : {&inputConverters, &outputConverters}) {
        for (Converter& c : *list) {
            closeOne(c.handle);
            for (void*& s : c.spares)
                closeOne(s);
        }
    }
    for (void*& h : retired)
        closeOne(h);
    retired.clear();
}

int HostRateConverter::FilterWidth(const Converter& c) const noexcept
{
    if (c.unit != nullptr)
        return c.unit->Width();
    return c.handle != nullptr ? resample_get_filter_width(c.handle) : 0;
}

int HostRateConverter::Run(Converter& c, float* in, int n, float* out, int room) noexcept
{
    int used = 0;
    if (c.unit != nullptr)
        return c.unit->Process(in, n, out, room, &used);
    return resample_process(c.handle, c.factor, in, n, kNotLastBlock, &used, out, room);
}

void HostRateConverter::OpenConverter(Converter& c, double ratio, const void* fresh, UnitRateFir* unit)
{
    // A copy of a handle that has processed nothing is a freshly opened one.
    auto copy = [fresh]() { return fresh != nullptr ? resample_dup(fresh) : nullptr; };
    c.unit = unit;
    c.handle = unit != nullptr ? nullptr : copy();
    for (void*& s : c.spares)
        s = unit != nullptr ? nullptr : copy();
    c.minFactor = ratio;
    c.maxFactor = ratio;
    c.factor = std::clamp(ratio, c.minFactor, c.maxFactor);
    c.primePending = true;
    c.dirty = false;
    c.historyLength = 2 * static_cast<uint32_t>(std::max(FilterWidth(c), 0));
    c.trailingZeros = 0;
    c.oneToOne = false;
}

void HostRateConverter::Prime(Converter& c) noexcept
{
    if (!c.primePending || !IsOpen(c))
        return;
    // W zeros with no output room: afterwards every call produces output for
    // all of its input, lagging it by W input samples.
    Run(c, silence.data(), FilterWidth(c), scratch.data(), 0);
    c.primePending = false;
    c.trailingZeros = c.historyLength;
    c.oneToOne = c.factor == 1.0;
}

int HostRateConverter::Convert(Converter& c, float* in, uint32_t n, float* out, uint32_t room) noexcept
{
    // Zero as the arithmetic sees it: -0 and (with denormals treated as
    // zero) denormals give the filter the same products as +0.
    uint32_t zeros = 0;
    while (zeros < n && in[n - 1 - zeros] == 0.0f)
        ++zeros;
    const bool silentInput = zeros == n;
    if (silentInput && c.oneToOne && !c.primePending && c.trailingZeros >= c.historyLength && room >= n) {
        // The filter would read zeros only and keep zeros as its history; at
        // a factor of 1 its time position moves by whole samples and comes
        // back to where it was.
        std::fill(out, out + n, 0.0f);
        return static_cast<int>(n);
    }
    const int produced = Run(c, in, static_cast<int>(n), out, static_cast<int>(room));
    c.dirty = true;
    if (produced != static_cast<int>(n))
        c.oneToOne = false;  // output held back or not one to one: no shortcut until primed again
    c.trailingZeros = silentInput ? std::min(c.trailingZeros + n, c.historyLength) : zeros;
    return produced;
}

void HostRateConverter::ReturnToFresh(Converter& c) noexcept
{
    if (!IsOpen(c) || !c.dirty)
        return;  // still exactly as primed after opening: priming again would add lag
    c.primePending = true;
    if (c.unit != nullptr) {
        c.unit->Fresh();
        c.dirty = false;
        return;
    }
    for (void*& s : c.spares) {
        if (s != nullptr && retired.size() < retired.capacity()) {
            retired.push_back(c.handle);  // closed at the next Prepare, off the audio path
            c.handle = s;
            s = nullptr;
            c.dirty = false;
            return;
        }
    }
    // No fresh handle left: flush the history with zeros and drain every
    // pending output sample. The filter then holds silence, as after opening.
    const int zeros = static_cast<int>(silence.size());
    const int room = static_cast<int>(scratch.size());
    int used = 0;
    for (int pass = 0; pass < 4; ++pass)
        resample_process(c.handle, c.factor, silence.data(), zeros, kNotLastBlock, &used, scratch.data(), room);
    for (int pass = 0; pass < 16; ++pass) {
        if (resample_process(c.handle, c.factor, silence.data(), 0, kNotLastBlock, &used, scratch.data(), room) <= 0)
            break;
    }
    c.primePending = false;  // the flushed history already stands for the priming zeros
    c.dirty = false;
    c.trailingZeros = c.historyLength;
}

void HostRateConverter::Prepare(float rate, uint32_t block)
{
    CloseAll();
    if (!(rate > 0.0f))
        rate = internalRate;
    if (block < 1)
        block = 1;
    inputRatio = internalRate / rate;
    outputRatio = rate / internalRate;
    hostRate = rate;
    hostBlock = block;

    inputCapacity = std::max(3 * internalBlock, static_cast<uint32_t>(inputRatio * static_cast<float>(3 * block)));
    outputCapacity = std::max(3 * block, static_cast<uint32_t>(static_cast<float>(internalBlock) * outputRatio * 3.0f));
    outputBufferCapacity = inputCapacity;

    inputConverters.assign(audioInputCount, Converter{});
    outputConverters.assign(audioOutputCount, Converter{});
    // The filter table is designed once per ratio: every converter starts
    // as a copy of one freshly opened handle.
    // A handle opened for a ratio before and never run is a freshly opened one.
    const double ratios[2] = {static_cast<double>(inputRatio), static_cast<double>(outputRatio)};
    std::array<Design, 2> earlier = designs;
    designs = {};
    void* fresh[2] = {nullptr, nullptr};
    if (audioInputCount > 0)
        fresh[0] = FreshHandle(earlier, ratios[0]);
    if (audioOutputCount > 0)
        fresh[1] = fresh[0] != nullptr && ratios[1] == ratios[0] ? fresh[0] : FreshHandle(earlier, ratios[1]);
    for (Design& d : earlier) {
        if (d.handle == nullptr)
            continue;
        if (d.handle == unitSource)
            unitSource = nullptr;
        resample_close(d.handle);
    }
    // One to one, the unit-rate filter read off the fresh handle stands in
    // for it (unless it cannot give the handle's very samples). Read off the
    // same kept handle before, it is that filter again.
    UnitRateFir unit;
    bool unitReady = false;
    for (int side = 0; side < 2; ++side) {
        if (unitReady || fresh[side] == nullptr || ratios[side] != 1.0)
            continue;
        if (fresh[side] == unitSource) {
            unit = keptUnit;
            unitReady = keptUnitReady;
        } else {
            unitReady = unit.Configure(fresh[side]);
            keptUnit = unit;
            keptUnitReady = unitReady;
            unitSource = fresh[side];
        }
    }
    const bool unitSide[2] = {unitReady && ratios[0] == 1.0, unitReady && ratios[1] == 1.0};
    inputUnits.assign(unitSide[0] ? audioInputCount : 0, unit);
    outputUnits.assign(unitSide[1] ? audioOutputCount : 0, unit);
    for (std::size_t i = 0; i < inputConverters.size(); ++i)
        OpenConverter(inputConverters[i], ratios[0], fresh[0], unitSide[0] ? &inputUnits[i] : nullptr);
    for (std::size_t i = 0; i < outputConverters.size(); ++i)
        OpenConverter(outputConverters[i], ratios[1], fresh[1], unitSide[1] ? &outputUnits[i] : nullptr);
    designs[0] = {ratios[0], fresh[0]};
    if (fresh[1] != fresh[0])
        designs[1] = {ratios[1], fresh[1]};
    if (unitSource != fresh[0] && unitSource != fresh[1])
        unitSource = nullptr;
    retired.reserve(2 * (audioInputCount + audioOutputCount) * 2);

    int maxWidth = 0;
    for (auto* list : {&inputConverters, &outputConverters})
        for (const Converter& c : *list)
            maxWidth = std::max(maxWidth, FilterWidth(c));
    silence.assign(std::max<std::size_t>(block, 4 * static_cast<std::size_t>(maxWidth) + 16), 0.0f);
    const double maxFactor = std::max({1.0, static_cast<double>(inputRatio), static_cast<double>(outputRatio)});
    // The queued samples and, ahead of them, twice the history a converter
    // keeps: every sample a resumed converter gives from then on, queued
    // ones included, is made of kept input alone.
    uint32_t historyLength = 0;
    for (const Converter& c : outputConverters)
        historyLength = std::max(historyLength, c.historyLength);
    const std::size_t kept = outputCapacity + 2 * static_cast<std::size_t>(historyLength);
    keptInputs.assign(audioOutputCount, std::vector<float>(kept, 0.0f));
    scratch.assign(std::max(static_cast<std::size_t>(std::ceil(static_cast<double>(silence.size()) * maxFactor)), kept) + 64,
                   0.0f);

    for (uint32_t j = 0; j < kMaxInputs; ++j) {
        const uint32_t size = (inputKinds[j] == kAudio ? inputCapacity : internalBlock) + kLeadSlots;
        inputBuffers[j].assign(size, 0.0f);
    }
    outputQueues.assign(audioOutputCount, std::vector<float>(outputCapacity, 0.0f));

    for (uint32_t k = 0; k < kMaxOutputs; ++k) {
        // The child writes a whole internal block even into a control port.
        const uint32_t size = outputKinds[k] == kAudio ? outputBufferCapacity : std::max(block, internalBlock);
        outputBuffers[k].assign(size, 0.0f);
    }

    for (auto* list : {&inputConverters, &outputConverters})
        for (Converter& c : *list)
            Prime(c);
    inputFill = 0;
    queueFill = 0;
}

void HostRateConverter::Reset() noexcept
{
    for (auto* list : {&inputConverters, &outputConverters}) {
        for (Converter& c : *list) {
            ReturnToFresh(c);
            Prime(c);
        }
    }
    inputFill = 0;
    queueFill = 0;
    for (auto& b : inputBuffers)
        if (b.size() > kLeadSlots)
            std::fill(b.begin() + kLeadSlots, b.end(), 0.0f);
    for (auto& b : outputBuffers)
        std::fill(b.begin(), b.end(), 0.0f);
    for (auto& q : outputQueues)
        std::fill(q.begin(), q.end(), 0.0f);
    // A fresh converter has taken in nothing but zeros: so has a paused one
    // given back zeros.
    for (auto& k : keptInputs)
        std::fill(k.begin(), k.end(), 0.0f);
    for (Converter& c : outputConverters)
        c.paused = false;
}

uint32_t HostRateConverter::GetLatency() const noexcept
{
    const int wi = inputConverters.empty() ? 0 : FilterWidth(inputConverters[0]);
    const int wo = outputConverters.empty() ? 0 : FilterWidth(outputConverters[0]);
    if (hostRate <= 0.0f || hostBlock == 0)
        return 0;
    const float blockTime = static_cast<float>(internalBlock) / internalRate;
    const float hostTime = static_cast<float>(hostBlock) / hostRate;
    const uint32_t k = blockTime >= hostTime ? static_cast<uint32_t>(blockTime / hostTime) : 1u;
    return hostBlock * k + static_cast<uint32_t>(static_cast<float>(wo / 2) * outputRatio) + static_cast<uint32_t>(wi / 2);
}

uint32_t HostRateConverter::GetOutputLatency() const noexcept
{
    if (outputConverters.empty() || hostRate <= 0.0f || hostBlock == 0 || internalBlock == 0)
        return 0;
    // The output converter lags by its filter width, counted at the internal
    // rate.
    float delay = static_cast<float>(FilterWidth(outputConverters[0])) * outputRatio;
    // When a host block does not convert to whole internal blocks, the
    // queue once runs short after a reset and takes in a host block of
    // silence; and the first internal block of a call starts, by what waits
    // in the input, up to one internal block before the call's host block:
    // half of one on average.
    const float perHostBlock = static_cast<float>(hostBlock) * inputRatio;
    const bool whole = perHostBlock == std::floor(perHostBlock) &&
                       static_cast<uint32_t>(perHostBlock) % internalBlock == 0;
    if (!whole)
        delay += static_cast<float>(hostBlock) - 0.5f * static_cast<float>(internalBlock) * outputRatio;
    return static_cast<uint32_t>(std::lround(delay));
}

uint32_t HostRateConverter::SamplesNeeded(uint32_t n) noexcept
{
    if (outputConverters.empty())
        return 0;
    Converter& c = outputConverters[0];
    const float factor = static_cast<float>(c.factor);
    uint32_t need = static_cast<uint32_t>(std::floor((static_cast<float>(n) + 1.0f) / factor + 1.0f));
    if (c.primePending) {
        need += static_cast<uint32_t>(FilterWidth(c));
        c.primePending = false;
    }
    return need;
}

void HostRateConverter::ConvertInputs(float* const* hostInputs, uint32_t n) noexcept
{
    int lastProduced = 0;
    uint32_t audio = 0;
    for (uint32_t j = 0; j < kMaxInputs; ++j) {
        float* host = hostInputs[j];
        if (inputKinds[j] == kControl) {
            if (host != nullptr)
                InputData(j)[0] = host[0];
        } else if (inputKinds[j] == kAudio) {
            Converter& c = inputConverters[audio++];
            // A missing channel converts silence so that all audio buffers keep one fill.
            float* source = host != nullptr ? host : silence.data();
            const uint32_t count = host != nullptr ? n : std::min<uint32_t>(n, static_cast<uint32_t>(silence.size()));
            lastProduced = Convert(c, source, count, InputData(j) + inputFill, inputCapacity - inputFill);
            if (lastProduced < 0)
                lastProduced = 0;
        }
        if (inputMarkers[j] == 1)
            WriteMarker(j, 0, host);
    }
    if (audioInputCount > 0)
        inputFill += static_cast<uint32_t>(lastProduced);
}

void HostRateConverter::WriteMarker(uint32_t j, uint32_t pos, const float* hostInput) noexcept
{
    // The marker is only meaningful for callers whose input buffers carry
    // the same leading slots as ours.
    float* slot = InputData(j) + pos - 1;
    *slot = (hostInput != nullptr && hostInput[-1] != 0.0f) ? kMarkerValue : 0.0f;
}

void HostRateConverter::ConsumeInputs(uint32_t u) noexcept
{
    if (audioInputCount == 0 || u == 0)
        return;
    const uint32_t keep = inputFill > u ? inputFill - u : 0;
    for (uint32_t j = 0; j < kMaxInputs; ++j) {
        if (inputKinds[j] != kAudio)
            continue;
        float* data = InputData(j);
        std::memmove(data, data + u, keep * sizeof(float));
    }
    inputFill = keep;
}

void HostRateConverter::ConvertOutputs(uint32_t u) noexcept
{
    if (u == 0)
        return;
    int lastProduced = 0;
    uint32_t audio = 0;
    for (uint32_t k = 0; k < kMaxOutputs; ++k) {
        if (outputKinds[k] != kAudio)
            continue;
        const uint32_t a = audio++;
        Converter& c = outputConverters[a];
        float* queue = outputQueues[a].data();
        // A converter running one to one gives u samples for u: it may stay
        // behind while nobody reads it, and catch up when somebody does.
        const bool resumable = c.oneToOne && !c.primePending && IsOpen(c);
        if (!outputRead[k] && (c.paused || resumable) && queueFill + u <= outputCapacity) {
            c.paused = true;
            Keep(a, OutputData(k), u);
            lastProduced = static_cast<int>(u);
            continue;
        }
        if (c.paused)
            Resume(a, queue);
        lastProduced = Convert(c, OutputData(k), u, queue + queueFill, outputCapacity - queueFill);
        if (lastProduced < 0)
            lastProduced = 0;
        Keep(a, OutputData(k), u);
    }
    if (audioOutputCount > 0)
        queueFill += static_cast<uint32_t>(lastProduced);
}

bool HostRateConverter::IsOutputPaused(uint32_t k) const noexcept
{
    if (k >= kMaxOutputs || outputKinds[k] != kAudio)
        return false;
    uint32_t a = 0;
    for (uint32_t j = 0; j < k; ++j)
        a += outputKinds[j] == kAudio ? 1 : 0;
    return a < outputConverters.size() && outputConverters[a].paused;
}

void HostRateConverter::Keep(uint32_t a, const float* in, uint32_t u) noexcept
{
    std::vector<float>& kept = keptInputs[a];
    const std::size_t size = kept.size();
    if (u >= size) {
        std::memcpy(kept.data(), in + (u - size), size * sizeof(float));
        return;
    }
    std::memmove(kept.data(), kept.data() + u, (size - u) * sizeof(float));
    std::memcpy(kept.data() + (size - u), in, u * sizeof(float));
}

void HostRateConverter::Resume(uint32_t a, float* queue) noexcept
{
    Converter& c = outputConverters[a];
    c.paused = false;
    // Fresh and primed, then the kept input: the converter's history is that
    // of the converter that never paused, and at a factor of 1 its position
    // is too. The last of its outputs are the samples that converter would
    // have queued.
    ReturnToFresh(c);
    Prime(c);
    std::vector<float>& kept = keptInputs[a];
    const uint32_t n = static_cast<uint32_t>(kept.size());
    const int produced = Convert(c, kept.data(), n, scratch.data(), static_cast<uint32_t>(scratch.size()));
    if (produced >= static_cast<int>(queueFill))
        std::memcpy(queue, scratch.data() + (produced - static_cast<int>(queueFill)), queueFill * sizeof(float));
}

void HostRateConverter::DeliverOutputs(float* const* hostOutputs, uint32_t n) noexcept
{
    if (queueFill < n) {
        // Not a whole block queued: put one block of silence ahead of it.
        for (auto& q : outputQueues) {
            std::memmove(q.data() + n, q.data(), queueFill * sizeof(float));
            std::fill(q.begin(), q.begin() + n, 0.0f);
        }
        queueFill += n;
    }
    uint32_t audio = 0;
    for (uint32_t k = 0; k < kMaxOutputs; ++k) {
        float* host = hostOutputs[k];
        if (outputKinds[k] == kControl) {
            if (host != nullptr)
                host[0] = OutputData(k)[0];
        } else if (outputKinds[k] == kAudio) {
            const bool paused = outputConverters[audio].paused;
            float* queue = outputQueues[audio++].data();
            if (host != nullptr && paused)
                std::fill(host, host + n, 0.0f);  // nothing converted to give
            else if (host != nullptr)
                std::memcpy(host, queue, n * sizeof(float));
            if (queueFill > n)
                std::memmove(queue, queue + n, (queueFill - n) * sizeof(float));
        }
    }
    queueFill -= n;
}

} // namespace Korvane::dsp
