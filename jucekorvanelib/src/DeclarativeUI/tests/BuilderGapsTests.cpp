// The builder's remaining services: the preset manager's built-in constants,
// the MIDI assignment check at construction, skin display names, the
// path-case check of GUI files, the menu font and the view component's mark
// during a resolution change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/IBrowserInstrumentList.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/help/MessageManager.h"

namespace BuilderTest {
namespace {

// Everything except the sound design switch is left to IPresetManager's own behaviour. That makes
// this class serve also as the manager that keeps no GUI macros in the macro test below.
class SoundDesignPresets : public IPresetManager
{
public:
    SoundDesignPresets() : IPresetManager(nullptr) {}
    bool IsSoundDesignMode() override { return soundDesign; }
    bool soundDesign = false;
};

// A preset manager that keeps the GUI macros of its slots.
class MacroPresets : public IPresetManager
{
public:
    MacroPresets() : IPresetManager(nullptr) {}
    bool GetStringMacro(const std::string& name, std::string& out, uint32_t slot) override
    {
        // Name and slot form the key together, so the same macro in two slots is two entries. On a
        // miss `out` is left as the caller had it, and only the result tells that nothing was
        // found.
        const auto it = texts.find({name, slot});
        if (it == texts.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetDoubleMacro(const std::string& name, double& out, uint32_t slot) override
    {
        const auto it = numbers.find({name, slot});
        if (it == numbers.end())
            return false;
        out = it->second;
        return true;
    }
    // The unnamed bool is ignored here: an existing value is replaced whatever the caller passes.
    // The double version below does the same.
    void SetStringMacro(const std::string& name, const std::string& value, bool, uint32_t slot) override
    {
        texts[{name, slot}] = value;
    }
    void SetDoubleMacro(const std::string& name, double value, bool, uint32_t slot) override
    {
        numbers[{name, slot}] = value;
    }
    // Only this call lowers the flag, so a test that raises it and then finds it down knows that
    // the builder called here.
    void ClearRebuildPending() override { rebuildPending = false; }
    std::map<std::pair<std::string, uint32_t>, std::string> texts;
    std::map<std::pair<std::string, uint32_t>, double> numbers;
    bool rebuildPending = false;
};

// A browser controller that shows the given instrument keys.
class KeyedBrowser : public PresetBrowserController, public IPresetBrowserController
{
public:
    KeyedBrowser(IPresetManager& m, std::vector<std::string> keys)
        : PresetBrowserController("", &m), mKeys(std::move(keys))
    {
    }
    // The one answer the tests depend on. The other overrides satisfy the interface with empty
    // results, false, or -1 for no current entry.
    std::vector<std::string> GetInstrumentKeys() const override { return mKeys; }
    std::vector<PresetDataId> GetResultList() const override { return {}; }
    int32_t GetCurrentIndex() const override { return -1; }
    PresetDataId GetCurrentPresetId() const override { return {}; }
    IPlaylistAccess* GetPlaylistController() override { return nullptr; }
    bool LoadPreset(int32_t) override { return false; }
    bool LoadPresetFromPath(int32_t, int32_t, const std::string&, int32_t) override { return false; }
    bool PresetExists(const std::string&) override { return false; }
    bool BankExists(const std::string&) override { return false; }
    std::vector<PresetCandidate> FindPresetsByName(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompletePresetNames(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompleteBankNames(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompleteInstrumentNames(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t, const std::string&, int32_t, const std::string&,
                                                        int32_t, const std::string&, const std::vector<std::string>&,
                                                        bool) const override
    {
        return {};
    }
    bool DeleteUserBank(const std::string&) override { return false; }
    void TriggerToolbarSave(int32_t) override {}

private:
    std::vector<std::string> mKeys;
};

// A product's browser controller that tells its instruments through the
// builder's small interface only.
class InstrumentListBrowser : public PresetBrowserController, public IBrowserInstrumentList
{
public:
    InstrumentListBrowser(IPresetManager& m, std::vector<std::string> names)
        : PresetBrowserController("", &m), mNames(std::move(names))
    {
    }
    std::vector<std::string> GetInstrumentKeys() const override { return mNames; }

private:
    std::vector<std::string> mNames;
};

// Accepts exactly one pair of table sizes, so a test decides through the constructor arguments
// whether a builder made with it passes its configuration check.
class MidiTables : public BasicMidiAssignmentManager
{
public:
    MidiTables(int32_t channels, int32_t controllers) : mChannels(channels), mControllers(controllers) {}
    bool CheckConfiguration(int32_t channels, int32_t controllers) const override
    {
        return channels == mChannels && controllers == mControllers;
    }

private:
    int32_t mChannels, mControllers;
};

class BuilderGapsTest : public BuilderFixture
{
protected:
    // Reads the table of the current builder, so after NewBuilder() it no longer sees the previous
    // one's constants. A missing name gives -1.0, which cannot be mistaken for a real result here
    // because the expected counts and flags are all zero or more.
    double Numeric(const std::string& name) const
    {
        const auto& table = builder->GetShared().mNumericConstants;
        const auto it = table.find(name);
        return it == table.end() ? -1.0 : it->second;
    }
};

// The smallest GUI that builds. Tests that only look at what the builder enters by itself use it,
// so no widget can influence the result.
const char* kMinimal = R"(<rootnode><components/></rootnode>)";

}  // namespace

// Four builds share one preset manager while one condition changes at a time: no browser, a
// browser with four keys, an editor index other than 0, and a constant entered in advance. Each
// later build needs a new builder, because constants already in the table are kept, and each new
// builder must be given the preset manager again before Build.
TEST_F(BuilderGapsTest, PresetManagerConstants)
{
    SoundDesignPresets presets;
    builder->GetShared().mPresetManager = &presets;
    // Without a browser: no instrument counts.
    ASSERT_TRUE(Build(kMinimal)) << Error();
    // -1.0 means that the constant is absent, not that it was counted as zero. SOUND_DESIGN_MODE
    // needs no browser and is entered all the same.
    EXPECT_EQ(Numeric("INSTRUMENTS_NB"), -1.0);
    EXPECT_EQ(Numeric("SOUND_DESIGN_MODE"), 0.0);

    presets.soundDesign = true;
    // The preset manager takes ownership of the browser, so it stays in place for the remaining
    // builds of this test.
    presets.SetPresetBrowserController(std::make_unique<KeyedBrowser>(
        presets, std::vector<std::string>{"5", "12", "5", "0"}));
    NewBuilder();
    builder->GetShared().mPresetManager = &presets;
    ASSERT_TRUE(Build(kMinimal)) << Error();
    // One more than the number of keys: the four keys give 5. The repeated "5" counts again here,
    // while the variations below count distinct numbers.
    EXPECT_EQ(Numeric("INSTRUMENTS_NB"), 5.0);
    EXPECT_EQ(Numeric("VARIATIONS_NB"), 3.0);  // 0, 5 and 12
    EXPECT_EQ(Numeric("SOUND_DESIGN_MODE"), 1.0);

    // Only the main editor counts instruments; a value entered beforehand stays.
    NewBuilder(1);
    // The browser with its four keys is still attached, so the missing count can only come from
    // the editor index 1.
    builder->GetShared().mPresetManager = &presets;
    ASSERT_TRUE(Build(kMinimal)) << Error();
    EXPECT_EQ(Numeric("INSTRUMENTS_NB"), -1.0);
    NewBuilder();
    builder->GetShared().mPresetManager = &presets;
    // 9 differs from the 5 that the four keys would give, so the check below fails if the build
    // overwrites the entry.
    builder->GetShared().mNumericConstants["INSTRUMENTS_NB"] = 9;
    ASSERT_TRUE(Build(kMinimal)) << Error();
    EXPECT_EQ(Numeric("INSTRUMENTS_NB"), 9.0);
}

// The builder's GUI macros go to the preset manager it was made with, per
// slot; the preset manager interface itself keeps none. A build clears the
// preset manager's rebuild flag.
TEST_F(BuilderGapsTest, GuiMacrosLiveInTheBuildersPresetManager)
{
    MacroPresets keeping;
    SoundDesignPresets plain;
    for (IPresetManager* presets : {static_cast<IPresetManager*>(&keeping), static_cast<IPresetManager*>(&plain)}) {
        // Doubles as the expected result: the same calls must succeed with the keeping manager and
        // find nothing with the plain one.
        const bool keeps = presets == &keeping;
        SCOPED_TRACE(keeps ? "keeping" : "plain");
        // The old builder goes first. Assigning directly would construct the new builder while the
        // old one still exists on the same root component.
        builder.reset();
        builder = std::make_unique<TestBuilder>(presets, root.get(), 0);
        builder->SetStringMacro("__SKIN__", "Dark", true, 1);
        builder->SetDoubleMacro("__SIZE__", 2.0, true, 1);
        std::string text;
        double number = 0.0;
        EXPECT_EQ(builder->GetStringMacro("__SKIN__", text, 1), keeps);
        // With the plain manager the text must still be empty, so a failed lookup may not write to
        // its output. The number is checked the same way.
        EXPECT_EQ(text, keeps ? "Dark" : "");
        EXPECT_EQ(builder->GetDoubleMacro("__SIZE__", number, 1), keeps);
        EXPECT_EQ(number, keeps ? 2.0 : 0.0);
        // Only slot 1 was written, so slot 0 must be empty with both managers. This fails if the
        // builder drops the slot on the way.
        EXPECT_FALSE(builder->GetStringMacro("__SKIN__", text, 0));
    }

    builder.reset();
    builder = std::make_unique<TestBuilder>(&keeping, root.get(), 0);
    // Raised after the builder is constructed, so that only the build itself can be what clears
    // it.
    keeping.rebuildPending = true;
    ASSERT_TRUE(Build(kMinimal)) << Error();
    EXPECT_FALSE(keeping.rebuildPending);
}

// The instrument counts from a browser controller that only has the
// builder's interface: names without leading digits count as variation 0.
TEST_F(BuilderGapsTest, InstrumentCountsFromTheBrowsersInstrumentList)
{
    struct Case
    {
        std::vector<std::string> names;
        double instruments;
        double variations;
    };
    // Instruments are the number of names plus one, so the empty list gives 1. Variations are the
    // distinct leading numbers together with 0: "3", "7x", "Quirvel" and "3" give 3, 7, 0 and 3,
    // which is three different values, and the empty list still has the 0.
    const Case cases[] = {
        {{"Quirvel V"}, 2.0, 1.0},
        {{"3", "7x", "Quirvel", "3"}, 5.0, 3.0},  // 0, 3 and 7
        {{}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.size());
        SoundDesignPresets presets;
        presets.SetPresetBrowserController(std::make_unique<InstrumentListBrowser>(presets, c.names));
        NewBuilder();
        builder->GetShared().mPresetManager = &presets;
        ASSERT_TRUE(Build(kMinimal)) << Error();
        EXPECT_EQ(Numeric("INSTRUMENTS_NB"), c.instruments);
        EXPECT_EQ(Numeric("VARIATIONS_NB"), c.variations);
        // The preset manager is local to this pass of the loop and the builder's shared state
        // points to it, so the builder has to be destroyed first.
        builder.reset();
    }
}

TEST_F(BuilderGapsTest, MidiAssignmentTablesMustMatch)
{
    MidiTables right(16, 130);
    MidiTables wrong(16, 128);
    // A component apart from the fixture's root, so that these extra builders don't work on the
    // same one as the fixture's builder.
    SmartComponent other("other");
    other.setSize(100, 100);
    EXPECT_EQ(ErrorOf([&] { TestBuilder b(&macros, &other, 0, &right); }), "no error");
    // The channel counts agree and only the controller count differs, 128 against 130, so one
    // wrong value is enough for the constructor to refuse the manager.
    EXPECT_EQ(ErrorOf([&] { TestBuilder b(&macros, &other, 0, &wrong); }),
              "MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side");
    TestBuilder kept(&macros, &other, 0, &right);
    EXPECT_EQ(kept.GetMidiAssignmentManager(), &right);
}

// Every MIDI-learnable widget of the build keeps the builder's assignment
// manager with the parameter it binds; a builder without one gives none.
TEST_F(BuilderGapsTest, MidiLearnableWidgetsKeepTheBuildersManager)
{
    MidiTables manager(16, 130);
    const char* gui = R"(<rootnode><components>
        <ibutton title="b" x="0" y="0" w="10" h="10" param="Cut"/></components></rootnode>)";
    // The second pass gives a null manager. The cast is needed because both list elements must
    // have the same pointer type.
    for (MidiTables* given : {&manager, static_cast<MidiTables*>(nullptr)}) {
        SCOPED_TRACE(given != nullptr ? "with a manager" : "without");
        // The builder is released before the root it works on is replaced. The new root keeps the
        // button "b" of the first pass out of the second.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 600);
        builder = std::make_unique<TestBuilder>(&macros, root.get(), 0, given);
        // The widget binds by the name "Cut" while the assignment is asked for by the id 4, so
        // this line connects the two.
        builder->AddParam(4, "Cut", {"Off", "On"}, 0.0f);
        ASSERT_TRUE(Build(gui)) << Error();
        auto* button = dynamic_cast<IButton*>(Comp("b"));
        ASSERT_NE(button, nullptr);
        // Converted to the interface type for the comparison with the widget's pointer; a null
        // pointer stays null through the conversion.
        const IMidiAssignmentManager* expected = given;
        EXPECT_EQ(button->GetMidiAssignable(4).manager, expected);
        // The component is filled in even without a manager, so a null manager does not mean an
        // empty record.
        EXPECT_EQ(button->GetMidiAssignable(4).component, button);
    }
    // The manager is a local of this test, so the last builder is destroyed while it still exists.
    builder.reset();
}

TEST_F(BuilderGapsTest, SkinDisplayNames)
{
    // The skin files have to exist before Build, which fills the skin list from them. The name
    // comes from the file name without its extension, and a skin without display-name shows that
    // name, as "light" does.
    folder->Write("gui_xml/skins/dark.xml", R"(<rootnode><skin display-name="Night Mode"/></rootnode>)");
    folder->Write("gui_xml/skins/light.xml", R"(<rootnode><skin/></rootnode>)");
    ASSERT_TRUE(Build(R"(<rootnode><components/></rootnode>)")) << Error();
    const auto& skins = builder->GetShared().mSkins;
    ASSERT_EQ(skins.size(), 2u);
    EXPECT_EQ(skins[0].name, "dark");
    EXPECT_EQ(skins[0].displayName, "Night Mode");
    EXPECT_EQ(skins[1].displayName, "light");
}

TEST_F(BuilderGapsTest, GuiFileNamesWithAnotherCaseAreRefusedWhileChecking)
{
    folder->Write("Upper_gui.xml", Placed(kMinimal));
    const std::string wrongCase = folder->Path("upper_gui.xml");
    KorvaneImageManager& images = KorvaneImageManager::GetInstance();
    // The image manager is a singleton that outlives the test. It is reset and enabled for the
    // case check, then disabled and reset at the end so that later tests don't inherit the
    // setting.
    images.Reset();
    images.SetEnabled(true);
    EXPECT_FALSE(builder->BuildUI(wrongCase, "", "", false, nullptr));
    EXPECT_NE(Error().find("upper_gui.xml"), std::string::npos) << Error();
    NewBuilder();
    EXPECT_TRUE(builder->BuildUI(folder->Path("Upper_gui.xml"), "", "", false, nullptr)) << Error();
    images.SetEnabled(false);
    images.Reset();
}

TEST_F(BuilderGapsTest, ResolutionChangeScalesTheMenuFontAndMarksTheView)
{
    ALookAndFeel& lf = ALookAndFeel::GetInstance();
    // The font height at full size, taken before this test's builder exists. The 50% resolution
    // must give half of it and the 100% resolution the same height again.
    const float base = lf.CreatePopupMenuFont().getHeight();
    ViewComp view("View Component");
    view.setBounds(0, 0, 400, 300);
    BaseView base_view(nullptr, &view, true);
    // Unlike either resolution, 300x200 or 600x400, so each change really resizes the base view.
    base_view.setBounds(0, 0, 1000, 600);
    view.AttachToBaseView(&base_view);
    TestBuilder b(&macros, &view, 0);
    folder->Write("v_gui.xml", Placed(R"(<rootnode><resolutions><r name="50%" w="300" h="200"/><r name="100%" w="600" h="400"/>
        </resolutions><components/></rootnode>)"));
    ASSERT_TRUE(b.BuildUI(folder->Path("v_gui.xml"), "", "", false, nullptr)) << b.GetLastError();

    // The base view takes the final size once, after the change.
    std::vector<juce::Rectangle<int>> seen;
    struct Watch : juce::ComponentListener
    {
        std::vector<juce::Rectangle<int>>& out;
        bool* marked;
        ViewComp* v;
        Watch(std::vector<juce::Rectangle<int>>& o, ViewComp* view) : out(o), marked(nullptr), v(view) {}
        // JUCE calls this from within the bounds change, so the mark is checked at that very
        // moment: it must already be down when the base view takes its new size.
        void componentMovedOrResized(juce::Component& c, bool, bool) override
        {
            out.push_back(c.getBounds());
            EXPECT_FALSE(v->IsResolutionChanging());
        }
    } watch(seen, &view);
    // While the window resizers hear of the change, the mark is up and the
    // base view keeps its old size.
    struct Resizer : juce::Component, IWindowResizer
    {
        ViewComp& v;
        BaseView& bv;
        int calls = 0;
        // Must be set to the base view's current width before each SetResolution, since the
        // callback compares against it.
        int widthBefore = 0;
        Resizer(ViewComp& view, BaseView& baseView) : v(view), bv(baseView) {}
        void OnResolutionChanged() override
        {
            ++calls;
            EXPECT_TRUE(v.IsResolutionChanging());
            EXPECT_EQ(bv.getWidth(), widthBefore);
        }
    } resizer(view, base_view);
    b.AddWindowResizer(&resizer);
    // Added only after the build, so sizes set while building are not observed.
    base_view.addComponentListener(&watch);
    resizer.widthBefore = base_view.getWidth();
    // Guards the test itself: with a starting width of 300, the callback could not tell the old
    // size from the new one.
    ASSERT_NE(resizer.widthBefore, 300);
    b.SetResolution("50%");
    EXPECT_EQ(resizer.calls, 1);
    // The listener is destroyed before the base view at the end of the test, so it must be
    // unregistered. The second change below is therefore checked by the resizer alone.
    base_view.removeComponentListener(&watch);
    EXPECT_FALSE(view.IsResolutionChanging());
    EXPECT_EQ(base_view.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    EXPECT_FLOAT_EQ(lf.getPopupMenuFont().getHeight(), base * 0.5f);
    resizer.widthBefore = 300;
    b.SetResolution("100%");
    EXPECT_EQ(base_view.getWidth(), 600);
    EXPECT_FLOAT_EQ(lf.getPopupMenuFont().getHeight(), base);
    // The base view was declared after the view and is destroyed first, so the link is ended while
    // both still exist.
    view.AttachToBaseView(nullptr);
}

TEST_F(BuilderGapsTest, ABuilderFindsTheSharedImagesBesideTheResources)
{
    // The empty image only serves to make the Shared folder exist next to res.
    folder->Write("Shared/knob.png", "");
    folder->Write("res/v_gui.xml", kMinimal);
    // The path has to be known before NewBuilder(), because the shared folder is already expected
    // once the builder is constructed, without any build.
    Korvane::Resources::GetInstance().AddNewResourcesPath(folder->Path("res/"));
    NewBuilder();
    const std::string shared = KorvaneImageManager::GetInstance().GetSharedFolder();
    ASSERT_FALSE(shared.empty());
    // Compares the folders themselves and not their spelling, so separators or ".." in the found
    // path don't matter. Both folders must exist for this.
    EXPECT_TRUE(std::filesystem::equivalent(Korvane::Platform::ToNativePath(shared), folder->Path("Shared")));
}

// With no shared folder anywhere, the last candidate is still the one beside
// the resources folder, not one a level further up.
TEST_F(BuilderGapsTest, WithoutASharedFolderTheLastCandidateIsBesideTheResources)
{
    folder->Write("res/v_gui.xml", kMinimal);
    Korvane::Resources::GetInstance().AddNewResourcesPath(folder->Path("res/"));
    NewBuilder();
    const std::string shared = KorvaneImageManager::GetInstance().GetSharedFolder();
    ASSERT_FALSE(std::filesystem::exists(Korvane::Platform::ToNativePath(shared))) << shared;
    // The folder doesn't exist, so the paths can't be compared as file system entries.
    // weakly_canonical resolves the part that exists and normalises the rest, which makes the two
    // spellings comparable.
    EXPECT_EQ(std::filesystem::weakly_canonical(Korvane::Platform::ToNativePath(shared)),
              std::filesystem::weakly_canonical(folder->Path("Shared")));
}

TEST_F(BuilderGapsTest, TheMessageManagerDrawsInTheEditorsRenderContext)
{
    ViewComp view("View Component");
    view.setBounds(0, 0, 600, 400);
    TestBuilder b(&macros, &view, 0);
    // Set before the build that creates the message manager, which is expected to carry the flag
    // afterwards.
    b.GetShared().mHosted = true;
    folder->Write("v_gui.xml", Placed(R"(<rootnode><sharedcomponents><messagemanager/></sharedcomponents>
        <components/></rootnode>)"));
    ASSERT_TRUE(b.BuildUI(folder->Path("v_gui.xml"), "", "", false, nullptr)) << b.GetLastError();
    // The element has no title, yet it is registered under the fixed name "Message Manager".
    auto* manager = dynamic_cast<MessageManager*>(b.GetShared().mComponents.at("Message Manager"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetRenderContext(), view.GetRenderContext());
    // Without this check, two null contexts would pass the comparison above.
    EXPECT_NE(manager->GetRenderContext(), nullptr);
    EXPECT_TRUE(manager->mHosted);
}

TEST_F(BuilderGapsTest, AnUnfoldedEditorStaysUnfoldedAtEveryResolution)
{
    ViewComp view("View Component");
    view.setBounds(0, 0, 600, 400);
    auto b = std::make_unique<TestBuilder>(&macros, &view, 0);
    folder->Write("v_gui.xml", Placed(R"(<rootnode><resolutions><r name="50%" w="300" h="200"/>
        <r name="100%" w="600" h="400"/></resolutions><components>
        <windowresizerbutton title="Unfold" w="20" h="20" height-resize="100"/></components></rootnode>)"));
    ASSERT_TRUE(b->BuildUI(folder->Path("v_gui.xml"), "", "", false, nullptr)) << b->GetLastError();
    b->SetResolution("100%");
    auto* unfold = dynamic_cast<Button*>(view.GetChild("Unfold", true));
    ASSERT_NE(unfold, nullptr);
    unfold->SetToggleState(true);
    // The full height of 400 plus the button's height-resize of 100.
    ASSERT_EQ(view.GetRequestedHeight(), 500);
    // The new resolution's size, and the unfolded part at its scale.
    b->SetResolution("50%");
    EXPECT_EQ(view.getWidth(), 300);
    // The 200 of the new resolution plus half of the 100, since the extra part shrinks to 50% as
    // well. The button stays toggled on throughout.
    EXPECT_EQ(view.GetRequestedHeight(), 250);
    unfold->SetToggleState(false);
    // Folding at 50% must take away the scaled 50, not the original 100, which would leave 150.
    EXPECT_EQ(view.GetRequestedHeight(), 200);
    b->SetResolution("100%");
    EXPECT_EQ(view.GetRequestedHeight(), 400);
    // A button deleted before its builder hears of no later change.
    view.DeleteAllChildren();
    // The builder outlives the button here, so this change fails if the builder still calls the
    // deleted button. The height is the plain 200 of the resolution.
    b->SetResolution("50%");
    EXPECT_EQ(view.GetRequestedHeight(), 200);
}

}  // namespace BuilderTest

namespace BuilderTest {

TEST_F(BuilderGapsTest, SampleMemoryFoundByIndex)
{
    // Stand-in memories: the hook reads the index from the object it is given.
    struct Memory
    {
        int32_t index;
    };
    Memory memories[] = {{4}, {7}, {7}};
    // The result is never a real MultiSampleMemory. It serves as an address to compare, and the
    // hook below casts it back to Memory before reading it.
    auto asMemory = [](Memory& m) { return reinterpret_cast<MultiSampleMemory*>(&m); };
    for (Memory& m : memories)
        builder->GetShared().mSampleMemories.push_back(asMemory(m));
    WidgetTest::XmlNodes nodes;
    // The hook belongs to the UIBuilder class and not to one builder, so it stays set for later
    // tests until it is cleared at the end.
    UIBuilder::SampleMemoryIndex() = [](const MultiSampleMemory* m) {
        return reinterpret_cast<const Memory*>(m)->index;
    };
    builder->GetShared().mStyles["viewer"] = nodes.Node(R"(<s memory-index="7"/>)");
    EXPECT_EQ(builder->FindMemoryByIndex(nodes.Node(R"(<v memory-index="4"/>)")), asMemory(memories[0]));
    // The first of two with one index; the style gives the index too.
    EXPECT_EQ(builder->FindMemoryByIndex(nodes.Node(R"(<v predefined-style="viewer"/>)")), asMemory(memories[1]));
    // An index that no memory has gives null, whereas a node that has no index, neither its own
    // nor from a style, is an error that names the element.
    EXPECT_EQ(builder->FindMemoryByIndex(nodes.Node(R"(<v memory-index="9"/>)")), nullptr);
    EXPECT_EQ(ErrorOf([&] { builder->FindMemoryByIndex(nodes.Node(R"(<v/>)")); }),
              "v: Attribute (memory-index) required not defined");
    // Clears the hook for later tests and prepares the last check: index 4 was found above, but
    // without the hook no index can be read, so the lookup gives null.
    UIBuilder::SampleMemoryIndex() = nullptr;
    EXPECT_EQ(builder->FindMemoryByIndex(nodes.Node(R"(<v memory-index="4"/>)")), nullptr);
}

}  // namespace BuilderTest
