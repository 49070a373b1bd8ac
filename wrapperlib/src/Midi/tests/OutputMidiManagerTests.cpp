// The output MIDI manager: which controller is current and which device it
// opens, what it sends when a watched parameter changes (sources, the echo
// guard after a control change, the timer's pacing, async and only-if-changed
// actions), init and close actions, changes posted from other threads, and a
// port replaced while the sender thread forwards notes.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../Params/tests/LogCapture.h"
#include "CapturingMidiPort.h"
#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "testsupport/WaitFor.h"

using namespace Korvane;
using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

constexpr int32_t kCutoff = 10;
constexpr int32_t kLevel = 12;
constexpr int32_t kMode = 13;
constexpr int64_t kMs = 1'000'000;

// Ports that all write into one capture, so the test sees what any port the
// manager opened has sent; the indexes asked for are recorded.
struct SharedCaptureFactory : IMidiOutputPortFactory
{
    struct Port : IMidiOutputPort
    {
        std::shared_ptr<CapturingMidiPort> capture;
        std::atomic<int>* alive;
        Port(std::shared_ptr<CapturingMidiPort> c, std::atomic<int>* a) : capture(std::move(c)), alive(a) { ++*alive; }
        ~Port() override { --*alive; }
        bool LockPort() override { return true; }
        bool UnlockPort() override { return true; }
        bool SendMessageNow(const juce::MidiMessage& m) override { return capture->SendMessageNow(m); }
        bool SendBlockNow(const juce::MidiBuffer& b) override { return capture->SendBlockNow(b); }
        bool SendSoftDisconnect() override { return true; }
        bool CanSpeak() override { return true; }
        int GetLockState() override { return 1; }
    };
    std::shared_ptr<CapturingMidiPort> capture = std::make_shared<CapturingMidiPort>();
    std::vector<int> opened;
    std::atomic<int> alive{0};
    bool fail = false;
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string&) override { return nullptr; }
    std::unique_ptr<IMidiOutputPort> OpenPort(int index) override
    {
        opened.push_back(index);
        if (fail)
            return nullptr;
        return std::make_unique<Port>(capture, &alive);
    }
    std::string GetPortBusyMessage(const std::string& name) override { return name + " is busy"; }
};

struct RecordingHost : OutputMidiManager::Host
{
    std::map<int32_t, ParamValue> values;
    std::vector<std::string> events;
    int32_t edited = -1;
    std::string preference;
    bool GetCurrentParamValue(int32_t id, ParamValue& value) override
    {
        auto it = values.find(id);
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    int32_t GetEditedParamId() const override { return edited; }
    std::string GetControllerPreference() override { return preference; }
    void StoreControllerPreference(const std::string& name) override { events.push_back("pref " + name); }
    void ListenToParam(int32_t id) override { events.push_back("listen " + std::to_string(id)); }
    void SetMidiPortLockState(int32_t state) override { events.push_back("lock " + std::to_string(state)); }
    void ControllerLeft(const std::string& name) override { events.push_back("left " + name); }
    void ControllerChosen(const std::string& name) override { events.push_back("chosen " + name); }
};

class TestManager : public OutputMidiManager
{
public:
    TestManager(RecordingHost* host, std::unique_ptr<SharedCaptureFactory> factory, bool thread = false)
        : OutputMidiManager(host, std::move(factory), thread)
    {
    }
    std::vector<std::string> devices = {"Other device", "Keys MIDI 1", "Fast MIDI"};
    // How often the system's devices were listed (each listing opens the
    // system's MIDI: the ALSA sequencer on Linux).
    mutable int listings = 0;
    std::vector<std::string> GetAvailableOutputDevices() const override
    {
        ++listings;
        return devices;
    }
};

const char* kConfig = R"(<rootnode>
  <defaultcontroller name="Plain"/>
  <controller name="Plain" midiname="Nothing" openoutput="0"/>
  <controller name="Keys" substr="1" patchid_setvalues="0x40">
    <device outputname="Keys MIDI" inputname="Keys IN"/>
    <action type="set_value" version="2" param="Cutoff" itemid="1"/>
    <action type="set_value" version="2" param="Level" itemid="2" async="1"/>
    <action type="set_value" version="2" param="Mode" itemid="3" onlyifchanged="1"/>
    <action type="connect" version="3" init="1" subcommandid="0x01" itemid="1"/>
    <action type="soft_connect" version="3" on_close="1" subcommandid="0x02"/>
  </controller>
  <controller name="Fast" midiname="Fast MIDI" sleep_between_messages="0">
    <action type="set_value" version="2" param="Cutoff" itemid="5" transmitfromcc="1"/>
    <action type="set_value" version="2" param="Level" itemid="6" transmitfromother="0"/>
    <action type="send_current_values" init="1"/>
  </controller>
  <controller name="Missing" midiname="Not plugged"/>
</rootnode>)";

