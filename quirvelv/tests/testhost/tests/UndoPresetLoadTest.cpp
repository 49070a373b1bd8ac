// Undo and redo of a preset load as a host reads and hears them, in the
// product's controller built in this program as the plug-in module builds
// it, on the stub engine, whose output while a key is held follows the
// oscillator volume that the engine receives.
//
// Preset B is saved through the plug-in's own preset saving (the user
// library and the browser's list of presets) and reached the way a host or a
// controller keyboard reaches a preset: the host presses the "Next Preset"
// parameter, the browser takes the next preset of its results and loads its
// file through the preset manager. The browser's results are the list its
// result view would show; that view is not part of the plug-in yet, so the
// test gives the browser the presets it knows. The maker's standalone
// application then undoes and redoes with Ctrl+Z and Ctrl+Y in the editor.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "pluginterfaces/gui/iplugview.h"
#include "stubengine/ControllerRig.h"
#include "StubEngineSuite.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/HostEdits.h"
#include "testhost/RawVst3.h"
#include "testhost/Signal.h"
#include "testhost/TestEnv.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/WaitFor.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using namespace std::chrono_literals;

namespace {

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment();

// Heard: the stub engine's first parameter scales its output.
constexpr const char* kVolume = "Osc1_Volume";
// Only read: a second parameter that the preset changes. The stub engine has
// no parameter of that name, so a host's block changes of it would be
// unbound (and the block silent): only presets move it here.
constexpr const char* kCutoff = "Vcf_Cutoff";
constexpr float kEngineLevel = 0.5f;
constexpr const char* kPresetB = "Dark Quiet Pad";

// Key modifiers of a VST3 host: Ctrl (Command on a Mac) and Shift.
constexpr Steinberg::int16 kCtrl = 1 << 2;
constexpr Steinberg::int16 kShift = 1 << 0;

// The history takes no change in its first 3 s after it was cleared (the
// instance's start); the margin covers the clock's granularity.
constexpr auto kClearedWindow = 3150ms;

class UndoPresetLoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testhost::StubEngineSuite::Begin("undo-preset-usb", "mode=notes;value=" + std::to_string(kEngineLevel) +
                                                                ";block=512;level_param=" + kVolume);
    }
    static void TearDownTestSuite() { testhost::StubEngineSuite::End(); }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512, &hostContext));
        historyCleared = std::chrono::steady_clock::now();
        ASSERT_EQ(controller->setComponentHandler(&host), Steinberg::kResultOk);
        manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            controller->getParameterInfo(i, info);
            if (testhost::ToAscii(info.title) == "Next Preset")
                nextPreset = info.id;
        }
        ASSERT_NE(nextPreset, 0u) << "the host sees no Next Preset parameter";
        stubengine::OnMessageThread([&] { view = controller->createView(Steinberg::Vst::ViewType::kEditor); });
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        if (view != nullptr)
            stubengine::OnMessageThread([&] { view->release(); });
        if (controller != nullptr)
            controller->setComponentHandler(nullptr);
        rig.reset();
    }

    uint32_t Id(const std::string& name)
    {
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(0);
    }
    double HostGet(const std::string& name) { return controller->getParamNormalized(Id(name)); }
    // What the host reads once the message thread applied what it was given.
    double HostGetAfter(const std::string& name, double expected)
    {
        WaitFor([&] { return std::abs(HostGet(name) - expected) <= 1e-4; }, 5000ms, 5ms);
        return HostGet(name);
    }

    // A key the host hands to the editor, on its UI thread; true when the
    // editor took it.
    bool Key(Steinberg::char16 key, Steinberg::int16 modifiers)
    {
        Steinberg::tresult answer = Steinberg::kResultFalse;
        stubengine::OnMessageThread([&] { answer = view->onKeyDown(key, 0, modifiers); });
        return answer == Steinberg::kResultTrue;
    }

    // A held note as the host hears it: a quarter of a second in blocks of
    // 512, the plug-in's reported edits handed to its processing at each
    // block; the level of the note after its first block.
    double Listen()
    {
        constexpr int kBlocks = 24;
        constexpr int kBlock = 512;
        testhost::Channels audio(2);
        for (int b = 0; b < kBlocks; ++b)
        {
            testhost::EventList events;
            if (b == 0)
                events.NoteOn(0, 60, 0.9f);
            if (b == kBlocks - 1)
                events.NoteOff(kBlock - 1, 60);
            testhost::ParameterChanges changes;
            host.TakePending(changes);
            EXPECT_EQ(rig->Process(kBlock, &events, &changes), Steinberg::kResultOk);
            for (int c = 0; c < 2; ++c)
                audio[static_cast<size_t>(c)].insert(audio[static_cast<size_t>(c)].end(), rig->Output(c).begin(),
                                                     rig->Output(c).begin() + kBlock);
        }
        EXPECT_TRUE(testhost::AllFinite(audio));
        return testhost::Rms(audio, kBlock);
    }

    // Saves the instance's preset with other values of the two parameters
    // under a new name, as the plug-in saves a user preset: the file in the
    // user library and the browser's list of presets. The instance keeps
    // playing its own preset.
    JuceKorvaneLib::PresetDataId SavePresetB(float volume, float cutoff)
    {
        JuceKorvaneLib::PresetData preset = controller->GetCurrentPresetData();
        preset.mId.mName = kPresetB;
        preset.mId.mPack = "Tests";
        preset.mParameters[kVolume] = volume;
        preset.mParameters[kCutoff] = cutoff;
        JuceKorvaneLib::PresetSaveResult saved;
        stubengine::OnMessageThread(
            [&] { saved = manager->SavePresetFileAndUpdatePresetList(preset, 0, false, 0); });
        EXPECT_TRUE(saved.ok);
        pathB = std::filesystem::path(saved.path).wstring();
        return preset.mId;
    }

    // The host presses and releases "Next Preset" while the browser shows
    // the presets it knows; true once the next one is the current preset.
    bool HostLoadsNextPreset()
    {
        auto& browser = controller->GetPresetBrowserController();
        // The browser's lists take the saved preset in once its row is
        // written and the lists are read again; a busy machine may still be
        // scanning the library at start. The host presses only once the
        // result view would show it.
        const bool listed = WaitFor(
            [&] {
                bool found = false;
                stubengine::OnMessageThread([&] {
                    for (const auto& preset : browser.GetPresets(2, controller->GetSlotInstrumentId(0)))
                        found = found || preset.mName == kPresetB;
                });
                return found;
            },
            10000ms, 20ms);
        EXPECT_TRUE(listed) << "the browser never lists the saved preset";
        stubengine::OnMessageThread([&] {
            browser.SetResultList(browser.GetPresets(2, controller->GetSlotInstrumentId(0)));
            controller->setParamNormalized(nextPreset, 1.0);
        });
        const bool loaded = WaitFor([&] { return stubengine::IsLoaded(*manager, pathB); }, 10000ms);
        stubengine::OnMessageThread([&] { controller->setParamNormalized(nextPreset, 0.0); });
        return loaded;
    }

    // A knob of the editor moved to `value` in one gesture.
    void EditorEdit(const std::string& name, float value)
    {
        const uint32_t id = Id(name);
        stubengine::OnMessageThread([&] {
            WrapperLib::ParamValue v(value);
            controller->BeginEdit(WrapperLib::kFirstAvailable, id);
            controller->SetParamValue(WrapperLib::kFirstAvailable, id, v);
            controller->EndEdit(WrapperLib::kFirstAvailable, id);
        });
    }

    // Waits out the history's quiet time after it was last cleared.
    void WaitForTheHistory() { std::this_thread::sleep_until(historyCleared + kClearedWindow); }

    // The maker's standalone application: its editor undoes on Ctrl+Z.
    testhost::HostContext hostContext{"Standalone Korvane"};
    testhost::HostEdits host;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    WrapperLib::PresetManager* manager = nullptr;
    Steinberg::IPlugView* view = nullptr;
    Steinberg::Vst::ParamID nextPreset = 0;
    std::wstring pathB;
    std::chrono::steady_clock::time_point historyCleared;
};


