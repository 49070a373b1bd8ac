// Process-data manager: queues and their limits, block set-up (automation,
// controller values, MIDI), tear-down (data messages through the arena,
// feedback, keyboard notes, MIDI to the host) and the timer's delivery.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeEngine.h"
#include "HostFakes.h"
#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "../../Midi/tests/CapturingMidiPort.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::WrapperLib {
namespace {

using namespace Testing;
using Message = MessageOutputQueue::Message;

// The line that holds `text` names, right before it, the place where the
// audio thread met it, as a located log line does:
// "ProcessDataManager.cpp:<line> [<function>] <text>".
::testing::AssertionResult LocatedIn(const LogCapture& log, const std::string& function, const std::string& text)
{
    const std::regex place("ProcessDataManager\\.cpp:[1-9][0-9]* \\[" + function + "\\] $");
    for (const std::string& line : log.lines)
        if (const std::size_t at = line.find(text); at != std::string::npos)
            return std::regex_search(line.substr(0, at), place)
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "not located in " << function << ": " << line;
    return ::testing::AssertionFailure() << "no line holds: " << text << "\n" << log.All();
}

class ProcessDataManagerTest : public ::testing::Test
{
protected:
    ProcessDataManagerTest() : factory(Config()), pdm(false)
    {
        handler = InstallSlotZero(manager, factory);
        pdm.Bind(&manager, {}, [this](uint32_t id, float v) { delivered.emplace_back(id, v); },
                  [this](uint32_t id, const void* d, uint32_t n) {
                      messages.emplace_back(id, std::string(static_cast<const char*>(d), n));
                  });
    }
    static FakeEngine::Config Config()
    {
        FakeEngine::Config c;
        c.names = EngineNames();
        c.inputs = 0;
        c.dataSizes = {0, 0, 0, 16, 0, 20000};
        return c;
    }
    FakeEngine& Engine() { return *factory.last; }
    bool SetUpBlock(HostBlock& block, bool withParameters = true)
    {
        return pdm.SetUpKorvaneProcessData(block.data, record, 0, handler, withParameters);
    }
    std::vector<ParameterPacket> Packets() const
    {
        return {record.parameterInput.packets, record.parameterInput.packets + record.parameterInput.count};
    }
    static Vst::Event NoteOnEvent(int16 channel, int16 pitch, float velocity, int32 offset = 0)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
        return e;
    }

    FakeFactory factory;
    ProcessorsManager manager;
    ProcessDataManager pdm;
    ProcessorHandler* handler = nullptr;
    ProcessDataWithBuffers record;
    std::vector<std::pair<uint32_t, float>> delivered;
    std::vector<std::pair<uint32_t, std::string>> messages;
};

// --- block set-up: automation ---

TEST_F(ProcessDataManagerTest, AutomationKeepsSampleOffsetsAndSpecialParametersAct)
{
    HostBlock block(256);
    Changes changes;
    changes.Add(kCutoff, 0, 0.1);
    changes.Add(kCutoff, 100, 0.2);
    changes.Add(kCutoff, 200, 0.3);
    changes.Add(kAllNotesOff, 10, 1.0);
    changes.Add(kLinked, 50, 0.25);
    changes.Add(kReso, 5000, 0.5);  // beyond the block: brought to its last frame
    block.data.inputParameterChanges = &changes;
    pdm.RefreshSlotData(0);
    ASSERT_TRUE(SetUpBlock(block));
    struct Expected
    {
        int32_t id;
        int32_t offset;
        float value;
    };
    const std::vector<Expected> expected{{0, 0, 0.1f},  {0, 100, 0.2f}, {0, 200, 0.3f}, {2, 10, 1.0f},
                                         {2, 10, 0.0f}, {0, 50, 0.75f}, {1, 255, 0.5f}};
    const auto packets = Packets();
    ASSERT_EQ(packets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(packets[i].id, expected[i].id) << i;
        EXPECT_EQ(packets[i].reserved, expected[i].offset) << i;
        EXPECT_FLOAT_EQ(packets[i].value, expected[i].value) << i;
    }
    // The manager's copy follows what was sent.
    EXPECT_FLOAT_EQ(pdm.GetSlotParamValue(kCutoff), 0.3f);
    EXPECT_FLOAT_EQ(pdm.GetSlotParamValue(kReso), 0.5f);
}

TEST_F(ProcessDataManagerTest, UnknownAndUnboundHostParametersFailTheBlockButNotTheOthers)
{
    HostBlock block(64);
    Changes changes;
    changes.Add(kUnbound, 0, 0.5);
    changes.Add(90000, 0, 0.5);  // no such parameter
    changes.Add(kReso, 3, 0.4);
    block.data.inputParameterChanges = &changes;
    EXPECT_FALSE(SetUpBlock(block));
    ASSERT_EQ(record.parameterInput.count, 1u);
    EXPECT_EQ(record.parameterInput.packets[0].id, 1);
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kUnboundHostParameter), 1u);
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kUnknownHostParameter), 1u);
}

TEST_F(ProcessDataManagerTest, WithoutSetUpOrWithAWrongSlotNothingIsBuilt)
{
    ProcessDataManager fresh(false);
    HostBlock block(64);
    EXPECT_FALSE(fresh.SetUpKorvaneProcessData(block.data, record, 0, handler, true));
    EXPECT_FALSE(pdm.SetUpKorvaneProcessData(block.data, record, 4, handler, true));
}

// The 20 ms timer runs from the manager's making; a manager made away from
// the message thread and set up later ticks quietly until it is set up,
// then serves its slots.
TEST_F(ProcessDataManagerTest, TheTimerRunsFromTheStartAndTicksQuietlyUntilSetUp)
{
    ProcessDataManager early;
    EXPECT_TRUE(early.isTimerRunning());
    EXPECT_FALSE(ProcessDataManager(false).isTimerRunning());

    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("message", kLogDebug);
    early.OnTimer();
    EXPECT_FALSE(log.Contains("setup first")) << log.All();
    EXPECT_FALSE(log.Contains("run ProcessDataManager::timerCallback")) << log.All();

    early.Bind(&manager);
    early.OnTimer();
    EXPECT_TRUE(log.Contains("run ProcessDataManager::timerCallback")) << log.All();
    early.StopDeliveries();
    EXPECT_FALSE(early.isTimerRunning());
}

// --- block set-up: MIDI controllers through their helper parameters ---

// A controller message reaches the engine as the parameter that its
// (controller, channel) pair is assigned to, scaled into the assignment's
// range or, for a relative controller, as a step from the parameter's
// current value; an unassigned controller goes nowhere.
TEST_F(ProcessDataManagerTest, ControllersDriveTheirAssignedParameters)
{
    using Entry = MidiAssignmentTable::Entry;
    constexpr float kStep = 1.0f / 127.0f;
    struct Point
    {
        int32 offset;
        double value;
    };
    struct Sent
    {
        int32_t engineId;
        int32_t offset;
        float value;
    };
    struct Case
    {
        const char* what;
        Entry assignment;  // paramId -1: the pair is unassigned
        int32_t controller;
        int32_t channel;
        float current;  // the driven parameter's value before the block
        std::vector<Point> points;
        std::vector<Sent> sent;
    };
    const int32_t cutoff = static_cast<int32_t>(kCutoff);
    const std::vector<Case> cases{
        {"full range", {cutoff, 0, 127, 0, false}, 74, 0, 1.0f, {{0, 0.25}, {30, 0.75}},
         {{0, 0, 0.25f}, {0, 30, 0.75f}}},
        {"the pair of channel 3", {cutoff, 0, 127, 0, false}, 74, 3, 1.0f, {{5, 0.5}}, {{0, 5, 0.5f}}},
        {"pitch bend of the last channel", {static_cast<int32_t>(kReso), 0, 127, 0, false}, 129, 15, 0.0f,
         {{0, 1.0}}, {{1, 0, 1.0f}}},
        {"a narrowed range", {cutoff, 32, 95, 0, false}, 10, 0, 0.0f, {{0, 0.0}, {1, 1.0}, {2, 0.5}},
         {{0, 0, 32 * kStep}, {0, 1, 95 * kStep}, {0, 2, 63.5f * kStep}}},
        {"an inverted range", {cutoff, 127, 0, 0, false}, 10, 0, 0.0f, {{0, 0.25}}, {{0, 0, 0.75f}}},
        {"relative steps from the current value", {cutoff, 0, 127, 0, true}, 20, 1, 0.5f,
         {{0, 65.0 / 127}, {8, 65.0 / 127}, {9, 63.0 / 127}},
         {{0, 0, 0.5f + kStep}, {0, 8, 0.5f + 2 * kStep}, {0, 9, 0.5f + kStep}}},
        {"relative steps stop at the ends", {cutoff, 0, 127, 0, true}, 20, 1, 0.9f, {{0, 1.0}, {1, 0.0}, {2, 0.0}},
         {{0, 0, 1.0f}, {0, 1, 63 * kStep}, {0, 2, 0.0f}}},
        {"relative steps stop at a narrowed range", {cutoff, 32, 95, 0, true}, 20, 1, 0.7f, {{0, 1.0}},
         {{0, 0, 95 * kStep}}},
        {"a linked parameter drives its partner inverted", {static_cast<int32_t>(kLinked), 0, 127, 0, false}, 11, 0,
         0.0f, {{0, 0.25}}, {{0, 0, 0.75f}}},
        {"an unassigned controller", {-1, 0, 127, 0, false}, 1, 0, 0.0f, {{0, 0.5}}, {}},
    };
    MidiAssignmentTable assignments;
    pdm.SetMidiAssignments(&assignments);
    pdm.RefreshSlotData(0);
    for (const Case& c : cases)
    {
        assignments.ClearAll();
        assignments.Store(c.controller, c.channel, c.assignment);
        if (c.assignment.paramId >= 0)
            pdm.UpdateSlotParamValue(static_cast<uint32_t>(c.assignment.paramId), c.current);
        HostBlock block(64);
        Changes changes;
        for (const Point& p : c.points)
            changes.Add(HelperId(c.controller, c.channel), p.offset, p.value);
        // Another pair of the same controller number stays silent.
        changes.Add(HelperId(c.controller, (c.channel + 1) % 16), 0, 0.1);
        block.data.inputParameterChanges = &changes;
        EXPECT_TRUE(SetUpBlock(block)) << c.what;
        const auto packets = Packets();
        ASSERT_EQ(packets.size(), c.sent.size()) << c.what;
        for (size_t i = 0; i < c.sent.size(); ++i)
        {
            EXPECT_EQ(packets[i].id, c.sent[i].engineId) << c.what << " " << i;
            EXPECT_EQ(packets[i].reserved, c.sent[i].offset) << c.what << " " << i;
            EXPECT_NEAR(packets[i].value, c.sent[i].value, 1e-6) << c.what << " " << i;
        }
        // The manager's copy follows, so that the next relative step starts there.
        if (!c.sent.empty() && c.assignment.paramId != static_cast<int32_t>(kLinked))
        {
            EXPECT_NEAR(pdm.GetSlotParamValue(static_cast<uint32_t>(c.assignment.paramId)), c.sent.back().value, 1e-6)
                << c.what;
        }
    }
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kUnknownHostParameter), 0u);
}