int32_t NameToId(const std::string& name)
{
    static const std::map<std::string, int32_t> kIds = {{"Cutoff", kCutoff}, {"Level", kLevel}, {"Mode", kMode}};
    auto it = kIds.find(name);
    return it != kIds.end() ? it->second : -1;
}

class OutputMidiManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto factory = std::make_unique<SharedCaptureFactory>();
        mFactory = factory.get();
        mManager = std::make_unique<TestManager>(&mHost, std::move(factory));
        mManager->SetClock([this] { return mNow; });
        XmlDocument doc(kConfig, false, "test");
        ASSERT_TRUE(mManager->LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
    }

    // The bytes the item writer sends for that action of the current
    // controller and that value.
    MidiBytes Expected(const MidiControllerAction& action, const ParamValue& value)
    {
        CapturingMidiPort port;
        FindControllerItemWriter(action.mType, action.mVersion)(port, action, value, *mManager);
        EXPECT_EQ(port.Messages().size(), 1u);
        return port.Messages().empty() ? MidiBytes{} : port.Messages().front();
    }
    const MidiControllerAction& Action(int32_t param) { return mManager->GetCurrentController().mParamActions.at(param); }
    std::vector<MidiBytes> Sent() { return mFactory->capture->Messages(); }
    void Select(const std::string& name)
    {
        mManager->SelectControllerByName(name);
        mFactory->capture->Clear();
    }
    // Runs the send timer until nothing is queued; the ticks it took.
    int Flush()
    {
        int ticks = 0;
        while (mManager->IsSendTimerRunning() && ticks < 100)
        {
            mManager->OnSendTimer();
            ++ticks;
        }
        return ticks;
    }

    RecordingHost mHost;
    SharedCaptureFactory* mFactory = nullptr;
    std::unique_ptr<TestManager> mManager;
    int64_t mNow = 1000 * kMs;
};

TEST_F(OutputMidiManagerTest, SelectionOpensTheMatchingDeviceAndRunsInitAndCloseActions)
{
    struct Case
    {
        const char* name;
        bool failOpen;
        int32_t result;
        std::vector<int> opened;
        size_t initFrames;
    };
    const std::vector<Case> cases = {
        {"Keys", false, 1, {1}, 1},     // "Keys MIDI" found inside "Keys MIDI 1"
        {"Fast", false, 1, {2}, 0},     // exact name; send_current_values has no value to send
        {"Plain", false, 2, {}, 0},     // no output wanted
        {"Missing", false, 2, {}, 0},   // no such device
        {"Unknown", false, 2, {}, 0},   // the empty record
        {"Keys", true, 0, {1}, 0},      // the device does not open
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.failOpen ? " failing" : ""));
        Select("Plain");
        mFactory->opened.clear();
        mFactory->fail = c.failOpen;
        mHost.events.clear();
        EXPECT_EQ(mManager->SetCurrentController(mManager->FindController(c.name), mManager->devices, "", ""),
                  c.result);
        EXPECT_EQ(mFactory->opened, c.opened);
        EXPECT_EQ(mManager->HasOpenPort(), c.result == 1);
        EXPECT_EQ(Sent().size(), c.initFrames);
        const std::string current = std::string(c.name) == "Unknown" ? "" : c.name;
        EXPECT_EQ(mManager->GetCurrentControllerName(), current);
        EXPECT_EQ(mHost.events.back(), "chosen " + current);
        EXPECT_NE(std::find(mHost.events.begin(), mHost.events.end(), "pref " + current), mHost.events.end());
    }
    mFactory->fail = false;
    EXPECT_EQ(mManager->DescribePortProblem("Keys MIDI 1"), "Keys MIDI 1 is busy");  // the factory's words
    // The connect message of the init actions, byte for byte.
    Select("Plain");
    mManager->SelectControllerByName("Keys");
    const MidiControllerAction& connect = mManager->GetCurrentController().mInitActions.at(0);
    EXPECT_EQ(Hex(Sent().at(0)), Hex(Expected(connect, 1.0f)));
    EXPECT_EQ(mManager->GetOutputName(), "Keys MIDI 1");
    // Choosing it again keeps the device but closes and opens it anew.
    mFactory->opened.clear();
    mFactory->capture->Clear();
    mManager->SelectControllerByName("Keys");
    EXPECT_EQ(mFactory->opened, (std::vector<int>{1}));
    ASSERT_EQ(Sent().size(), 2u);
    const MidiControllerAction& close = mManager->GetCurrentController().mOnCloseActions.at(0);
    EXPECT_EQ(Hex(Sent()[0]), Hex(Expected(close, 0.0f)));
    EXPECT_EQ(Hex(Sent()[1]), Hex(Expected(connect, 1.0f)));
    EXPECT_EQ(mFactory->alive.load(), 1);  // the old port is gone
}