TEST_F(UndoPresetLoadTest, UndoAndRedoOfAPresetLoadChangeWhatTheHostReadsAndHears)
{
    const double volumeA = HostGet(kVolume);
    const double cutoffA = HostGet(kCutoff);
    const float volumeB = volumeA > 0.5 ? 0.2f : 0.9f;
    const float cutoffB = cutoffA > 0.5 ? 0.3f : 0.8f;
    const double heardA = Listen();
    EXPECT_NEAR(heardA, kEngineLevel * volumeA, 0.02);
    const JuceKorvaneLib::PresetDataId b = SavePresetB(volumeB, cutoffB);
    // Saving B changed nothing the host reads or hears.
    EXPECT_NEAR(HostGet(kVolume), volumeA, 1e-6);
    EXPECT_NEAR(Listen(), heardA, 1e-3);
    // Nothing to undo yet: the key is left to the host.
    EXPECT_FALSE(Key('z', kCtrl));

    WaitForTheHistory();
    ASSERT_TRUE(HostLoadsNextPreset());
    EXPECT_NEAR(HostGetAfter(kVolume, volumeB), volumeB, 1e-4);
    EXPECT_NEAR(HostGet(kCutoff), cutoffB, 1e-4);
    const double heardB = Listen();
    EXPECT_NEAR(heardB, kEngineLevel * volumeB, 0.02);

    // The load is one entry of the history, named after the preset, however
    // many parameters it changed.
    JuceKorvaneLib::IUndoSystem& undo = controller->GetUndoSystem();
    // The preset manager's own undo steps use the same history.
    EXPECT_EQ(controller->GetPresetManager()->GetUndoSystem(), &undo);
    ASSERT_EQ(undo.GetTransactionCount(), 1);
    EXPECT_EQ(undo.GetCurrentIndex(), 1);
    EXPECT_EQ(undo.GetTransactionName(1), "Preset Load : " + b.mName);
    std::this_thread::sleep_for(150ms);

    // Undo brings A back, all of it at once, and tells the host to read the
    // values again, as the load did.
    const int restartsAfterLoad = host.Restarts(Steinberg::Vst::kParamValuesChanged);
    EXPECT_GE(restartsAfterLoad, 1);
    ASSERT_TRUE(Key('z', kCtrl));
    EXPECT_NEAR(HostGetAfter(kVolume, volumeA), volumeA, 1e-4);
    EXPECT_EQ(host.Restarts(Steinberg::Vst::kParamValuesChanged), restartsAfterLoad + 1);
    EXPECT_NEAR(HostGet(kCutoff), cutoffA, 1e-4);
    EXPECT_NEAR(Listen(), heardA, 0.02 * heardA);
    EXPECT_EQ(undo.GetCurrentIndex(), 0);
    EXPECT_FALSE(Key('z', kCtrl));

    // Redo brings B back, and Ctrl+Shift+Z redoes as Ctrl+Y does.
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(Key('y', kCtrl));
    EXPECT_NEAR(HostGetAfter(kVolume, volumeB), volumeB, 1e-4);
    EXPECT_EQ(host.Restarts(Steinberg::Vst::kParamValuesChanged), restartsAfterLoad + 2);
    EXPECT_NEAR(HostGet(kCutoff), cutoffB, 1e-4);
    EXPECT_NEAR(Listen(), heardB, 0.02 * heardB);
    EXPECT_EQ(undo.GetCurrentIndex(), 1);
    EXPECT_FALSE(Key('y', kCtrl));
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(Key('z', kCtrl));
    EXPECT_NEAR(HostGetAfter(kCutoff, cutoffA), cutoffA, 1e-4);
    ASSERT_TRUE(Key('z', kCtrl | kShift));
    EXPECT_NEAR(HostGetAfter(kCutoff, cutoffB), cutoffB, 1e-4);
    EXPECT_NEAR(Listen(), heardB, 0.02 * heardB);
    // The steps recorded nothing of their own.
    EXPECT_EQ(undo.GetTransactionCount(), 1);
}