// An assignment to a parameter that the instrument lacks fails the block as
// an unknown host parameter would, without stopping the other changes; with
// no assignments at all, or while MIDI learn is on, controller messages go
// nowhere.
TEST_F(ProcessDataManagerTest, ControllersWithoutAUsableAssignmentOrWhileLearningOrShiftedSendNothing)
{
    MidiAssignmentTable assignments;
    assignments.Store(74, 0, {90000, 0, 127, 0, false});
    assignments.Store(71, 0, {static_cast<int32_t>(kCutoff), 0, 127, 0, false});
    HostBlock block(64);
    Changes changes;
    changes.Add(HelperId(74, 0), 0, 0.5);
    changes.Add(kReso, 3, 0.4);
    block.data.inputParameterChanges = &changes;

    ASSERT_TRUE(SetUpBlock(block));  // no table yet: the helper is passed over
    ASSERT_EQ(Packets().size(), 1u);
    EXPECT_EQ(Packets()[0].id, 1);

    pdm.SetMidiAssignments(&assignments);
    EXPECT_FALSE(SetUpBlock(block));
    ASSERT_EQ(Packets().size(), 1u);
    EXPECT_EQ(Packets()[0].id, 1);
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kUnknownHostParameter), 1u);

    // Learning: the controller that is being learned is not heard.
    changes.queues.clear();
    changes.Add(HelperId(71, 0), 0, 0.5);
    assignments.SetLearning(true);
    ASSERT_TRUE(SetUpBlock(block));
    EXPECT_TRUE(Packets().empty());
    assignments.SetLearning(false);
    // Nor while the controller keyboard's shift button is held.
    pdm.SetShiftHeld(true);
    ASSERT_TRUE(SetUpBlock(block));
    EXPECT_TRUE(Packets().empty());
    pdm.SetShiftHeld(false);
    ASSERT_TRUE(SetUpBlock(block));
    ASSERT_EQ(Packets().size(), 1u);
    EXPECT_EQ(Packets()[0].id, 0);
    EXPECT_FLOAT_EQ(Packets()[0].value, 0.5f);
}

// Hook and scale hold a controller back until it meets its parameter, on
// the audio thread's own takeover state; a new configuration (a reset
// request of the table) starts every control unhooked again.
TEST_F(ProcessDataManagerTest, ControllersTakeOverByTheirMode)
{
    using Entry = MidiAssignmentTable::Entry;
    constexpr float kStep = 1.0f / 127.0f;
    struct Case
    {
        const char* what;
        int32_t mode;
        float current;
        std::vector<double> values;  // one block each
        std::vector<float> sent;     // -1: nothing sent in that block
    };
    const float scaled = 0.5f + 0.1f * (0.5f / 0.7f) * 0.8f;
    const Case cases[] = {
        {"hook", 1, 0.5f, {0.2, 0.4, 0.6, 0.3}, {-1, -1, 0.6f, 0.3f}},
        {"scale", 2, 0.5f, {0.2, 0.3}, {-1, scaled}},
        {"none", 0, 0.5f, {0.2, 0.4}, {0.2f, 0.4f}},
        {"knob", 4, 0.5f, {0.2}, {0.2f}},
        {"legacy relative steps", 3, 0.5f, {1.0 / 128, 127.0 / 128}, {0.5f + kStep, 0.5f - 62 * kStep}},
    };
    MidiAssignmentTable assignments;
    pdm.SetMidiAssignments(&assignments);
    pdm.RefreshSlotData(0);
    for (const Case& c : cases)
    {
        assignments.ClearAll();
        assignments.Store(74, 0, Entry{static_cast<int32_t>(kCutoff), 0, 127, c.mode, false});
        assignments.RequestTakeoverReset();
        pdm.UpdateSlotParamValue(kCutoff, c.current);
        for (std::size_t i = 0; i < c.values.size(); ++i)
        {
            HostBlock block(64);
            Changes changes;
            changes.Add(HelperId(74, 0), 0, c.values[i]);
            block.data.inputParameterChanges = &changes;
            ASSERT_TRUE(SetUpBlock(block)) << c.what;
            const auto packets = Packets();
            if (c.sent[i] < 0.0f)
            {
                EXPECT_TRUE(packets.empty()) << c.what << " block " << i;
                continue;
            }
            ASSERT_EQ(packets.size(), 1u) << c.what << " block " << i;
            EXPECT_NEAR(packets[0].value, c.sent[i], 1e-5) << c.what << " block " << i;
        }
    }
}

// An offline render has nobody turning the knobs: a hooked or scaled
// controller's values go through as they come, where a live block holds
// them back until the control meets the parameter.
TEST_F(ProcessDataManagerTest, AnOfflineRenderTakesHookedAndScaledControllersAsTheyCome)
{
    MidiAssignmentTable assignments;
    pdm.SetMidiAssignments(&assignments);
    pdm.RefreshSlotData(0);
    for (const int32_t mode : {1, 2})
    {
        for (const bool offline : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " offline " << offline);
            assignments.ClearAll();
            assignments.Store(74, 0, MidiAssignmentTable::Entry{static_cast<int32_t>(kCutoff), 0, 127, mode, false});
            assignments.RequestTakeoverReset();
            pdm.UpdateSlotParamValue(kCutoff, 0.5f);
            HostBlock block(64);
            block.data.processMode = offline ? Vst::kOffline : Vst::kRealtime;
            record.transport.offline = offline ? 1u : 0u;
            Changes changes;
            changes.Add(HelperId(74, 0), 0, 0.2);
            block.data.inputParameterChanges = &changes;
            ASSERT_TRUE(SetUpBlock(block));
            const auto packets = Packets();
            if (!offline)
            {
                EXPECT_TRUE(packets.empty());
                continue;
            }
            ASSERT_EQ(packets.size(), 1u);
            EXPECT_NEAR(packets[0].value, 0.2f, 1e-6);
        }
    }
}

// Each start of playback begins with no control hooked; while it plays, a
// hooked control stays hooked.
TEST_F(ProcessDataManagerTest, PlaybackStartUnhooksTheControllers)
{
    MidiAssignmentTable assignments;
    assignments.Store(74, 0, MidiAssignmentTable::Entry{static_cast<int32_t>(kCutoff), 0, 127, 1, false});
    pdm.SetMidiAssignments(&assignments);
    pdm.RefreshSlotData(0);
    pdm.UpdateSlotParamValue(kCutoff, 0.5f);
    Steinberg::Vst::ProcessContext context{};
    struct Step
    {
        double value;
        bool playing;
        float sent;  // -1: held back
        bool start;  // the message thread is told of a start
    };
    const Step steps[] = {
        {0.505, false, 0.505f, false},  // meets the parameter: hooked
        {0.9, false, 0.9f, false},      // followed
        {0.2, true, -1.0f, true},       // playback starts: unhooked, held
        {0.95, true, 0.95f, false},     // crossed the parameter again: hooked
        {0.3, true, 0.3f, false},       // still playing: stays hooked
        {0.6, false, 0.6f, false},      // stopped: nothing starts over
        {0.1, true, -1.0f, true},       // played again: held
    };
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        HostBlock block(64);
        context.state = steps[i].playing ? Steinberg::Vst::ProcessContext::kPlaying : 0;
        block.data.processContext = &context;
        Changes changes;
        changes.Add(HelperId(74, 0), 0, steps[i].value);
        block.data.inputParameterChanges = &changes;
        ASSERT_TRUE(SetUpBlock(block)) << i;
        EXPECT_EQ(pdm.TakePlaybackStart(), steps[i].start) << "step " << i;
        const auto packets = Packets();
        if (steps[i].sent < 0.0f)
        {
            EXPECT_TRUE(packets.empty()) << "step " << i;
            continue;
        }
        ASSERT_EQ(packets.size(), 1u) << "step " << i;
        EXPECT_NEAR(packets[0].value, steps[i].sent, 1e-5) << "step " << i;
    }
}

