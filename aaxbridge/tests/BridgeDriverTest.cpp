// The bridge's parts with plug-ins of the tests' own: a stub VST3 plug-in
// (vendor, read-only, bypass and program-change parameters, a separate
// controller, no event bus, a 1,000-byte state, MIDI controller assignments)
// driven through the VST3 fake host and its driver, and fake hosts for the
// render procedure's bypass copies.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <memory>
#include <vector>

// The test framework before Xlib, whose macros (None, Bool) would rename its
// own declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "AAXBridge_Parameters.h"
#include "BridgeConfig.h"
#include "Log.h"
#include "platform/AAXEffectGUI.h"
#include "platform/AAXHostServices.h"
#include "platform/AAXMidi.h"
#include "platform/KnownFolders.h"
#include "platform/ThreadTimers.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/CFakeHostVST3.h"
#include "StubVst3Plugin.h"
#include "testsupport/AllocationCounter.h"
#include "testsupport/TempFolder.h"

using namespace Steinberg;
using namespace Korvane::AAXBridge;
using namespace aaxstub;

namespace {

// Collects the ids in index order, so that comparing the whole list shows a missing parameter, an
// extra one and a changed order alike.
std::vector<std::string> Ids(AAXBridge_Parameters& p)
{
    std::vector<std::string> ids;
    int32_t n = 0;
    p.GetNumberOfParameters(&n);
    for (int32_t i = 0; i < n; ++i)
    {
        std::string id;
        p.GetParameterIDFromIndex(i, &id);
        ids.push_back(id);
    }
    return ids;
}

TEST(BridgeStubPlugin, AcceptsOnlyTheMakersOwnPlugin)
{
    // The whole name must match, in whatever letter case: one letter more or one less is refused,
    // and so is an empty vendor.
    for (const auto& [vendor, accepted] : std::vector<std::pair<std::string, bool>>{
             {"Korvane", true}, {"KORVANE", true}, {"korvane", true}, {"korvane2", false}, {"Korvan", false},
             {"", false}, {"Other", false}})
        EXPECT_EQ(AcceptsVendor(vendor), accepted) << vendor;
    // An id of 0 passes beside the plug-in's own code, while its neighbours 1 and -1 do not.
    for (const auto& [uid, accepted] : std::vector<std::pair<int32_t, bool>>{
             {0, true}, {static_cast<int32_t>(kPluginCode), true}, {1, false}, {-1, false}})
        EXPECT_EQ(AcceptsUniqueId(uid), accepted) << uid;
}

TEST(BridgeStubPlugin, ReadOnlyParameterGetsNoAaxParameter)
{
    StubInstance s;
    // Number 3 is the gap: the read-only parameter is left out, and those after it keep their own
    // numbers as ids instead of moving up. The bridge's Master Bypass comes first.
    EXPECT_EQ(Ids(*s.parameters), (std::vector<std::string>{"MasterBypassID", "0", "1", "2", "4", "5"}));
    EXPECT_EQ(s.Loader().bypassParameterIndex, 4);
    EXPECT_EQ(s.Loader().bypassParameterIdText, "4");
    EXPECT_EQ(s.fake->GetVendor(), "KORVANE");
    // The separate controller got the handler and no event bus means no events.
    EXPECT_FALSE(s.Loader().inputEvents);
    s.Block();
    EXPECT_FALSE(s.seen.hadEvents);
    EXPECT_EQ(s.controller.latency, 7);
}

// The host's assertion handler while it lives: what the module reports.
struct AssertionRecorder final : AAX_IHostServices
{
    // The handler found at construction is put back by the destructor, so nested recorders must
    // end in the reverse order of their making. Tests declare the recorder before their instances,
    // so that it also hears what an instance reports while it is being destroyed.
    AssertionRecorder() : before(AAX::GetHostServices()) { AAX::SetHostServices(this); }
    ~AssertionRecorder() { AAX::SetHostServices(before); }
    AAX::Result HandleAssertFailure(const char* file, int32_t, const char* note, int32_t) override
    {
        // The line number is left out of the record, so expectations do not change when the
        // reporting code moves within its file.
        reports.push_back(std::string(file) + " " + note);
        return AAX::kSuccess;
    }
    AAX_IHostServices* before;
    std::vector<std::string> reports;
};

// A failing GetSampleRate is reported to the host's assertion handler.
TEST(BridgeStubPlugin, FailingSampleRateKeeps44100AndIsReported)
{
    AssertionRecorder recorder;
    {
        // The inner scope destroys both instances while the recorder is still installed, so the
        // single report expected below also covers their end.
        StubInstance ok;
        EXPECT_DOUBLE_EQ(ok.factory.processor->rate, 48000.0);
        EXPECT_TRUE(recorder.reports.empty());
        StubInstance failing(6, true);
        EXPECT_DOUBLE_EQ(failing.factory.processor->rate, 44100.0);
    }
    ASSERT_EQ(recorder.reports.size(), 1u);
    // The text is the file argument, a space and the note, as the recorder joins them. The file
    // argument is expected with backslashes and without an extension.
    EXPECT_EQ(recorder.reports[0], "aaxbridge\\src\\vst3\\CVST3Loader res == AAX_SUCCESS");
}

// The private-data field takes the instance's 8-byte record; any other size
// is reported, with the field still zeroed.
TEST(BridgeStubPlugin, APrivateDataFieldOfAnotherSizeIsReported)
{
    AssertionRecorder recorder;
    StubInstance s;
    // Zero to begin with, so any other value afterwards proves that the record was written. Field
    // 10 is the place the private data also takes in the context array of the render test below.
    uint64_t record = 0;
    ASSERT_EQ(s.parameters->ResetFieldData(10, &record, sizeof record), AAX::kSuccess);
    EXPECT_NE(record, 0u);
    EXPECT_TRUE(recorder.reports.empty());
    // Four bytes instead of eight, with every bit set beforehand, so that a zero can come only
    // from the call having cleared the field.
    uint32_t small = 0xFFFFFFFF;
    ASSERT_EQ(s.parameters->ResetFieldData(10, &small, sizeof small), AAX::kSuccess);
    EXPECT_EQ(small, 0u);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_NE(recorder.reports[0].find("iDataSize == sizeof(AAXBridge_PrivateData)"), std::string::npos)
        << recorder.reports[0];
}

// A mono input stem asks the plug-in for a mono input and the output the
// host gives, when that is mono or stereo; every other pair keeps the buses.
TEST(BridgeStubPlugin, AMonoInputStemArrangesTheBusesForAMonoOrStereoOutput)
{
    using Arrangements = std::vector<std::pair<Vst::SpeakerArrangement, Vst::SpeakerArrangement>>;
    // The stem formats the host gives, the arrangement requests the stub should see, in order, and
    // the driver's resulting channelLayout.
    struct Case
    {
        uint32_t in, out;
        Arrangements asked;
        int32_t layout;
    };
    const Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
    // An empty list means that the plug-in was not asked at all, and the layout keeps its initial
    // 1. Mono in with mono out gives 0, and mono in with stereo out gives 2.
    for (const Case& c : {Case{AAX::eStemFormat_Mono, AAX::eStemFormat_Mono, {{mono, mono}}, 0},
                          Case{AAX::eStemFormat_Mono, AAX::eStemFormat_Stereo, {{mono, stereo}}, 2},
                          Case{AAX::eStemFormat_Mono, AAX::eStemFormat_None, {}, 1},
                          Case{AAX::eStemFormat_Stereo, AAX::eStemFormat_Mono, {}, 1},
                          Case{AAX::eStemFormat_Stereo, AAX::eStemFormat_Stereo, {}, 1}})
    {
        // Each case needs an instance of its own: the stub's list of requests must start empty,
        // and the layout must start from its default.
        StubInstance s(6, false, c.in, c.out);
        EXPECT_EQ(s.seen.arrangements, c.asked) << std::hex << c.in << " " << c.out;
        EXPECT_EQ(s.Loader().channelLayout, c.layout) << std::hex << c.in << " " << c.out;
    }
}

TEST(BridgeStubPlugin, TheProcessDataHasBusRecordsThatEachBlockPointsAtTheAaxChannels)
{
    StubInstance s;
    Vst::ProcessData& data = s.Loader().processData;
    ASSERT_EQ(data.numInputs, 1);
    ASSERT_EQ(data.numOutputs, 1);
    EXPECT_EQ(data.inputs[0].numChannels, 2);
    EXPECT_EQ(data.outputs[0].numChannels, 2);
    EXPECT_EQ(data.symbolicSampleSize, Vst::kSample32);
    EXPECT_EQ(data.processContext, &s.Loader().processContext);
    // Until the first bind the channel pointers are null. A block processed before that would give
    // the plug-in bus records that lead to no samples.
    for (int32 c = 0; c < 2; ++c)
    {
        EXPECT_EQ(data.inputs[0].channelBuffers32[c], nullptr) << "no buffers of the driver's own";
        EXPECT_EQ(data.outputs[0].channelBuffers32[c], nullptr);
    }

    std::vector<float> in0(16), in1(16), out0(16), out1(16);
    // Four separate buffers, so that a swapped channel or direction shows up as a wrong address
    // below.
    const float* inputs[2] = {in0.data(), in1.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    // The last argument is the side-chain index, null here because the stub has just its one input
    // bus. The bind has to come before processBlock, which takes no buffers itself.
    s.Loader().bindAudioBuffers(inputs, outputs, nullptr);
    EXPECT_EQ(data.inputs[0].channelBuffers32[0], in0.data());
    EXPECT_EQ(data.inputs[0].channelBuffers32[1], in1.data());
    EXPECT_EQ(data.outputs[0].channelBuffers32[0], out0.data());
    EXPECT_EQ(data.outputs[0].channelBuffers32[1], out1.data());
    s.Loader().processBlock(16);
    EXPECT_EQ(s.seen.blocks, 1);
    EXPECT_EQ(s.seen.mainInputChannels, 2);
    EXPECT_EQ(s.seen.mainOutputChannels, 2);
}

TEST(BridgeStubPlugin, TenEditsOfOneParameterArriveAsOnePoint)
{
    StubInstance s;
    // The values run from 0.1 to 1.0 in steps of 0.1, all queued before one block. The last one
    // wins, so a single point with 1.0 is expected.
    for (int i = 1; i <= 10; ++i)
        s.fake->AddInputChangeForProcessing(1, i / 10.0);
    s.Block();
    ASSERT_EQ(s.seen.changes.size(), 1u);
    ASSERT_EQ(s.seen.changes[1].size(), 1u);
    // A recorded point is a pair of sample offset and value; edits from the host side carry no
    // position and land at offset 0.
    EXPECT_EQ(s.seen.changes[1][0].first, 0);
    EXPECT_DOUBLE_EQ(s.seen.changes[1][0].second, 1.0);
}

TEST(BridgeStubPlugin, TransferHoldsTwiceTheParameterCountLessOne)
{
    // With 100 parameters the ring is sized for 200 changes, of which 199 can wait at once.
    StubInstance s(100);
    // Ids run 0 to 99 over and over. The first 199 changes are kept: one full round, then 0 to 98
    // again. The last 51 are dropped, yet each id is in the ring at least once, which is why all
    // 100 parameters still reach the block.
    for (int i = 0; i < 250; ++i)
        s.fake->AddInputChangeForProcessing(i % 100, 0.25);
    s.Block();
    size_t points = 0;
    for (const auto& [id, list] : s.seen.changes)
        points += list.size();
    // 199 changes waited; one point per parameter reaches the block.
    EXPECT_EQ(s.seen.changes.size(), 100u);
    EXPECT_EQ(points, 100u);
    // The ring is empty again: the next block sees only what follows.
    s.fake->AddInputChangeForProcessing(7, 0.75);
    s.Block();
    ASSERT_EQ(s.seen.changes.size(), 1u);
    EXPECT_DOUBLE_EQ(s.seen.changes[7][0].second, 0.75);
}

TEST(BridgeStubPlugin, TransferRingLosesThe200thChange)
{
    Korvane::vst3support::ParameterChangeTransfer ring;
    // Of 200 slots one stays unused, so the 200th change is refused.
    ring.SetMaxChanges(200);
    int accepted = 0;
    for (int i = 0; i < 200; ++i)
        accepted += ring.AddChange(static_cast<Vst::ParamID>(i), 0.5, 0) ? 1 : 0;
    EXPECT_EQ(accepted, 199);
    Korvane::vst3support::ParameterChangeTransfer::Change c;
    ASSERT_TRUE(ring.GetNextChange(c));
    // The oldest change is still the first one out, so a full ring turns the newcomer away and
    // does not overwrite what waits.
    EXPECT_EQ(c.id, 0u);
    EXPECT_TRUE(ring.AddChange(500, 0.5, 0)) << "a freed slot takes a change again";
}

// The processor's output changes reach the controller by the driver's own
// timer, oldest first, when the host wakes the instance's parameters up on the
// thread that made it: no editor open and no GUI timer calls.
TEST(BridgeStubPlugin, ProcessorOutputReachesTheControllerWithoutAnEditor)
{
    StubInstance s;
    // Without this timer nothing would empty the feedback queue, and the loop below would run into
    // its deadline.
    ASSERT_NE(s.Loader().timer, nullptr);
    StubController* controller = s.factory.controller;
    ASSERT_NE(controller, nullptr);
    const std::vector<double> values{0.1, 0.2, 0.3};
    for (double v : values)
    {
        // Each block puts out one change of parameter 2. All three wait in the queue before the
        // first wake-up, so their order on arrival can be checked.
        s.factory.processor->outputs = {{2, v}};
        s.Block();
    }
    // The deadline only bounds a failing run. A good one ends as soon as three values have
    // arrived, soon after the timer's 50 ms period.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<double> seen;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The controller's list holds every call so far, so the result is rebuilt on each pass;
        // adding to it would count earlier calls twice.
        seen.clear();
        for (const auto& [id, value] : controller->SetCalls())
            if (id == 2)
                seen.push_back(value);
        if (seen.size() >= values.size())
            break;
        // Called on the thread that made the instance, since the driver's timer fires there and on
        // no other.
        s.parameters->TimerWakeup();
        std::this_thread::yield();
    }
    // Comparing the full list shows that no value was merged away: unlike edits on their way into
    // a block, each output change arrives separately.
    EXPECT_EQ(seen, values);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(2), 0.3);
}