// Edits on both sides of the load: undo takes back the later edit to B's
// value, then the load to the instance's values just before it (the earlier
// edit included), then that edit; redo walks the same way up. The edits move
// the heard parameter, the only one that the stub engine takes.
TEST_F(UndoPresetLoadTest, EditsAroundALoadAreUndoneOnEitherSideOfIt)
{
    const double volumeA = HostGet(kVolume);
    const double cutoffA = HostGet(kCutoff);
    const float volumeB = volumeA > 0.5 ? 0.2f : 0.9f;
    const float cutoffB = cutoffA > 0.5 ? 0.3f : 0.8f;
    const float editedBefore = 0.45f;
    const float editedAfter = volumeB > 0.5f ? 0.35f : 0.6f;
    const double heardA = Listen();
    SavePresetB(volumeB, cutoffB);

    WaitForTheHistory();
    EditorEdit(kVolume, editedBefore);
    ASSERT_NEAR(HostGetAfter(kVolume, editedBefore), editedBefore, 1e-4);
    const double heardBefore = Listen();
    EXPECT_NEAR(heardBefore, kEngineLevel * editedBefore, 0.02);
    // Apart in time, each change opens an entry of its own.
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(HostLoadsNextPreset());
    ASSERT_NEAR(HostGetAfter(kVolume, volumeB), volumeB, 1e-4);
    const double heardB = Listen();
    std::this_thread::sleep_for(150ms);
    EditorEdit(kVolume, editedAfter);
    ASSERT_NEAR(HostGetAfter(kVolume, editedAfter), editedAfter, 1e-4);
    const double heardAfter = Listen();
    EXPECT_NEAR(heardAfter, kEngineLevel * editedAfter, 0.02);
    JuceKorvaneLib::IUndoSystem& undo = controller->GetUndoSystem();
    ASSERT_EQ(undo.GetTransactionCount(), 3);

    struct Step
    {
        const char* what;
        char16_t key;
        double volume;
        double cutoff;
        double heard;
    };
    const Step steps[] = {
        {"undo the later edit", u'z', volumeB, cutoffB, heardB},
        {"undo the load", u'z', editedBefore, cutoffA, heardBefore},
        {"undo the earlier edit", u'z', volumeA, cutoffA, heardA},
        {"redo the earlier edit", u'y', editedBefore, cutoffA, heardBefore},
        {"redo the load", u'y', volumeB, cutoffB, heardB},
        {"redo the later edit", u'y', editedAfter, cutoffB, heardAfter},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        std::this_thread::sleep_for(150ms);
        ASSERT_TRUE(Key(static_cast<Steinberg::char16>(step.key), kCtrl));
        EXPECT_NEAR(HostGetAfter(kVolume, step.volume), step.volume, 1e-4);
        EXPECT_NEAR(HostGet(kCutoff), step.cutoff, 1e-4);
        EXPECT_NEAR(Listen(), step.heard, 0.02 * step.heard);
    }
    EXPECT_EQ(undo.GetTransactionCount(), 3);
    EXPECT_EQ(undo.GetCurrentIndex(), 3);
}

}  // namespace
