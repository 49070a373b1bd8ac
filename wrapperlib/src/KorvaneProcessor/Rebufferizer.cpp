/*
 * Cuts host blocks of any length into engine blocks of one fixed size and drives the engine
 * through version-dependent calls. Process gathers input, events and parameter values in mEngine
 * until mFill reaches the engine block size, runs the block callback, and delivers results from
 * mFill onwards, so unaligned output lags by one engine block. mOutput shares the engine's audio
 * buffers but queues events separately until their frames are due. SetUp and SetEngineBlockSize
 * must come before Process. RunHostBlock is the outer entry: it passes data packets, calls
 * Process, and that calls RunEngineBlock for each filled block.
 */
#include "wrapperlib/KorvaneProcessor/Rebufferizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Without this macro ScopedFlushDenormals compiles to an empty object, and the engine runs with
// whatever floating-point mode the thread already has.
#define QV_HAVE_MXCSR 1
#endif

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"

namespace Korvane::WrapperLib {

using Processor::InfoData;
using Processor::IProcessor;

namespace {

// Allocates and rebuilds the pointer table, so it belongs to set-up and not to the audio path. The
// pointers refer to the inner vectors' storage and stay valid only until the set is assigned
// again. A negative count gives an empty set.
void SizeSet(std::vector<std::vector<float>>& set, std::vector<float*>& ptrs, int32_t count)
{
    const size_t n = static_cast<size_t>(std::max<int32_t>(count, 0));
    set.assign(n, std::vector<float>(Rebufferizer::kChannelSize, 0.0f));
    ptrs.resize(n);
    for (size_t i = 0; i < n; ++i)
        ptrs[i] = set[i].data();
}

// An empty vector's data() need not be null, so a set without channels is turned into an explicit
// null for the engine.
float** PtrOrNull(std::vector<float*>& v)
{
    return v.empty() ? nullptr : v.data();
}

// Flush-to-zero for the duration of one engine block.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals()
    {
#ifdef QV_HAVE_MXCSR
        // The control register belongs to the thread, which the host also uses. The earlier value
        // is kept so that the destructor can restore it on every way out of the scope.
        mSaved = _mm_getcsr();
        _mm_setcsr(mSaved | 0x8040u);  // FTZ and DAZ
#endif
    }
    ~ScopedFlushDenormals()
    {
#ifdef QV_HAVE_MXCSR
        _mm_setcsr(mSaved);
#endif
    }

private:
#ifdef QV_HAVE_MXCSR
    unsigned int mSaved = 0;
#endif
};

} // namespace

Rebufferizer::Rebufferizer()
{
    // The full capacity is taken here once. Later code only moves mRememberedCount, so appending
    // on the audio thread does not allocate and pointers returned by FindRemembered survive an
    // append.
    mRemembered.assign(kMaxRemembered, Remembered{-1, 0, 0.0f, 0});
}

// Sizes the buffers for the configured channel counts and points both records at them. These
// pointer tables are what Process later relies on when it accepts a host block with no more
// channels than configured. Ends with Reset, so a new configuration starts with an empty engine
// block and silent outputs.
void Rebufferizer::SetUp(const InfoData& info, uint32_t idOffset)
{
    mConfig = info;
    SizeSet(mInputs, mInputPtrs, info.mInputNumber);
    SizeSet(mSideChains, mSideChainPtrs, info.mAuxInputNumber);
    SizeSet(mOutputs, mOutputPtrs, info.mOutputNumber);
    SizeSet(mFeedback, mFeedbackPtrs, info.mAuxOutputNumber);

    mEngine.audio.numInputs = static_cast<uint32_t>(mInputPtrs.size());
    mEngine.audio.inputs = PtrOrNull(mInputPtrs);
    mEngine.audio.numOutputs = static_cast<uint32_t>(mOutputPtrs.size());
    mEngine.audio.outputs = PtrOrNull(mOutputPtrs);
    mEngine.auxInput.count = static_cast<uint32_t>(mSideChainPtrs.size());
    mEngine.auxInput.channels = PtrOrNull(mSideChainPtrs);
    mEngine.auxOutput.count = static_cast<uint32_t>(mFeedbackPtrs.size());
    mEngine.auxOutput.channels = PtrOrNull(mFeedbackPtrs);

    // Both records see the same sample buffers. Audio therefore needs no copy between them after
    // an engine run; only events and parameters are moved over, by AppendOutputRecordMidi.
    mOutput.audio.numOutputs = mEngine.audio.numOutputs;
    mOutput.audio.outputs = mEngine.audio.outputs;
    mOutput.auxOutput.count = mEngine.auxOutput.count;
    mOutput.auxOutput.channels = mEngine.auxOutput.channels;
    mOutput.audio.inputs = nullptr;
    mOutput.audio.numInputs = 0;
    mOutput.auxInput.channels = nullptr;
    mOutput.auxInput.count = 0;

    if (info.mMidiOutputBusNumber != 0)
    {
        mEngine.midiOutputBuses.count = static_cast<uint32_t>(std::max<int32_t>(info.mMidiOutputBusNumber, 0));
        mOutput.midiOutputBuses.count = mEngine.midiOutputBuses.count;
        mEngine.ResetMidiOutputBuses();
        mOutput.ResetMidiOutputBuses();
        // The records hold only so many buses (the reset above reported an
        // engine that asks for more): an engine block run before the first
        // host block, such as the warm-up, never gets more than there are.
        mEngine.midiOutputBuses.count =
            std::min<uint32_t>(mEngine.midiOutputBuses.count, ProcessDataWithBuffers::kMaxMidiBuses);
        mOutput.midiOutputBuses.count = mEngine.midiOutputBuses.count;
    }
    mIdOffset = idOffset;
    Reset();
}

