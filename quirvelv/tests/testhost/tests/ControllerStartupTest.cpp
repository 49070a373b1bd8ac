// What an instance of the product's controller sets up when the host starts
// it, in the controller built in this program on the stub engine: the units
// the host groups the parameters by, the look-and-feel of the editor's stock
// components, the soft-connect message to a controller keyboard, the
// instruments of the preset database read from the editor's description and
// the reserved parameters as objects. With its editor open: a sample rate
// the engine does not run at is said at once, the built editor takes the
// keyboard focus so that the computer keyboard plays it, a missing
// controller keyboard output library is left for the first editor to tell,
// and a hardware model's skin chosen off the message thread reaches the
// editor on that thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "QuirvelController.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "platform/MidiOutputLibrary.h"
#include "platform/PathConversion.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "pluginterfaces/gui/iplugview.h"
#include "stubengine/ControllerRig.h"
#include "StubEngineSuite.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/HostEdits.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/WaitFor.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using namespace std::chrono_literals;

namespace {

// The display is the one of this program's other tests (its environment is
// added once, by the preset-modified tests).

std::string UnitName(const Steinberg::Vst::UnitInfo& info) { return testhost::ToAscii(info.name); }

// Hears the changes of the parameters it follows (message thread).
struct Follower : WrapperLib::IParamListener
{
    ~Follower() override { StopListening(); }
    int heard = 0;
    void ParamChangedNotification(uint32_t, const WrapperLib::ParamValue&, int32_t) override { ++heard; }
};

class ControllerStartup : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::StubEngineSuite::Begin("controller-startup-usb", "mode=silence"); }
    static void TearDownTestSuite() { testhost::StubEngineSuite::End(); }
    void SetUp() override
    {
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
    }
    void TearDown() override
    {
        if (view != nullptr)
            stubengine::OnMessageThread([&] { view->release(); });
        // The host window has a peer: it goes on the thread that made it.
        stubengine::OnMessageThread([&] { window.reset(); });
        rig.reset();
    }
    std::optional<uint32_t> Id(const std::string& name)
    {
        return WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(controller->GetSlotInstrumentId(0),
                                                                              name);
    }
    // The editor, made by the host's call on the message thread.
    void OpenEditor()
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        stubengine::OnMessageThread([&] { view = controller->createView(Steinberg::Vst::ViewType::kEditor); });
        ASSERT_NE(view, nullptr) << "the controller gave no editor";
    }

    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    Steinberg::IPlugView* view = nullptr;
    std::unique_ptr<juce::Component> window;
};

TEST_F(ControllerStartup, UnitsFollowTheProgramChannelsAndTheParameterGroups)
{
    std::vector<Steinberg::Vst::UnitInfo> units(static_cast<size_t>(controller->getUnitCount()));
    for (size_t i = 0; i < units.size(); ++i)
        ASSERT_EQ(controller->getUnitInfo(static_cast<Steinberg::int32>(i), units[i]), Steinberg::kResultOk);
    const auto unit = [&](Steinberg::Vst::UnitID id) -> const Steinberg::Vst::UnitInfo* {
        for (const auto& u : units)
            if (u.id == id)
                return &u;
        return nullptr;
    };
    ASSERT_NE(unit(0), nullptr);
    EXPECT_EQ(UnitName(*unit(0)), "Root");
    ASSERT_NE(unit(10), nullptr);
    EXPECT_EQ(UnitName(*unit(10)), "Program Ch10");

    // From 17 on, the instrument's parameter groups in their order: a group
    // of one section holds its parameters itself, a group of several has a
    // unit below it for each section.
    const std::vector<WrapperLib::Nks::Group> groups = controller->GetNKSGroups();
    ASSERT_FALSE(groups.empty()) << "the instrument lists no parameter groups";
    Steinberg::Vst::UnitID next = 17;
    bool sawSections = false;
    for (const auto& group : groups)
    {
        const Steinberg::Vst::UnitID groupUnit = next++;
        ASSERT_NE(unit(groupUnit), nullptr) << group.name;
        EXPECT_EQ(UnitName(*unit(groupUnit)), group.name);
        EXPECT_EQ(unit(groupUnit)->parentUnitId, 0) << group.name;
        for (const auto& section : group.sections)
        {
            Steinberg::Vst::UnitID sectionUnit = groupUnit;
            if (group.sections.size() >= 2)
            {
                sawSections = true;
                sectionUnit = next++;
                ASSERT_NE(unit(sectionUnit), nullptr) << section.name;
                EXPECT_EQ(UnitName(*unit(sectionUnit)), section.name);
                EXPECT_EQ(unit(sectionUnit)->parentUnitId, groupUnit) << section.name;
            }
            for (const auto& [id, name] : section.parameters)
            {
                Steinberg::Vst::ParameterInfo info{};
                ASSERT_EQ(controller->getParameterInfoByTag(id, info), Steinberg::kResultOk) << name;
                EXPECT_EQ(info.unitId, sectionUnit) << name;
            }
        }
    }
    EXPECT_EQ(static_cast<size_t>(next), units.size()) << "units beside the root, the channels and the groups";
    EXPECT_TRUE(sawSections) << "no group of several sections: the section units are not reached";
}