TEST_F(OutputMidiManagerTest, APreferredControllerIsSelectedOnLoadAndParametersAreWatched)
{
    mHost.preference = "Keys";
    XmlDocument doc(kConfig, false, "test");
    ASSERT_TRUE(mManager->LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Keys");
    EXPECT_TRUE(mManager->HasOpenPort());
    mHost.events.clear();
    mManager->CollectParamIdsWithActions();
    EXPECT_EQ(mManager->GetParamIdsWithActions(), (std::set<int32_t>{kCutoff, kLevel, kMode}));
    EXPECT_EQ(mHost.events.size(), 3u);
    // A file without any controller gives false and an empty list.
    XmlDocument empty("<rootnode><defaultcontroller name=\"X\"/></rootnode>", false, "test");
    EXPECT_FALSE(mManager->LoadMIDIControllers(empty.mRoot, "empty.xml", &NameToId));
    EXPECT_TRUE(mManager->GetControllers().empty());
    EXPECT_FALSE(mManager->HasOpenPort());
}

// An instance whose controller opens no output never lists the system's MIDI
// devices: neither the selection on load nor the look for a connected
// controller when no controller opens an output.
TEST_F(OutputMidiManagerTest, OnlyAControllerWithAnOutputListsTheSystemsDevices)
{
    const char* withoutOutputs = R"(<rootnode>
  <defaultcontroller name="Generic"/>
  <controller name="Generic" midiname="MIDI" substr="1" openoutput="0"/>
  <controller name="Other" midiname="Other MIDI" openoutput="0"/>
</rootnode>)";
    struct Case
    {
        const char* what;
        const char* config;
        const char* preference;
        bool listedOnLoad;
        bool portOpen;
        bool listedByPreselection;
    };
    for (const Case& c : {Case{"default without output", kConfig, "", false, false, true},
                          Case{"preferred keyboard", kConfig, "Keys", true, true, true},
                          Case{"no controller opens an output", withoutOutputs, "", false, false, false}})
    {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        host.preference = c.preference;
        TestManager manager(&host, std::make_unique<SharedCaptureFactory>());
        XmlDocument doc(c.config, false, "test");
        ASSERT_TRUE(manager.LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
        EXPECT_EQ(manager.listings > 0, c.listedOnLoad);
        EXPECT_EQ(manager.HasOpenPort(), c.portOpen);
        manager.listings = 0;
        manager.PreselectConnectedController();
        EXPECT_EQ(manager.listings > 0, c.listedByPreselection);
    }
}

TEST_F(OutputMidiManagerTest, ChangeSourcesAndTheEchoGuardAfterAControlChange)
{
    Select("Keys");
    struct Step
    {
        const char* what;
        int64_t advanceMs;
        int32_t source;
        float value;
        bool sent;
    };
    // Cutoff: sent from any source but a control change (not transmitted
    // from CC), and not within 50 ms after one.
    const std::vector<Step> steps = {
        {"host edit", 0, 2, 0.25f, true},
        {"control change: stored only", 0, 5, 0.3f, false},
        {"other source 10 ms later", 10, 2, 0.4f, false},
        {"other source 50 ms later", 40, 2, 0.45f, false},
        {"other source 51 ms later", 1, 2, 0.5f, true},
        {"RPN: stored only", 0, 12, 0.6f, false},
        {"no source", 0, 0, 0.7f, false},
        {"the audio thread's packets", 0, 6, 0.8f, false},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        mNow += s.advanceMs * kMs;
        mFactory->capture->Clear();
        mManager->ParamChangedNotification(kCutoff, s.value, s.source);
        Flush();
        if (s.sent)
        {
            ASSERT_EQ(Sent().size(), 1u);
            EXPECT_EQ(Hex(Sent()[0]), Hex(Expected(Action(kCutoff), s.value)));
        }
        else
            EXPECT_TRUE(Sent().empty());
    }
    // While the user edits a parameter nothing goes out.
    mHost.edited = kCutoff;
    mManager->ParamChangedNotification(kCutoff, 0.9f, 2);
    EXPECT_EQ(Flush(), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(OutputMidiManagerTest, TheTimerPacesAsyncKeepsTheLatestAndOnlyIfChangedDropsRepeats)
{
    Select("Keys");
    // Ten quick changes: Cutoff sends all ten, one per tick; Level (async)
    // only the last.
    for (int i = 1; i <= 10; ++i)
    {
        mManager->ParamChangedNotification(kCutoff, i / 10.0f, 2);
        mManager->ParamChangedNotification(kLevel, i / 20.0f, 2);
    }
    EXPECT_EQ(mManager->GetPendingSendCount(), 11u);
    EXPECT_EQ(Sent().size(), 0u);  // nothing before the timer
    mManager->OnSendTimer();
    EXPECT_EQ(Sent().size(), 1u);  // one per tick
    EXPECT_EQ(Flush(), 11);  // the ten others, then a tick that finds nothing
    std::vector<MidiBytes> expected;
    for (int i = 1; i <= 10; ++i)
    {
        expected.push_back(Expected(Action(kCutoff), i / 10.0f));
        if (i == 1)
            expected.push_back(Expected(Action(kLevel), 10 / 20.0f));
    }
    ASSERT_EQ(Sent().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Hex(Sent()[i]), Hex(expected[i])) << i;

    // Mode sends only a value that differs from the last one sent.
    mFactory->capture->Clear();
    for (float v : {0.5f, 0.5f, 1.0f, 1.0f})
    {
        mManager->ParamChangedNotification(kMode, v, 2);
        Flush();
    }
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Hex(Sent()[1]), Hex(Expected(Action(kMode), 1.0f)));
}

TEST_F(OutputMidiManagerTest, AControllerThatDoesNotSleepSendsEveryQueuedChangeInOneTick)
{
    Select("Fast");
    for (int i = 0; i < 4; ++i)
        mManager->ParamChangedNotification(kCutoff, i / 4.0f, 5);  // transmitted from CC
    mManager->ParamChangedNotification(kLevel, 0.5f, 2);             // not from other sources
    EXPECT_EQ(Flush(), 1);
    EXPECT_EQ(Sent().size(), 4u);
    // Its init action sends the current values at once.
    mHost.values[kCutoff] = 0.75f;
    mHost.values[kLevel] = 0.25f;
    mFactory->capture->Clear();
    Select("Plain");
    mManager->SelectControllerByName("Fast");
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_FALSE(mManager->IsSendTimerRunning());
}

TEST_F(OutputMidiManagerTest, ExecuteActionFaultsAreLoggedAndSendNothing)
{
    Select("Keys");
    MidiControllerAction a = Action(kCutoff);
    struct Case
    {
        const char* what;
        size_t type;
        int32_t version;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"version 0", kActionSetValue, 0, "OutputMidiManager: Unknown protocol version '0'"},
        {"version 4", kActionSetValue, 4, "OutputMidiManager: Unknown protocol version '4'"},
        {"type 12", 12, 2, "OutputMidiManager: Unknown action"},
        {"no writer", kActionSetLedColor, 1, "OutputMidiManager: No action set_led_color for protocol version 1"},
        {"no rpn sender", kActionRpn, 1, "OutputMidiManager: No action rpn for protocol version 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        a.mType = c.type;
        a.mVersion = c.version;
        mManager->ExecuteAction(a, 0.5f);
        EXPECT_TRUE(capture.Contains(c.log));
        EXPECT_TRUE(Sent().empty());
    }
    // A colour action without colour text: the writer's error is logged,
    // nothing leaves and the manager goes on.
    a.mType = kActionSetLedColorString;
    a.mVersion = 2;
    a.mValues.clear();
    EXPECT_NO_THROW(mManager->ExecuteAction(a, 0.5f));
    EXPECT_TRUE(Sent().empty());
    // The rpn rows of the table: the sender the controller hands in.
    std::vector<std::pair<bool, float>> rpn;
    mManager->SetParamNumberSender([&](bool nrpn, IMidiOutputPort&, const MidiControllerAction&, const ParamValue& v) {
        rpn.emplace_back(nrpn, v.GetFloat());
    });
    a.mType = kActionNrpn;
    a.mVersion = 1;
    mManager->ExecuteAction(a, 0.25f);
    EXPECT_EQ(rpn, (std::vector<std::pair<bool, float>>{{true, 0.25f}}));
}

TEST_F(OutputMidiManagerTest, LearnedRpnActionsGoToTheirControllerAndLeaveThroughTheSendQueue)
{
    constexpr int32_t kDrive = 20;
    JuceKorvaneLib::MidiAssignmentConfig config;
    config.SetName("Keys", false);
    config.AssignRPN(5, 1, kDrive, true, false);    // sent by action
    config.AssignRPN(6, 0, kCutoff, true, true);    // Cutoff has an action already
    config.AssignRPN(7, 0, kMode + 100, false, false);  // not sent by action
    mManager->AddMidiLearnRpnActions(config);
    EXPECT_EQ(mManager->FindController("Fast").mParamActions.count(kDrive), 0u);
    MidiControllerDesc& keys = mManager->FindController("Keys");
    ASSERT_EQ(keys.mParamActions.count(kDrive), 1u);
    EXPECT_EQ(keys.mParamActions.at(kDrive).mType, kActionRpn);
    EXPECT_EQ(keys.mParamActions.at(kDrive).mItemId, 5 + 16384);
    EXPECT_EQ(keys.mParamActions.at(kCutoff).mType, kActionSetValue);
    EXPECT_EQ(keys.mParamActions.count(kMode + 100), 0u);

    std::vector<std::pair<int32_t, float>> sent;
    mManager->SetParamNumberSender([&](bool nrpn, IMidiOutputPort&, const MidiControllerAction& a, const ParamValue& v) {
        EXPECT_FALSE(nrpn);
        sent.emplace_back(a.mItemId, v.GetFloat());
    });
    Select("Keys");
    mManager->ParamChangedNotification(kDrive, 0.25f, 2);
    EXPECT_TRUE(sent.empty());  // queued for the timer
    Flush();
    EXPECT_EQ(sent, (std::vector<std::pair<int32_t, float>>{{5 + 16384, 0.25f}}));
}

TEST_F(OutputMidiManagerTest, ChangesFromOtherThreadsWaitForTheMessageThread)
{
    Select("Keys");
    std::thread other([&] {
        for (int i = 1; i <= 3; ++i)
            mManager->ParamChangedNotification(kLevel, i / 4.0f, 2);
    });
    other.join();
    EXPECT_EQ(mManager->GetPendingSendCount(), 0u);  // nothing touched off the message thread
    mManager->DeliverPostedNotifications();
    EXPECT_EQ(mManager->GetPendingSendCount(), 1u);  // async: the last value only
    Flush();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Hex(Sent()[0]), Hex(Expected(Action(kLevel), 0.75f)));
}

TEST_F(OutputMidiManagerTest, RebindingControlActionsFollowsTheLearnedAssignments)
{
    XmlDocument doc(R"(<rootnode><defaultcontroller name="Knobs"/>
        <controller name="Knobs" midiname="Keys MIDI" substr="1">
          <actions type="set_value" version="2"><control control="7" itemid="1"/><control control="8" itemid="2"/></actions>
        </controller></rootnode>)",
                    false, "test");
    ASSERT_TRUE(mManager->LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
    JuceKorvaneLib::MidiAssignmentConfig config;
    config.AssignCC(7, 0, kCutoff, false, false);
    mHost.events.clear();
    mManager->RebindControlActions(config, -1);
    auto& actions = mManager->GetCurrentController().mControlActions;
    EXPECT_EQ(actions.at(7).mParamId, kCutoff);
    EXPECT_EQ(actions.at(8).mParamId, -1);
    EXPECT_EQ(mHost.events, (std::vector<std::string>{"listen 10"}));
    EXPECT_EQ(config.GetCCAssignment(7, 0).takeover, 4);  // "knob"
    // A learned control sends like a parameter action.
    mFactory->capture->Clear();
    mManager->ParamChangedNotification(kCutoff, 0.5f, 2);
    Flush();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Hex(Sent()[0]), Hex(Expected(actions.at(7), 0.5f)));
}

