// MIDI learn and undo as a host sees them, on a copy of the real bundle whose
// editor shows one knob for the filter cutoff: the remote console picks the
// knob for learning (as a click on it does), controller messages reach the
// plug-in through its MIDI helper parameters, and the maker's standalone
// application undoes and redoes with Ctrl+Z and Ctrl+Y in the editor. What
// the host reads of the cutoff and what it hears follow each step.
//
// The test plays the host's part fully: edits that the plug-in reports with
// performEdit reach the plug-in's audio processing in the parameter changes
// of the next block, as a host hands them to a single-component plug-in;
// a controller message reaches the processing as its helper parameter in the
// block in which it arrives, and the controller after that block, as a host
// that reads its MIDI input with the audio does. Without that, an edit of a
// host-visible parameter would change what the host reads but never what it
// hears.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "platform/LocalIpc.h"
#include "testhost/HostEdits.h"
#include "testhost/Signal.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/WaitFor.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;

namespace {

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment();

// One knob bound to the cutoff, named for the console.
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF1B1B20">
    <slider title="CutoffKnob" param="Vcf_Cutoff" x="10" y="10" w="60" h="60" type="hiddenandvarying"/>
  </components>
</rootnode>
)";

// Key modifier of a VST3 host for Ctrl (Command on a Mac).
constexpr int16 kCtrl = 1 << 2;
constexpr int16 kShift = 1 << 0;

// The history takes no change in its first 3 s after it was cleared (the
// instance's start, a restored host state); the margin covers the clock's
// granularity.
constexpr auto kClearedWindow = std::chrono::milliseconds(3150);

// How bright a sound is: the energy of its sample-to-sample changes against
// its own energy, over [from, end) of the first channel. A low-pass filter
// closing on a held note lowers it sharply.
double Brightness(const testhost::Channels& audio, std::size_t from)
{
    const std::vector<float>& x = audio.at(0);
    double change = 0.0;
    double level = 0.0;
    for (std::size_t i = from + 1; i < x.size(); ++i) {
        const double d = static_cast<double>(x[i]) - x[i - 1];
        change += d * d;
        level += static_cast<double>(x[i]) * x[i];
    }
    return level > 0.0 ? change / level : 0.0;
}