// The cleared outputs are what an unaligned host block receives before the first engine run, so
// they must be silence. The engine block size, the configuration and the remembered parameter
// values stay as they are.
void Rebufferizer::Reset()
{
    for (auto& c : mOutputs)
        std::fill(c.begin(), c.end(), 0.0f);
    for (auto& c : mFeedback)
        std::fill(c.begin(), c.end(), 0.0f);
    mFill = 0;
    mTempo = 0.0f;
    mPosition = 0.0f;
    mPlaying = false;
}

// Feeds the engine one full block of zeros with no parameters or events. Whatever events and
// parameters it puts out are discarded afterwards by zeroing the counts, while its audio stays in
// the output buffers. Returns false, without a run, while the block size is zero or larger than a
// channel buffer.
bool Rebufferizer::RunSilentBlock(BlockCallback block, void* context)
{
    if (mBlockSize == 0 || mBlockSize > kChannelSize)
        return false;
    for (auto& c : mInputs)
        std::fill(c.begin(), c.end(), 0.0f);
    for (auto& c : mSideChains)
        std::fill(c.begin(), c.end(), 0.0f);
    mEngine.audio.numFrames = mBlockSize;
    mEngine.parameterInput.count = 0;
    mEngine.midiInput.count = 0;
    mEngine.midiOutput.count = 0;
    block(context, mEngine);
    mEngine.parameterOutput.count = 0;
    mEngine.midiOutput.count = 0;
    return true;
}

// Lets the engine run once for its side effects only: the Reset afterwards erases the audio, so
// nothing of this block is ever delivered.
void Rebufferizer::WarmUp(BlockCallback block, void* context)
{
    if (RunSilentBlock(block, context))
        Reset();
}

// The order is the reverse of WarmUp: Reset comes first, so the engine's audio survives. The first
// unaligned host block then starts with real engine output in place of zeros.
void Rebufferizer::Prime(BlockCallback block, void* context)
{
    if (mBlockSize == 0 || mBlockSize > kChannelSize)
        return;
    Reset();
    // The engine writes into the outputs that the next call delivers from.
    RunSilentBlock(block, context);
}

// Drops a partly gathered engine block, because mFill counts frames against the old size. The size
// is stored unchecked; Process and RunSilentBlock refuse zero and anything above kChannelSize.
void Rebufferizer::SetEngineBlockSize(uint32_t size)
{
    mBlockSize = size;
    mFill = 0;
    mTempo = 0.0f;
    mPosition = 0.0f;
    mPlaying = false;
}

// Searches only the first limit entries, which lets a caller ignore entries appended during its
// own pass.
Rebufferizer::Remembered* Rebufferizer::FindRemembered(int32_t id, uint32_t limit)
{
    const uint32_t n = std::min(limit, mRememberedCount);
    for (uint32_t i = 0; i < n; ++i)
        if (mRemembered[i].id == id)
            return &mRemembered[i];
    return nullptr;
}

void Rebufferizer::AppendRemembered(int32_t id, int32_t position, float value, uint32_t stamp)
{
    if (mRememberedCount >= kMaxRemembered)
        return;
    mRemembered[mRememberedCount++] = Remembered{id, position, value, stamp};
}

void Rebufferizer::AppendEngineParameter(int32_t id, int32_t offset, float value)
{
    if (mEngine.parameterInput.count >= ProcessDataWithBuffers::kMaxInputParameters)
        return;
    mEngine.parameterInput.packets[mEngine.parameterInput.count++] = ParameterPacket{id, offset, value};
}

// Finds the point from which a ramp starts. The sources are tried in order: the host's own packet
// k, the value remembered from earlier steps, with small host blocks a packet already collected
// for the pending engine block, and last the engine's current value through mQuery. A queried
// value is remembered at position 0, so the engine is not asked again while the entry lives.
Rebufferizer::Prev Rebufferizer::PreviousPoint(const ParameterPacket* group, int32_t id, int32_t k)
{
    if (k >= 0)
        return Prev{group[k].reserved, group[k].value};
    if (Remembered* r = FindRemembered(id, mRememberedCount))
        return Prev{r->position, r->value};
    if (mSmall)
    {
        for (uint32_t i = 0; i < mEngine.parameterInput.count; ++i)
        {
            const ParameterPacket& p = mEngine.parameterInput.packets[i];
            if (p.id == id)
                return Prev{p.reserved, p.value};
        }
    }
    const float v = mQuery != nullptr ? mQuery(mQueryContext, id) : 0.0f;
    AppendRemembered(id, 0, v, mCallCounter);
    return Prev{0, v};
}

