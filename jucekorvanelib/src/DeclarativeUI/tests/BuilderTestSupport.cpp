/*
 * Backs tests that build a GUI from an XML string without a host. Set-up makes a temporary folder,
 * registers it as a resources path and creates a root component with a builder on it. A build
 * fills in missing positions, writes the text to the main file there and hands its path to the
 * builder. Controllers the builder creates work directly on parameter states it stores, so a test
 * can change a state and read back what widgets wrote. Parameters belong to one builder, while the
 * macro store belongs to the fixture and outlives a builder change.
 */
#include "BuilderTestSupport.h"

#include <atomic>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "jucekorvanelib/Preset/PresetRegistration.h"
#include "jucekorvanelib/actions/ActionRegistration.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"
#include "jucekorvanelib/widgets/combobox/ComboboxRegistration.h"
#include "jucekorvanelib/widgets/lists/ListRegistration.h"
#include "jucekorvanelib/widgets/displays/DisplayRegistration.h"
#include "jucekorvanelib/widgets/functions/FunctionRegistration.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorRegistration.h"
#include "jucekorvanelib/widgets/eqscreens/EqScreenRegistration.h"
#include "jucekorvanelib/widgets/debug/DebugViewRegistration.h"
#include "jucekorvanelib/widgets/help/HelpRegistration.h"
#include "jucekorvanelib/widgets/midiconfig/MidiConfigRegistration.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardRegistration.h"
#include "jucekorvanelib/widgets/knobs/KnobRegistration.h"
#include "jucekorvanelib/widgets/pads/PadRegistration.h"
#include "jucekorvanelib/widgets/visuals/VisualRegistration.h"
#include "jucekorvanelib/widgets/highlight/HighlightRegistration.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreenRegistration.h"
#include "jucekorvanelib/widgets/rulers/RulerRegistration.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBRegistration.h"
#include "jucekorvanelib/widgets/spectrum/SpectrumRegistration.h"
#include "jucekorvanelib/widgets/decor/DecorRegistration.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeRegistration.h"
#include "jucekorvanelib/widgets/layout/LayoutRegistration.h"
#include "jucekorvanelib/widgets/panels/PanelRegistration.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"
#include "jucekorvanelib/widgets/modulation/ModulationRegistration.h"
#include "jucekorvanelib/widgets/steps/StepsRegistration.h"
#include "jucekorvanelib/widgets/text/TextRegistration.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetBrowserRegistration.h"
#include "jucekorvanelib/widgets/presetsave/PresetSaveRegistration.h"
#include "jucekorvanelib/widgets/presettoolbar/PresetToolbarRegistration.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsRegistration.h"
#include "jucekorvanelib/dialogs/DialogRegistration.h"
#include "jucekorvanelib/dialogs/PopupRegistration.h"
#include "jucekorvanelib/Tutorials/TutorialRegistration.h"