// RPN and NRPN messages assembled from the controllers 99/98 or 101/100 and
// 6/38 drive the parameters that the published assignments give them.
TEST_F(ProcessDataManagerTest, RpnAndNrpnAssignmentsDriveTheirParameters)
{
    MidiAssignmentTable assignments;
    std::vector<MidiRpnSnapshot::Entry> entries{
        {300u + 1u * 16384u, true, static_cast<int32_t>(kCutoff), 0.0f, 1.0f},
        {2u, false, static_cast<int32_t>(kReso), 0.25f, 0.75f},
    };
    assignments.PublishRpn(std::make_unique<const MidiRpnSnapshot>(std::move(entries)));
    pdm.SetMidiAssignments(&assignments);
    pdm.RefreshSlotData(0);
    struct Step
    {
        int32_t controller;
        int32_t byte;
    };
    struct Case
    {
        const char* what;
        int32_t channel;
        std::vector<Step> steps;
        bool learning;
        int32_t engineId;  // -1: nothing sent
        float value;
    };
    const Case cases[] = {
        {"NRPN 300", 1, {{99, 2}, {98, 44}, {6, 64}, {38, 0}}, false, 0, 8192.0f / 16383.0f},
        {"RPN 2, LSB first", 0, {{101, 0}, {100, 2}, {38, 0}, {6, 127}}, false, 1, 0.25f + 0.5f * 16256.0f / 16383.0f},
        {"NRPN 300 of another channel", 2, {{99, 2}, {98, 44}, {6, 64}, {38, 0}}, false, -1, 0.0f},
        {"RPN 300 is not NRPN 300", 1, {{101, 2}, {100, 44}, {6, 64}, {38, 0}}, false, -1, 0.0f},
        {"incomplete", 1, {{99, 2}, {98, 44}, {6, 64}}, false, -1, 0.0f},
        {"while learning", 1, {{99, 2}, {98, 44}, {6, 64}, {38, 0}}, true, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        assignments.SetLearning(c.learning);
        HostBlock block(64);
        Changes changes;
        for (const Step& s : c.steps)
            changes.Add(HelperId(s.controller, c.channel), 0, s.byte / 127.0);
        block.data.inputParameterChanges = &changes;
        ASSERT_TRUE(SetUpBlock(block)) << c.what;
        const auto packets = Packets();
        if (c.engineId < 0)
        {
            EXPECT_TRUE(packets.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(packets.size(), 1u) << c.what;
        EXPECT_EQ(packets[0].id, c.engineId) << c.what;
        EXPECT_NEAR(packets[0].value, c.value, 1e-5) << c.what;
    }
    assignments.SetLearning(false);
}

// --- values and data from the controller ---

TEST_F(ProcessDataManagerTest, ValuePushGoesToTheEngineAtOnceUnlessTheHostIsProcessing)
{
    const ParamDescriptor& cutoff = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66).GetDescriptor(kCutoff);
    ASSERT_TRUE(pdm.PushValue(kCutoff, ParamValue(0.8f), cutoff));
    float v = 0.0f;
    ASSERT_TRUE(Engine().GetParameter(0, &v));
    EXPECT_FLOAT_EQ(v, 0.8f);
    EXPECT_TRUE(pdm.GetQueues(0).mParamInputQueue.Empty());

    pdm.MarkProcessing();
    ASSERT_TRUE(pdm.PushValue(kCutoff, ParamValue(0.3f), cutoff));
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    ASSERT_EQ(record.parameterInput.count, 1u);
    EXPECT_EQ(record.parameterInput.packets[0].id, 0);
    EXPECT_EQ(record.parameterInput.packets[0].reserved, 0);
    EXPECT_FLOAT_EQ(record.parameterInput.packets[0].value, 0.3f);
}

// A value for a slot the controller does not have is refused with a line
// that names it.
TEST_F(ProcessDataManagerTest, AValueForASlotPastTheControllersIsRefused)
{
    const ParamDescriptor& cutoff = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66).GetDescriptor(kCutoff);
    pdm.SetControllerSlotCount(1);
    pdm.MarkProcessing();
    LogCapture log;
    EXPECT_FALSE(pdm.PushValue(kSlotIdStride + kCutoff, ParamValue(0.3f), cutoff));
    EXPECT_TRUE(log.Contains("out of range param id 1000000")) << log.All();
    EXPECT_TRUE(log.Contains("[LOG] ## slot_id = 1")) << log.All();
    EXPECT_TRUE(pdm.GetQueues(1).mParamInputQueue.Empty());
    EXPECT_TRUE(pdm.PushValue(kCutoff, ParamValue(0.3f), cutoff));
    EXPECT_EQ(pdm.GetQueues(0).mParamInputQueue.Count(), 1u);
}

TEST_F(ProcessDataManagerTest, InputQueuesRefuseBeyondTheirCapacity)
{
    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66);
    pdm.MarkProcessing();
    for (size_t i = 0; i < ProcessDataManager::kParamInputCapacity; ++i)
        ASSERT_TRUE(pdm.PushValue(kReso, ParamValue(0.5f), set.GetDescriptor(kReso))) << i;
    EXPECT_FALSE(pdm.PushValue(kReso, ParamValue(0.5f), set.GetDescriptor(kReso)));

    std::array<uint8_t, kWaveSize> bytes{};
    ParamValue wave;
    wave.SetData(bytes.data(), bytes.size());
    for (size_t i = 0; i < ProcessDataManager::kMessageInputCapacity; ++i)
        ASSERT_TRUE(pdm.PushValue(kWave, wave, set.GetDescriptor(kWave))) << i;
    EXPECT_FALSE(pdm.PushValue(kWave, wave, set.GetDescriptor(kWave)));
    // A block larger than the parameter's data is refused.
    std::array<uint8_t, kWaveSize + 1> big{};
    ParamValue bigValue;
    bigValue.SetData(big.data(), big.size());
    EXPECT_FALSE(pdm.PushValue(kWave, bigValue, set.GetDescriptor(kWave)));

    // With 16,383 packets in the record the value drain stops (room 1 < 2).
    HostBlock block(64);
    record.parameterInput.count = 0;
    pdm.SetUpAudio(block.data, record, handler);
    record.parameterInput.count = ProcessDataWithBuffers::kMaxInputParameters - 1;
    pdm.SetUpParams(nullptr, record, 0, handler);
    EXPECT_EQ(record.parameterInput.count, ProcessDataWithBuffers::kMaxInputParameters - 1);
    EXPECT_EQ(pdm.GetQueues(0).mParamInputQueue.Count(), ProcessDataManager::kParamInputCapacity);
    // The data blocks move into the record, up to its 4,096.
    EXPECT_EQ(record.dataInput.count, ProcessDataWithBuffers::kMaxDataPackets);
}

TEST_F(ProcessDataManagerTest, KeyboardNoteValuesBecomeNotesForEverySlot)
{
    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66);
    const uint32_t id = kKeyboardNote1 + 60;
    ASSERT_TRUE(pdm.PushValue(id, ParamValue(1.0f), set.GetDescriptor(id)));
    ASSERT_TRUE(pdm.PushValue(id, ParamValue(0.0f), set.GetDescriptor(id)));
    for (uint32_t s = 0; s < ProcessDataManager::kSlotCount; ++s)
    {
        KorvaneMIDIPacket on{}, off{};
        ASSERT_TRUE(pdm.GetQueues(s).mUIMidiInputQueue.Pop(on));
        ASSERT_TRUE(pdm.GetQueues(s).mUIMidiInputQueue.Pop(off));
        EXPECT_EQ(on.status, 0x90);
        EXPECT_EQ(on.data1, 60);
        EXPECT_EQ(on.data2, 127);
        EXPECT_EQ(off.status, 0x80);
        EXPECT_EQ(off.data2, 0);
    }
}

// --- MIDI input ---

// The note-off (channel 2, note 61, velocity 0.5) and the polyphonic
// pressure (channel 1, note 64, full) of the conversion tests.
Vst::Event ConversionNoteOff()
{
    Vst::Event e{};
    e.type = Vst::Event::kNoteOffEvent;
    e.noteOff = {2, 61, 0.5f, -1, 0.0f};
    return e;
}

Vst::Event ConversionPolyPressure()
{
    Vst::Event e{};
    e.type = Vst::Event::kPolyPressureEvent;
    e.polyPressure = {1, 64, 1.0f, -1};
    return e;
}