// Computes one parameter's value at host frame a from its ordered points. b is the step length
// behind a within which a finished change still counts as new, and c is the matching offset in the
// engine block. Returns false when the last point is older than that, so an unmoved parameter
// costs no packet.
bool Rebufferizer::SelectGroupValue(const ParameterPacket* group, uint32_t n, int32_t a, int32_t b, int32_t c,
                                    float& out)
{
    const int32_t id = group[0].id;
    int32_t k = -1;
    for (uint32_t i = 0; i < n; ++i)
        if (group[i].reserved <= a)
            k = static_cast<int32_t>(i);
    const Prev prev = PreviousPoint(group, id, k);
    const ParameterPacket& last = group[n - 1];
    if (a == last.reserved)
    {
        out = last.value;
        return true;
    }
    if (a == prev.position)
    {
        out = prev.value;
        return true;
    }
    // The last point lies behind a. With 64-frame steps and a single point at frame 10, the step
    // at frame 64 still gets the value because 64 - 64 < 10; the step at 128 gets nothing because
    // 128 - 64 is past the point.
    if (a > last.reserved)
    {
        if (a - b < last.reserved)
        {
            out = last.value;
            return true;
        }
        return false;
    }
    const ParameterPacket& next = k >= 0 ? group[k + 1] : group[0];
    if (next.reserved == prev.position)
    {
        out = next.value;
        return true;
    }
    // Small blocks: a remembered position counts in engine-block frames, and subtracting c turns
    // it into host frames. With c = 32, position 31 becomes -1, the frame just before this host
    // block.
    int32_t o = prev.position;
    if (o >= a && mSmall)
        o -= c;
    const int32_t span = next.reserved - o;
    if (span == 0)
    {
        out = next.value;
        return true;
    }
    // Linear ramp between the two points. From 0.2 at frame 0 to 0.7 at frame 100, frame 64 gets
    // 0.2 + 0.5 / 100 * 64 = 0.52.
    out = prev.value + (next.value - prev.value) / static_cast<float>(span) * static_cast<float>(a - o);
    return true;
}

// Hands the sink at most one value for each run of equal ids, except for points stacked at offset
// 0, which are passed one by one. Ids that are not adjacent would be treated as separate groups,
// so the grouping of the host's packets is a precondition.
template <typename Sink>
void Rebufferizer::ForEachGroupValue(const KorvaneProcessData& h, int32_t a, int32_t b, int32_t c, Sink&& sink)
{
    // The block's packets come grouped by id, each group ordered by offset.
    const uint32_t count = h.parameterInput.count;
    const ParameterPacket* packets = h.parameterInput.packets;
    uint32_t i = 0;
    while (i < count)
    {
        uint32_t end = i + 1;
        while (end < count && packets[end].id == packets[i].id)
            ++end;
        const ParameterPacket* group = packets + i;
        const uint32_t n = end - i;
        i = end;
        // Several points at the very start pass unchanged, in order.
        if (n >= 2 && a < b && group[0].reserved == 0 && group[n - 1].reserved == 0)
        {
            for (uint32_t j = 0; j < n; ++j)
                sink(group[j].id, group[j].value);
            continue;
        }
        float v = 0.0f;
        if (SelectGroupValue(group, n, a, b, c, v))
            sink(group[0].id, v);
    }
}

// Samples the host's parameters at host frame a and queues them for the pending engine block at
// offset c.
void Rebufferizer::CollectEngineParameters(const KorvaneProcessData& h, int32_t a, int32_t b, int32_t c)
{
    ForEachGroupValue(h, a, b, c, [&](int32_t id, float v) { AppendEngineParameter(id, c, v); });
}

// Keeps each moved parameter's value at the end of a step, as the start of the next ramp and for
// an engine block that begins later. An existing entry keeps its old stamp and changes only value
// and position; a new one is stamped mCallCounter - 1.
void Rebufferizer::RememberParameterValues(const KorvaneProcessData& h, int32_t a, int32_t b, int32_t c,
                                           uint32_t limit)
{
    ForEachGroupValue(h, a, b, c, [&](int32_t id, float v) {
        if (Remembered* r = FindRemembered(id, limit))
        {
            r->position = c;
            r->value = v;
        }
        else
        {
            AppendRemembered(id, c, v, mCallCounter - 1);
        }
    });
}

// Appends count host frames behind the mFill frames already gathered. The caller must keep mFill +
// count within the engine block, and the host's channel pointers must be valid for the counts
// Process has accepted.
void Rebufferizer::CopyInputs(const KorvaneProcessData& h, uint32_t sideChains, uint32_t from, uint32_t count)
{
    for (uint32_t c = 0; c < mEngine.audio.numInputs; ++c)
        std::memcpy(mEngine.audio.inputs[c] + mFill, h.audio.inputs[c] + from, sizeof(float) * count);
    for (uint32_t c = 0; c < sideChains; ++c)
        std::memcpy(mEngine.auxInput.channels[c] + mFill, h.auxInput.channels[c] + from, sizeof(float) * count);
}