TEST_F(OutputMidiManagerTest, WhatTheAudioThreadQueuedBeforeTheManagerGoesIsSentOnItsPort)
{
    // The all-notes-off of a linked instance's slot set-up, queued without a
    // wake-up right before the instance closes: the sender thread's last
    // wake-up (the stop) still sends them, on the port that is released only
    // after the thread has ended. The capture outlives the manager.
    auto factory = std::make_unique<SharedCaptureFactory>();
    const std::shared_ptr<CapturingMidiPort> capture = factory->capture;
    auto manager = std::make_unique<TestManager>(&mHost, std::move(factory), true);
    XmlDocument doc(kConfig, false, "test");
    ASSERT_TRUE(manager->LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
    ASSERT_TRUE(manager->SelectControllerByName("Fast"));
    ASSERT_TRUE(manager->HasOpenPort());
    capture->Clear();
    manager->SetHardwareLinked(true);
    manager->SetMidiForwardMode(2);
    ASSERT_TRUE(manager->SendAllNotesOffOnAudioMidiOutputQueue(0));
    ASSERT_TRUE(manager->SendAllNotesOffOnAudioMidiOutputQueue(1));
    manager.reset();
    const std::vector<MidiBytes> sent = capture->Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Hex(sent[0]), Hex({0xB0, 0x7B, 0x00}));
    EXPECT_EQ(Hex(sent[1]), Hex({0xB1, 0x7B, 0x00}));
}