// A scroll bar and a popup menu of two items (the second highlighted) as
// `lf` draws them, for reviewers.
juce::Image StockComponents(juce::LookAndFeel& lf)
{
    juce::Image image(juce::Image::ARGB, 240, 200, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&lf);
    bar.setRangeLimits(0.0, 100.0);
    bar.setCurrentRange(20.0, 30.0);
    bar.setSize(16, 180);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(8, 10);
        bar.paintEntireComponent(g, true);
    }
    bar.setLookAndFeel(nullptr);
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(40, 10);
    lf.drawPopupMenuBackground(g, 190, 70);
    const juce::Rectangle<int> item(0, 6, 190, 28);
    lf.drawPopupMenuItem(g, item, false, true, false, true, false, "Save As...", "", nullptr, nullptr);
    lf.drawPopupMenuItem(g, item.translated(0, 30), false, true, true, false, false, "Export...", "", nullptr,
                         nullptr);
    return image;
}

TEST_F(ControllerStartup, TheEditorsStockComponentsDrawWithTheInstrumentsLookAndFeel)
{
    // Once the editor has opened the display; a popup menu or a scroll bar
    // made then draws with it.
    OpenEditor();
    stubengine::OnMessageThread([&] {
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &JuceKorvaneLib::ALookAndFeel::GetInstance());
        juce::ScrollBar bar(true);
        EXPECT_EQ(&bar.getLookAndFeel(), &JuceKorvaneLib::ALookAndFeel::GetInstance());
    });
    // Side by side for reviewers: the toolkit's own look, then the
    // instrument's with the colours of the built editor's skin.
    stubengine::OnMessageThread([&] {
        juce::LookAndFeel_V4 toolkit;
        juce::Image both(juce::Image::ARGB, 480, 200, true);
        juce::Graphics g(both);
        g.drawImageAt(StockComponents(toolkit), 0, 0);
        g.drawImageAt(StockComponents(juce::LookAndFeel::getDefaultLookAndFeel()), 240, 0);
        Korvane::TestSupport::SaveArtefactPng(both, "screens/testhost_stock_components_lookandfeel.png");
    });
    // The editor closed and opened again: the same look-and-feel.
    const auto* inForce = &JuceKorvaneLib::ALookAndFeel::GetInstance();
    stubengine::OnMessageThread([&] { view->release(); });
    view = nullptr;
    OpenEditor();
    stubengine::OnMessageThread([&] { EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), inForce); });
    // The last instance's end takes it out of force and deletes it, with the
    // images.
    stubengine::OnMessageThread([&] { view->release(); });
    view = nullptr;
    rig->Stop();
    EXPECT_FALSE(JuceKorvaneLib::ALookAndFeel::Exists());
    EXPECT_FALSE(JuceKorvaneLib::KorvaneImageManager::Exists());
}