// Takes the events that fall into this step and moves them to engine-block offsets: with mFill 36,
// a host event at frame 10 of the first step lands at 46. An event past the host block's end goes
// to its last frame, in the step that reaches the end: with 100 frames, a window from 64 and mFill
// 0, offset 120 becomes 35. Negative offsets are skipped.
void Rebufferizer::CopyMidiInput(const KorvaneProcessData& h, uint32_t windowStart, uint32_t windowLength)
{
    const uint32_t frames = h.audio.numFrames;
    const uint32_t room = ProcessDataWithBuffers::kMaxMidiEvents - std::min<uint32_t>(mEngine.midiInput.count, ProcessDataWithBuffers::kMaxMidiEvents);
    const uint32_t n = std::min(h.midiInput.count, room);
    for (uint32_t e = 0; e < n; ++e)
    {
        KorvaneMIDIPacket ev = h.midiInput.events[e];
        const int64_t p = ev.sampleOffset;
        int64_t offset;
        if (p >= windowStart && p < static_cast<int64_t>(windowStart) + windowLength)
            offset = p - windowStart + mFill;
        else if (p >= frames && windowStart + windowLength >= frames)
            offset = static_cast<int64_t>(frames) - 1 - windowStart + mFill;
        else
            continue;
        if (mEngine.midiInput.count >= ProcessDataWithBuffers::kMaxMidiEvents)
            break;
        ev.sampleOffset = static_cast<int32_t>(offset);
        mEngine.midiInput.events[mEngine.midiInput.count++] = ev;
    }
}

// Delivers count frames to the host at mHostPosition, reading audio at mFill. Null host channels
// are skipped. With shifting, undelivered events stay queued and are moved down by count, so
// queued offsets always count from the next frame to deliver, which is why mFill is not subtracted
// from them.
void Rebufferizer::CopyOutput(KorvaneProcessData& h, KorvaneProcessData& s, uint32_t count, bool shifting)
{
    const uint32_t G = mHostPosition;
    const uint32_t F = mFill;
    const uint32_t outs = std::min(h.audio.numOutputs, s.audio.numOutputs);
    for (uint32_t c = 0; c < outs; ++c)
        if (h.audio.outputs[c] != nullptr)
            std::memcpy(h.audio.outputs[c] + G, s.audio.outputs[c] + F, sizeof(float) * count);
    const uint32_t fb = std::min(h.auxOutput.count, s.auxOutput.count);
    for (uint32_t c = 0; c < fb; ++c)
        if (h.auxOutput.channels != nullptr && h.auxOutput.channels[c] != nullptr)
            std::memcpy(h.auxOutput.channels[c] + G, s.auxOutput.channels[c] + F, sizeof(float) * count);

    // For example, an event at 40 is kept as 4 after 36 frames are delivered, and reaches host
    // frame 4 in the next call. A full destination drops the event.
    auto moveEvents = [&](Processor::ProcessMidiOutput& from, Processor::ProcessMidiOutput& to) {
        uint32_t kept = 0;
        for (uint32_t e = 0; e < from.count; ++e)
        {
            KorvaneMIDIPacket ev = from.events[e];
            if (ev.sampleOffset < static_cast<int32_t>(count))
            {
                if (to.count < ProcessDataWithBuffers::kMaxMidiEvents)
                {
                    ev.sampleOffset += static_cast<int32_t>(G);
                    to.events[to.count++] = ev;
                }
            }
            else if (shifting)
            {
                ev.sampleOffset -= static_cast<int32_t>(count);
                from.events[kept++] = ev;
            }
        }
        if (shifting)
            from.count = kept;
    };
    if (h.midiOutput.events != nullptr && s.midiOutput.events != nullptr)
        moveEvents(s.midiOutput, h.midiOutput);
    // The cast requires s to be one of this object's own two records; Process passes only mEngine
    // or mOutput.
    auto& sRecord = static_cast<ProcessDataWithBuffers&>(s);
    for (uint32_t b = 0; b < h.midiOutputBuses.count && h.midiOutputBuses.buses != nullptr; ++b)
    {
        ProcessDataWithBuffers::MidiBus sb = sRecord.GetMidiOutputBus(b);
        if (!sb.valid || h.midiOutputBuses.buses[b] == nullptr)
            continue;
        moveEvents(*sb.header, *h.midiOutputBuses.buses[b]);
    }

    if (h.parameterOutput.packets != nullptr && s.parameterOutput.packets != nullptr)
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < s.parameterOutput.count; ++i)
        {
            ParameterPacket p = s.parameterOutput.packets[i];
            if (p.reserved < static_cast<int32_t>(count))
            {
                if (h.parameterOutput.count < static_cast<int32_t>(ProcessDataWithBuffers::kMaxOutputParameters))
                {
                    p.reserved += static_cast<int32_t>(G);
                    h.parameterOutput.packets[h.parameterOutput.count++] = p;
                }
            }
            else if (shifting)
            {
                p.reserved -= static_cast<int32_t>(count);
                s.parameterOutput.packets[kept++] = p;
            }
        }
        if (shifting)
            s.parameterOutput.count = kept;
    }
}