TEST(ProcessDataManagerMidi, HostEventsConvertToEnginePackets)
{
    struct Case
    {
        Vst::Event event;
        bool used;
        uint8_t status, data1, data2;
    };
    auto noteOn = [](int16 ch, int16 pitch, float vel) {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOnEvent;
        e.sampleOffset = 7;
        e.noteOn = {ch, pitch, 0.0f, vel, 0, -1};
        return e;
    };
    const Vst::Event off = ConversionNoteOff();
    const Vst::Event poly = ConversionPolyPressure();
    uint8_t cc[3] = {0xB0, 1, 2};
    uint8_t sysexLooking[3] = {0x90, 1, 2};
    Vst::Event ccEvent{};
    ccEvent.type = Vst::Event::kDataEvent;
    ccEvent.data = {3, 1, cc};
    Vst::Event sysex{};
    sysex.type = Vst::Event::kDataEvent;
    sysex.data = {3, Vst::DataEvent::kMidiSysEx, sysexLooking};
    const std::vector<Case> cases{
        {noteOn(3, 60, 1.0f), true, 0x93, 60, 127},
        {noteOn(0, 60, 0.0f), true, 0x90, 60, 0},  // velocity 0 stays a 0x9n with data 2 = 0
        {noteOn(0, 60, 0.999f), true, 0x90, 60, 126},  // truncated
        {off, true, 0x82, 61, 63},
        {poly, true, 0xA1, 64, 127},
        {noteOn(0, 128, 1.0f), false, 0, 0, 0},  // no such note
        {ccEvent, false, 0, 0, 0},
        {sysex, false, 0xF0, 0, 0},  // a 0x90 first byte of type 0 is system exclusive
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        KorvaneMIDIPacket p{};
        EXPECT_EQ(ProcessDataManager::SteinbergToKorvaneMIDIPacket(cases[i].event, p), cases[i].used) << i;
        EXPECT_EQ(p.status, cases[i].status) << i;
        if (!cases[i].used)
            continue;
        EXPECT_EQ(p.data1, cases[i].data1) << i;
        EXPECT_EQ(p.data2, cases[i].data2) << i;
        EXPECT_EQ(p.length, 3) << i;
        EXPECT_EQ(p.sampleOffset, cases[i].event.sampleOffset) << i;
    }
}

// What the conversion met on the audio thread is written by the message
// thread's report, one line per kind with the latest event's details.
TEST(ProcessDataManagerMidi, ConversionsAreReportedAfterTheBlock)
{
    AudioThreadReport::Instance().Flush();
    auto data = [](std::vector<uint8_t>& bytes, uint32 type = 0) {
        Vst::Event e{};
        e.type = Vst::Event::kDataEvent;
        e.data = {static_cast<uint32>(bytes.size()), type, bytes.data()};
        return e;
    };
    std::vector<std::vector<uint8_t>> bytes{{0xA0, 1, 2}, {0xB0, 1, 2}, {0xC0, 1}, {0xD0, 1},
                                            {0xE0, 1, 2}, {0xF0, 1, 0xF7}, {0x90, 1, 2}};
    std::vector<Vst::Event> events;
    Vst::Event on{};
    on.type = Vst::Event::kNoteOnEvent;
    on.noteOn = {3, 60, 0.0f, 1.0f, 0, -1};
    const Vst::Event off = ConversionNoteOff();
    const Vst::Event poly = ConversionPolyPressure();
    Vst::Event other{};
    other.type = Vst::Event::kNoteExpressionValueEvent;  // type 4
    events = {on, off, poly};
    for (auto& b : bytes)
        events.push_back(data(b, 1));
    events.push_back(other);
    for (const Vst::Event& e : events)
    {
        KorvaneMIDIPacket p{};
        ProcessDataManager::SteinbergToKorvaneMIDIPacket(e, p);
    }
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("midi", kLogInfo);
    AudioThreadReport::Instance().Flush();
    for (const char* line : {"[SteinbergToKorvaneMIDIPacket] Send note ON -> note=60, channel=3, vel=127",
                             "[SteinbergToKorvaneMIDIPacket] Send note OFF -> note=61, channel=2",
                             "[SteinbergToKorvaneMIDIPacket] Send PolyPressure -> note=64, vel=127",
                             "Receive Polyphonic aftertouch event : ignored", "Receive CC event : ignored",
                             "Receive Program change event : already processed in processor",
                             "Receive Channel Aftertouch event : ignored", "Receive Pitchbend event : ignored",
                             "Receive Sysex Data : ignored", "send data event not implemented",
                             "This case is not handled here, steinberg event type is 4"})
        EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.All();
}

// Blocks the manager cannot set up or take apart, and buses it cannot use,
// are reported by the message thread with the Part's texts.
TEST_F(ProcessDataManagerTest, RefusedBlocksAreReportedAfterTheBlock)
{
    ProcessDataManager fresh(false);
    HostBlock block(64);
    EXPECT_FALSE(fresh.SetUpKorvaneProcessData(block.data, record, 0, handler, true));
    EXPECT_FALSE(pdm.SetUpKorvaneProcessData(block.data, record, 4, handler, true));
    EXPECT_FALSE(pdm.TearDownKorvaneProcessData(record, block.data, 4, handler, true));
    ProcessorHandler stranger("Fake", 999, &factory);
    EXPECT_FALSE(pdm.TearDownKorvaneProcessData(record, block.data, 0, &stranger, true));
    Processor::ParameterPacket packet{};
    const ParamDescriptor& cutoff = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66).GetDescriptor(kCutoff);
    EXPECT_FALSE(stranger.CreateParameterPacket(cutoff, 0.5f, packet));
    ProcessorHandler unready("Fake", 66, &factory);  // never initialised: it makes no packet
    EXPECT_FALSE(pdm.AddParameterPacketOnAudioEngineQueue(record, kCutoff, 0.5f, 0, 0, &unready));
    HostBlock silent(64);
    silent.data.numOutputs = 0;
    pdm.SetUpKorvaneProcessData(silent.data, record, 0, handler, false);
    HostBlock wide(64);
    wide.bus.numChannels = 0;
    pdm.SetUpKorvaneProcessData(wide.data, record, 0, handler, false);

    LogCapture log;
    for (const char* c : {"midi", "process", "message"})
        CLog::GetInstance().SetCategoryLevel(c, kLogInfo);
    AudioThreadReport::Instance().Flush();
    const std::vector<std::string> lines{
          "you need to call setup first",
          "This function be called from the audio thread, OR the audio thread ID is wrong which means another "
          "functions has been called from the wrong thread",
          "Wrong slot id in TearDownKorvaneProcessData: 4", "Wrong InstrumentId in TearDownKorvaneProcessData: 999",
          " The ProcessorHandler is not initialized ", "no output bus ...", "nb of channels not supported: 0",
          "Failed to CreateParameterPacket for param : " + cutoff.mName};
    for (const std::string& line : lines)
        EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.All();
    // The tear-down's and the bus set-up's lines name where they were met.
    for (const auto& [function, text] :
         std::vector<std::pair<std::string, std::string>>{{"TearDownKorvaneProcessData", "Wrong slot id"},
                                                          {"TearDownKorvaneProcessData", "Wrong InstrumentId"},
                                                          {"SetUpAudio", "no output bus ..."},
                                                          {"SetUpAudio", "nb of channels not supported: 0"}})
        EXPECT_TRUE(LocatedIn(log, function, text));
}

TEST_F(ProcessDataManagerTest, ChannelFilterPassesOnlyTheSelectedChannel)
{
    HostBlock block(64);
    Events events;
    for (int16 ch = 0; ch < 16; ++ch)
        events.NoteOn(ch, static_cast<int16>(40 + ch), 1.0f, ch);
    block.data.inputEvents = &events;
    pdm.SetMidiChannelValue(0.5f);  // × 16 = 8: channel 7 only
    ASSERT_TRUE(SetUpBlock(block));
    int32_t gate = 0;
    {
        LogCapture log;
        CLog::GetInstance().SetCategoryLevel("midi", kLogInfo);
        pdm.SetUpMidi(block.data, record, 0, handler, gate);
        AudioThreadReport::Instance().Flush();
        EXPECT_TRUE(log.Contains("Note on channel 15 - selected channel = 8 (16 times)")) << log.All();
    }
    ASSERT_EQ(record.midiInput.count, 1u);
    EXPECT_EQ(record.midiInput.events[0].status, 0x97);
    EXPECT_EQ(record.midiInput.events[0].sampleOffset, 7);

    pdm.SetMidiChannelValue(0.0f);  // all channels
    ASSERT_TRUE(SetUpBlock(block));
    pdm.SetUpMidi(block.data, record, 0, handler, gate);
    EXPECT_EQ(record.midiInput.count, 16u);
}

TEST_F(ProcessDataManagerTest, ABlockTakesAtMost1024EventsAndCountsTheRest)
{
    HostBlock block(1024);
    Events events;
    for (int i = 0; i < 1100; ++i)
        events.NoteOn(i % 1024, static_cast<int16>(i % 128), 0.5f);
    block.data.inputEvents = &events;
    ASSERT_TRUE(SetUpBlock(block));
    int32_t gate = 0;
    pdm.SetUpMidi(block.data, record, 0, handler, gate);
    EXPECT_EQ(record.midiInput.count, 1024u);
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kMidiInputOverflow), 76u);
}

