// Pieces of the controller that need no host: the output limiter, the
// compatibility text, the host state chunk, product names and the MIDI
// conversion of host events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/VST3/AudioToMessageQueue.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/HostStateChunk.h"
#include "wrapperlib/VST3/OutputLimiter.h"
#include "wrapperlib/VST3/PluginCompatibility.h"
#include "public.sdk/source/common/memorystream.h"

namespace Korvane::WrapperLib {
namespace {

// Runs small controller-side parts directly, with hand-made inputs and in-memory streams, and
// compares their results with literal values or with a second way of working out the same answer.
// Cases share no mutable state, so they can run in whatever order. State chunk cases take a fresh
// preset from one helper, write it to text and read it back, whole or damaged. Reference-counted
// SDK objects are created with new and given up through release. Queue and ring cases push and pop
// on one thread, so they check order, capacity and drop counts, not concurrent use.
TEST(OutputLimiter, CurveTable)
{
    struct Case
    {
        float in;
        float out;
    };
    // Middle section of the curve, a quadratic worked out at 3.0: (1.8548568 - 0.5104870) * 3 -
    // 1.0736517 = 2.95946. Its slope is 1 at 2.5118864 and 0 at 5.4502573, so it meets the
    // straight part and the flat ceiling without a corner. Negative inputs mirror it.
    const float mid = (1.8548568f - 0.17016234f * 3.0f) * 3.0f - 1.0736517f;
    for (const Case& c : {Case{2.5f, 2.5f}, Case{-2.5f, -2.5f}, Case{2.5118864f, 2.5118864f}, Case{3.0f, mid},
                          Case{-3.0f, -mid}, Case{6.0f, 3.9810717f}, Case{-6.0f, -3.9810717f},
                          Case{5.4502573f, 3.9810717f}, Case{0.0f, 0.0f}})
        EXPECT_NEAR(LimitOutputSample(c.in), c.out, 1e-6f) << c.in;
    EXPECT_NEAR(mid, 2.9595f, 1e-4f);
}

TEST(OutputLimiter, CurveIsContinuousAtBothEnds)
{
    // Just past the lower knee the output must still equal the input, and just below the upper
    // knee it must already be at the ceiling. A changed coefficient in one section would show here
    // as a step.
    EXPECT_NEAR(LimitOutputSample(2.5118865f), 2.5118864f, 1e-5f);
    EXPECT_NEAR(LimitOutputSample(5.4502570f), 3.9810717f, 1e-5f);
}

TEST(OutputLimiter, NonFiniteAndSubnormalBecomeZero)
{
    // Eight times the smallest subnormal is still far below the smallest normal float.
    const float subnormal = std::numeric_limits<float>::denorm_min() * 8.0f;
    for (float x : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), subnormal, -subnormal})
        EXPECT_EQ(LimitOutputSample(x), 0.0f);
    // The smallest normal float is the boundary: it must pass through unchanged, not be flushed
    // with the subnormals.
    EXPECT_EQ(LimitOutputSample(std::numeric_limits<float>::min()), std::numeric_limits<float>::min());
}