// Queues the events of the engine block that has just run, until the frames they belong to are
// delivered. MIDI is appended to what is still queued, whereas output parameters replace the
// previous block's.
void Rebufferizer::AppendOutputRecordMidi()
{
    for (uint32_t e = 0; e < mEngine.midiOutput.count && mOutput.midiOutput.count < ProcessDataWithBuffers::kMaxMidiEvents; ++e)
        mOutput.midiOutput.events[mOutput.midiOutput.count++] = mEngine.midiOutput.events[e];
    for (uint32_t b = 0; b < mOutput.midiOutputBuses.count && b < ProcessDataWithBuffers::kMaxMidiBuses; ++b)
    {
        ProcessDataWithBuffers::MidiBus ob = mOutput.GetMidiOutputBus(b);
        ProcessDataWithBuffers::MidiBus eb = mEngine.GetMidiOutputBus(b);
        if (!ob.valid || !eb.valid)
            continue;
        for (uint32_t e = 0; e < eb.header->count && ob.header->count < ob.capacity; ++e)
            ob.header->events[ob.header->count++] = eb.header->events[e];
    }
    const int32_t n = std::min<int32_t>(mEngine.parameterOutput.count, ProcessDataWithBuffers::kMaxOutputParameters);
    std::memcpy(mOutput.parameterOutput.packets, mEngine.parameterOutput.packets, sizeof(ParameterPacket) * static_cast<size_t>(std::max(n, 0)));
    mOutput.parameterOutput.count = std::max(n, 0);
}