TEST_F(ProcessDataManagerTest, TransitionGateHoldsBackAndFiltersNotes)
{
    auto packet = [](uint8_t status, uint8_t note, uint8_t velocity) {
        KorvaneMIDIPacket p{};
        p.status = status;
        p.data1 = note;
        p.data2 = velocity;
        p.sampleOffset = 33;
        p.length = 3;
        return p;
    };
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    // Gate 1: the first note-on is held back (offset 0) and the gate becomes 2;
    // the following note-off is held back too.
    int32_t gate = 1;
    EXPECT_TRUE(pdm.DispatchMidiPacket(0, handler, record, packet(0x90, 60, 100), gate, true));
    EXPECT_EQ(gate, 2);
    EXPECT_FALSE(pdm.DispatchMidiPacket(0, handler, record, packet(0x80, 60, 0), gate, true));
    EXPECT_EQ(record.midiInput.count, 0u);
    auto& pending = pdm.GetQueues(0).mPendingMidiQueue;
    EXPECT_EQ(pending.Count(), 2u);
    EXPECT_EQ(pending.Front()->sampleOffset, 0);
    pending.Clear();

    // Gate 4: a note-on is dropped but held; the note-off reaches the engine.
    gate = 4;
    pdm.DispatchMidiPacket(0, handler, record, packet(0x90, 61, 100), gate, true);
    EXPECT_EQ(record.midiInput.count, 0u);
    EXPECT_TRUE(pdm.GetHeldNotes(0).notes.test(61));
    pdm.DispatchMidiPacket(0, handler, record, packet(0x90, 61, 0), gate, true);  // velocity 0: a note-off
    ASSERT_EQ(record.midiInput.count, 1u);
    EXPECT_FALSE(pdm.GetHeldNotes(0).notes.test(61));
    EXPECT_EQ(pdm.GetHeldNoteCount(0), 1);  // 60 from the gate-1 case
}

// An empty part takes no events, unless preset transitions may bring it an
// instrument.
TEST_F(ProcessDataManagerTest, AnEmptyPartTakesEventsOnlyWithPresetTransitions)
{
    KorvaneMIDIPacket note{};
    note.status = 0x90;
    note.data1 = 60;
    note.data2 = 100;
    note.length = 3;
    ASSERT_EQ(pdm.GetSlotInstrumentId(1), 0);
    for (const uint32_t kind : {0u, 1u})
    {
        SCOPED_TRACE(kind);
        manager.SetTransitionKind(kind);
        record.midiInput.count = 0;
        int32_t gate = 0;
        pdm.DispatchMidiPacket(1, handler, record, note, gate, true);
        EXPECT_EQ(record.midiInput.count, kind == 0 ? 0u : 1u);
    }
    manager.SetTransitionKind(0);
}

// --- message arena ---

TEST(MessageArena, ReservesFollowTheWrapRules)
{
    struct Case
    {
        size_t write, read, size;
        long offset;  // -1: no space
        size_t newWrite;
    };
    const std::vector<Case> cases{
        {0, 0, 40, 0, 40},
        {0, 0, 8192, 0, 8192},
        {0, 0, 8193, -1, 0},              // too large for the arena
        {32768, 0, 8192, 32768, 40960},   // the last full message
        {32769, 100, 100, -1, 32769},     // the wrap needs s < r
        {32769, 100, 99, 0, 99},
        {10, 200, 189, 10, 199},          // behind the reader
        {10, 200, 190, -1, 10},           // would reach the reader
        {32769, 40000, 10, -1, 32769},    // wrapped writer beyond the wrap limit
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        auto storage = std::make_unique<MessageOutputQueue::Storage>();
        MessageOutputQueue q(*storage);
        q.SetOffsetsForTest(cases[i].write, cases[i].read);
        uint8_t* p = q.Reserve(cases[i].size);
        if (cases[i].offset < 0)
            EXPECT_EQ(p, nullptr) << i;
        else
            EXPECT_EQ(p, q.GetArena() + cases[i].offset) << i;
        EXPECT_EQ(q.GetWriteOffset(), cases[i].newWrite) << i;
    }
}

TEST(MessageArena, ReleaseRulesAreEnforced)
{
    auto storage = std::make_unique<MessageOutputQueue::Storage>();
    MessageOutputQueue q(*storage);
    uint8_t* a = q.Reserve(40);
    uint8_t* b = q.Reserve(60);
    const Message ma{1, MessageOutputQueue::Place::Arena, 40, a};
    const Message mb{1, MessageOutputQueue::Place::Arena, 60, b};
    EXPECT_THROW(q.Release(Message{1, MessageOutputQueue::Place::Arena, 4, nullptr}), std::logic_error);
    EXPECT_THROW(q.Release(mb), std::logic_error);  // a is still unreleased
    q.Release(ma);
    EXPECT_EQ(q.GetReadOffset(), 40u);
    EXPECT_THROW(q.Release(ma), std::logic_error);  // twice
    q.Release(mb);
    EXPECT_EQ(q.GetReadOffset(), 100u);
    // After the wrap the reader starts again at 0.
    q.SetOffsetsForTest(32760, 32760);
    uint8_t* c = q.Reserve(10);
    uint8_t* d = q.Reserve(20);  // the writer is beyond 32,768: it wraps
    ASSERT_EQ(d, q.GetArena());
    q.Release(Message{1, MessageOutputQueue::Place::Arena, 10, c});
    EXPECT_EQ(q.GetReadOffset(), 32770u);
    q.Release(Message{1, MessageOutputQueue::Place::Arena, 20, d});
    EXPECT_EQ(q.GetReadOffset(), 20u);
}

// --- tear-down ---

TEST_F(ProcessDataManagerTest, EngineDataMessagesGoThroughTheArenaOrTheStore)
{
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    std::string small(40, 'a');
    std::string large(9000, 'b');
    std::string second(9000, 'c');
    std::string lost(9000, 'd');
    std::array<DataPacket, 4> out{DataPacket{3, small.size(), small.data()}, DataPacket{3, large.size(), large.data()},
                                  DataPacket{3, second.size(), second.data()}, DataPacket{5, lost.size(), lost.data()}};
    record.dataOutput.packets = out.data();
    record.dataOutput.count = 4;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_EQ(record.dataOutput.count, 0);
    MessageOutputQueue& q = pdm.GetQueues(0).mMessageOutputQueue;
    EXPECT_EQ(q.GetWriteOffset(), 40u);
    // Both large messages of one block find a preallocated block; the
    // loseable parameter's message is dropped silently.
    EXPECT_GE(pdm.GetLargeMessages(0).GetBlockSize(), 9000u);
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kEngineMessageLost), 0u);

    pdm.OnTimer();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].first, kWave);
    EXPECT_EQ(messages[0].second, small);
    EXPECT_EQ(messages[1].second, large);
    EXPECT_EQ(messages[2].second, second);
    EXPECT_EQ(q.GetReadOffset(), 40u);

    // The blocks are free again after the timer.
    record.dataOutput.packets = out.data() + 2;
    record.dataOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    pdm.OnTimer();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3].second, second);
}

// A burst of large messages beyond the preallocated blocks, or one message
// larger than any block, loses what does not fit once; the timer then adds
// or enlarges blocks so that the same burst arrives whole.
TEST_F(ProcessDataManagerTest, LargeMessagesThatRanShortFindRoomAfterTheTimer)
{
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    const size_t burst = LargeMessagePool::kInitialBlocks + 3;
    std::vector<std::string> payloads;
    for (size_t i = 0; i < burst; ++i)
        payloads.emplace_back(9000, static_cast<char>('a' + i));
    payloads.emplace_back(30000, 'z');  // beyond the largest declared size
    std::vector<DataPacket> out;
    for (const std::string& p : payloads)
        out.push_back(DataPacket{3, p.size(), p.data()});
    const auto sendAll = [&] {
        record.dataOutput.packets = out.data();
        record.dataOutput.count = static_cast<int32_t>(out.size());
        ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    };
    AudioThreadReport::Instance().Take(AudioThreadReport::kEngineMessageLost);

    sendAll();
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kEngineMessageLost), burst + 1 - LargeMessagePool::kInitialBlocks);
    pdm.OnTimer();
    ASSERT_EQ(messages.size(), LargeMessagePool::kInitialBlocks);
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].second, payloads[i]) << i;
    EXPECT_GE(pdm.GetLargeMessages(0).GetBlockSize(), 30000u);

    messages.clear();
    sendAll();
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kEngineMessageLost), 0u);
    pdm.OnTimer();
    ASSERT_EQ(messages.size(), payloads.size());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].second, payloads[i]) << i;
}