// The sender thread empties the queues through the manager's own drains: a
// manager that forwards otherwise is the one the thread runs.
TEST_F(OutputMidiManagerTest, TheSenderThreadRunsTheManagersDrains)
{
    class CountingManager : public TestManager
    {
    public:
        using TestManager::TestManager;
        ~CountingManager() override { StopSenderThread(); }
        bool DrainParameterOutputQueue() override
        {
            ++drains;
            return TestManager::DrainParameterOutputQueue();
        }
        void MIDIForward() override
        {
            ++forwards;
            TestManager::MIDIForward();
        }
        std::atomic<int> drains{0};
        std::atomic<int> forwards{0};
    };
    auto factory = std::make_unique<SharedCaptureFactory>();
    const std::shared_ptr<CapturingMidiPort> capture = factory->capture;
    CountingManager manager(&mHost, std::move(factory), true);
    XmlDocument doc(kConfig, false, "test");
    ASSERT_TRUE(manager.LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
    ASSERT_TRUE(manager.SelectControllerByName("Fast"));
    capture->Clear();
    manager.SetHardwareLinked(true);
    ASSERT_TRUE(manager.AddMidiNoteOnAudioMidiOutputQueue(60, 100, true, 1, 2));
    manager.WakeSender();
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return capture->Messages().size() == 1; }));
    EXPECT_EQ(Hex(capture->Messages()[0]), Hex({0x92, 60, 100}));
    EXPECT_GE(manager.drains.load(), 1);
    EXPECT_GE(manager.forwards.load(), 1);
}

TEST_F(OutputMidiManagerTest, NoForwardedNoteUsesAPortBeingReplaced)
{
    // The sender thread forwards notes while the message thread switches
    // controllers: every port a note is sent on is alive (the capture counts
    // sends only through live ports), and nothing crashes under sanitizers.
    auto factory = std::make_unique<SharedCaptureFactory>();
    SharedCaptureFactory& f = *factory;
    TestManager manager(&mHost, std::move(factory), true);
    XmlDocument doc(kConfig, false, "test");
    ASSERT_TRUE(manager.LoadMIDIControllers(doc.mRoot, "cfg.xml", &NameToId));
    manager.SetHardwareLinked(true);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        int n = 0;
        while (!stop.load())
        {
            manager.AddMidiNoteOnAudioMidiOutputQueue(n % 128, 100, true, 1, 0);
            manager.WakeSender();
            ++n;
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i)
        manager.SelectControllerByName(i % 2 == 0 ? "Keys" : "Fast");
    stop = true;
    audio.join();
    manager.StopSenderThread();
    EXPECT_LE(f.alive.load(), 1);
    EXPECT_EQ(f.opened.size(), 200u);
}

} // namespace