// Returns true when the host block was accepted, even if no engine block was completed. Example
// with B = 64 and 100-frame host blocks: the first call runs one engine block and leaves 36 frames
// gathered; the second fills the missing 28, runs, takes 64 more, runs again and leaves 8.
bool Rebufferizer::Process(KorvaneProcessData& h, ValueQuery query, BlockCallback block, void* context)
{
    // Which count (0 input, 1 output, 2 feedback), the record's and the
    // configured one, for the message thread's line.
    const auto refuse = [](int32_t which, uint32_t n, int32_t m) {
        // The two counts share one integer, the record's in the upper 16 bits and the configured
        // one in the lower: 4 against 2 packs as 0x00040002. Clamping keeps either from spilling
        // into the other.
        AudioThreadReport::Instance().CountWith(
            AudioThreadReport::kChannelMismatch,
            AudioThreadReport::Pack(which, static_cast<int32_t>((std::min<uint32_t>(n, 0xffffu) << 16) |
                                                                (static_cast<uint32_t>(std::clamp(m, 0, 0xffff))))));
        return false;
    };
    // The checks run before any state changes. Inputs and outputs may be fewer than configured,
    // since the buffers are large enough, but the feedback count must match exactly.
    if (h.audio.numInputs > static_cast<uint32_t>(std::max(mConfig.mInputNumber, 0)))
        return refuse(0, h.audio.numInputs, mConfig.mInputNumber);
    if (h.audio.numOutputs > static_cast<uint32_t>(std::max(mConfig.mOutputNumber, 0)))
        return refuse(1, h.audio.numOutputs, mConfig.mOutputNumber);
    if (h.auxOutput.count != static_cast<uint32_t>(std::max(mConfig.mAuxOutputNumber, 0)))
        return refuse(2, h.auxOutput.count, mConfig.mAuxOutputNumber);
    const uint32_t frames = h.audio.numFrames;
    const uint32_t B = mBlockSize;
    // Must stand before the modulo below, which needs a nonzero B. The upper limit on frames keeps
    // the later casts to int32_t in range.
    if (B == 0 || B > kChannelSize || frames > 0x7fffffffu)
        return false;
    if (frames == 0)
        return true;
    const int32_t version = mConfig.mVersion;
    // A fixed host size that is a multiple of B lets engine blocks end with the host block, so
    // output can be copied right after each run without the one-block delay: 512 host frames with
    // B = 128 give four runs in one call.
    const bool aligned = mFixedHostBlockSize.has_value() && frames == *mFixedHostBlockSize && frames % B == 0;
    const uint32_t sideChains =
        version >= 4 ? std::min<uint32_t>(static_cast<uint32_t>(std::max(mConfig.mAuxInputNumber, 0)), h.auxInput.count) : 0;
    const uint32_t buses = version >= 6 ? h.midiOutputBuses.count : 0;

    for (ProcessDataWithBuffers* r : {&mEngine, &mOutput})
    {
        if (version >= 3)
            r->transportV3 = h.transportV3;
        r->transport = h.transport;
        r->audio.numInputs = r == &mEngine ? h.audio.numInputs : 0;
        r->audio.numOutputs = h.audio.numOutputs;
        r->auxOutput.count = h.auxOutput.count;
        // Feedback outputs the host does not take are not handed to the
        // engine either.
        r->auxOutput.channels = h.auxOutput.channels != nullptr ? PtrOrNull(mFeedbackPtrs) : nullptr;
        r->auxInput.count = r == &mEngine ? sideChains : 0;
        r->midiOutputBuses.count = buses;
        r->audio.numFrames = B;
    }

    float tempo, start, bps;
    bool playing;
    if (version >= 3)
    {
        tempo = mEngine.transportV3.transport.tempo;
        start = mEngine.transportV3.songPosition;
        playing = mEngine.transportV3.transport.playing != 0;
        const float sr = mEngine.transportV3.transport.sampleRate;
        // Beats per frame: 120 bpm at 48000 Hz gives 120 / 60 / 48000 = 1 / 24000. A missing
        // sample rate gives 0, so the position stands still and no division by zero occurs.
        bps = sr > 0.0f ? tempo / 60.0f / sr : 0.0f;
    }
    else
    {
        tempo = mEngine.transport.tempo;
        playing = mEngine.transport.playing != 0;
        bps = 0.0f;
        start = 0.0f;
    }

    mBlocksRun = 0;
    mSmall = frames < B;
    // The context is needed only while this call runs. PreviousPoint is its only reader, and every
    // call that gets this far sets it again, so a caller may pass an object on its stack.
    mQuery = query;
    mQueryContext = context;
    mHostPosition = 0;
    uint32_t rem = frames;

    while (rem > 0)
    {
        const uint32_t G = mHostPosition;
        if (mFill == 0)
        {
            // The transport is captured at the engine block's first frame, because the block may
            // be completed in a later call whose host transport already differs.
            mTempo = tempo;
            mPosition = playing ? start + static_cast<float>(G) * bps : 0.0f;
            mPlaying = playing;
        }
        // Values remembered from earlier calls that this call does not move.
        if (mDelivered != mCallCounter - 1 && mRememberedCount > 0 && mRemembered[0].position == -1)
        {
            // Position -1 is mFill - 1 with mFill at 0, so a fresh engine block begins here. A
            // ramp that ended inside the previous block was sampled only at that block's start;
            // without this pass its final value would not arrive if the host sends no more packets
            // for the id.
            for (uint32_t r = 0; r < mRememberedCount; ++r)
            {
                const Remembered& e = mRemembered[r];
                if (e.stamp <= mDelivered)
                    continue;
                bool inHost = false;
                for (uint32_t p = 0; p < h.parameterInput.count && !inHost; ++p)
                    inHost = h.parameterInput.packets[p].id == e.id;
                if (!inHost)
                    AppendEngineParameter(e.id, std::max(e.position, 0), e.value);
            }
            mDelivered = mCallCounter - 1;
        }
        else if (mBlocksRun == 0)
        {
            // Otherwise old values expire by age. With B = 64 and 16-frame host blocks L is 5, so
            // anything stamped mCallCounter - 5 or earlier counts as delivered. The L <
            // mCallCounter test keeps the subtraction from going below zero.
            const uint32_t L = mSmall ? B / frames + 1 : 2;
            if (mDelivered < mCallCounter && L < mCallCounter && mDelivered < mCallCounter - L)
                mDelivered = mCallCounter - L;
        }
        // The counter's unit depends on the block size: each step counts when host blocks are
        // smaller than B, each engine run otherwise. L above is chosen in the same unit.
        if (mSmall)
            ++mCallCounter;
        const uint32_t need = B - mFill;
        if (rem >= need)
        {
            CopyInputs(h, sideChains, G, need);
            // With host blocks of at least B frames, parameters are sampled only where an engine
            // block begins; if mFill is not 0, the previous call has done so. Small host blocks
            // contribute at every step, each at its own offset mFill.
            if (mFill == 0 || mSmall)
                CollectEngineParameters(h, static_cast<int32_t>(G), static_cast<int32_t>(need), static_cast<int32_t>(mFill));
            CopyMidiInput(h, G, need);
            // Has to happen before the run: the engine writes into the very buffers from which the
            // previous block's remaining frames are read.
            if (!aligned)
                CopyOutput(h, mOutput, need, true);
            if (version >= 3)
            {
                // The record was given this call's transport above; the values captured at the
                // block's first frame replace it here.
                mEngine.transportV3.transport.tempo = mTempo;
                mEngine.transportV3.songPosition = mPosition;
                mEngine.transportV3.transport.playing = mPlaying ? 1 : 0;
            }
            mEngine.transport.tempo = mTempo;
            mEngine.transport.playing = mPlaying ? 1 : 0;
            // Detects a jump of the song position inside a block begun in an earlier call. With
            // mPosition 4.0, mFill 32 and 1 / 24000 beats per frame, about 4.0013 is expected; if
            // the host reports 8.0, the engine is told that position 8.0 starts at offset 32. The
            // tolerance absorbs float rounding.
            if (mPlaying && mFill != 0 && rem == frames &&
                std::fabs(static_cast<float>(mFill) * bps + mPosition - start) >= 0.00001f)
            {
                mEngine.sync.offset = mFill;
                mEngine.sync.position = start;
            }
            else
            {
                mEngine.sync.offset = 0;
                mEngine.sync.position = mPosition;
            }
            // The callback's result is not looked at, so this method's return value does not tell
            // whether the engine succeeded.
            block(context, mEngine);
            ++mBlocksRun;
            if (!mSmall)
                ++mCallCounter;
            mEngine.parameterInput.count = 0;
            mEngine.midiInput.count = 0;
            if (aligned)
            {
                CopyOutput(h, mEngine, need, false);
            }
            else
            {
                AppendOutputRecordMidi();
            }
            mHostPosition += need;
            rem -= need;
            mFill = 0;
            mLastStep = B;
        }
        else
        {
            // The host block ends before the engine block is full. The frames wait in mEngine, and
            // the same number of output frames is delivered from the last run, which keeps input
            // and output in step through the shared mFill.
            CopyInputs(h, sideChains, G, rem);
            if (mEngine.parameterInput.count == 0 || mSmall)
                CollectEngineParameters(h, static_cast<int32_t>(G), static_cast<int32_t>(need), static_cast<int32_t>(mFill));
            CopyMidiInput(h, G, rem);
            CopyOutput(h, mOutput, rem, true);
            mFill += rem;
            mHostPosition += rem;
            mLastStep = rem;
            rem = 0;
        }
        if (mRememberedCount > 0)
        {
            const uint32_t m = mRememberedCount;
            // Converts stored positions to host frames for the interpolation that follows. In the
            // second of two 64-frame steps, -1 + (128 - 64 + 1) = 64, the first frame of that
            // step.
            const int32_t shift = static_cast<int32_t>(mHostPosition) - static_cast<int32_t>(mLastStep) + 1;
            for (uint32_t r = 0; r < mRememberedCount; ++r)
                mRemembered[r].position += shift;
            RememberParameterValues(h, static_cast<int32_t>(mHostPosition) - 1, static_cast<int32_t>(mLastStep) - 1,
                                    static_cast<int32_t>(mFill) - 1, m);
            // Back to engine-block frames: the last one gathered, or -1 when the block has just
            // been run.
            for (uint32_t r = 0; r < m; ++r)
                mRemembered[r].position = static_cast<int32_t>(mFill) - 1;
        }
    }

    // Drop the values that have been delivered.
    uint32_t kept = 0;
    for (uint32_t r = 0; r < mRememberedCount; ++r)
        if (mRemembered[r].stamp > mDelivered)
            mRemembered[kept++] = mRemembered[r];
    mRememberedCount = kept;
    if (mDelivered > 2147483647u)
    {
        // Rebases the stamps before the counter can overflow. Surviving stamps are all greater
        // than mDelivered, so they stay positive and their order is unchanged.
        for (uint32_t r = 0; r < mRememberedCount; ++r)
            mRemembered[r].stamp -= mDelivered;
        mCallCounter -= mDelivered;
        mDelivered = 0;
    }
    // An entry updated in this call keeps its old stamp and may have just been dropped; this pass
    // adds its value again with a current stamp.
    RememberParameterValues(h, static_cast<int32_t>(mHostPosition) - 1, static_cast<int32_t>(mLastStep) - 1,
                            static_cast<int32_t>(mFill) - 1, mRememberedCount);
    return true;
}