// The driver announces its set-up and its end on the standard output, and is
// not reference counted: its owner deletes it.
TEST(BridgeStubPlugin, DriverWritesInitAndDeleteAndIsNotCounted)
{
    // Capturing has to start before the instance is made, because the first line is written during
    // its set-up, and must go on until the inner scope has destroyed it.
    testing::internal::CaptureStdout();
    {
        StubInstance s;
        // Two addRefs against one release would keep a counted object alive. Here the number stays
        // at 1, and the "Delete" line shows that the owner destroyed the driver all the same.
        EXPECT_EQ(s.Loader().addRef(), 1u);
        EXPECT_EQ(s.Loader().addRef(), 1u);
        EXPECT_EQ(s.Loader().release(), 1u);
        s.Block();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t init = out.find("Init\n");
    const size_t del = out.find("Delete\n");
    ASSERT_NE(init, std::string::npos) << out;
    ASSERT_NE(del, std::string::npos) << out;
    EXPECT_LT(init, del);
}

TEST(BridgeStubPlugin, StateChunkSizesAndTheBlockAfterARestore)
{
    StubInstance s;
    uint32_t size = 0;
    ASSERT_EQ(s.parameters->GetChunkSize(kPluginCode, &size), AAX::kSuccess);
    // 4 bytes of length, 1000 bytes of state and 56 spare bytes.
    EXPECT_EQ(size, 1060u);
    // The data follows a chunk header of 56 bytes. Filling with 0xEE makes a byte that was not
    // written differ from the zeros expected in the spare part, which starts at data offset 1004.
    std::vector<unsigned char> record(56 + size, 0xEE);
    auto* chunk = reinterpret_cast<AAX::SPlugInChunk*>(record.data());
    chunk->fSize = static_cast<int32_t>(size);
    ASSERT_EQ(s.parameters->GetChunk(kPluginCode, chunk), AAX::kSuccess);
    uint32_t length = 0;
    std::memcpy(&length, chunk->fData, 4);
    EXPECT_EQ(length, 1000u);
    for (size_t i = 56 + 1004; i < record.size(); ++i)
        ASSERT_EQ(record[i], 0) << "spare byte " << i - 56 - 1004;

    // Changes queued before a restore, and MIDI controllers of the block
    // after it, never reach the processor.
    s.fake->AddInputChangeForProcessing(1, 0.9);
    // The first byte of the state, after the header and the 4-byte length. The stub controller
    // reports it back as its seed, which proves that the edited chunk was the one restored.
    record[56 + 4] = 42;
    ASSERT_EQ(s.parameters->SetChunk(kPluginCode, chunk), AAX::kSuccess);
    EXPECT_EQ(s.factory.controller->setStates, 1);
    EXPECT_EQ(s.factory.controller->stateSeed, 42);
    // The loading flag must be down again once SetChunk returns: while it is up, the render
    // procedure writes no output.
    EXPECT_FALSE(s.parameters->stateLoading.load());
    s.Block();
    EXPECT_TRUE(s.seen.changes.empty());
    s.fake->AddInputChangeForProcessing(1, 0.9);
    s.Block();
    EXPECT_EQ(s.seen.changes.size(), 1u) << "the block after the next one takes changes again";
}

// The host sizes the chunk, then asks for it; a state that changed size in
// between (an automated parameter) never writes past the chunk it was given.
TEST(BridgeStubPlugin, AStateThatGrewAfterTheSizeQueryStaysInsideTheChunk)
{
    // lengthAtRequest is how long the state has become by the time the chunk is asked for;
    // savedLength is the length the chunk should then state.
    struct Case
    {
        int32 lengthAtRequest;
        uint32_t savedLength;
    };
    // The chunk has 1060 bytes, so 1056 remain for the state after its length. States of 900 and
    // 1030 bytes fit and are saved at their new length. One of 1200 does not, and the chunk then
    // holds 1000 bytes, the length at the size query.
    for (const Case& c : {Case{1000, 1000}, Case{900, 900}, Case{1030, 1030}, Case{1200, 1000}})
    {
        StubInstance s;
        s.factory.controller->stateLength = 1000;
        uint32_t size = 0;
        ASSERT_EQ(s.parameters->GetChunkSize(kPluginCode, &size), AAX::kSuccess);
        ASSERT_EQ(size, 1060u);
        s.factory.controller->stateLength = c.lengthAtRequest;
        // A 1200-byte state written out in full would pass the end by 144 bytes (4 + 1200 - 1060).
        // The guard is larger than that, so an overrun lands in memory the test owns and shows up
        // as a changed 0xEE.
        constexpr size_t kGuard = 256;
        std::vector<unsigned char> record(56 + size + kGuard, 0xEE);
        auto* chunk = reinterpret_cast<AAX::SPlugInChunk*>(record.data());
        chunk->fSize = static_cast<int32_t>(size);
        ASSERT_EQ(s.parameters->GetChunk(kPluginCode, chunk), AAX::kSuccess);
        for (size_t i = 56 + size; i < record.size(); ++i)
            ASSERT_EQ(record[i], 0xEE) << "byte " << i - 56 - size << " past the chunk, state of " << c.lengthAtRequest;
        uint32_t length = 0;
        std::memcpy(&length, chunk->fData, 4);
        EXPECT_EQ(length, c.savedLength) << c.lengthAtRequest;
        // The reported size may be smaller than the size asked for, never larger, and it must
        // still cover the length field and the state behind it.
        EXPECT_LE(static_cast<uint32_t>(chunk->fSize), size) << c.lengthAtRequest;
        EXPECT_GE(static_cast<uint32_t>(chunk->fSize), length + 4) << c.lengthAtRequest;
        // What was saved restores.
        record[56 + 4] = 42;
        // One setState call on the stub shows that the driver took the chunk as valid, the one
        // with the replaced state included.
        ASSERT_EQ(s.parameters->SetChunk(kPluginCode, chunk), AAX::kSuccess);
        EXPECT_EQ(s.factory.controller->setStates, 1) << c.lengthAtRequest;
    }
}

TEST(BridgeStubPlugin, HostileStateChunksLeaveThePluginsStateAlone)
{
    StubInstance s;
    struct Case
    {
        const char* what;
        std::vector<unsigned char> data;
    };
    // The first four bytes are the length, lowest byte first. The first chunk is too short to have
    // one. The second claims 10 bytes and carries 4. The third claims 2^32-1, where adding the 4
    // length bytes in 32 bits would wrap round to 3 and seem to fit.
    for (const Case& c : {Case{"3 bytes", {1, 0, 0}}, Case{"length 10 with 8 bytes", {10, 0, 0, 0, 1, 2, 3, 4}},
                          Case{"length 2^32-1", {0xFF, 0xFF, 0xFF, 0xFF, 1}}})
    {
        s.fake->SetState(static_cast<uint32_t>(c.data.size()), c.data.data());
        EXPECT_EQ(s.factory.controller->setStates, 0) << c.what;
        // A refused chunk must not raise the restore flag either, or the driver would act as if a
        // new state had come in.
        EXPECT_FALSE(s.Loader().stateRestored.load()) << c.what;
    }
}

TEST(BridgeStubPlugin, MidiControllersBecomeParameterPoints)
{
    struct Case
    {
        const char* what;
        AAX_CMidiPacket packet;
        int32_t id;      // -1: no change
        double value;
    };
    // Data bytes count with their low seven bits: 7 | 0x80 is controller 7 again, and 64 | 0x80
    // gives 64 / 127. Pitch bend joins two of them, low one first: 0 and 64 make 64 * 128 = 8192
    // of 16383, and two 0xFF bytes make 127 * 128 + 127 = 16383, thus 1.0. The status byte's low
    // half is the channel, so 0xB1 asks the second channel's table.
    const std::vector<Case> cases{
        {"CC 7", Packet(0xB0, 7, 127), 1, 1.0},
        {"CC 7, data bytes with the top bit set", Packet(0xB0, 7 | 0x80, 64 | 0x80), 1, 64.0 / 127.0},
        {"CC without an assignment", Packet(0xB0, 8, 100), -1, 0.0},
        {"CC on a channel without one", Packet(0xB1, 7, 100), -1, 0.0},
        {"channel aftertouch", Packet(0xD0, 127, 0), 2, 1.0},
        {"pitch bend centre", Packet(0xE0, 0, 64), 0, 8192.0 / 16383.0},
        {"pitch bend, masked bytes", Packet(0xE0, 0xFF, 0xFF), 0, 1.0},
        {"program change 2 of 4", Packet(0xC0, 2, 0), 5, 0.5},
        {"program change beyond the steps", Packet(0xC0, 5, 0), -1, 0.0},
    };
    StubInstance s;
    // Set by hand: channel 0 changes programs through parameter 5 with a step count of 4. Program
    // 2 becomes 2 / 4 = 0.5, while program 5 lies beyond the last step and gives no change.
    s.Loader().programChangeParameter[0] = 5;
    s.Loader().programChangeSteps[0] = 4;
    for (const Case& c : cases)
    {
        PacketNode node({c.packet});
        // A fresh queue for each case, so that the Pop below can find just this case's entry.
        Korvane::AAXBridge::MidiParameterQueue queue;
        CHandleMidi::PushInputMidiEvents(&node, s.Loader(), queue);
        s.Block();
        // Cases without a parameter stop here; what the editor's queue holds is checked for the
        // others alone.
        if (c.id < 0)
        {
            EXPECT_TRUE(s.seen.changes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(s.seen.changes.size(), 1u) << c.what;
        const auto& points = s.seen.changes[static_cast<Vst::ParamID>(c.id)];
        ASSERT_EQ(points.size(), 1u) << c.what;
        // The point lies at sample 3 of the block: a MIDI event keeps its position, where an edit
        // from the host side goes to offset 0.
        EXPECT_EQ(points[0].first, 3) << c.what;
        EXPECT_NEAR(points[0].second, c.value, 1e-9) << c.what;
        // Controllers also reach the editor's queue; program changes do not.
        Korvane::AAXBridge::MidiParameterQueue::Entry e;
        EXPECT_EQ(queue.Pop(e), c.packet.mData[0] != 0xC0) << c.what;
    }
    // Program changes take the block's changes, never the editor's ring.
    EXPECT_FALSE(s.Loader().processorInputQueue.GetNextChange(*std::make_unique<
                 Korvane::vst3support::ParameterChangeTransfer::Change>()));
}

TEST(BridgeStubPlugin, EditsInThePluginsEditorBecomeTouchSetRelease)
{
    StubInstance s;
    // The calls go through the interface the plug-in's controller is given, so they take the same
    // path as an edit in its editor.
    auto& handler = static_cast<Vst::IComponentHandler&>(s.Loader());
    handler.beginEdit(2);
    // beginEdit lowers this flag and endEdit raises it. Between the two, a value echoed by the
    // host cannot work against the user's hand.
    EXPECT_FALSE(s.parameters->forwardToPlugin.load());
    handler.performEdit(2, 0.25);
    // While the edit lasts, host updates of any plug-in parameter stay away
    // from the plug-in; Master Bypass goes on reaching its bypass parameter.
    s.parameters->UpdateParameterNormalizedValue("1", 0.9, 0);
    s.parameters->UpdateParameterNormalizedValue("MasterBypassID", 1.0, 0);
    handler.endEdit(2);
    EXPECT_TRUE(s.parameters->forwardToPlugin.load());
    // The host sees the edit as one gesture in this order, with the value as std::to_string writes
    // it, "0.250000".
    EXPECT_EQ(s.controller.requests,
              (std::vector<std::string>{"touch 2", "set 2 " + std::to_string(0.25), "release 2"}));
    // Parameter 1 still has its 0.5, not the 0.9 sent during the edit. Parameter 4, the stub's
    // bypass, did take the 1.0 sent to Master Bypass.
    EXPECT_DOUBLE_EQ(s.factory.controller->getParamNormalized(1), 0.5);
    EXPECT_DOUBLE_EQ(s.factory.controller->getParamNormalized(4), 1.0);
    s.Block();
    EXPECT_EQ(s.seen.changes.count(1), 0u);
    // The edited value goes two ways: to the host as requests, and to the processor as a change in
    // the next block.
    ASSERT_EQ(s.seen.changes.count(2), 1u);
    EXPECT_DOUBLE_EQ(s.seen.changes[2][0].second, 0.25);
    EXPECT_EQ(s.seen.changes.count(4), 1u);
}

TEST(BridgeStubPlugin, HostUpdatesAreForwardedOnlyWhenTheyChangeTheValue)
{
    StubInstance s;
    struct Case
    {
        double value;
        bool forwarded;
    };
    // A difference of 0.0000005 counts as no change and one of 0.000002 as a change, so the limit
    // lies between them. Without such a limit, a value that comes back slightly rounded would be
    // sent to the plug-in again.
    for (const Case& c : {Case{0.5, false}, Case{0.5000005, false}, Case{0.500002, true}, Case{0.75, true}})
    {
        // The controller's value is what the update is compared with, so it goes back to 0.5
        // before each case; otherwise the 0.500002 forwarded in one case could shift the next.
        s.factory.controller->setParamNormalized(5, 0.5);
        s.parameters->UpdateParameterNormalizedValue("5", c.value, 0);
        s.Block();
        EXPECT_EQ(s.seen.changes.count(5), c.forwarded ? 1u : 0u) << c.value;
    }
}

// A factory that makes no processor, or a processor without a component
// face: the driver stays inert and every later call is harmless.
class BrokenFactory : public StubFactory
{
public:
    BrokenFactory(BlockSeen& seen, bool makesProcessor) : StubFactory(seen, 6, "Korvane"), mMakes(makesProcessor) {}
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        // With makesProcessor false every request fails. With true just the processor's class is
        // made, so a separate controller is refused in both cases.
        if (!mMakes || !FUnknownPrivate::iidEqual(cid, kProcessorCid.toTUID()))
            return kResultFalse;
        // An audio processor alone.
        struct Bare final : Vst::IAudioProcessor
        {
            virtual ~Bare() = default;
            tresult PLUGIN_API queryInterface(const TUID i, void** o) override
            {
                // The audio-processor interface is the only one it answers to. A request for
                // IComponent therefore fails, although the object exists and could process.
                if (FUnknownPrivate::iidEqual(i, Vst::IAudioProcessor::iid))
                {
                    *o = this;
                    ++refs;
                    return kResultOk;
                }
                *o = nullptr;
                return kNoInterface;
            }
            // Counted for real, unlike the driver: the object deletes itself when its last
            // reference goes.
            uint32 PLUGIN_API addRef() override { return ++refs; }
            uint32 PLUGIN_API release() override
            {
                const uint32 left = --refs;
                if (left == 0)
                    delete this;
                return left;
            }
            tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement*, int32, Vst::SpeakerArrangement*, int32) override
            {
                return kResultOk;
            }
            tresult PLUGIN_API getBusArrangement(Vst::BusDirection, int32, Vst::SpeakerArrangement&) override
            {
                return kResultFalse;
            }
            tresult PLUGIN_API canProcessSampleSize(int32) override { return kResultTrue; }
            uint32 PLUGIN_API getLatencySamples() override { return 0; }
            tresult PLUGIN_API setupProcessing(Vst::ProcessSetup&) override
            {
                ++setups;
                return kResultOk;
            }
            tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
            tresult PLUGIN_API process(Vst::ProcessData&) override
            {
                ++processed;
                return kResultOk;
            }
            uint32 PLUGIN_API getTailSamples() override { return 0; }
            std::atomic<uint32> refs{1};
            int setups = 0;
            int processed = 0;
        };
        // The new object starts with one reference, held here. A successful query adds the
        // caller's, so the release leaves one; a failed query adds none, and the release deletes
        // the object while obj stays null.
        auto* bare = new Bare();
        const tresult r = bare->queryInterface(iid, obj);
        bare->release();
        return r;
    }

private:
    bool mMakes;
};

TEST(BridgeStubPlugin, FactoryWithoutProcessorOrComponentLeavesTheDriverInert)
{
    for (bool makesProcessor : {false, true})
    {
        // What the stub records, the factory and the recording controller are declared before the
        // parameters, so they still exist while the driver is being taken down.
        BlockSeen seen;
        BrokenFactory factory(seen, makesProcessor);
        RecordingController controller;
        // The parameters and their fake host refer to each other. The parameters are made first
        // with an empty host, and the host is moved in afterwards; the plain pointer stays usable
        // because the move transfers ownership and not the object.
        auto parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
        auto host = std::make_unique<CFakeHostVST3>(parameters.get(), &factory);
        CFakeHostVST3* fake = host.get();
        parameters->fakeHost = std::move(host);
        fake->Load();
        parameters->Initialize(&controller);
        ASSERT_NE(fake->Loader(), nullptr);
        EXPECT_FALSE(fake->Loader()->ready) << makesProcessor;
        EXPECT_EQ(fake->Loader()->component, nullptr) << makesProcessor;
        // -1 tells a driver without a plug-in from a plug-in with no parameters. The AAX side is
        // then left with its own Master Bypass alone.
        EXPECT_EQ(fake->GetParameterCount(), -1) << makesProcessor;
        EXPECT_EQ(Ids(*parameters), std::vector<std::string>{"MasterBypassID"}) << makesProcessor;
        BridgeBlock block(*parameters, 64, BusyBlockPackets());
        // A block full of MIDI packets has to pass through the inert driver as well, though there
        // is no processor to call.
        block.Render();
        uint32_t size = 0;
        parameters->GetChunkSize(kPluginCode, &size);
        // 4 bytes of length and 56 spare bytes, with no state between them.
        EXPECT_EQ(size, 60u) << makesProcessor;
        // Without a controller the chunk says length 0, and the rest is zero.
        std::vector<unsigned char> record(56 + 60, 0xEE);
        auto* chunk = reinterpret_cast<AAX::SPlugInChunk*>(record.data());
        chunk->fSize = 60;
        EXPECT_EQ(parameters->GetChunk(kPluginCode, chunk), AAX::kSuccess);
        for (size_t i = 56; i < 56 + 60; ++i)
            ASSERT_EQ(record[i], 0) << "byte " << i - 56;
        // Destroys the host and the driver with it. What remains on the factory is the 1 it was
        // created with.
        parameters.reset();
        EXPECT_EQ(factory.refs.load(), 1u) << "the factory's references were not given back";
    }
}

// A module without a factory gets no driver: the assertion is the module
// loading's ("bundle"), so that category's threshold decides whether the line
// is written and the assertion action is taken.
TEST(BridgeStubPlugin, ADriverThatCannotBeMadeIsAssertedOnTheBundleCategory)
{
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_assert");
    {
        // Two categories with different thresholds, so that the outcome depends on which one the
        // assertion is made under. The stream is a temporary that closes at the end of the
        // statement, so the file is complete before the logger reads it.
        std::ofstream(folder + "/log.conf") << "ExtendedFilename 0\nOutputFile " << folder
                                            << "/bridge.log\nbundle error\nfakehost assert\n";
    }
    // The logger is one object shared by the whole test program. An instance left by an earlier
    // test is removed, so that this configuration starts from a new one.
    CSingleton<CLog>::DestroyInstance();
    CLog::InitLog(folder + "/log.conf", "");
    auto parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
    // The cast picks the constructor that takes a factory; the other one, used further down, takes
    // the path of a plug-in file.
    CFakeHostVST3 host(parameters.get(), static_cast<IPluginFactory*>(nullptr));
    EXPECT_THROW(host.Load(), std::logic_error) << "the bundle category at error takes the assertion action";
    EXPECT_EQ(host.Loader(), nullptr);
    // Ends the logger before its file is read back, and keeps this configuration from reaching
    // later tests.
    CSingleton<CLog>::DestroyInstance();
    std::ifstream in(folder + "/bridge.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t line = text.find("assert fail  => mVst3Loader!=0");
    ASSERT_NE(line, std::string::npos) << text;
    // Goes back from the match to the line break before it, or to the start of the text when the
    // match is on the first line. The part up to the match is that line's own prefix, where the
    // category must stand, so another line naming "bundle" cannot satisfy the check.
    const size_t start = text.rfind('\n', line) == std::string::npos ? 0 : text.rfind('\n', line);
    EXPECT_NE(text.substr(start, line - start).find(" bundle "), std::string::npos) << text;
}

// A render call with sixteen MIDI packets and ten parameter changes
// allocates nothing on the audio thread, and its MIDI line is a debug trace.
TEST(BridgeStubPlugin, RenderCallAllocatesNothing)
{
    // A logger no configuration turned on, as in a host without "log.conf".
    CSingleton<CLog>::DestroyInstance();
    StubInstance s;
    // The stub stops noting what it sees: its growing lists would allocate on this same thread and
    // be counted as the driver's.
    s.factory.processor->record = false;
    BridgeBlock block(*s.parameters, 64, BusyBlockPackets());
    // Context field 9 carries nothing: its block is never written.
    std::memset(block.spare, 0xAB, sizeof block.spare);
    // A first call outside the count, so that work done once at the first block does not show up
    // as an allocation in the rounds.
    block.Render();
    for (unsigned char b : block.spare)
        ASSERT_EQ(b, 0xAB);
    for (int round = 0; round < 3; ++round)
    {
        // Ten changes over ids 0 to 5, queued before counting starts, since only the render call
        // itself is measured.
        for (int i = 0; i < 10; ++i)
            s.fake->AddInputChangeForProcessing(i % 6, 0.1 * i);
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        block.Render();
        const long after = Korvane::TestSupport::CountedAllocations();
        // Counting stops before the expectation, whose message may allocate.
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        EXPECT_EQ(after - before, 0) << "round " << round;
    }
    // Guards the zero above: the packets really were converted, so the call was not free of
    // allocations merely for having done nothing.
    EXPECT_GT(s.fake->PendingMidiParameters(), 0) << "the controllers did not reach the editor's queue";
}

// The MIDI conversion runs on the audio thread, which writes no log line:
// not with every "midi" line switched on and a log file open, not for a
// controller without an assignment, nor on a channel without a table.
TEST(BridgeStubPlugin, TheMidiConversionWritesNoLogLineOnTheAudioThread)
{
    StubInstance s;
    s.factory.processor->record = false;
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_vst3_midi");
    std::ofstream(folder + "/log.conf") << "ExtendedFilename 0\nOutputFile " << folder << "/midi.log\nmidi debug\n";
    CLog::InitLog(folder + "/log.conf", "");
    // A line known to be written. Finding it later proves that the category was on and the file
    // open, without which the absence of the other line would mean nothing.
    CLog::Log("midi", kLogDebug, "before the blocks");
    // One packet for each way through the conversion, at samples 0 to 8: note on, note off, key
    // pressure, a controller with an assignment, one without, one on another channel, channel
    // aftertouch, pitch bend and a program change.
    const std::vector<AAX_CMidiPacket> packets{
        Packet(0x90, 60, 100, 0), Packet(0x80, 60, 0, 1), Packet(0xA0, 60, 50, 2),
        Packet(0xB0, 7, 100, 3),  Packet(0xB0, 8, 100, 4),  Packet(0xB1, 7, 100, 5),
        Packet(0xD0, 100, 0, 6),  Packet(0xE0, 0, 64, 7),   Packet(0xC0, 2, 0, 8)};
    BridgeBlock block(*s.parameters, 64, packets);
    block.Render();
    // The second pass runs with the controller tables emptied, so a lookup for any channel finds
    // no table. It must neither log nor allocate, just like a lookup that succeeds.
    for (const bool tables : {true, false})
    {
        if (!tables)
            s.Loader().midiControllerMap.clear();
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        block.Render();
        const long after = Korvane::TestSupport::CountedAllocations();
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        EXPECT_EQ(after - before, 0) << "controller tables " << tables;
    }
    EXPECT_GT(s.fake->PendingMidiParameters(), 0) << "the controllers did not reach the editor's queue";
    // The logger ends first, so that its file can be read back complete.
    CSingleton<CLog>::DestroyInstance();
    std::ifstream log(folder + "/midi.log");
    const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find("before the blocks"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("PushInputMidiEvents"), std::string::npos) << lines;
}

TEST(BridgeStubPlugin, HostApplicationMakesMessagesAndAttributeLists)
{
    StubInstance s;
    auto& app = static_cast<Vst::IHostApplication&>(s.Loader());
    Vst::String128 name{};
    // The name arrives as 16-bit units; narrowing each to a char below loses nothing because the
    // expected text is plain ASCII.
    ASSERT_EQ(app.getName(name), kResultOk);
    std::string text;
    for (int i = 0; name[i] != 0; ++i)
        text.push_back(static_cast<char>(name[i]));
    EXPECT_EQ(text, "Korvane AAX Bridge");

    // createInstance takes its ids as writable arrays while the interface constants are const,
    // hence the copies.
    TUID messageId, listId, other;
    std::memcpy(messageId, Vst::IMessage::iid, sizeof(TUID));
    std::memcpy(listId, Vst::IAttributeList::iid, sizeof(TUID));
    std::memcpy(other, Vst::IComponent::iid, sizeof(TUID));
    // A pointer that is not null beforehand, so that the result cannot be mistaken for a leftover
    // null.
    void* obj = reinterpret_cast<void*>(1);
    ASSERT_EQ(app.createInstance(messageId, messageId, &obj), kResultOk);
    auto* message = static_cast<Vst::IMessage*>(obj);
    message->setMessageID("Ping");
    EXPECT_STREQ(message->getMessageID(), "Ping");
    // The list belongs to the message and comes without a reference of its own. It is not released
    // here, and it must not be used after the message's release below; the same goes for the bytes
    // getBinary points to.
    Vst::IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->setInt("n", 42), kResultOk);
    int64 n = 0;
    EXPECT_EQ(attributes->getInt("n", n), kResultOk);
    EXPECT_EQ(n, 42);
    double f = 0.0;
    // The same key asked for as another type fails rather than converts.
    EXPECT_EQ(attributes->getFloat("n", f), kResultFalse) << "an int is not a float";
    const char bytes[3] = {1, 2, 3};
    attributes->setBinary("b", bytes, 3);
    const void* back = nullptr;
    uint32 size = 0;
    EXPECT_EQ(attributes->getBinary("b", back, size), kResultOk);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    // Both arrays hold 128 units. getString takes its size in bytes, which is why sizeof is passed
    // and not the number of units.
    Vst::String128 in{'h', 'i', 0}, out{};
    attributes->setString("s", in);
    EXPECT_EQ(attributes->getString("s", out, sizeof out), kResultOk);
    EXPECT_EQ(out[0], 'h');
    EXPECT_EQ(out[2], 0);
    // 0 means that this was the last reference: the message has deleted itself and its attribute
    // list with it.
    EXPECT_EQ(message->release(), 0u);

    ASSERT_EQ(app.createInstance(listId, listId, &obj), kResultOk);
    EXPECT_EQ(static_cast<Vst::IAttributeList*>(obj)->release(), 0u);
    // Set to a value other than null again, to show that a refused request clears the caller's
    // pointer.
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(app.createInstance(other, other, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(app.createInstance(messageId, listId, &obj), kResultFalse) << "class and interface must agree";
}

// A fake host that records whether the plug-in was asked to process.
class CountingHost final : public IFakeHost
{
public:
    // layout and bypassIndex are the two answers the bypass tests vary; a negative index says that
    // the plug-in has no bypass parameter.
    CountingHost(int32_t layout, int32_t bypassIndex) : IFakeHost(nullptr), mLayout(layout), mBypass(bypassIndex) {}
    void Load() override {}
    void Setup() override {}
    void Quit() override {}
    std::string GetVendor() override { return "Korvane"; }
    std::string GetVersion() override { return "1"; }
    int32_t GetUniqueID() override { return 0; }
    int32_t GetParameterCount() override { return 0; }
    bool GetParameterInfo(int32_t, std::string&, float&, bool&) override { return false; }
    // Writes no output, so a buffer that keeps its fill value shows that the render procedure
    // itself copied nothing.
    void Process(AAX::Context) override { ++processed; }
    void AddInputChangeForProcessing(int32_t, double) override {}
    void SetControllerParameter(int32_t, double) override {}
    void CloseGUI() override {}
    void CreateGUI(AAX_IViewContainer*) override {}
    void GetViewSize(float&, float&) override {}
    void GetState(uint32_t& size, void*) override { size = 60; }
    void SetState(uint32_t, const void*) override {}
    int32_t GetChannelLayout() override { return mLayout; }
    int32_t GetBypassParameterIndex() override { return mBypass; }
    int processed = 0;

private:
    int32_t mLayout;
    int32_t mBypass;
};

TEST(BridgeRender, MasterBypassCopiesTheInputWhenThePluginHasNoBypass)
{
    struct Case
    {
        const char* what;
        int32_t layout;
        int32_t bypassIndex;
        bool nullInputs;
        float out0;
        float out1; // 9: left untouched
        bool processed;
    };
    // The inputs hold 0.25 and -0.5. Layout 1 copies each channel to its own output, layout 2
    // sends the left input to both, and layout 0 leaves the second output at its 9. Null inputs
    // give silence. With bypass index 3 the block goes to the plug-in instead, and since this host
    // writes nothing, both outputs keep their 9.
    const std::vector<Case> cases{
        {"stereo", 1, -1, false, 0.25f, -0.5f, false},
        {"mono to stereo", 2, -1, false, 0.25f, 0.25f, false},
        {"mono", 0, -1, false, 0.25f, 9.0f, false},
        {"null inputs", 1, -1, true, 0.0f, 0.0f, false},
        {"the plug-in's own bypass", 1, 3, false, 9.0f, 9.0f, true},
    };
    for (const Case& c : cases)
    {
        auto parameters = std::make_unique<AAXBridge_Parameters>(std::make_unique<CountingHost>(c.layout, c.bypassIndex));
        auto* host = static_cast<CountingHost*>(parameters->fakeHost.get());
        // Filled with 9, a value no input holds, so a sample that was not written can be told from
        // a copied one and from silence.
        std::vector<float> in0(32, 0.25f), in1(32, -0.5f), out0(32, 9.0f), out1(32, 9.0f);
        const float* ins[2] = {in0.data(), in1.data()};
        const float* nullIns[2] = {nullptr, nullptr};
        float* outs[2] = {out0.data(), out1.data()};
        int32_t bypass = 1, frames = 32, sideChain = 0;
        float rate = 48000.0f;
        AAXBridge_PrivateData data{parameters.get()};
        // The render procedure reads its fields by position: bypass, sample rate, inputs at 5,
        // outputs at 6, side chain at 7, frame count at 8 and the private data at 10. The order
        // here must match that.
        void* fields[11] = {&bypass, &rate, nullptr, nullptr, nullptr, c.nullInputs ? nullIns : ins, outs,
                            &sideChain, &frames, nullptr, &data};
        AAX::Context context = fields;
        // The contexts are passed as a range, first and one past the last, so this is a call for a
        // single instance.
        AAXBridge_AlgorithmProcessFunction(&context, &context + 1);
        // The last of the 32 samples is checked, which a copy that stopped early would leave at 9.
        EXPECT_EQ(out0[31], c.out0) << c.what;
        EXPECT_EQ(out1[31], c.out1) << c.what;
        EXPECT_EQ(host->processed, c.processed ? 1 : 0) << c.what;

        // During a restore nothing is written and nothing processed.
        std::fill(out0.begin(), out0.end(), 9.0f);
        // From here on the flag stays up, so the second call must leave the outputs at their fresh
        // 9 and the count where the first call put it.
        parameters->stateLoading.store(true);
        AAXBridge_AlgorithmProcessFunction(&context, &context + 1);
        EXPECT_EQ(out0[0], 9.0f) << c.what;
        EXPECT_EQ(host->processed, c.processed ? 1 : 0) << c.what;
    }
}

// A view container on an X11 window of the test's own.
class XContainer final : public AAX_IViewContainer
{
public:
    explicit XContainer(unsigned long window) : mWindow(window) {}
    int32_t GetType() override { return AAX::eViewContainer_Type_X11; }
    // An X11 window is a number and not an address; it travels inside the pointer value and must
    // not be dereferenced.
    void* GetPtr() override { return reinterpret_cast<void*>(mWindow); }
    AAX::Result GetModifiers(uint32_t* m) override
    {
        *m = 0;
        return AAX::kSuccess;
    }
    AAX::Result SetViewSize(AAX::Point& size) override
    {
        sizes.push_back(size);
        return AAX::kSuccess;
    }
    AAX::Result HandleParameterMouseDown(const char* id, uint32_t) override { return Add("down ", id); }
    AAX::Result HandleParameterMouseDrag(const char* id, uint32_t) override { return Add("drag ", id); }
    AAX::Result HandleParameterMouseUp(const char* id, uint32_t) override { return Add("up ", id); }
    // Kind and id are joined to one text, as in "down 12", so the order of gestures can be
    // compared as a list.
    AAX::Result Add(const char* kind, const char* id)
    {
        gestures.push_back(std::string(kind) + id);
        return AAX::kSuccess;
    }
    std::vector<std::string> gestures;
    std::vector<AAX::Point> sizes;

private:
    unsigned long mWindow;
};

// The plug-in of this build, with no editor: the driver's timer runs beside
// its blocks and stops with the driver.
TEST(BridgeRealPlugin, TimerRunsWithoutAnEditorAndStopsWithTheDriver)
{
    ::setenv("KORVANE_PROGRAMDATA", Korvane::TestSupport::MakeTempFolder("aaxbridge_timer").c_str(), 1);
    RecordingController controller;
    auto parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
    auto host = std::make_unique<CFakeHostVST3>(parameters.get(),
                                                std::string(QV_TEST_BUNDLE_DIR) + "/Contents/x86_64-linux/Quirvel V.so");
    CFakeHostVST3* fake = host.get();
    parameters->fakeHost = std::move(host);
    fake->Load();
    parameters->Initialize(&controller);
    ASSERT_NE(fake->Loader(), nullptr);
    ASSERT_NE(fake->Loader()->controller, nullptr);
    EXPECT_NE(fake->Loader()->timer, nullptr);
    std::vector<float> left(64), right(64), outLeft(64), outRight(64);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    // Eight silent blocks with no editor made: the timer must exist and work without one. Each
    // block is bound first, as the driver keeps no buffers of its own.
    for (int i = 0; i < 8; ++i)
    {
        fake->Loader()->bindAudioBuffers(inputs, outputs, nullptr);
        fake->Loader()->processBlock(64);
    }
    // The processor's output changes reach the controller only on the thread
    // that made the driver, when the host wakes the instance up there: a
    // wake-up on another thread, or before the timer's period, passes none.
    Steinberg::Vst::ParamID id = 0;
    // Looks for the first parameter that can be automated and has no steps. On a stepped one the
    // 0.25 or 0.75 sent below might be rounded, and the comparison would fail.
    for (Steinberg::int32 i = 0; i < fake->Loader()->controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (fake->Loader()->controller->getParameterInfo(i, info) == Steinberg::kResultOk && info.stepCount == 0 &&
            (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0)
        {
            id = info.id;
            break;
        }
    }
    const double before = fake->Loader()->controller->getParamNormalized(id);
    // Picks the value on the other side of the middle, so it differs from the current one by at
    // least 0.25: 0.4 is answered with 0.75, and 0.5 with 0.25.
    const double sent = before < 0.5 ? 0.75 : 0.25;
    // Put straight into the feedback queue, so the test does not depend on when the plug-in itself
    // puts out a change.
    ASSERT_TRUE(fake->Loader()->controllerFeedbackQueue.AddChange(id, sent, 0));
    std::thread([&] {
        // 120 ms is more than two of the timer's 50 ms periods, so a timer that did not care about
        // its thread would have fired. The join ends the other thread before the controller is
        // read.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(120);
        while (std::chrono::steady_clock::now() < until)
            parameters->TimerWakeup();
    }).join();
    EXPECT_EQ(fake->Loader()->controller->getParamNormalized(id), before)
        << "the driver's timer ran on a thread other than its own";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends when the value changes; the ten seconds are a limit for a failing run, not a wait.
    while (fake->Loader()->controller->getParamNormalized(id) == before &&
           std::chrono::steady_clock::now() < deadline)
    {
        parameters->TimerWakeup();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NEAR(fake->Loader()->controller->getParamNormalized(id), sent, 1e-6);
    fake->Quit();
    // Quit has destroyed the driver, although the parameters and the fake host live on until the
    // end of the test.
    EXPECT_EQ(fake->Loader(), nullptr);
    // A wake-up after the driver went runs nothing of it.
    EXPECT_EQ(Korvane::Platform::DispatchThreadTimers(), 0);
}

// The plug-in's editor view, made in the plug-in module with its symbols
// hidden, is found as an AAXHostNotifier by the bridge's run-time cast, and
// the host the bridge stores there is the one the view reports gestures to.
TEST(BridgeEditorView, PluginsViewTakesTheBridgeAsItsAaxHost)
{
    // The test needs a real window, so without a display it is skipped, not failed.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    ::setenv("KORVANE_PROGRAMDATA", Korvane::TestSupport::MakeTempFolder("aaxbridge_view").c_str(), 1);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display, window);
    // XSync returns once the server has handled the requests, so the window exists before its id
    // is handed on. The block that follows ends the host and its parameters before the window is
    // destroyed.
    XSync(display, False);
    {
        RecordingController controller;
        auto parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
        auto host = std::make_unique<CFakeHostVST3>(parameters.get(),
                                                    std::string(QV_TEST_BUNDLE_DIR) +
                                                        "/Contents/x86_64-linux/Quirvel V.so");
        CFakeHostVST3* fake = host.get();
        parameters->fakeHost = std::move(host);
        // The vendor is asked for before Load, so it has to be readable without a driver.
        ASSERT_TRUE(AcceptsVendor(fake->GetVendor())) << fake->GetVendor();
        fake->Load();
        parameters->Initialize(&controller);
        XContainer container(window);
        // Two rounds, because closing the editor must leave everything ready for it to be opened
        // again; the second would fail on a view or notifier left over from the first.
        for (int round = 0; round < 2; ++round)
        {
            fake->CreateGUI(&container);
            ASSERT_NE(fake->View(), nullptr) << "round " << round;
            Korvane::AAXHostNotifier* notifier = fake->Notifier();
            ASSERT_NE(notifier, nullptr) << "the view's notifier part was not found";
            // The notifier holds the host as an IAAXHost. The cast makes the comparison with that
            // part of the object, whose address may differ from the object's own.
            EXPECT_EQ(notifier->GetAAXHost(), static_cast<Korvane::IAAXHost*>(fake));
            EXPECT_TRUE(notifier->NotifyParameterEdit(12, Korvane::IAAXHost::kGestureBegin));
            EXPECT_TRUE(notifier->NotifyParameterEdit(12, Korvane::IAAXHost::kGestureDrag));
            EXPECT_TRUE(notifier->NotifyParameterEdit(12, Korvane::IAAXHost::kGestureEnd));
            // About 100 ms of timer calls with the editor open, so that its periodic work runs
            // before the size is read.
            for (int i = 0; i < 10; ++i)
            {
                fake->TimerWakeup();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            float width = 0.0f, height = 0.0f;
            fake->GetViewSize(width, height);
            EXPECT_GT(width, 100.0f);
            EXPECT_GT(height, 100.0f);
            fake->CloseGUI();
            EXPECT_EQ(fake->View(), nullptr);
            EXPECT_EQ(fake->Notifier(), nullptr);
        }
        // Each gesture step arrives once per round, in order and under the parameter's id, so two
        // rounds make the same three entries twice.
        EXPECT_EQ(container.gestures, (std::vector<std::string>{"down 12", "drag 12", "up 12", "down 12", "drag 12",
                                                                "up 12"}));
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

// The plug-in's file is looked for beside the bundle, under the program-files
// folders the system has (the maker's folder, then three shared plug-in
// folders), then in this platform's plug-in folders.
TEST(BridgePluginDiscovery, CandidatesInTheOrderTheyAreTried)
{
    // The per-user folders are expected under the real home folder, which the simulated table does
    // not replace.
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ASSERT_FALSE(home.empty());
    const std::string vst3 = "Quirvel V.vst3/Contents/x86_64-linux/Quirvel V.so";
    const std::string vst2 = "Quirvel V.so";
    struct Case
    {
        const char* what;
        std::map<Korvane::Platform::KnownFolder, std::string> folders;
        std::string format;
        std::vector<std::string> expected;
    };
    using KF = Korvane::Platform::KnownFolder;
    // The first case shows the full order: the bare relative path, the maker's folder under the
    // 32-bit program files, the three shared folders under the 64-bit one, then this platform's
    // own. A folder that is absent, or present with empty text, drops its entries and leaves the
    // order of the others as it was.
    const Case cases[] = {
        {"both program-files folders", {{KF::ProgramFilesX86, "/pf86"}, {KF::ProgramFilesX64, "/pf64"}}, "vst3",
         {vst3, "/pf86/Korvane/Quirvel V/x64/" + vst3, "/pf64/VstPlugins/" + vst3, "/pf64/Common Files/" + vst3,
          "/pf64/Steinberg/VstPlugins/" + vst3, home + "/.vst3/" + vst3, "/usr/local/lib/vst3/" + vst3,
          "/usr/lib/vst3/" + vst3}},
        {"64-bit folder only, VST2", {{KF::ProgramFilesX64, "/pf64"}}, "vst",
         {vst2, "/pf64/VstPlugins/" + vst2, "/pf64/Common Files/" + vst2, "/pf64/Steinberg/VstPlugins/" + vst2,
          home + "/.vst/" + vst2, "/usr/lib/vst/" + vst2}},
        {"an empty 32-bit folder is none", {{KF::ProgramFilesX86, ""}}, "vst",
         {vst2, home + "/.vst/" + vst2, "/usr/lib/vst/" + vst2}},
        {"no program-files folders", {}, "vst3",
         {vst3, home + "/.vst3/" + vst3, "/usr/local/lib/vst3/" + vst3, "/usr/lib/vst3/" + vst3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The table is handed over by pointer, so it has to outlive the call that uses it and is
        // withdrawn right after, before the comparison and before it goes out of scope.
        const Korvane::Platform::SimulatedKnownFolders table{c.folders};
        Korvane::Platform::SetSimulatedKnownFolders(&table);
        const std::vector<std::string> candidates = PluginCandidates(c.format);
        Korvane::Platform::SetSimulatedKnownFolders(nullptr);
        EXPECT_EQ(candidates, c.expected);
    }
}

} // namespace