TEST(PluginCompatibility, CompatibilityText)
{
    Steinberg::TUID cid;
    std::memcpy(cid, PluginIdentity::kInstrumentClassId, sizeof cid);
    const std::string text =
        PluginCompatibility::CompatibilityText(cid, PluginIdentity::kDisplayName, PluginIdentity::kVst2UniqueId);
    // The class id as the SDK's FUID prints it on this platform.
    Steinberg::char8 printed[33] = {};
    Steinberg::FUID::fromTUID(cid).toString(printed);
    EXPECT_EQ(PluginCompatibility::ClassIdText(cid), printed);
    // The match is exact, down to the commas before the closing brackets. The old id is built from
    // a literal name while the text was built from kDisplayName, so a display name that yields
    // another former id fails here.
    EXPECT_EQ(text, "[{\"New\": \"" + std::string(printed) + "\",\"Old\": [\"" +
                        PluginCompatibility::FormerClassIdText("Quirvel V", PluginIdentity::kVst2UniqueId) +
                        "\"],},]");
#if !COM_COMPATIBLE
    // Outside Windows the 16 bytes in memory order: "vroKVASIQrvVProc".
    EXPECT_EQ(PluginCompatibility::ClassIdText(cid), "76726F4B564153495172765650726F63");
#endif
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(PluginCompatibility, FormerClassIdFromNameAndVst2Id)
{
    const std::string former = PluginCompatibility::FormerClassIdText("Quirvel V", PluginIdentity::kVst2UniqueId);
    // Sixteen bytes as two hex digits each. It is an ASSERT because the substr calls below rely on
    // the length.
    ASSERT_EQ(former.size(), 32u);
    // "565354" + "51725678" + "qu" as the bytes read back in the class-id text form.
    EXPECT_EQ(former.substr(0, 6), "565354");
    // Three parts: 6 digits of prefix, 8 digits of the VST2 id, then 18 digits for nine name
    // characters. The name goes in as lower case: 'Q' becomes 71 and the final 'V' becomes 76.
    EXPECT_EQ(former, "565354517256787175697276656C2076");
    // Short names are padded with 00; long names keep their first 9 characters.
    EXPECT_EQ(PluginCompatibility::FormerClassIdText("ab", 0).substr(18), "00000000000000");
    EXPECT_EQ(PluginCompatibility::FormerClassIdText("abcdefghiXYZ", 0),
              PluginCompatibility::FormerClassIdText("abcdefghi", 0));
}

TEST(PluginCompatibility, WritesIntoTheHostStreamAndRefusesNone)
{
    auto* compat = new PluginCompatibility();
    // A missing stream is reported as kResultFalse and must not be dereferenced.
    EXPECT_EQ(compat->getCompatibilityJSON(nullptr), Steinberg::kResultFalse);
    auto* stream = new Steinberg::MemoryStream();
    EXPECT_EQ(compat->getCompatibilityJSON(stream), Steinberg::kResultOk);
    // The length comes from the stream, since its buffer need not end in a zero byte.
    const std::string written(stream->getData(), static_cast<size_t>(stream->getSize()));
    EXPECT_EQ(written.substr(0, 2), "[{");
    EXPECT_EQ(written.substr(written.size() - 3), "},]");
    stream->release();
    compat->release();
}

// The compatibility object shows a host two faces, FUnknown and
// IPluginCompatibility, both as the same IPluginCompatibility pointer with a
// reference added, and nothing else.
TEST(PluginCompatibility, AnswersForItsTwoFacesOnly)
{
    auto* compat = new PluginCompatibility();
    Steinberg::IPluginCompatibility* face = compat;
    struct Case
    {
        const char* what;
        const Steinberg::FUID& iid;
        bool answered;
    };
    const Case cases[] = {
        {"FUnknown", Steinberg::FUnknown::iid, true},
        {"IPluginCompatibility", Steinberg::IPluginCompatibility::iid, true},
        {"the SDK object class", Steinberg::FObject::iid, false},
        {"a stream", Steinberg::IBStream::iid, false},
    };
    for (const Case& c : cases)
    {
        // Starts as a non-null dummy, so the null check below proves that a refused query clears
        // the pointer.
        void* obj = reinterpret_cast<void*>(1);
        const Steinberg::tresult r = face->queryInterface(c.iid.toTUID(), &obj);
        if (!c.answered)
        {
            EXPECT_EQ(r, Steinberg::kNoInterface) << c.what;
            EXPECT_EQ(obj, nullptr) << c.what;
            // A refused query added no reference, so releasing here would destroy the object while
            // later cases still need it.
            continue;
        }
        EXPECT_EQ(r, Steinberg::kResultOk) << c.what;
        EXPECT_EQ(obj, static_cast<void*>(face)) << c.what;
        // The answer holds a reference of its own.
        EXPECT_EQ(face->release(), 1u) << c.what;
    }
    // Reaches zero only if each answered query added exactly one reference and the loop gave it
    // back.
    EXPECT_EQ(face->release(), 0u);
}

JuceKorvaneLib::PresetData StatePreset()
{
    JuceKorvaneLib::PresetData p;
    p.mId.mName = "Lead";
    p.mId.mPack = "Bank";
    p.mId.mInstrumentId = 66;
    p.mParameters = {{"A", 0.0f}, {"B", 0.123456789f}, {"C", 1.0f}};
    // The explicit length 3 keeps the leading zero byte; without it the string would end there and
    // be empty. The blob thus checks that binary values survive the text form.
    p.mDataParameters = {{HostStateChunk::kReservedModified, "1"}, {"Blob", std::string("\0\1\2", 3)}};
    return p;
}

TEST(HostStateChunk, RoundTripIsExact)
{
    auto preset = StatePreset();
    const std::string text = HostStateChunk::Write(preset);
    // rfind with position 0 tests for a prefix: it can match only at the very start.
    EXPECT_EQ(text.rfind(HostStateChunk::kArchiveHeader, 0), 0u);
    JuceKorvaneLib::PresetData back;
    HostStateChunk::Read(text, back);
    EXPECT_EQ(back.mParameters, preset.mParameters);
    EXPECT_EQ(back.mDataParameters, preset.mDataParameters);
    EXPECT_EQ(back.mId.mName, "Lead");
    // Writing the result again also catches losses in written fields that are not compared one by
    // one above.
    EXPECT_EQ(HostStateChunk::Write(back), text);
}

TEST(HostStateChunk, DamagedChunksAreRefused)
{
    auto preset = StatePreset();
    const std::string good = HostStateChunk::Write(preset);
    // The name is stored as its length, a space and its characters. The length edit below searches
    // for this text, and replace would throw if find returned npos.
    ASSERT_NE(good.find(" 4 Lead"), std::string::npos);
    // Each call damages its own copy of the good chunk. The edit runs outside the try block, so an
    // exception from the edit itself is not mistaken for a refusal by Read.
    auto reads = [&](auto fn) {
        std::string b = good;
        fn(b);
        JuceKorvaneLib::PresetData out;
        try
        {
            HostStateChunk::Read(b, out);
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    };
    EXPECT_FALSE(reads([](auto& b) { b[0] = 'X'; }));                   // not an archive
    EXPECT_FALSE(reads([](auto& b) { b.pop_back(); }));                 // cut before its line feed
    EXPECT_FALSE(reads([](auto& b) { b.resize(b.size() / 2); }));       // cut in the middle
    EXPECT_FALSE(reads([](auto& b) { b.resize(5); }));
    EXPECT_FALSE(reads([](auto& b) { b.replace(b.find(" 4 Lead"), 7, " 9 Lead"); })); // length beyond the name
    // Control case: the untouched chunk must read, otherwise the refusals above would prove
    // nothing.
    EXPECT_TRUE(reads([](auto&) {}));
}

TEST(BaseController, ProductNameFromModulePath)
{
    // Covers both kinds of separator whatever the platform, a "lib" prefix, two extensions, and a
    // bare name that must come back unchanged.
    for (const char* path : {"/a/b/Quirvel V.so", "/a/b/libQuirvel V.so", "C:\\x\\Quirvel V.vst3", "Quirvel V"})
        EXPECT_EQ(BaseController::ProductNameFromModulePath(path), "Quirvel V") << path;
}

TEST(ProcessDataManager, HostEventsBecomeEnginePackets)
{
    using Steinberg::Vst::Event;
    KorvaneMIDIPacket p{};
    Event on{};
    on.type = Event::kNoteOnEvent;
    on.sampleOffset = 12;
    on.noteOn.channel = 3;
    on.noteOn.pitch = 60;
    on.noteOn.velocity = 1.0f;
    ASSERT_TRUE(ProcessDataManager::ConvertEvent(on, p));
    // Note-on status 0x90 combined with channel 3.
    EXPECT_EQ(p.status, 0x93);
    EXPECT_EQ(p.data1, 60);
    EXPECT_EQ(p.data2, 127);
    EXPECT_EQ(p.sampleOffset, 12);

    on.noteOn.velocity = 0.0f;  // a note-on of velocity 0 is a note-off
    ASSERT_TRUE(ProcessDataManager::ConvertEvent(on, p));
    // Channel 3 is kept, so the status is 0x80 plus 3.
    EXPECT_EQ(p.status, 0x83);

    // MIDI data bytes hold 0 to 127, so 128 is the first pitch that must be refused rather than
    // wrapped.
    on.noteOn.pitch = 128;
    EXPECT_FALSE(ProcessDataManager::ConvertEvent(on, p));

    Event other{};
    other.type = Event::kDataEvent;
    EXPECT_FALSE(ProcessDataManager::ConvertEvent(other, p));
}

TEST(AudioToMessageQueue, ChangesArriveInOrderAndAFullQueueCounts)
{
    AudioToMessageQueue q;
    for (uint32_t i = 0; i < AudioToMessageQueue::kCapacity; ++i)
        ASSERT_TRUE(q.Push({kMidiCC, i, 0.25f}));
    EXPECT_FALSE(q.Push({kMidiCC, 9999, 1.0f}));
    // Taking the count also resets it, which is why the second call returns 0.
    EXPECT_EQ(q.TakeDropped(), 1u);
    EXPECT_EQ(q.TakeDropped(), 0u);
    AudioThreadChange c;
    ASSERT_TRUE(q.Pop(c));
    EXPECT_EQ(c.source, kMidiCC);
    EXPECT_EQ(c.id, 0u);
    EXPECT_EQ(c.value, 0.25f);
    // Id 0 was popped above. The rest must run from 1 to kCapacity - 1, leaving next at kCapacity;
    // the refused 9999 must not turn up.
    uint32_t next = 1;
    while (q.Pop(c))
        EXPECT_EQ(c.id, next++);
    EXPECT_EQ(next, AudioToMessageQueue::kCapacity);
}

TEST(SpscRing, HoldsItsCapacityAndClearsToEmpty)
{
    SpscRing<int> ring(3);
    EXPECT_TRUE(ring.Push(1));
    EXPECT_TRUE(ring.Push(2));
    EXPECT_TRUE(ring.Push(3));
    EXPECT_TRUE(ring.Full());
    // A full ring refuses the new value and keeps its count at 3.
    EXPECT_FALSE(ring.Push(4));
    EXPECT_EQ(ring.Count(), 3u);
    ring.Clear();
    EXPECT_TRUE(ring.Empty());
    EXPECT_TRUE(ring.Push(5));
    int v = 0;
    ASSERT_TRUE(ring.Pop(v));
    // Getting 5 rather than 1 shows that Clear dropped the old entries and left the ring usable.
    EXPECT_EQ(v, 5);
    // A feedback ring at 48 kHz holds 0.2 s: capacity 9,601, at most 9,600 samples.
    CircularBuffer stream(static_cast<size_t>(0.2 * 48000.0) + 1);
    std::vector<float> samples(10000, 1.0f);
    // A write larger than the free space is cut short, not refused: 9,600 of the 10,000 samples go
    // in and that count is returned. Unlike SpscRing, this buffer holds one fewer than its
    // constructor argument, hence the + 1 above.
    EXPECT_EQ(stream.Write(samples.data(), samples.size()), 9600u);
}

} // namespace
} // namespace Korvane::WrapperLib
