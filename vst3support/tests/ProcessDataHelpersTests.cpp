/*
 * Checks the host-side helpers around a VST 3 process call: parameter queues, output buffers,
 * notes held over from blocks that could not play, and bus records built from a component. The
 * queue and note cases use small capacities, so a few calls are enough to reach the full state and
 * its refusals. Notes travel one path: an event is built, added to an EventList, taken in by Keep,
 * and read back as short strings from the list that PlayWith returns. The bus cases compare the
 * records of HostProcessData with the buses of a small effect after prepare, after unprepare and
 * after a refused prepare.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vst3support/ProcessDataHelpers.h"
#include "vst3support/SingleComponentEffect.h"

using namespace Steinberg;
using Korvane::vst3support::EventList;
using Korvane::vst3support::HeldNoteEvents;
using Korvane::vst3support::HostBlock;
using Korvane::vst3support::HostProcessData;
using Korvane::vst3support::ParameterValueQueue;

// The points come out of order, at 30, 10, 10 again and 20, so the queue has to insert before and
// between the points it holds. It ends with 10, 20 and 30, which fills its capacity of 3.
TEST(ParameterValueQueue, PointsStayOrderedAndBounded)
{
    ParameterValueQueue q(3);
    q.reset(7);
    // Starts outside the valid range, so the 0 expected below must have been written by addPoint.
    int32 index = -1;
    EXPECT_EQ(q.addPoint(30, 0.3, index), kResultOk);
    EXPECT_EQ(q.addPoint(10, 0.1, index), kResultOk);
    // The index is the point's place in offset order, not in order of arrival: 10 goes before 30.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(q.addPoint(10, 0.15, index), kResultOk);  // same offset replaces
    // The replaced point took no second slot, which is why the point at 20 still finds room.
    EXPECT_EQ(q.getPointCount(), 2);
    EXPECT_EQ(q.addPoint(20, 0.2, index), kResultOk);
    EXPECT_EQ(q.addPoint(40, 0.4, index), kResultFalse);  // full
    int32 offset = 0;
    Vst::ParamValue v = 0;
    ASSERT_EQ(q.getPoint(1, offset, v), kResultOk);
    EXPECT_EQ(offset, 20);
    // With three points the valid indexes are 0 to 2, so the count itself is already refused.
    EXPECT_EQ(q.getPoint(3, offset, v), kInvalidArgument);
}

// No inputs and two output buses, of two channels and one, each with room for 64 frames.
TEST(HostBlock, ClearOutputsSilencesEveryChannel)
{
    HostBlock hp({}, {2, 1}, 64);
    auto& d = hp.Prepare(64, 48000.0);
    // The marks sit in the second channel of the first bus and in the last frame of the second
    // bus. A clear that stopped after one channel, one bus or 63 frames would leave one of them
    // standing.
    hp.OutputChannel(0, 1)[5] = 1.0f;
    hp.OutputChannel(1, 0)[63] = -1.0f;
    Korvane::vst3support::ClearOutputs(d);
    EXPECT_EQ(hp.OutputChannel(0, 1)[5], 0.0f);
    EXPECT_EQ(hp.OutputChannel(1, 0)[63], 0.0f);
    // One bit for each silent channel: two channels give binary 11, which is 3.
    EXPECT_EQ(d.outputs[0].silenceFlags, 3u);
    // A block longer than the buffers is cut to their 64 frames, so nobody is told to write past
    // their end.
    EXPECT_EQ(hp.Prepare(100, 48000.0).numSamples, 64);
}

namespace {

Vst::Event Note(bool on, int16 pitch, int32 offset)
{
    Vst::Event e{};
    e.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
    e.sampleOffset = offset;
    // The note-on and note-off data share storage in the event, so only the member that the type
    // names is filled.
    if (on)
    {
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = 0.8f;
        // -1 is the VST 3 value for a note without an id.
        e.noteOn.noteId = -1;
    }
    else
    {
        e.noteOff.pitch = pitch;
        e.noteOff.noteId = -1;
    }
    return e;
}

// A list's events as "+60@0" (note-on of 60 at offset 0), "-60@0", "?" for
// any other event.
std::vector<std::string> Read(Vst::IEventList& list)
{
    std::vector<std::string> out;
    for (int32 i = 0; i < list.getEventCount(); ++i)
    {
        Vst::Event e{};
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a vector.
        EXPECT_EQ(list.getEvent(i, e), kResultOk);
        if (e.type == Vst::Event::kNoteOnEvent)
            out.push_back("+" + std::to_string(e.noteOn.pitch) + "@" + std::to_string(e.sampleOffset));
        else if (e.type == Vst::Event::kNoteOffEvent)
            out.push_back("-" + std::to_string(e.noteOff.pitch) + "@" + std::to_string(e.sampleOffset));
        else
            out.push_back("?");
    }
    return out;
}

} // namespace

// The notes of the blocks that could not play come first in the next one
// that plays, at its start and in the order they were played, a released
// key with its note-on; other events are not kept.
TEST(HeldNoteEvents, KeptNotesOpenTheNextBlockInOrder)
{
    HeldNoteEvents held(8);
    EventList first(4);
    // The offsets 17 and 100 belong to a block that never played. Both notes must come out at
    // offset 0.
    Vst::Event e = Note(true, 60, 17);
    first.addEvent(e);
    Vst::Event pressure{};
    pressure.type = Vst::Event::kPolyPressureEvent;
    first.addEvent(pressure);
    e = Note(true, 64, 100);
    first.addEvent(e);
    EventList second(4);
    // The release of 64 comes one block after its press and has to stay behind it.
    e = Note(false, 64, 5);
    second.addEvent(e);
    // Keep returns how many notes were lost. The pressure event is dropped but is not a note, so
    // the count stays 0.
    EXPECT_EQ(held.Keep(&first), 0);
    EXPECT_EQ(held.Keep(nullptr), 0);
    EXPECT_EQ(held.Keep(&second), 0);
    EXPECT_FALSE(held.Empty());

    EventList block(4);
    e = Note(true, 67, 30);
    block.addEvent(e);
    Vst::IEventList* played = held.PlayWith(&block);
    ASSERT_NE(played, nullptr);
    // The three kept notes come first, then the block's own note at its own offset. That makes
    // four events, so index 4 is the first one refused.
    EXPECT_EQ(Read(*played), (std::vector<std::string>{"+60@0", "+64@0", "-64@0", "+67@30"}));
    Vst::Event out{};
    EXPECT_EQ(played->getEvent(4, out), kInvalidArgument);
    EXPECT_EQ(played->getEvent(-1, out), kInvalidArgument);

    // Once played they are gone: the next block plays its own list.
    held.Clear();
    EXPECT_TRUE(held.Empty());
    // With nothing kept no merged list is needed: the caller gets its own pointer back, null
    // included.
    EXPECT_EQ(held.PlayWith(&block), &block);
    EXPECT_EQ(held.PlayWith(nullptr), nullptr);
    // Kept notes with a block without events.
    held.Keep(&second);
    played = held.PlayWith(nullptr);
    ASSERT_NE(played, nullptr);
    // A list comes back although the block brought none, otherwise the kept release would never
    // play.
    EXPECT_EQ(Read(*played), (std::vector<std::string>{"-64@0"}));
}

// A full list keeps every note-off it can, in place of its oldest note-ons:
// a key released meanwhile must not hang.
TEST(HeldNoteEvents, AFullListGivesNoteOnsUpForNoteOffs)
{
    HeldNoteEvents held(3);
    EventList presses(8);
    for (const int16 pitch : {60, 62, 64, 65})
    {
        Vst::Event e = Note(true, pitch, 0);
        presses.addEvent(e);
    }
    EXPECT_EQ(held.Keep(&presses), 1);  // 65 finds no room
    // Keep reports 4 for these: the three presses that are displaced and the last release, which
    // is not kept.
    EventList releases(8);
    // None of these keys was pressed above, so a note-off takes the place of a note-on whatever
    // its pitch.
    for (const int16 pitch : {40, 41, 42, 43})
    {
        Vst::Event e = Note(false, pitch, 9);
        releases.addEvent(e);
    }
    // Three take the places of 60, 62, 64; the fourth finds no note-on left.
    EXPECT_EQ(held.Keep(&releases), 4);
    Vst::IEventList* played = held.PlayWith(nullptr);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(Read(*played), (std::vector<std::string>{"-40@0", "-41@0", "-42@0"}));

    held.Clear();
    EventList mixed(8);
    // The first three fill the list. The release of 62 then pushes out the oldest press, that of
    // 60, and the others keep their order.
    const std::pair<bool, int16> keys[] = {{true, 60}, {true, 62}, {false, 60}, {false, 62}};
    for (const auto& [on, pitch] : keys)
    {
        Vst::Event e = Note(on, pitch, 0);
        mixed.addEvent(e);
    }
    EXPECT_EQ(held.Keep(&mixed), 1);  // the press of 60
    played = held.PlayWith(nullptr);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(Read(*played), (std::vector<std::string>{"+62@0", "-60@0", "-62@0"}));
}

namespace {

// Buses: a mono main input, a mono aux input, a stereo output.
class BusEffect : public Vst::SingleComponentEffect
{
public:
    // The buses are added on construction, so prepare can be tested without calling initialize
    // first.
    BusEffect()
    {
        addAudioInput(STR16("In"), Vst::SpeakerArr::kMono);
        addAudioInput(STR16("Side"), Vst::SpeakerArr::kMono, Vst::kAux);
        addAudioOutput(STR16("Out"), Vst::SpeakerArr::kStereo);
    }
};

// Reads exactly count records, so with a count of 0 the pointer is not touched.
std::vector<int32> ChannelCounts(const Vst::AudioBusBuffers* buses, int32 count)
{
    std::vector<int32> out;
    for (int32 b = 0; b < count; ++b)
        out.push_back(buses[b].numChannels);
    return out;
}

} // namespace

TEST(HostProcessData, BusRecordsFollowTheComponentsBusesWithOrWithoutBuffers)
{
    auto* effect = new BusEffect();
    Vst::ProcessContext context{};
    // The first round asks for bus records without sample buffers, the second for buffers of 48
    // samples.
    for (const int32 bufferSamples : {0, 48})
    {
        HostProcessData data;
        // Set before prepare, to show that filling in the buses leaves the caller's other fields
        // alone.
        data.processContext = &context;
        ASSERT_TRUE(data.prepare(*effect, bufferSamples, Vst::kSample32));
        EXPECT_EQ(data.symbolicSampleSize, Vst::kSample32);
        // The counts are asserted, not just expected, because the lines below index into the
        // records.
        ASSERT_EQ(data.numInputs, 2);
        ASSERT_EQ(data.numOutputs, 1);
        EXPECT_EQ(ChannelCounts(data.inputs, data.numInputs), (std::vector<int32>{1, 1}));
        EXPECT_EQ(ChannelCounts(data.outputs, data.numOutputs), (std::vector<int32>{2}));
        EXPECT_EQ(data.processContext, &context) << "only the bus records are the record's own";
        std::vector<float*> channels{data.inputs[0].channelBuffers32[0], data.inputs[1].channelBuffers32[0],
                                     data.outputs[0].channelBuffers32[0], data.outputs[0].channelBuffers32[1]};
        // A mono bus has room for a pair: the second pointer is there, and null.
        EXPECT_EQ(data.inputs[0].channelBuffers32[1], nullptr);
        for (float* channel : channels)
        {
            // Without buffers the channel arrays still exist, but the pointers in them are null.
            if (bufferSamples == 0)
            {
                EXPECT_EQ(channel, nullptr);
                continue;
            }
            ASSERT_NE(channel, nullptr);
            EXPECT_EQ(channel[0], 0.0f);
            EXPECT_EQ(channel[bufferSamples - 1], 0.0f);
            // Leaves a mark for the next turns: if a later channel shared this buffer, its check
            // for 0 at the same sample would fail.
            channel[bufferSamples - 1] = 1.0f;
        }
        if (bufferSamples > 0)
        {
            // A set drops equal pointers, so it has as many members as the list only if all four
            // differ.
            EXPECT_EQ(std::set<float*>(channels.begin(), channels.end()).size(), channels.size())
                << "every channel has a buffer of its own";
        }
        data.unprepare();
        EXPECT_EQ(data.numInputs, 0);
        EXPECT_EQ(data.numOutputs, 0);
        EXPECT_EQ(data.inputs, nullptr);
        EXPECT_EQ(data.outputs, nullptr);
    }
    effect->release();
}

TEST(HostProcessData, PreparingAgainFollowsChangedBusesAndOtherSampleSizesAreRefused)
{
    auto* effect = new BusEffect();
    HostProcessData data;
    ASSERT_TRUE(data.prepare(*effect, 0, Vst::kSample32));
    // The record does not watch the component. The new bus shows up only after the second prepare,
    // with the six channels of 5.1.
    effect->addAudioOutput(STR16("Aux out"), Vst::SpeakerArr::k51, Vst::kAux);
    ASSERT_TRUE(data.prepare(*effect, 0, Vst::kSample32));
    EXPECT_EQ(ChannelCounts(data.outputs, data.numOutputs), (std::vector<int32>{2, 6}));

    EXPECT_FALSE(data.prepare(*effect, 16, Vst::kSample64));
    // A refused prepare leaves an empty record, not the two inputs and two outputs of the call
    // before.
    EXPECT_EQ(data.numInputs, 0);
    EXPECT_EQ(data.numOutputs, 0);
    EXPECT_EQ(data.outputs, nullptr);
    effect->release();
}