namespace BuilderTest {

// The process id keeps parallel test processes apart, and the atomic counter separates folders
// within one process.
TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    mPath = std::filesystem::temp_directory_path() /
            ("qv_builder_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A finished process with the same id may have left a folder of this name, so it is emptied
    // before use.
    std::filesystem::remove_all(mPath);
    std::filesystem::create_directories(mPath);
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which matters because an
    // exception leaving a destructor ends the program.
    std::filesystem::remove_all(mPath, ec);
}

std::string TempFolder::Write(const std::string& relative, const std::string& text) const
{
    // Existing content is replaced, and binary mode keeps line ends as given. The stream closes on
    // return, so the caller can read the complete file at once.
    const std::filesystem::path p = mPath / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return p.string();
}

// On a miss, out keeps its previous value. Name and slot form the key together, so one name can
// hold different texts in slots 0 and 1.
bool MemoryMacros::GetStringMacro(const std::string& name, std::string& out, uint32_t slot)
{
    auto it = texts.find({name, slot});
    if (it == texts.end())
        return false;
    out = it->second;
    return true;
}

bool MemoryMacros::GetDoubleMacro(const std::string& name, double& out, uint32_t slot)
{
    auto it = numbers.find({name, slot});
    if (it == numbers.end())
        return false;
    out = it->second;
    return true;
}

void MemoryMacros::SetStringMacro(const std::string& name, const std::string& value, bool, uint32_t slot)
{
    texts[{name, slot}] = value;
}

// Numbers and texts live in separate maps: a name set here is not found by GetStringMacro. The
// unnamed flag is ignored, as nothing is persisted.
void MemoryMacros::SetDoubleMacro(const std::string& name, double value, bool, uint32_t slot)
{
    numbers[{name, slot}] = value;
}

// Maps the normalised value to the nearest item, which requires a value within 0 to 1. With three
// items, 0.3 gives 0.3 * 2 = 0.6, rounded to index 1. A single item is chosen whatever the value,
// and an empty list gives an empty text.
std::string StubController::GetValueText() const
{
    const int n = GetNbValues();
    if (n == 0)
        return {};
    const int index = n > 1 ? static_cast<int>(std::lround(mState.value * static_cast<float>(n - 1))) : 0;
    return mState.items[static_cast<std::size_t>(index)];
}

// Elements and actions go into the registries of the base class, so a new widget library needs its
// registration call here before tests can use its tags through this builder.
TestBuilder::TestBuilder(IGuiMacroStore* macros, SmartComponent* rootComponent, uint32_t slotIndex,
                         IMidiAssignmentManager* midiAssignmentManager)
    : UIBuilder(macros, rootComponent, slotIndex, midiAssignmentManager)
{
    RegisterButtonElements(GetElementRegistry());
    RegisterSliderElements(GetElementRegistry());
    RegisterListElements(GetElementRegistry());
    RegisterTextElements(GetElementRegistry());
    RegisterPresetBrowserElements(GetElementRegistry());
    RegisterPresetSaveElements(GetElementRegistry());
    RegisterPresetToolbarElements(GetElementRegistry());
    RegisterUserPresetsElements(GetElementRegistry());
    RegisterDisplayElements(GetElementRegistry());
    RegisterDebugViewElements(GetElementRegistry());
    RegisterHelpElements(GetElementRegistry());
    RegisterMidiConfigElements(GetElementRegistry());
    RegisterDecorElements(GetElementRegistry());
    RegisterPanelElements(GetElementRegistry());
    RegisterLayoutElements(GetElementRegistry());
    RegisterComboboxElements(GetElementRegistry());
    RegisterPresetElements(GetElementRegistry());
    RegisterPopupElements(GetElementRegistry());
    RegisterDialogElements(GetElementRegistry());
    RegisterStepElements(GetElementRegistry());
    RegisterEnvelopeElements(GetElementRegistry());
    RegisterFunctionElements(GetElementRegistry());
    RegisterEnvelopeEditorElements(GetElementRegistry());
    RegisterKeyboardElements(GetElementRegistry());
    RegisterKnobElements(GetElementRegistry());
    RegisterPadElements(GetElementRegistry());
    RegisterVisualElements(GetElementRegistry());
    RegisterHighlightElements(GetElementRegistry());
    RegisterEqScreenElements(GetElementRegistry());
    RegisterFilterScreenElements(GetElementRegistry());
    RegisterRulerElements(GetElementRegistry());
    RegisterMultiColumnBrowserElements(GetElementRegistry());
    RegisterSpectrumElements(GetElementRegistry());
    RegisterModulationElements(GetElementRegistry());
    RegisterTutorialElements(GetElementRegistry());
    RegisterUIActions(GetActionRegistry());
    RegisterTutorialActions(GetActionRegistry());
}

// The controller refers to the entry in params instead of copying it. Map entries keep their
// address when others are added, but erasing one would leave its controllers dangling. An unknown
// id gives null.
IParameterController* TestBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled*)
{
    auto it = params.find(paramId);
    return it == params.end() ? nullptr : new StubController(paramId, it->second);
}

std::pair<int32_t, bool> TestBuilder::FindParamId(const std::string& name)
{
    auto it = ids.find(name);
    return it == ids.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
}

// Adding an id again overwrites its state in place, so existing controllers see the new values.
// The data size of 0 makes it an ordinary parameter, and the flags not listed start as false.
void TestBuilder::AddParam(int id, const std::string& name, std::vector<std::string> items, float value)
{
    ids[name] = id;
    params[id] = ParamState{name, std::move(items), value, {}, 0, {}, {}};
}