// --- runners ---

namespace {

using namespace Processor;

// Some successive versions share one entry point. The casts are unchecked, so version must match
// the interface the object really implements; an unlisted version returns false without
// processing.
bool CallProcess(int32_t version, IProcessor* p, KorvaneProcessData* block)
{
    switch (version)
    {
    case 2: return static_cast<IProcessor_V2*>(p)->ProcessV2(block);
    case 3: return static_cast<IProcessor_V3*>(p)->ProcessV3(block);
    case 4:
    case 5: return static_cast<IProcessor_V4*>(p)->ProcessV4(block);
    case 6:
    case 7: return static_cast<IProcessor_V6*>(p)->ProcessV6(block);
    case 8:
    case 9: return static_cast<IProcessor_V8*>(p)->Process(block);
    default: return false;
    }
}

// Lives on the runner's stack and reaches the two callbacks below as their untyped context.
struct RunnerContext
{
    int32_t version;
    IProcessor* processor;
    uint32_t idOffset;
};

// Supplies the start value of a ramp for which the rebufferizer knows no earlier point. Ids are
// translated back to the engine's own numbering; a failed query counts as 0.
float QueryValue(void* context, int32_t id)
{
    auto* ctx = static_cast<RunnerContext*>(context);
    float v = 0.0f;
    if (!ctx->processor->GetParameter(static_cast<uint32_t>(id) - ctx->idOffset, &v))
        return 0.0f;
    return v;
}

bool RunBlock(void* context, KorvaneProcessData& block)
{
    auto* ctx = static_cast<RunnerContext*>(context);
    return RunEngineBlock(ctx->version, ctx->processor, ctx->idOffset, block);
}

} // namespace