class HostUndoAndLearn : public ::testing::Test {
protected:
    // One copy of the bundle, loaded once for the whole program as a host
    // does: the plug-in code of a copy stays loaded once opened, so a copy
    // for every test would copy the bundle and load the plug-in once more
    // each time.
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        const std::string copy =
            testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("undolearn"));
        const auto gui = std::filesystem::path(copy) / "Contents" / "Resources" / "Quirvel V_gui.xml";
        guiReplaced = std::filesystem::exists(gui);
        if (guiReplaced)
            std::ofstream(gui, std::ios::trunc) << kGui;
        module = new testhost::RawModule(copy);
    }
    static void TearDownTestSuite()
    {
        delete module;
        module = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(guiReplaced);
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(module->Loaded()) << module->Error();
        instance = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        // The maker's standalone application: its editor undoes on Ctrl+Z.
        instance->context.hostName = "Standalone Korvane";
        ASSERT_TRUE(instance->Start());
        ASSERT_EQ(instance->controller->setComponentHandler(&host), kResultOk);
        for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance->controller->getParameterInfo(i, info);
            if (testhost::ToAscii(info.title) == "Vcf Cutoff")
                cutoff = info.id;
        }
        ASSERT_NE(cutoff, 0u);
        ASSERT_EQ(instance->SetupProcessing(48000.0, 512), kResultOk);
        ASSERT_EQ(instance->SetActive(true), kResultOk);
        ASSERT_EQ(instance->SetProcessing(true), kResultOk);
        view = instance->controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(SendHostData(2), kResultOk);  // the console
        historyCleared = std::chrono::steady_clock::now();
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        if (instance != nullptr && instance->controller != nullptr)
            instance->controller->setComponentHandler(nullptr);
        instance.reset();
    }

    tresult SendHostData(int64 key) { return plugintests::SendHostData(instance->controller, key); }
    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << line;
        return reply;
    }

    // A controller message as the host delivers it: through the helper
    // parameter that the plug-in maps to (channel, controller), to the audio
    // processing in a block of its own (silent: no note is held between the
    // listening passes) and to the controller; first to the processing as a
    // host that reads its MIDI input with the audio does, or, with
    // `controllerFirst`, first to the controller.
    void SendCC(int16 controller, double value, bool controllerFirst = false)
    {
        IMidiMapping* mapping = nullptr;
        ASSERT_EQ(instance->controller->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
                  kResultOk);
        ParamID helper = 0;
        ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, controller, helper), kResultTrue);
        mapping->release();
        if (controllerFirst)
        {
            EXPECT_EQ(instance->controller->setParamNormalized(helper, value), kResultOk);
        }
        testhost::ParameterChanges changes;
        host.TakePending(changes);
        changes.Add(helper, 0, value);
        EXPECT_EQ(instance->Process(512, nullptr, &changes), kResultOk);
        if (!controllerFirst)
        {
            EXPECT_EQ(instance->controller->setParamNormalized(helper, value), kResultOk);
        }
    }

    // The cutoff as the host reads it, once the plug-in's message thread
    // applied what was sent (a few seconds at most).
    double CutoffAfter(double expected)
    {
        Korvane::TestSupport::WaitFor(
            [&] { return std::abs(instance->controller->getParamNormalized(cutoff) - expected) <= 1e-4; },
            std::chrono::milliseconds(3000), std::chrono::milliseconds(5));
        return instance->controller->getParamNormalized(cutoff);
    }

    // A held note as the host hears it: half a second in blocks of 512, the
    // plug-in's reported edits handed to its processing at each block. Gives
    // the note's brightness after it settled.
    double Listen()
    {
        constexpr int kTotal = 24000;
        constexpr int kBlock = 512;
        testhost::Channels audio;
        for (int done = 0; done < kTotal; done += kBlock) {
            const int frames = std::min(kBlock, kTotal - done);
            testhost::EventList events;
            if (done == 0)
                events.NoteOn(0, 48, 0.9f);
            if (done <= 23000 && 23000 < done + frames)
                events.NoteOff(23000 - done, 48);
            testhost::ParameterChanges changes;
            host.TakePending(changes);
            EXPECT_EQ(instance->Process(frames, &events, &changes), kResultOk);
            const auto& out = instance->outputs.at(0).channels;
            audio.resize(out.size());
            for (std::size_t c = 0; c < out.size(); ++c)
                audio[c].insert(audio[c].end(), out[c].begin(), out[c].begin() + frames);
        }
        EXPECT_TRUE(testhost::AllFinite(audio));
        EXPECT_GT(testhost::Rms(audio, 6000), 1e-4);
        return Brightness(audio, 6000);
    }

    // A key the host hands to the editor; true when the editor took it.
    bool Key(char16 key, int16 modifiers) { return view->onKeyDown(key, 0, modifiers) == kResultTrue; }

    // Waits out the history's quiet time after it was last cleared.
    void WaitForTheHistory() { std::this_thread::sleep_until(historyCleared + kClearedWindow); }

    // Learns controller 74 for the cutoff with the knob picked for learning.
    void LearnCutoffOn74()
    {
        EXPECT_EQ(Ask("signal SelectControllerForAssignment CutoffKnob"),
                  "SelectControllerForAssignmentCutoffKnob");
        const int told = host.Restarts(kMidiCCAssignmentChanged);
        // Learning only: the value goes nowhere, nor is it heard, even when
        // the processing gets it after the controller learned the control.
        SendCC(74, 0.6, true);
        // The host is told that the controller assignments changed.
        EXPECT_EQ(host.Restarts(kMidiCCAssignmentChanged), told + 1);
        // Picking the knob to unassign switches learning off.
        EXPECT_EQ(Ask("signal UnselectControllerForAssignment CutoffKnob"),
                  "UnselectControllerForAssignmentCutoffKnob");
    }

    remotetests::RuntimeFolder folder;
    IPCClient client{"undo-learn-test", nullptr};
    testhost::HostEdits host;
    static inline testhost::RawModule* module = nullptr;
    static inline bool guiReplaced = false;
    std::unique_ptr<testhost::RawInstance> instance;
    IPlugView* view = nullptr;
    ParamID cutoff = 0;
    std::chrono::steady_clock::time_point historyCleared;
};