TEST_F(ControllerStartup, AKeyboardOnTheControllersPortHearsTheInstrumentAtStart)
{
    const auto id = Id("HardwareSendSoftConnect");
    ASSERT_TRUE(id.has_value());
    float value = -1.0f;
    stubengine::OnMessageThread([&] { value = controller->GetFloatParamValue(*id); });
    EXPECT_EQ(value, 1.0f);
}

TEST_F(ControllerStartup, PresetDatabaseInstrumentsFromTheEditorsDescription)
{
    // The product's own description names no database: the instrument itself.
    EXPECT_EQ(controller->GetDatabaseInstrumentIds(), std::vector<int32_t>{66});
    ASSERT_EQ(controller->GetDatabaseInstrumentNames().size(), 1u);

    const std::filesystem::path folder = testhost::MakeTempFolder("database-config");
    struct Case
    {
        const char* what;
        const char* text;  // null: no file
        bool read;
        std::vector<int32_t> ids;
        const char* error;  // the text an unknown name throws with
    };
    const Case cases[] = {
        {"no database element", "<rootnode/>", true, {66}, nullptr},
        {"database without instruments", "<rootnode><database/></rootnode>", true, {66}, nullptr},
        {"named instruments", "<rootnode><database instruments=\"Quirvel V, Quirvel\"/></rootnode>", true, {66, 66},
         nullptr},
        {"an unknown instrument", "<rootnode><database instruments=\"Quirvel V,Nonesuch\"/></rootnode>", true, {},
         "Error: Unknown instrument name 'Nonesuch' in gui xml. "},
        {"no rootnode", "<other/>", false, {66}, nullptr},
        {"no file", nullptr, false, {66}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::filesystem::path file = folder / ("gui" + std::to_string(n++) + ".xml");
        if (c.text != nullptr)
            std::ofstream(file) << c.text;
        std::vector<int32_t> ids{-1};
        bool read = false;
        std::string error;
        stubengine::OnMessageThread([&] {
            try
            {
                read = controller->ReadDatabaseConfig(file.string(), ids);
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
        });
        if (c.error != nullptr)
        {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
            continue;
        }
        EXPECT_TRUE(error.empty()) << c.what << ": " << error;
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(ids, c.ids) << c.what;
    }
    // The browser's database shows the presets of every instrument the node
    // names, and of the instrument itself without a node.
    const struct
    {
        const char* text;
        std::vector<std::string> keys;
    } registered[] = {
        {"<rootnode><database instruments=\"Quirvel V,Orvel V\"/></rootnode>", {"66", "2"}},
        {"<rootnode/>", {"66"}},
    };
    for (const auto& r : registered)
    {
        const std::filesystem::path file = folder / ("gui" + std::to_string(n++) + ".xml");
        std::ofstream(file) << r.text;
        std::vector<std::string> keys;
        bool databaseExisted = false;
        stubengine::OnMessageThread([&] {
            std::vector<int32_t> ids;
            controller->ReadDatabaseConfig(file.string(), ids);
            auto& browser = controller->GetPresetManager()->GetPresetBrowserController();
            auto* index = dynamic_cast<JuceKorvaneLib::PresetDatabaseIndex*>(browser.GetPresetIndex());
            if (index != nullptr)
                keys = index->GetModel().GetProductKeys();
            databaseExisted = browser.DatabaseExisted();
        });
        EXPECT_EQ(keys, r.keys) << r.text;
        // The instance's start made the database file: the new browser is
        // told that it was there.
        EXPECT_TRUE(databaseExisted) << r.text;
    }
    // Presets in a folder that has no database yet: the browser makes the
    // file and is told that there was none. Back in the instance's folder it
    // is told that there was one.
    const std::filesystem::path fresh = testhost::MakeTempFolder("database-new");
    std::filesystem::create_directories(fresh / "preset");
    const std::filesystem::path gui = folder / "gui-fresh.xml";
    std::ofstream(gui) << "<rootnode/>";
    bool freshExisted = true;
    bool madeFresh = false;
    bool backExisted = false;
    stubengine::OnMessageThread([&] {
        Resources& resources = Resources::GetInstance();
        const std::string kept = resources.GetResourcesFolder();
        resources.SetResourcesFolder(fresh.string());
        std::vector<int32_t> ids;
        controller->ReadDatabaseConfig(gui.string(), ids);
        freshExisted = controller->GetPresetManager()->GetPresetBrowserController().DatabaseExisted();
        madeFresh = std::filesystem::exists(fresh / "preset" / "db.db3");
        resources.SetResourcesFolder(kept);
        controller->ReadDatabaseConfig(gui.string(), ids);
        backExisted = controller->GetPresetManager()->GetPresetBrowserController().DatabaseExisted();
    });
    EXPECT_TRUE(madeFresh) << "the presets of that folder went elsewhere";
    EXPECT_FALSE(freshExisted);
    EXPECT_TRUE(backExisted);
    // The instance still browses its presets.
    ASSERT_NE(controller->GetPresetManager(), nullptr);
    EXPECT_NO_THROW(controller->GetPresetManager()->GetPresetBrowserController());
}

// The bundle's mapping description, replaced for one test and put back.
class MappingDescriptionSwap
{
public:
    MappingDescriptionSwap()
        : mFile(std::filesystem::path(Platform::ToNativePath(Korvane::Resources::GetInstance().GetResourcesFolder())) /
                "mapping.pref.xml"),
          mExisted(std::filesystem::exists(mFile))
    {
        if (mExisted)
        {
            std::ifstream in(mFile);
            mKept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ~MappingDescriptionSwap()
    {
        if (mExisted)
            std::ofstream(mFile, std::ios::trunc) << mKept;
        else
            std::filesystem::remove(mFile);
    }
    const std::string& Kept() const { return mKept; }
    void Write(const std::string& text) const { std::ofstream(mFile, std::ios::trunc) << text; }

private:
    std::filesystem::path mFile;
    bool mExisted;
    std::string mKept;
};

// A new instance of the controller started and terminated by the host:
// what its initialize and its terminate answered.
std::pair<Steinberg::tresult, Steinberg::tresult> StartAndEndAnInstance()
{
    auto* other = new QuirvelController();
    Steinberg::tresult started = Steinberg::kResultOk;
    Steinberg::tresult ended = Steinberg::kResultFalse;
    stubengine::OnMessageThread([&] {
        started = other->initialize(nullptr);
        ended = other->terminate();
    });
    other->release();
    return {started, ended};
}

// A mapping description that cannot be read: a new instance does not
// start, and its terminate takes down what it made.
TEST_F(ControllerStartup, AnUnreadableMappingDescriptionStopsTheStart)
{
    const MappingDescriptionSwap swap;
    swap.Write("<rootnode><mapping");
    const auto [started, ended] = StartAndEndAnInstance();
    EXPECT_EQ(started, Steinberg::kResultFalse);
    EXPECT_EQ(ended, Steinberg::kResultOk);
}

// The product's controller noting, as its MIDI managers are made, what the
// start had done by then.
class ManagersWatchingController : public QuirvelController
{
public:
    struct Made
    {
        bool slotBound = false;
        bool presetManager = false;
    };
    std::vector<Made> outputManagers;
    std::vector<Made> keyboardManagers;

    void CreateOutputMidiManager() override
    {
        outputManagers.push_back(Now());
        QuirvelController::CreateOutputMidiManager();
    }
    void CreateOutputHWManager() override
    {
        keyboardManagers.push_back(Now());
        QuirvelController::CreateOutputHWManager();
    }

private:
    Made Now() const { return {GetSlotInstrumentId(0) != 0, GetPresetManager() != nullptr}; }
};

// What an instance's MIDI managers hold once its initialize has answered:
// that answer, the output manager's controller count (none without the
// manager) and whether the keyboard's manager exists; then what its
// terminate answered.
struct ManagersAtStart
{
    Steinberg::tresult started = Steinberg::kResultFalse;
    std::optional<std::size_t> controllers;
    bool keyboard = false;
    Steinberg::tresult ended = Steinberg::kResultFalse;
};

ManagersAtStart StartAndEndLookingAtTheManagers(QuirvelController& instance)
{
    ManagersAtStart seen;
    stubengine::OnMessageThread([&] {
        seen.started = instance.initialize(nullptr);
        if (WrapperLib::OutputMidiManager* out = instance.GetOutputMidiManager())
            seen.controllers = out->GetControllers().size();
        seen.keyboard = instance.GetOutputHWManager() != nullptr;
        seen.ended = instance.terminate();
    });
    return seen;
}

// The output MIDI manager is made first thing, before the preset manager
// and the instrument; the keyboard's manager once the preset manager is
// there, still before the instrument. Neither is made again: the one made
// first reads the controllers file at the end of the start.
TEST_F(ControllerStartup, TheMidiManagersAreMadeBeforeTheInstrumentAndKeptToTheEnd)
{
    auto* other = new ManagersWatchingController();
    const ManagersAtStart seen = StartAndEndLookingAtTheManagers(*other);
    EXPECT_EQ(seen.started, Steinberg::kResultOk);
    ASSERT_EQ(other->outputManagers.size(), 1u);
    EXPECT_FALSE(other->outputManagers[0].presetManager);
    EXPECT_FALSE(other->outputManagers[0].slotBound);
    ASSERT_EQ(other->keyboardManagers.size(), 1u);
    EXPECT_TRUE(other->keyboardManagers[0].presetManager);
    EXPECT_FALSE(other->keyboardManagers[0].slotBound);
    ASSERT_TRUE(seen.controllers.has_value()) << "no output MIDI manager";
    EXPECT_GT(*seen.controllers, 0u) << "the manager made first read the controllers file";
    EXPECT_TRUE(seen.keyboard);
    EXPECT_EQ(seen.ended, Steinberg::kResultOk);
    other->release();
}

// The product's controller whose keyboard integration notes every refresh
// of its browser display.
class KeyboardRefreshWatchingController : public QuirvelController
{
public:
    struct Keyboard : WrapperLib::OutputHWManager
    {
        using OutputHWManager::OutputHWManager;
        std::vector<bool>* refreshes = nullptr;
        void RefreshBrowsingDisplay(bool flag) override
        {
            refreshes->push_back(flag);
            OutputHWManager::RefreshBrowsingDisplay(flag);
        }
    };
    std::vector<bool> refreshes;
    void CreateOutputHWManager() override
    {
        auto keyboard = std::make_unique<Keyboard>(mKeyboardLink.get());
        keyboard->refreshes = &refreshes;
        SetOutputHWManager(std::move(keyboard));
    }
};

// Once the start has set up the MIDI controllers, the keyboard refreshes its
// browser display in full.
TEST_F(ControllerStartup, TheKeyboardRefreshesItsBrowserDisplayOnceTheControllersAreSetUp)
{
    auto* other = new KeyboardRefreshWatchingController();
    Steinberg::tresult started = Steinberg::kResultFalse;
    std::vector<bool> seen;
    stubengine::OnMessageThread([&] {
        started = other->initialize(nullptr);
        seen = other->refreshes;
        other->terminate();
    });
    other->release();
    EXPECT_EQ(started, Steinberg::kResultOk);
    EXPECT_NE(std::find(seen.begin(), seen.end(), true), seen.end()) << "no full refresh at the start";
}

// A start refused after the instrument was read (here by its mapping
// description) leaves both MIDI managers made, the output one without
// controllers yet, and terminate takes the instance down.
TEST_F(ControllerStartup, AStartRefusedAfterTheInstrumentHasItsMidiManagers)
{
    const MappingDescriptionSwap swap;
    swap.Write("<rootnode><mapping");
    auto* other = new QuirvelController();
    const ManagersAtStart seen = StartAndEndLookingAtTheManagers(*other);
    other->release();
    EXPECT_EQ(seen.started, Steinberg::kResultFalse);
    ASSERT_TRUE(seen.controllers.has_value()) << "no output MIDI manager";
    EXPECT_EQ(*seen.controllers, 0u);
    EXPECT_TRUE(seen.keyboard);
    EXPECT_EQ(seen.ended, Steinberg::kResultOk);
}

// The VST2 wrapper starts an instance a second time: the start is refused,
// and the instance goes on with the output MIDI manager it runs with, its
// controllers read, not with a new one that has none.
TEST_F(ControllerStartup, ASecondStartUnderTheVst2WrapperKeepsTheRunningMidiManager)
{
    testhost::HostContext wrapper{"VST2 Wrapper"};
    auto* other = new QuirvelController();
    Steinberg::tresult first = Steinberg::kResultFalse;
    Steinberg::tresult second = Steinberg::kResultOk;
    WrapperLib::OutputMidiManager* before = nullptr;
    WrapperLib::OutputMidiManager* after = nullptr;
    std::size_t controllers = 0;
    stubengine::OnMessageThread([&] {
        first = other->initialize(&wrapper);
        before = other->GetOutputMidiManager();
        second = other->initialize(&wrapper);
        after = other->GetOutputMidiManager();
        if (after != nullptr)
            controllers = after->GetControllers().size();
    });
    EXPECT_EQ(first, Steinberg::kResultOk);
    EXPECT_EQ(second, Steinberg::kResultFalse);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(after, before);
    EXPECT_GT(controllers, 0u);
    stubengine::OnMessageThread([&] {
        EXPECT_EQ(other->terminate(), Steinberg::kResultOk);
        // The refused start registered the instance with the toolkit a
        // second time.
        WrapperLib::BaseController::UnregisterGuiInstance(other);
    });
    other->release();
}

// A default destination with a layout for a MIDI controller: an instance
// starts when the controller configuration declares that controller, and
// refuses to start when it does not.
TEST_F(ControllerStartup, TheMappingLayoutsNameTheConfiguredControllers)
{
    const MappingDescriptionSwap swap;
    const std::string dest = "<dest name=\"Osc1_Param1\"/>";
    const std::size_t at = swap.Kept().find(dest);
    ASSERT_NE(at, std::string::npos) << "the product's mapping description changed";
    const struct
    {
        std::string controller;
        Steinberg::tresult started;
    } cases[] = {{"Tastrel mk3", Steinberg::kResultOk}, {"No Such Keyboard", Steinberg::kResultFalse}};
    for (const auto& c : cases)
    {
        std::string text = swap.Kept();
        text.replace(at, dest.size(),
                     "<dest name=\"Osc1_Param1\"><layout name=\"" + c.controller +
                         "\" param=\"Osc1_Param1\"/></dest>");
        swap.Write(text);
        const auto [started, ended] = StartAndEndAnInstance();
        EXPECT_EQ(started, c.started) << c.controller;
        EXPECT_EQ(ended, Steinberg::kResultOk) << c.controller;
    }
}

TEST_F(ControllerStartup, ReservedParametersAsObjects)
{
    using namespace WrapperLib;
    // A kind the instrument declares and one it does not, in each family.
    const auto undeclared = [&](auto idOf, std::size_t count) -> std::optional<uint32_t> {
        for (uint32_t kind = 0; kind < count; ++kind)
            if (!(controller->*idOf)(kind, 0))
                return kind;
        return std::nullopt;
    };
    const uint32_t guiSize = *ReservedKindOf(kSlotReservedParamNames, "GUI Size");
    const uint32_t midiChannel = *ReservedKindOf(kReservedInternalParamNames, "MIDI Channel");
    ASSERT_NE(controller->GetReservedSlotParam(guiSize, 0), nullptr);
    EXPECT_EQ(controller->GetReservedSlotParam(guiSize, 3), nullptr) << "slot 3 does not exist";
    EXPECT_TRUE(controller->HasReservedInternalParam(midiChannel, 0));
    EXPECT_FALSE(controller->HasReservedInternalParam(kReservedInternalParamCount, 0));
    EXPECT_FALSE(controller->HasReservedVstParam(0, 3));

    if (const auto kind = undeclared(&BaseController::GetReservedSlotParamId, kSlotReservedParamCount))
    {
        EXPECT_EQ(controller->GetReservedSlotParam(*kind, 0), nullptr);
    }
    struct Missing
    {
        std::optional<uint32_t> kind;
        std::string expected;
        bool vst;
    };
    // Slot 1 holds no instrument: none of its reserved parameters exists.
    const std::optional<uint32_t> internalKind = midiChannel;
    const std::optional<uint32_t> vstKind = 0;
    for (const Missing& m :
         {Missing{internalKind,
                  internalKind ? "ParamInterface for reserved internal " +
                                     std::string(kReservedInternalParamNames[*internalKind]) + " not found"
                               : std::string(),
                  false},
          Missing{vstKind,
                  vstKind ? "ParamInterface for reserved vst " + std::string(kReservedVstParamNames[*vstKind]) +
                                " not found"
                          : std::string(),
                  true}})
    {
        if (!m.kind)
            continue;
        try
        {
            if (m.vst)
                controller->GetReservedVstParam(*m.kind, 1);
            else
                controller->GetReservedInternalParam(*m.kind, 1);
            ADD_FAILURE() << "no error for " << m.expected;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_EQ(std::string(e.what()), m.expected);
        }
    }

    // An action follows a reserved parameter until it is taken off it.
    Follower follower;
    const uint32_t id = *controller->GetReservedInternalParamId(midiChannel, 0);
    stubengine::OnMessageThread([&] {
        EXPECT_TRUE(controller->AddActionOnReservedInternalParam(midiChannel, 0, follower));
        EXPECT_FALSE(controller->AddActionOnReservedSlotParam(guiSize, 3, follower));
        WrapperLib::ParamValue v(0.5f);
        controller->SetParamValue(WrapperLib::kInternal, id, v);
    });
    EXPECT_EQ(follower.heard, 1);
    stubengine::OnMessageThread([&] {
        EXPECT_TRUE(controller->RemoveListenerFromReservedInternalParam(midiChannel, 0, follower));
        WrapperLib::ParamValue v(0.0f);
        controller->SetParamValue(WrapperLib::kInternal, id, v);
    });
    EXPECT_EQ(follower.heard, 1) << "heard after it was taken off";
}

TEST_F(ControllerStartup, ARateChosenWhileTheEditorIsOpenIsSaidAtOnce)
{
    testhost::HostEdits host;
    ASSERT_EQ(controller->setComponentHandler(&host), Steinberg::kResultOk);
    OpenEditor();
    // The editor says it (its message popup or its notification line) and
    // the host is asked to read the latency again, at once, not at the next
    // opening of an editor.
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512,
                                       2.0 * controller->GetMaxSampleRate()};
    controller->setActive(false);
    ASSERT_EQ(controller->setupProcessing(setup), Steinberg::kResultOk);
    EXPECT_FALSE(controller->IsSampleRateSupported());
    EXPECT_TRUE(WaitFor([&] { return host.Restarts(Steinberg::Vst::kLatencyChanged) >= 1; }, 10s))
        << "the open editor was not told that the rate is not supported";
    setup.sampleRate = 48000.0;
    ASSERT_EQ(controller->setupProcessing(setup), Steinberg::kResultOk);
    controller->setActive(true);
    stubengine::OnMessageThread([&] { view->release(); });
    view = nullptr;
    controller->setComponentHandler(nullptr);
}

// An installation that lost the controller keyboard's output library starts
// all the same and leaves the first editor the task of telling the user
// (through the preset browser, which this stub GUI does not have); the
// library of this system's installation is found and nothing is left.
TEST_F(ControllerStartup, AMissingKeyboardOutputLibraryIsLeftForTheFirstEditorToTell)
{
    const Platform::SimulatedMidiOutputLibrary absent;
    for (const bool lost : {true, false})
    {
        SCOPED_TRACE(lost ? "library lost" : "library found");
        if (view != nullptr)
            stubengine::OnMessageThread([&] { view->release(); });
        view = nullptr;
        rig.reset();
        if (lost)
            Platform::SetSimulatedMidiOutputLibrary(&absent);
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        const bool started = rig->Start(48000.0, 512);
        Platform::SetSimulatedMidiOutputLibrary(nullptr);
        ASSERT_TRUE(started);
        ASSERT_NE(controller->GetOutputMidiManager(), nullptr);
        EXPECT_EQ(controller->GetQueuedEditorActionCount(), lost ? 1u : 0u);
        ASSERT_NO_FATAL_FAILURE(OpenEditor());
        EXPECT_EQ(controller->GetQueuedEditorActionCount(), 0u) << "the editor left its task waiting";
    }
}

TEST_F(ControllerStartup, TheBuiltEditorTakesTheKeyboardFocus)
{
    OpenEditor();
    bool attached = false;
    stubengine::OnMessageThread([&] {
        window = std::make_unique<juce::Component>("host window");
        window->setSize(1200, 800);
        window->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        window->setVisible(true);
        attached = view->attached(window->getWindowHandle(), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                   Steinberg::kResultTrue;
    });
    ASSERT_TRUE(attached);
    const auto focusInEditor = [&] {
        bool inside = false;
        stubengine::OnMessageThread([&] {
            // The view that holds the editor's component and handles its keys.
            juce::Component* editor = controller->GetPlugView();
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            inside = editor != nullptr && focused != nullptr && (focused == editor || editor->isParentOf(focused));
        });
        return inside;
    };
    EXPECT_TRUE(WaitFor(focusInEditor, 10s)) << "the editor never took the keyboard focus";
    stubengine::OnMessageThread([&] { view->removed(); });
}

// The model of a linked unit is chosen on the synchronisation's task; the
// open editor takes that model's skin on the message thread, after what that
// thread is busy with, never on the task itself.
TEST_F(ControllerStartup, AModelSkinChosenOffTheMessageThreadReachesTheEditorOnIt)
{
    OpenEditor();
    bool attached = false;
    stubengine::OnMessageThread([&] {
        window = std::make_unique<juce::Component>("host window");
        window->setSize(1200, 800);
        window->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        window->setVisible(true);
        attached = view->attached(window->getWindowHandle(), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                   Steinberg::kResultTrue;
    });
    ASSERT_TRUE(attached);
    // Read on the message thread: the skin the instance keeps and the one the
    // editor's builder shows.
    const auto skins = [&] {
        std::string stored, shown;
        stubengine::OnMessageThread([&] {
            controller->GetPresetManager()->GetStringMacro("__SKIN__", stored, 0);
            if (WrapperLib::GuiBuilder* builder = controller->GetUIBuilder())
                shown = builder->GetShared().mCurrentSkin;
        });
        return stored + "/" + shown;
    };
    ASSERT_TRUE(WaitFor([&] { return skins() == "qv-37/qv-37"; }, 20s)) << skins();

    std::string whileBusy;
    stubengine::OnMessageThread([&] {
        std::thread task([&] { controller->GetModelSkinSelector()(1); });
        task.join();
        std::string stored;
        controller->GetPresetManager()->GetStringMacro("__SKIN__", stored, 0);
        whileBusy = stored + "/" + controller->GetUIBuilder()->GetShared().mCurrentSkin;
    });
    EXPECT_EQ(whileBusy, "qv-37/qv-37") << "the skin was changed on the task's thread";
    EXPECT_TRUE(WaitFor([&] { return skins() == "qv-49/qv-49"; }, 20s)) << skins();
    stubengine::OnMessageThread([&] { view->removed(); });
}

} // namespace