// While the editor lags behind and the queue is full, a message its
// parameter may lose is dropped quietly; any other is counted as lost.
TEST_F(ProcessDataManagerTest, AFullQueueDropsLoseableMessagesQuietly)
{
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    std::string small(4, 'a');
    std::vector<DataPacket> fill(256, DataPacket{3, small.size(), small.data()});
    for (int i = 0; i < 2; ++i) {
        record.dataOutput.packets = fill.data();
        record.dataOutput.count = static_cast<int32_t>(fill.size());
        ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    }
    ASSERT_TRUE(pdm.GetQueues(0).mMessageOutputQueue.Full());
    AudioThreadReport::Instance().Take(AudioThreadReport::kEngineMessageLost);
    std::array<DataPacket, 3> out{DataPacket{5, small.size(), small.data()}, DataPacket{5, small.size(), small.data()},
                                  DataPacket{3, small.size(), small.data()}};
    record.dataOutput.packets = out.data();
    record.dataOutput.count = static_cast<int32_t>(out.size());
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kEngineMessageLost), 1u);
}

TEST_F(ProcessDataManagerTest, FeedbackReachesTheParametersAndAFullQueueSuspendsIt)
{
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    record.parameterOutput.packets[0] = ParameterPacket{4, 0, 0.75f};
    record.parameterOutput.packets[1] = ParameterPacket{99, 0, 0.5f};  // bound to nothing
    record.parameterOutput.count = 2;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_EQ(record.parameterOutput.count, 0);
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kEngineParamNotFound), 1u);
    pdm.OnTimer();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, kDisplay);
    EXPECT_FLOAT_EQ(delivered[0].second, 0.75f);

    // Fill the output queue: the next feedback sets the overflow flag and
    // nothing more is sent until the timer has served the slot.
    auto& out = pdm.GetQueues(0).mParamOutputQueue;
    while (out.Push(ProcessDataManager::OutputPacket{static_cast<int32_t>(kReso), 0, 0.1f}))
    {
    }
    record.parameterOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_TRUE(pdm.HasParamOutputOverflow(0));
    delivered.clear();
    pdm.OnTimer();  // 514 per tick
    EXPECT_EQ(delivered.size(), 514u);
    EXPECT_FALSE(pdm.HasParamOutputOverflow(0));
}

// The engine reports a value it changed by itself at the end of a block; a
// write of the same parameter made after that block (the engine takes it
// with the next one) is newer, and the report is not delivered over it. A
// report of a block after the write is, and so are reports of others.
TEST_F(ProcessDataManagerTest, AReportOlderThanTheControllersWriteIsNotDelivered)
{
    HostBlock block(64);
    auto report = [&](float value) {
        ASSERT_TRUE(SetUpBlock(block));
        record.parameterOutput.packets[0] = ParameterPacket{4, 0, value};
        record.parameterOutput.count = 1;
        ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    };
    report(0.25f);                    // the engine changes the parameter by itself
    pdm.NoteControllerWrite(kDisplay);  // then the host writes it
    pdm.NoteControllerWrite(kReso);
    pdm.OnTimer();
    EXPECT_TRUE(delivered.empty());

    report(0.5f);  // a block that had the host's value
    pdm.OnTimer();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, kDisplay);
    EXPECT_FLOAT_EQ(delivered[0].second, 0.5f);

    // A write while a block runs reaches the engine with the next one: that
    // block's report is older.
    delivered.clear();
    ASSERT_TRUE(SetUpBlock(block));
    pdm.NoteControllerWrite(kDisplay);
    record.parameterOutput.packets[0] = ParameterPacket{4, 0, 0.75f};
    record.parameterOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    report(0.8f);
    pdm.OnTimer();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FLOAT_EQ(delivered[0].second, 0.8f);
}

TEST_F(ProcessDataManagerTest, TimerDeliversAFullMessageQueueInOneTickAndFreesTheArena)
{
    MessageOutputQueue& q = pdm.GetQueues(0).mMessageOutputQueue;
    uint8_t byte = 0;
    for (int i = 0; i < 512; ++i)
    {
        uint8_t* p = q.Reserve(1);
        *p = byte;
        ASSERT_TRUE(q.Push(Message{static_cast<int32_t>(kWave), MessageOutputQueue::Place::Arena, 1, p}));
    }
    pdm.OnTimer();
    EXPECT_EQ(messages.size(), 512u);
    EXPECT_EQ(q.GetReadOffset(), 512u);
}

TEST_F(ProcessDataManagerTest, KeyboardNotesAndMidiReachTheParametersAndTheHost)
{
    pdm.RefreshSlotData(0);
    HostBlock block(64);
    Events hostOut;
    block.data.outputEvents = &hostOut;
    ASSERT_TRUE(SetUpBlock(block));
    record.midiInput.events[0] = KorvaneMIDIPacket{0x91, 60, 100, 5, 3, 0};
    record.midiInput.count = 1;
    record.midiOutput.events[0] = KorvaneMIDIPacket{0xE2, 0, 64, 9, 3, 0};
    record.midiOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    ProcessDataManager::OutputPacket p;
    ASSERT_TRUE(pdm.GetQueues(0).mParamOutputQueue.Pop(p));
    EXPECT_EQ(p.id, static_cast<int32_t>(kKeyboardNote1 + 60));
    EXPECT_FLOAT_EQ(p.value, 100.0f / 127.0f);
    // By default the engine's MIDI output goes to the host.
    ASSERT_EQ(hostOut.events.size(), 1u);
    EXPECT_EQ(hostOut.events[0].type, Vst::Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(hostOut.events[0].midiCCOut.controlNumber, 129);
    EXPECT_EQ(hostOut.events[0].sampleOffset, 9);
}

// With the first host option off (the controller's choice in DigitalPerformer)
// no MIDI goes to the host; the keyboard still shows the notes.
TEST_F(ProcessDataManagerTest, WithTheFirstHostOptionOffNoMidiGoesToTheHost)
{
    pdm.RefreshSlotData(0);
    pdm.SetHostOption(0, false);
    EXPECT_FALSE(pdm.GetHostOption(0));
    HostBlock block(64);
    Events hostOut;
    block.data.outputEvents = &hostOut;
    ASSERT_TRUE(SetUpBlock(block));
    record.midiInput.events[0] = KorvaneMIDIPacket{0x91, 60, 100, 5, 3, 0};
    record.midiInput.count = 1;
    record.midiOutput.events[0] = KorvaneMIDIPacket{0xE2, 0, 64, 9, 3, 0};
    record.midiOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_TRUE(hostOut.events.empty());
    ProcessDataManager::OutputPacket p;
    ASSERT_TRUE(pdm.GetQueues(0).mParamOutputQueue.Pop(p));
    EXPECT_EQ(p.id, static_cast<int32_t>(kKeyboardNote1 + 60));

    pdm.SetHostOption(0, true);
    ASSERT_TRUE(SetUpBlock(block));
    record.midiOutput.events[0] = KorvaneMIDIPacket{0xE2, 0, 64, 9, 3, 0};
    record.midiOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_EQ(hostOut.events.size(), 1u);
}

// What the audio thread met is written later by the message thread, naming
// the parameter, the engine id, the place and the counts it met.
TEST_F(ProcessDataManagerTest, TheDeferredLinesNameWhatTheAudioThreadMet)
{
    AudioThreadReport::Instance().Flush();
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("midi", kLogDebug);
    HostBlock block(64);
    Changes changes;
    changes.Add(kUnbound, 0, 0.5);
    block.data.inputParameterChanges = &changes;
    EXPECT_FALSE(SetUpBlock(block));
    block.data.inputParameterChanges = nullptr;

    Events events;
    for (int i = 0; i < 1030; ++i)
        events.NoteOn(i % 64, 60, 0.5f);
    Vst::Event odd{};
    odd.type = 1234;
    events.events[0] = odd;
    block.data.inputEvents = &events;
    ASSERT_TRUE(SetUpBlock(block));
    int32_t gate = 0;
    pdm.SetUpMidi(block.data, record, 0, handler, gate);
    block.data.inputEvents = nullptr;

    record.parameterOutput.packets[0] = ParameterPacket{99, 0, 0.5f};  // bound to nothing
    record.parameterOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));

    AudioThreadReport::Instance().Flush();
    EXPECT_EQ(log.Count("can't forward parameter Unbound as it was not connected to a processor param"), 1)
        << log.All();
    EXPECT_EQ(log.Count("too many midi messages in input, overflow, some message are ignored"), 1) << log.All();
    EXPECT_EQ(log.Count("Audio Engine parameter not found on processor (ProcessorParamId =99)"), 1) << log.All();
    EXPECT_EQ(log.Count("This case is not handled here, steinberg event type is 1234"), 1) << log.All();
    // Each names the place the audio thread met it at; the unknown event's
    // line gives the file and line only.
    EXPECT_TRUE(LocatedIn(log, "SetUpParams", "can't forward parameter Unbound"));
    EXPECT_TRUE(LocatedIn(log, "ForwardFeedback", "Audio Engine parameter not found on processor"));
    EXPECT_EQ(log.Count("ProcessDataManager.cpp:"), 3) << log.All();
    EXPECT_TRUE(
        std::regex_search(log.All(), std::regex("ProcessDataManager\\.cpp:[1-9][0-9]* This case is not handled")))
        << log.All();
}