// The folder must exist before its path is registered and before mainPath is derived from it.
void BuilderFixture::SetUp()
{
    EnsureToolkit();
    folder = std::make_unique<TempFolder>();
    Korvane::Resources::GetInstance().AddNewResourcesPath(folder->Path());
    mainPath = folder->Path("main_gui.xml");
    NewBuilder(0);
}

void BuilderFixture::TearDown()
{
    // The builder was given a raw pointer to the root, so it goes first.
    builder.reset();
    root.reset();
}

// Parameters added to the previous builder are lost, so call AddParam after this. Macros stay,
// which lets a test rebuild and find stored values again.
void BuilderFixture::NewBuilder(uint32_t slot)
{
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<TestBuilder>(&macros, root.get(), slot);
}

std::string Placed(const std::string& text)
{
    // Closing tags do not match, since a letter or underscore must follow the bracket. The lazy
    // middle group leaves a final slash to the third group, so additions land before it.
    static const std::regex tag(R"(<([A-Za-z_][-\w:]*)([^<>]*?)(/?)>)");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), tag);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out += text.substr(last, static_cast<std::size_t>(m.position()) - last);
        last = static_cast<std::size_t>(m.position() + m.length());
        const std::string name = m[1];
        std::string attrs = m[2];
        // The leading space and the equals sign stop "x" from matching the end of a longer
        // attribute name.
        auto has = [&](const char* a) { return attrs.find(std::string(" ") + a + "=") != std::string::npos; };
        const bool component = has("title") && name != "predefined-style" && name != "xmlfile_component" &&
                               name != "message" && name != "multi_sample_memory";
        // An untitled components tag is completed only when it has no attributes at all; it then
        // gets the root's 1000 x 600. For example, <ibutton title="A"/> becomes <ibutton title="A"
        // x="0" y="0" w="10" h="10"/>.
        if (component || (name == "components" && attrs.empty())) {
            if (!has("x"))
                attrs += " x=\"0\"";
            if (!has("y"))
                attrs += " y=\"0\"";
            // A styled element still gets a position, but no size that would compete with its
            // style.
            if (!has("predefined-style")) {
                if (!has("w"))
                    attrs += name == "components" ? " w=\"1000\"" : " w=\"10\"";
                if (!has("h"))
                    attrs += name == "components" ? " h=\"600\"" : " h=\"10\"";
            }
        }
        out += "<" + name + attrs + std::string(m[3]) + ">";
    }
    out += text.substr(last);
    return out;
}

// Inserts right after the opening components tag. Text without such a tag comes back unchanged.
std::string WithMessagePopup(const std::string& mainText)
{
    const std::size_t at = mainText.find("<components");
    const std::size_t end = at == std::string::npos ? at : mainText.find('>', at);
    if (end == std::string::npos)
        return mainText;
    return mainText.substr(0, end + 1) + kMessagePopup + mainText.substr(end + 1);
}

// Replaces the main file of any earlier build. On false, Error() gives the builder's last error.
bool BuilderFixture::Build(const std::string& mainText)
{
    folder->Write("main_gui.xml", Placed(mainText));
    return builder->BuildUI(mainPath, "", "", false, nullptr);
}

SmartComponent* BuilderFixture::Comp(const std::string& name) const
{
    auto it = builder->GetShared().mComponents.find(name);
    return it == builder->GetShared().mComponents.end() ? nullptr : it->second;
}

bool CutParamFixture::BuildWith(const std::string& components, float value)
{
    // The fresh builder has to come first, because the parameter is stored in it and must exist
    // before the build looks it up.
    NewBuilder();
    builder->AddParam(kCut, "Cut", {"Off", "On"}, value);
    return Build("<rootnode><components>" + components + "</components></rootnode>");
}

// Changes the state directly, so guiWrites records nothing, and then updates the view by hand
// because a plain state notifies nobody. Call BuildWith first.
void CutParamFixture::SetCut(float value, IViewControlled& view)
{
    builder->params[kCut].value = value;
    view.UpdateViewFromModel(kCut);
}

}  // namespace BuilderTest
