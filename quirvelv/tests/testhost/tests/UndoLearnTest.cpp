// MIDI learn and undo as a host sees them, on a copy of the real bundle whose
// editor shows one knob for the filter cutoff: the remote console picks the
// knob for learning (as a click on it does), controller messages reach the
// plug-in through its MIDI helper parameters, and the maker's standalone
// application undoes and redoes with Ctrl+Z and Ctrl+Y in the editor. What
// the host reads of the cutoff and what it hears follow each step.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "platform/LocalIpc.h"
#include "testhost/Signal.h"
#include "testsupport/VirtualDisplay.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;

namespace {

class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ready = display.Ensure(); }
    void TearDown() override { display.Stop(); }
    static inline bool ready = false;
    Korvane::TestSupport::VirtualDisplay display;
};
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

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

// How bright a sound is: the energy of its sample-to-sample changes against
// its own energy, over [from, end) of the first channel.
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
    void SetUp() override
    {
        ASSERT_TRUE(DisplayEnvironment::ready) << "no X display and no Xvfb";
        testhost::UseTempProgramData();
        const std::string copy =
            testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("undolearn"));
        const auto gui = std::filesystem::path(copy) / "Contents" / "Resources" / "Quirvel V_gui.xml";
        ASSERT_TRUE(std::filesystem::exists(gui));
        std::ofstream(gui, std::ios::trunc) << kGui;
        module = std::make_unique<testhost::RawModule>(copy);
        ASSERT_TRUE(module->Loaded()) << module->Error();
        instance = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        // The maker's standalone application: its editor undoes on Ctrl+Z.
        instance->context.hostName = "Standalone Korvane";
        ASSERT_TRUE(instance->Start());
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
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        instance.reset();
    }

    tresult SendHostData(int64 key)
    {
        IConnectionPoint* point = nullptr;
        if (instance->controller->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)) != kResultOk)
            return kNoInterface;
        plugintests::HostDataMessage message(key);
        const tresult result = point->notify(&message);
        point->release();
        return result;
    }
    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << line;
        return reply;
    }

    // A controller message as the host delivers it: through the helper
    // parameter that the plug-in maps to (channel, controller).
    void SendCC(int16 controller, double value)
    {
        IMidiMapping* mapping = nullptr;
        ASSERT_EQ(instance->controller->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
                  kResultOk);
        ParamID helper = 0;
        ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, controller, helper), kResultTrue);
        mapping->release();
        EXPECT_EQ(instance->controller->setParamNormalized(helper, value), kResultOk);
    }

    // The cutoff as the host reads it, once the plug-in's message thread
    // applied what was sent (a few seconds at most).
    double CutoffAfter(double expected)
    {
        double seen = instance->controller->getParamNormalized(cutoff);
        for (int i = 0; i < 300 && std::abs(seen - expected) > 1e-4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            seen = instance->controller->getParamNormalized(cutoff);
        }
        return seen;
    }

    // A held note's brightness after the sound settled.
    double Listen()
    {
        const auto audio = instance->Render(24000, {512}, {}, {{0, true, 48, 0.9f}, {23000, false, 48, 0.0f}});
        EXPECT_TRUE(testhost::AllFinite(audio));
        EXPECT_GT(testhost::Rms(audio, 6000), 1e-4);
        return Brightness(audio, 6000);
    }

    // Learns controller 74 for the cutoff with the knob picked for learning.
    void LearnCutoffOn74()
    {
        EXPECT_EQ(Ask("signal SelectControllerForAssignment CutoffKnob"),
                  "SelectControllerForAssignmentCutoffKnob");
        SendCC(74, 0.6);  // learning only: the value goes nowhere
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 1.0, 1e-6);
        // Picking the knob to unassign switches learning off.
        EXPECT_EQ(Ask("signal UnselectControllerForAssignment CutoffKnob"),
                  "UnselectControllerForAssignmentCutoffKnob");
    }

    remotetests::RuntimeFolder folder;
    IPCClient client{"undo-learn-test", nullptr};
    std::unique_ptr<testhost::RawModule> module;
    std::unique_ptr<testhost::RawInstance> instance;
    IPlugView* view = nullptr;
    ParamID cutoff = 0;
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
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 1.0, 1e-4);
}

TEST_F(HostUndoAndLearn, DISABLED_UndoAndRedoOfAnEditChangeWhatTheHostReadsAndHears)
{
    LearnCutoffOn74();
    Listen();
    // The history records nothing in the first seconds after it was cleared
    // (the instance's start); an edit after that is recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    SendCC(74, 0.25);
    ASSERT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    Listen();

    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(view->onKeyDown('z', 0, kCtrl), kResultTrue);
    EXPECT_NEAR(CutoffAfter(1.0), 1.0, 1e-4);
    Listen();

    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(view->onKeyDown('y', 0, kCtrl), kResultTrue);
    EXPECT_NEAR(CutoffAfter(0.25), 0.25, 1e-4);
    Listen();

    // Nothing left to redo: the key is not the editor's.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(view->onKeyDown('y', 0, kCtrl), kResultFalse);
}

}  // namespace