// An engine output bound outside its parameter table is reported with the
// instrument's product name.
TEST_F(ProcessDataManagerTest, ABindingOutOfRangeNamesTheInstrument)
{
    AudioThreadReport::Instance().Flush();
    LogCapture log;
    AudioThreadReport::Instance().CountBindingOutOfRange(true, 7, static_cast<int32_t>(JuceKorvaneLib::kOwnProductId));
    AudioThreadReport::Instance().Flush();
    EXPECT_EQ(log.Count("InstrumentParamDescProxy: out of range vst param index "), 1) << log.All();
    EXPECT_EQ(log.Count("[LOG] ## inSlotParamIdx = 7"), 1) << log.All();
    EXPECT_EQ(log.Count("[LOG] ## inInstrumentId = " + JuceKorvaneLib::GetProductName(JuceKorvaneLib::kOwnProductId)),
              1)
        << log.All();
}

// A record asked for more MIDI output buses than it holds says how many.
TEST_F(ProcessDataManagerTest, TooManyMidiOutputBusesAreReportedWithTheirCount)
{
    AudioThreadReport::Instance().Flush();
    LogCapture log;
    ProcessDataWithBuffers buses;
    buses.midiOutputBuses.count = 6;
    buses.ResetMidiOutputBuses();
    AudioThreadReport::Instance().Flush();
    EXPECT_EQ(log.Count("The engine requires 6 slot midi outputs, but ProcessDataWithBuffers supports a maximum of 4"),
              1)
        << log.All();
}

// A block record that cannot take one more packet names the parameter it
// dropped.
TEST_F(ProcessDataManagerTest, AFullBlockRecordNamesTheParameterItDropped)
{
    AudioThreadReport::Instance().Flush();
    LogCapture log;
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    record.parameterInput.count = ProcessDataWithBuffers::kMaxInputParameters;
    Changes changes;
    changes.Add(kReso, 0, 0.5);
    pdm.SetUpParams(&changes, record, 0, handler);
    AudioThreadReport::Instance().Flush();
    EXPECT_EQ(log.Count("too many param messages in input, overflow, param Reso ignored"), 1) << log.All();
    EXPECT_TRUE(LocatedIn(log, "AppendPacket", "too many param messages in input, overflow, param Reso"));
}

// --- the notes towards a MIDI controller ---

// The process-data manager over an output MIDI manager whose rings the test
// empties itself (no thread): the packets the manager is handed, and the
// messages its port is given.
class MidiOutputFeedTest : public ProcessDataManagerTest
{
protected:
    struct Packet
    {
        int32_t id;
        float value;
        int32_t source;
        bool operator==(const Packet&) const = default;
    };
    class RecordingOutput : public OutputMidiManager
    {
    public:
        explicit RecordingOutput(std::vector<Packet>& packets)
            : OutputMidiManager(nullptr, std::make_unique<Testing::NoMidiOutputPorts>(), false), mPackets(packets)
        {
        }
        void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override
        {
            mPackets.push_back({static_cast<int32_t>(id), value.GetFloat(), source});
        }

    private:
        std::vector<Packet>& mPackets;
    };

    MidiOutputFeedTest() : output(packets)
    {
        auto owned = std::make_unique<Testing::CapturingMidiPort>();
        port = owned.get();
        output.ExchangeOpenPort(std::move(owned));
        pdm.SetMidiOutput(&output);
        pdm.RefreshSlotData(0);
    }
    // One block of slot 0 with these MIDI input events, torn down.
    void PlayBlock(std::initializer_list<KorvaneMIDIPacket> events)
    {
        HostBlock block(64);
        ASSERT_TRUE(SetUpBlock(block));
        record.midiInput.count = 0;
        for (const KorvaneMIDIPacket& e : events)
            record.midiInput.events[record.midiInput.count++] = e;
        ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    }
    void Drain()
    {
        output.DrainParameterOutputQueue();
        output.MIDIForward();
    }
    std::vector<Packet> packets;
    RecordingOutput output;
    Testing::CapturingMidiPort* port = nullptr;
};

TEST_F(MidiOutputFeedTest, NotesGoToTheControllerOnlyWhileLinkedAndForwardingNotes)
{
    const int32_t note = static_cast<int32_t>(kKeyboardNote1 + 60);
    const int32_t pressure = static_cast<int32_t>(kPolyPressure);
    // A note-on, its note-off (with a release velocity) and a pressure on the
    // note, all on channel 1.
    const std::initializer_list<KorvaneMIDIPacket> events = {
        {0x91, 60, 100, 0, 3, 0}, {0xA1, 60, 50, 1, 3, 0}, {0x81, 60, 64, 2, 3, 0}};
    const std::vector<Packet> linkedPackets = {
        {note, 100.0f / 127.0f, 6}, {pressure, 50.0f / 127.0f, 6}, {note, 0.0f, 6}};
    const struct
    {
        const char* name;
        bool linked;
        int32_t mode;
        std::vector<Packet> packets;
        std::vector<Testing::MidiBytes> sent;
    } cases[] = {
        {"not linked", false, 1, {}, {}},
        {"linked, forwarding off", true, 0, linkedPackets, {}},
        {"linked, notes", true, 1, linkedPackets, {{0x91, 60, 100}, {0x81, 60, 0}}},
        // Per part the notes are not forwarded from here.
        {"linked, per part", true, 2, linkedPackets, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        packets.clear();
        port->Clear();
        output.SetHardwareLinked(c.linked);
        output.SetMidiForwardMode(c.mode);
        PlayBlock(events);
        Drain();
        EXPECT_EQ(packets, c.packets);
        EXPECT_EQ(port->Messages(), c.sent);
        // The editor's keyboard shows the note either way.
        ProcessDataManager::OutputPacket shown;
        ASSERT_TRUE(pdm.GetQueues(0).mParamOutputQueue.Pop(shown));
        EXPECT_EQ(shown.id, note);
        while (pdm.GetQueues(0).mParamOutputQueue.Pop(shown))
        {
        }
    }
}

TEST_F(MidiOutputFeedTest, SettingTheMainSlotUpSilencesTheTwoPartChannelsOnlyWhileLinkedPerPart)
{
    const struct
    {
        bool linked;
        int32_t mode;
        std::vector<Testing::MidiBytes> sent;
    } cases[] = {
        {true, 2, {{0xB0, 0x7B, 0}, {0xB1, 0x7B, 0}}},
        {false, 2, {}},
        {true, 1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.linked) + " mode " + std::to_string(c.mode));
        port->Clear();
        output.SetHardwareLinked(c.linked);
        output.SetMidiForwardMode(c.mode);
        pdm.RefreshSlotData(0);
        pdm.RefreshSlotData(1);  // another slot: never
        Drain();
        EXPECT_EQ(port->Messages(), c.sent);
    }
}

TEST_F(MidiOutputFeedTest, RealtimeFeedbackReachesTheSenderUnlessTheOutputQueueIsFull)
{
    HostBlock block(64);
    ASSERT_TRUE(SetUpBlock(block));
    record.parameterOutput.packets[0] = ParameterPacket{4, 0, 0.75f};  // "Display"
    record.parameterOutput.packets[1] = ParameterPacket{0, 0, 0.5f};   // "Cutoff": not realtime
    record.parameterOutput.count = 2;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    Drain();
    EXPECT_EQ(packets, (std::vector<Packet>{{static_cast<int32_t>(kDisplay), 0.75f, 6}}));

    packets.clear();
    auto& out = pdm.GetQueues(0).mParamOutputQueue;
    while (out.Push(ProcessDataManager::OutputPacket{static_cast<int32_t>(kReso), 0, 0.1f}))
    {
    }
    record.parameterOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    Drain();
    EXPECT_TRUE(packets.empty());
}