// Runs one engine block in a fixed order: begin, all parameters, end of parameters, MIDI events,
// then processing. The processor must implement at least IProcessor_V2, since its calls are used
// whatever the version.
bool RunEngineBlock(int32_t version, IProcessor* processor, uint32_t idOffset, KorvaneProcessData& block)
{
    ScopedFlushDenormals ftz;
    auto* p = static_cast<IProcessor_V2*>(processor);
    p->BeginBlock();
    for (uint32_t i = 0; i < block.parameterInput.count; ++i)
    {
        const ParameterPacket& packet = block.parameterInput.packets[i];
        // Tested before the cast: as an unsigned number -1 is the largest id and would pass the
        // idOffset comparison below.
        if (packet.id == -1)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kParamIdMinusOne);
            continue;
        }
        // Ids below the offset are not this engine's and are ignored. With an offset of 1000, id
        // 1005 reaches the engine as 5.
        if (static_cast<uint32_t>(packet.id) >= idOffset)
            p->SetParameter(static_cast<uint32_t>(packet.id) - idOffset, packet.value);
    }
    p->ParametersDone();
    for (uint32_t i = 0; i < block.midiInput.count; ++i)
        p->PushMidiEvent(&block.midiInput.events[i]);
    const bool result = CallProcess(version, processor, &block);

    // The count is reset after processing, so only packets fetched from the processor below are
    // reported, and a failed fetch leaves none.
    block.parameterOutput.count = 0;
    ParameterPacket* packets = nullptr;
    int32_t count = 0;
    if (p->GetOutputParameterPackets(&packets, &count) && block.parameterOutput.packets != nullptr && packets != nullptr &&
        count > 0)
    {
        const int32_t room = static_cast<int32_t>(ProcessDataWithBuffers::kMaxOutputParameters);
        const int32_t n = std::min(count, room);
        for (int32_t i = 0; i < n; ++i)
        {
            // The id is shifted in a copy, which leaves the engine's own packet array untouched.
            ParameterPacket pk = packets[i];
            if (idOffset != 0)
                pk.id += static_cast<int32_t>(idOffset);
            block.parameterOutput.packets[i] = pk;
        }
        block.parameterOutput.count = n;
        if (count > n)
            AudioThreadReport::Instance().Count(AudioThreadReport::kOutputParametersLost, static_cast<uint64_t>(count - n));
    }
    return result;
}

// Does nothing for versions below 2, because RunEngineBlock needs the IProcessor_V2 calls.
void WarmUpEngine(int32_t version, Rebufferizer& rebufferizer, IProcessor* processor, uint32_t idOffset)
{
    if (processor == nullptr || version < 2)
        return;
    RunnerContext ctx{version, processor, idOffset};
    rebufferizer.WarmUp(&RunBlock, &ctx);
}

void PrimeEngine(int32_t version, Rebufferizer& rebufferizer, IProcessor* processor, uint32_t idOffset)
{
    if (processor == nullptr || version < 2)
        return;
    RunnerContext ctx{version, processor, idOffset};
    rebufferizer.Prime(&RunBlock, &ctx);
}

// Handles what is exchanged once per host block, around the engine blocks that Process runs: data
// packets before, output data and possibly MIDI after. Output data is fetched even when Process
// has refused the block.
bool RunHostBlock(int32_t version, Rebufferizer& rebufferizer, KorvaneProcessData& host, IProcessor* processor,
                  uint32_t idOffset)
{
    if (processor == nullptr)
        return false;
    // With a fixed size agreed, any other length is refused and counted before the engine or the
    // rebufferizer is touched.
    if (rebufferizer.GetFixedHostBlockSize() && host.audio.numFrames != *rebufferizer.GetFixedHostBlockSize())
    {
        AudioThreadReport::Instance().CountWith(
            AudioThreadReport::kHostBlockMismatch,
            AudioThreadReport::Pack(static_cast<int32_t>(*rebufferizer.GetFixedHostBlockSize()),
                                    static_cast<int32_t>(host.audio.numFrames)));
        return false;
    }
    auto* p = static_cast<IProcessor_V2*>(processor);
    for (uint32_t i = 0; i < host.dataInput.count; ++i)
    {
        const DataPacket& d = host.dataInput.packets[i];
        if (static_cast<uint32_t>(d.id) < idOffset)
            continue;
        uint32_t size = static_cast<uint32_t>(d.size);
        // The size goes by pointer to a local copy, so a change made by the processor does not
        // alter the host's packet.
        p->SetParameterData(static_cast<uint32_t>(d.id) - idOffset, d.data, &size);
    }
    RunnerContext ctx{version, processor, idOffset};
    const bool result = rebufferizer.Process(host, &QueryValue, &RunBlock, &ctx);

    DataPacket* data = nullptr;
    int32_t dataCount = 0;
    if (p->GetOutputDataPackets(&data, &dataCount))
    {
        // The host record points at the processor's own array, not at a copy, and the id shift
        // below is made in that array.
        host.dataOutput.packets = data;
        host.dataOutput.count = dataCount;
        if (idOffset != 0 && data != nullptr)
            for (int32_t i = 0; i < dataCount; ++i)
                data[i].id += static_cast<int32_t>(idOffset);
    }
    // Engines that write MIDI into the process data have had it delivered by CopyOutput already.
    // For the others the events are fetched here, replacing the record's list, with their offsets
    // passed on unchanged.
    if (rebufferizer.GetConfiguration().mMidiOutputInProcessData != 0)
        return result;
    host.midiOutput.count = 0;
    KorvaneMIDIPacket* events = nullptr;
    int32_t eventCount = 0;
    if (p->GetMidiOutputPackets(&events, &eventCount) && host.midiOutput.events != nullptr && events != nullptr &&
        eventCount > 0)
    {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(eventCount), ProcessDataWithBuffers::kMaxMidiEvents);
        std::memcpy(host.midiOutput.events, events, sizeof(KorvaneMIDIPacket) * n);
        host.midiOutput.count = n;
        if (static_cast<uint32_t>(eventCount) > n)
            AudioThreadReport::Instance().Count(AudioThreadReport::kMidiOutputLost, static_cast<uint64_t>(eventCount) - n);
    }
    return result;
}

} // namespace Korvane::WrapperLib