TEST_F(HostUndoAndLearn, ALearnedControllerDrivesTheCutoff)
{
    LearnCutoffOn74();
    SendCC(74, 0.25);
    EXPECT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    Listen();
    SendCC(74, 1.0);
    EXPECT_NEAR(CutoffAfter(1.0), 1.0, 1e-4);
    // Another controller stays unassigned.
    SendCC(75, 0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 1.0, 1e-4);
    // A controller's change is the host's own (it sent the helper
    // parameter): it is not reported back as an edit.
    EXPECT_TRUE(host.Performed(cutoff).empty());
}

// The engine hears a learned controller through the helper parameter of the
// block's changes, which the audio side maps through the assignment: the
// filter closes on the held note as the host reads the lower cutoff, opens
// again with the controller, and the controller message that was learned is
// not heard.
TEST_F(HostUndoAndLearn, ALearnedControllerIsHeard)
{
    const double open = Listen();
    LearnCutoffOn74();
    EXPECT_NEAR(Listen(), open, 0.1 * open) << "the learning message was heard";
    SendCC(74, 0.25);
    ASSERT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    const double closed = Listen();
    EXPECT_LT(closed, 0.5 * open) << "open " << open << " closed " << closed;
    SendCC(74, 1.0);
    ASSERT_NEAR(CutoffAfter(1.0), 1.0, 1e-4);
    const double reopened = Listen();
    EXPECT_NEAR(reopened, open, 0.1 * open) << "open " << open << " reopened " << reopened;
    // A controller that is not assigned changes nothing that is heard.
    SendCC(75, 0.0);
    EXPECT_NEAR(Listen(), open, 0.1 * open);
}

TEST_F(HostUndoAndLearn, UndoAndRedoOfAnEditChangeWhatTheHostReadsAndHears)
{
    LearnCutoffOn74();
    const double open = Listen();
    // Nothing to undo yet: the key is left to the host.
    EXPECT_FALSE(Key('z', kCtrl));

    WaitForTheHistory();
    SendCC(74, 0.25);
    ASSERT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    // A note played after the edit: what the engine reports back while it
    // plays (its display data) is no edit of the user's and is not undone.
    Listen();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));

    // Each step is an edit the host reads, is told of and hears: redo closes
    // the filter on the held note, undo opens it again.
    ASSERT_TRUE(Key('z', kCtrl));
    EXPECT_NEAR(CutoffAfter(1.0), 1.0, 1e-4);
    ASSERT_TRUE(Key('y', kCtrl));
    EXPECT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    const double redone = Listen();
    EXPECT_LT(redone, 0.5 * open) << "open " << open << " redone " << redone;
    ASSERT_TRUE(Key('z', kCtrl));
    EXPECT_NEAR(CutoffAfter(1.0), 1.0, 1e-4);
    const double undone = Listen();
    EXPECT_NEAR(undone, open, 0.1 * open) << "open " << open << " undone " << undone;
    // Ctrl+Shift+Z redoes as Ctrl+Y does.
    ASSERT_TRUE(Key('z', kCtrl | kShift));
    EXPECT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    EXPECT_NEAR(Listen(), redone, 0.1 * redone);
    EXPECT_EQ(host.Performed(cutoff), (std::vector<double>{1.0, 0.25, 1.0, 0.25}));

    // Nothing left to redo: the keys are left to the host.
    EXPECT_FALSE(Key('y', kCtrl));
    EXPECT_FALSE(Key('z', kCtrl | kShift));
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 0.25, 1e-4);
}

TEST_F(HostUndoAndLearn, ARestoredHostStateStartsANewHistory)
{
    LearnCutoffOn74();
    const std::vector<std::uint8_t> saved = instance->GetState();
    ASSERT_FALSE(saved.empty());
    WaitForTheHistory();
    SendCC(74, 0.25);
    ASSERT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);

    ASSERT_EQ(instance->SetState(saved), kResultOk);
    EXPECT_NEAR(CutoffAfter(1.0), 1.0, 1e-4);
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return Ask("is_loading_preset") == "false"; },
                                              std::chrono::milliseconds(5000), std::chrono::milliseconds(20)));
    // The edit made before the restore is no longer in the history.
    EXPECT_FALSE(Key('z', kCtrl));
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 1.0, 1e-4);
}

}  // namespace