TEST(ProcessDataManagerMidi, EnginePacketsConvertToHostEvents)
{
    struct Case
    {
        KorvaneMIDIPacket packet;
        uint16_t setting;
        bool ok;
        uint16 type;
        int32_t channel, a, b;  // pitch or controller, value
    };
    const std::vector<Case> cases{
        {{0x93, 60, 127, 0, 3, 0}, 0, true, Vst::Event::kNoteOnEvent, 3, 60, 0},
        {{0x93, 60, 0, 0, 3, 0}, 0, true, Vst::Event::kNoteOffEvent, 3, 60, 0},
        {{0x83, 60, 10, 0, 3, 0}, 0x105, true, Vst::Event::kNoteOffEvent, 5, 60, 0},  // channel override
        {{0xD1, 70, 0, 0, 3, 0}, 0, true, Vst::Event::kLegacyMIDICCOutEvent, 1, 128, 70},
        {{0xA1, 60, 30, 0, 3, 0}, 0, true, Vst::Event::kLegacyMIDICCOutEvent, 1, 131, 60},
        {{0xB1, 74, 30, 0, 3, 0}, 0, true, Vst::Event::kLegacyMIDICCOutEvent, 1, 74, 30},
        {{0xE1, 0, 64, 0, 3, 0}, 0, true, Vst::Event::kLegacyMIDICCOutEvent, 1, 129, 0},
        {{0xC1, 5, 0, 0, 3, 0}, 0, false, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Vst::Event e{};
        ASSERT_EQ(ProcessDataManager::KorvaneToSteinbergMIDIEvent(cases[i].packet, cases[i].setting, e), cases[i].ok)
            << i;
        if (!cases[i].ok)
            continue;
        EXPECT_EQ(e.type, cases[i].type) << i;
        if (e.type == Vst::Event::kNoteOnEvent)
        {
            EXPECT_EQ(e.noteOn.channel, cases[i].channel) << i;
            EXPECT_EQ(e.noteOn.pitch, cases[i].a) << i;
        }
        else if (e.type == Vst::Event::kNoteOffEvent)
        {
            EXPECT_EQ(e.noteOff.channel, cases[i].channel) << i;
            EXPECT_EQ(e.noteOff.pitch, cases[i].a) << i;
        }
        else
        {
            EXPECT_EQ(e.midiCCOut.channel, cases[i].channel) << i;
            EXPECT_EQ(e.midiCCOut.controlNumber, cases[i].a) << i;
            EXPECT_EQ(e.midiCCOut.value, cases[i].b) << i;
        }
    }
}

TEST_F(ProcessDataManagerTest, FeedbackStreamsHoldTwoTenthsOfASecondAndDropWhatDoesNotFit)
{
    EXPECT_EQ(FeedbackStream::CapacityFor(48000.0f), 9601u);
    pdm.ResizeFeedbackStreams(0, 1, 48000.0f);
    FeedbackStream* stream = pdm.GetFeedbackStream(0, 0);
    ASSERT_NE(stream, nullptr);
    CircularBuffer* buffer = stream->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Capacity(), 9601u);
    // The same rate keeps the buffer.
    pdm.ResizeFeedbackStreams(0, 1, 48000.0f);
    EXPECT_EQ(stream->GetBuffer(), buffer);

    std::vector<float> fill(9590, 0.5f);
    ASSERT_EQ(buffer->Write(fill.data(), fill.size()), 9590u);  // 10 samples of room left
    std::vector<float> feedback(256, 1.0f);
    std::array<float*, 1> channels{feedback.data()};
    HostBlock block(256);
    ASSERT_TRUE(SetUpBlock(block));
    record.auxOutput.channels = channels.data();
    record.auxOutput.count = 1;
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    std::vector<float> read(10000);
    EXPECT_EQ(buffer->Read(read.data(), read.size()), 9600u);
    EXPECT_FLOAT_EQ(read[9599], 1.0f);

    // More engine outputs than streams: nothing is written.
    record.auxOutput.count = 2;
    std::array<float*, 2> two{feedback.data(), feedback.data()};
    record.auxOutput.channels = two.data();
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_EQ(buffer->Read(read.data(), read.size()), 0u);
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("param", kLogError);
    AudioThreadReport::Instance().Flush();
    EXPECT_TRUE(LocatedIn(log, "WriteFeedbackStreams", "Too many feedback streams in the engine (1 blocks)"));
}

// The displays find a stream by the address a stream parameter holds; any
// other bytes find nothing and are never followed.
TEST_F(ProcessDataManagerTest, OnlyTheAddressOfALiveStreamFindsIt)
{
    pdm.ResizeFeedbackStreams(0, 2, 48000.0f);
    FeedbackStream* first = pdm.GetFeedbackStream(0, 0);
    FeedbackStream* second = pdm.GetFeedbackStream(0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pdm.FindFeedbackStream(reinterpret_cast<uintptr_t>(first)), first);
    EXPECT_EQ(pdm.FindFeedbackStream(reinterpret_cast<uintptr_t>(second)), second);
    const uint64_t stale = reinterpret_cast<uintptr_t>(second);
    const uint64_t unknown[] = {0, 1, 0xFFFFFFFFFFFFFFFFull, reinterpret_cast<uintptr_t>(first) + 8,
                                reinterpret_cast<uintptr_t>(&record)};
    for (const uint64_t address : unknown)
        EXPECT_EQ(pdm.FindFeedbackStream(address), nullptr) << address;

    // A resize that leaves the second stream out: its address finds nothing.
    pdm.ResizeFeedbackStreams(0, 1, 48000.0f);
    EXPECT_EQ(pdm.FindFeedbackStream(stale), nullptr);
    EXPECT_EQ(pdm.FindFeedbackStream(reinterpret_cast<uintptr_t>(first)), first);

    // What the audio thread writes the reader side reads, and a discard
    // throws the rest away.
    const std::vector<float> samples{0.1f, 0.2f, 0.3f};
    ASSERT_EQ(first->GetBuffer()->Write(samples.data(), samples.size()), 3u);
    JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader& reader = *first;
    EXPECT_EQ(reader.GetAvailable(), 3u);
    float out[2] = {};
    EXPECT_EQ(reader.Read(out, 2), 2u);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    reader.Discard();
    EXPECT_EQ(reader.GetAvailable(), 0u);
    EXPECT_FLOAT_EQ(reader.GetSampleRate(), 48000.0f);
}

TEST_F(ProcessDataManagerTest, ClearingASlotFreesWhatItHeld)
{
    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(66);
    pdm.MarkProcessing();
    std::array<uint8_t, kWaveSize> bytes{};
    ParamValue wave;
    wave.SetData(bytes.data(), bytes.size());
    ASSERT_TRUE(pdm.PushValue(kWave, wave, set.GetDescriptor(kWave)));
    ASSERT_TRUE(pdm.PushValue(kCutoff, ParamValue(0.2f), set.GetDescriptor(kCutoff)));
    MessageOutputQueue& q = pdm.GetQueues(0).mMessageOutputQueue;
    uint8_t* p = q.Reserve(8);
    q.Push(Message{static_cast<int32_t>(kWave), MessageOutputQueue::Place::Arena, 8, p});
    pdm.ClearSlotQueues(0, true);
    EXPECT_TRUE(pdm.GetQueues(0).mMessageInputQueue.Empty());
    EXPECT_TRUE(pdm.GetQueues(0).mParamInputQueue.Empty());
    EXPECT_EQ(q.GetReadOffset(), 8u);
}

// An engine with two feedback outputs, in slot 0 with its two streams.
class FeedbackReaderTest : public ::testing::Test
{
protected:
    FeedbackReaderTest() : factory(Config()), pdm(false)
    {
        handler = InstallSlotZero(manager, factory);
        pdm.Bind(&manager, {}, [](uint32_t, float) {}, [](uint32_t, const void*, uint32_t) {});
        pdm.ResizeFeedbackStreams(0, 2, 48000.0f);
    }
    static FakeEngine::Config Config()
    {
        FakeEngine::Config c;
        c.names = EngineNames();
        c.inputs = 0;
        c.feedback = 2;
        return c;
    }
    // Sets one host block of 480 frames up; whether the engine is handed its
    // feedback outputs.
    bool Handed()
    {
        HostBlock block(480);
        EXPECT_TRUE(pdm.SetUpKorvaneProcessData(block.data, record, 0, handler, false));
        return record.auxOutput.channels != nullptr;
    }

    FakeFactory factory;
    ProcessorsManager manager;
    ProcessDataManager pdm;
    ProcessorHandler* handler = nullptr;
    ProcessDataWithBuffers record;
};

// The feedback outputs go to the engine while a display asks for either
// stream (any of its calls) at least once a second of audio, from the block
// after it asks; a new stream counts as asked for during its first second.
TEST_F(FeedbackReaderTest, TheEngineGetsItsFeedbackOutputsWhileADisplayReadsThem)
{
    ASSERT_EQ(handler->GetFeedbackBuffers().size(), 2u);
    FeedbackStream* first = pdm.GetFeedbackStream(0, 0);
    FeedbackStream* second = pdm.GetFeedbackStream(0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // 100 blocks of 480 frames are one second at 48 kHz.
    for (int b = 0; b < 100; ++b)
        ASSERT_TRUE(Handed()) << b;
    EXPECT_FALSE(Handed());
    EXPECT_FALSE(Handed());
    float sample = 0.0f;
    const struct {
        const char* what;
        void (*ask)(FeedbackStream& stream, float* sample);
    } asks[] = {
        {"how much is waiting", [](FeedbackStream& s, float*) { (void)s.GetAvailable(); }},
        {"a read", [](FeedbackStream& s, float* x) { (void)s.Read(x, 1); }},
        {"a discard", [](FeedbackStream& s, float*) { s.Discard(); }},
    };
    for (const auto& ask : asks) {
        for (FeedbackStream* stream : {first, second}) {
            SCOPED_TRACE(testing::Message() << ask.what << (stream == first ? ", first stream" : ", second stream"));
            ask.ask(*stream, &sample);
            for (int b = 0; b <= 100; ++b)
                ASSERT_TRUE(Handed()) << b;
            EXPECT_FALSE(Handed());
            // Asked for within the second: handed on without a break.
            ask.ask(*stream, &sample);
            for (int b = 0; b < 60; ++b)
                ASSERT_TRUE(Handed()) << b;
            ask.ask(*stream, &sample);
            for (int b = 0; b <= 100; ++b)
                ASSERT_TRUE(Handed()) << b;
            EXPECT_FALSE(Handed());
        }
    }
    // Nothing written into streams nobody reads.
    HostBlock block(480);
    ASSERT_FALSE(Handed());
    ASSERT_TRUE(pdm.TearDownKorvaneProcessData(record, block.data, 0, handler, true));
    EXPECT_EQ(first->GetBuffer()->GetAvailable(), 0u);
}

} // namespace
} // namespace Korvane::WrapperLib
