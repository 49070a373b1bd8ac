// The product controller built in this program as the plug-in module builds
// it, on the stub engine, with the product's own description and actions
// file, and a fixture page of the editor built by the product's UI builder:
// the actions file is read with no error, its samples manager is made and
// its wheels are mirrored both ways; an effect type that one slot holds is greyed in the other slots'
// type menus; host automation of an LFO's rate type moves its free/sync
// switch and its sync filter, also when it comes in bursts from the host's
// thread; a local preset keeps a sample path relative to the samples folder;
// the Unit page's computer lists show the samples folder once the page is up
// and stay on the page when a file is clicked; the Presets page's filter
// lists lay out and write their items at the editor's scale; the unit strip's sync
// switch synchronises a simulated unit and releases it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "browser/QuirvelHardwareBackupsList.h"
#include "browser/QuirvelHardwarePresetsView.h"
#include "ui/QuirvelHardwareStorageView.h"
#include "ToolbarTestSupport.h"
#include "basictools/Resources.h"
#include "hwcontent/FilePicker.h"
#include "hwcontent/HardwareActions.h"
#include "hwcontent/SampleConverter.h"
#include "hwcontent/SendToHardware.h"
#include "hwcontent/WavetableConverter.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/actions/LocalPresetFile.h"
#include "jucekorvanelib/actions/LocalPresetManager.h"
#include "localization/RuntimeTextTranslation.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "plugincommon/core/gui/SourcePanel.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetInfoViewer.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presetbrowser/SearchResultDialog.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"
#include "jucekorvanelib/widgets/soundstore/SoundStore.h"
#include "jucekorvanelib/widgets/soundstore/StoreResultList.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/HostEdits.h"
#include "testhost/SoundFiles.h"
#include "testhost/TestEnv.h"
#include "testhost/WindowPixels.h"
#include "testsupport/Artefacts.h"
#include "testsupport/WaitFor.h"
#include "ui/CommandQueueSpinner.h"
#include "ui/DragDropContainer.h"
#include "ui/QuirvelHardwareDragAndDropTarget.h"
#include "ui/QuirvelLFOShapeScreen.h"
#include "ui/QuirvelLFOShaper.h"
#include "ui/QuirvelPresetComponent.h"
#include "ui/QuirvelToolbar.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/Slots/MainSlot.h"
#include "wrapperlib/actions/SamplesManager.h"

// The X headers behind the window helpers name a macro like the toolkit's key class.
#ifdef KeyPress
#undef KeyPress
#endif

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using namespace std::chrono_literals;

namespace {

// A file or folder the test made, removed with all it holds when the test ends.
struct RemovedAtEnd
{
    std::filesystem::path p;
    ~RemovedAtEnd()
    {
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
    }
};

// Three effect type menus, the exclusivity action connected to them, the
// two LFOs' sync converters (no engine feedback of the synced rate) and the
// filter page's filter type converter.
constexpr const char* kPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions><resolution name="100%" w="600" h="400"/></resolutions>
  <components x="0" y="0" w="600" h="400">
    <combobox title="fx1" x="0" y="0" w="120" h="20" param="FX1_Type"/>
    <combobox title="fx2" x="0" y="30" w="120" h="20" param="FX2_Type"/>
    <combobox title="fx3" x="0" y="60" w="120" h="20" param="FX3_Type"/>
    <textslider title="cutoff" x="200" y="0" w="66" h="16" param="Vcf_Cutoff" display-mapping="1" display-param-text="1" precision-displayed="1"/>
  </components>
  <actions>
    <fx_types title="qrv_fx_type_forcer">
      <multiple_params param="FX1_Type" title="Fx1Type"/>
      <multiple_params param="FX2_Type" title="Fx2Type"/>
      <multiple_params param="FX3_Type" title="Fx3Type"/>
    </fx_types>
    <connect src="qrv_fx_type_forcer" signal="Fx1SetDisabled" dest="fx1" slot="SetItemDisabled"/>
    <connect src="qrv_fx_type_forcer" signal="Fx2SetDisabled" dest="fx2" slot="SetItemDisabled"/>
    <connect src="qrv_fx_type_forcer" signal="Fx3SetDisabled" dest="fx3" slot="SetItemDisabled"/>
    <lfo1_sync title="lfo_sync_converter">
      <multiple_params param="LFO1_RateType" title="RateType"/>
      <multiple_params param="LFO1_RateSync" title="RateSyncedAll"/>
      <multiple_params param="LFO1_RateSyncedSpecific" title="RateSyncedSpecific"/>
      <multiple_params param="LFO1_SyncEn" title="FreeSync"/>
      <multiple_params param="LFO1_SyncFilter" title="SyncFilter"/>
    </lfo1_sync>
    <lfo_sync_converter title="LFO 2 Sync Converter">
      <multiple_params param="LFO2_RateType" title="RateType"/>
      <multiple_params param="LFO2_RateSync" title="RateSyncedAll"/>
      <multiple_params param="LFO2_RateSyncedSpecific" title="RateSyncedSpecific"/>
      <multiple_params param="LFO2_SyncEn" title="FreeSync"/>
      <multiple_params param="LFO2_SyncFilter" title="SyncFilter"/>
    </lfo_sync_converter>
    <filter_type_param_converter title="filter_type_param_converter"><multiple_params param="Vcf_Type" title="VcfType"/><multiple_params param="Filter Type" title="FilterType"/></filter_type_param_converter>
  </actions>
</rootnode>
)";

// The content actions as the product's pages place them: one file picker
// per converter under titles of their own, the sender and the factory
// reload.
constexpr const char* kContentPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions><resolution name="100%" w="600" h="400"/></resolutions>
  <components x="0" y="0" w="600" h="400"/>
  <actions>
    <file-picker title="Sample Picker" win-title="Import a sample" filter="*.wav" mode="open"/>
    <file-picker title="Wavetable Picker" win-title="Import a wavetable" filter="*.wav" mode="open"/>
    <sample-converter title="Sample Converter" output-folder="User/Samples/Imported" paramid="Osc1SamplePath"/>
    <wavetable-converter title="Wavetable Converter" output-folder="User/WT/Imported" paramid="Osc1WavetablePath"/>
    <sendtohw title="Sample Sender" paramid="Osc1SamplePath"/>
    <hardware-actions title="Hardware Actions"/>
    <connect src="Sample Picker" signal="FilePicked" dest="Sample Converter" slot="Input"/>
    <connect src="Wavetable Picker" signal="FilePicked" dest="Wavetable Converter" slot="Input"/>
  </actions>
</rootnode>
)";

// The effect types' places in their list.
constexpr int kChorus = 0;
constexpr int kReverb = 3;
constexpr int kTypes = 13;

class ProductPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        // No unit: an empty folder for the virtual USB link.
        usbFolder = new std::filesystem::path(testhost::MakeTempFolder("product-page-usb"));
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, usbFolder->c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(*usbFolder, ec);
        delete usbFolder;
        usbFolder = nullptr;
    }

    void SetUp() override
    {
        controller = new QuirvelController();
        log = std::make_unique<stubengine::LogLines>(std::initializer_list<std::pair<const char*, int>>{
            {"description", kLogNotice}, {"init", kLogError}, {"gui", kLogError}});
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    }
    void TearDown() override
    {
        if (builder)
            stubengine::OnMessageThread([&] {
                builder.reset();
                root.reset();
            });
        rig.reset();
        log.reset();
    }

    // Builds a fixture page on the message thread; the build's error text
    // when it fails.
    std::string BuildPage(const char* page = kPage, bool editorServices = false)
    {
        const auto path = std::filesystem::path(testhost::MakeTempFolder("product-page")) / "page_gui.xml";
        std::ofstream(path) << page;
        std::string error;
        stubengine::OnMessageThread([&] {
            root = std::make_unique<WrapperLib::GuiViewComp>("Root");
            builder = editorServices ? controller->CreateEditorServicesUIBuilder(root.get())
                                     : controller->CreateUIBuilder(0, root.get());
            builder->SetGuiFile(path.string());
            if (!builder->BuildUI())
                error = builder->GetErrorText().empty() ? "build failed" : builder->GetErrorText();
        });
        return error;
    }

    uint32_t Id(const std::string& name)
    {
        const auto local = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(local.has_value()) << name;
        return local.value_or(0);
    }
    // What a host does: the edit controller's input, then its read-back.
    void HostSet(const std::string& name, double value)
    {
        stubengine::OnMessageThread([&] { controller->setParamNormalized(Id(name), value); });
        // The editor hears of it on the message thread.
        stubengine::OnMessageThread([] {});
    }
    double HostGet(const std::string& name) { return controller->getParamNormalized(Id(name)); }
    void InternalSet(const std::string& name, float value)
    {
        const uint32_t id = Id(name);
        stubengine::OnMessageThread([&] {
            WrapperLib::ParamValue v(value);
            controller->SetParamValue(WrapperLib::ActionSource::kInternal, id, v);
        });
    }
    float InternalGet(const std::string& name) { return controller->GetFloatParamValue(Id(name)); }
    void InternalSetText(const std::string& name, const std::string& text)
    {
        const uint32_t id = Id(name);
        stubengine::OnMessageThread([&] {
            WrapperLib::ParamValue v;
            v.SetData(text.data(), text.size() + 1);
            controller->SetParamValue(WrapperLib::ActionSource::kInternal, id, v);
        });
    }
    // A data parameter's text, up to its first zero byte.
    std::string DataText(const std::string& name)
    {
        std::string text;
        stubengine::OnMessageThread([&] {
            uint32_t size = 0;
            const void* data = nullptr;
            bool changed = false;
            controller->GetSlotParamData(Id(name), size, data, changed);
            if (data != nullptr)
                text.assign(static_cast<const char*>(data),
                            std::find(static_cast<const char*>(data), static_cast<const char*>(data) + size, '\0'));
        });
        return text;
    }

    // The Modulation page, with hidden stand-ins for the matrix columns'
    // destination buttons that the other pages hold.
    std::string BuildModulationPage()
    {
        const auto page = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "gui_xml" / "page-modulation.xml";
        std::ifstream in(page);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::set<std::string> elsewhere;
        for (std::size_t at = text.find(R"(comp=")"); at != std::string::npos; at = text.find(R"(comp=")", at + 1)) {
            const std::string name = text.substr(at + 6, text.find('"', at + 6) - at - 6);
            if (text.find(R"(title=")" + name + '"') == std::string::npos)
                elsewhere.insert(name);
        }
        if (elsewhere.empty())
            return "the page names no destination button of another page";
        std::string buttons;
        for (const std::string& name : elsewhere)
            buttons += R"(<button title=")" + name + R"(" x="0" y="0" w="10" h="10" hide="1"/>)";
        return BuildProductPage("page-modulation.xml", buttons);
    }

    // Builds one of the editor's own pages (a file of "gui_xml") with the
    // editor's skin, styles and templates, from the real bundle's resources.
    // `components` and `actions` join the page's, as the main GUI places
    // them around it; with `presetManager` the builder has the instance's
    // preset manager behind it, as the editor's has; `bundle` is a copy of
    // those resources to build from instead, and `height` the editor's
    // height the page sits in; with `editorServices` the builder has all
    // that the editor's has (the samples folder among them).
    std::string BuildProductPage(const std::string& page, const std::string& components = {},
                                 const std::string& actions = {}, bool presetManager = false,
                                 const std::string& bundle = QV_REAL_BUNDLE_RESOURCES, int height = 478,
                                 bool editorServices = false)
    {
        const std::string h = std::to_string(height);
        Resources& resources = Resources::GetInstance();
        const std::string before = resources.GetResourcesFolder();
        const auto path = std::filesystem::path(testhost::MakeTempFolder("product-page")) / "one_page_gui.xml";
        std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <constants><double name="EDITOR_W" value="1200"/><double name="EDITOR_H" value=")"
                            << h << R"("/>
    <string name="__SKIN__" value="qv-37"/><xmlfile filename="gui_xml/skins/${__SKIN__}.xml"/>)"
                            << extraConstants << R"(</constants>
  <resolutions>)" << (resolutions.empty() ? R"(<resolution name="100%" w="1200" h=")" + h + R"("/>)" : resolutions)
                            << R"(</resolutions>
  <predefined-styles><predef-xml-file filename="gui_xml/styles.xml"/></predefined-styles>)"
                            << (extraShared.empty() ? "" : "<sharedcomponents>" + extraShared + "</sharedcomponents>")
                            << R"(
  <templates><template-xml-file filename="gui_xml/templates.xml"/></templates>
  <components x="0" y="0" w="1200" h=")"
                            << h << R"("><xmlfile_component title="Page" filename="gui_xml/)" << page << R"("/>)"
                            << components << "</components><actions>" << actions << "</actions>\n</rootnode>\n";
        std::string error;
        stubengine::OnMessageThread([&] {
            resources.SetResourcesFolder(bundle);
            root = std::make_unique<WrapperLib::GuiViewComp>("Root");
            builder = editorServices ? controller->CreateEditorServicesUIBuilder(root.get())
                                     : controller->CreateUIBuilder(0, root.get());
            if (presetManager)
                builder->GetShared().mPresetManager = controller->GetPresetManager();
            builder->SetGuiFile(path.string());
            if (!builder->BuildUI())
                error = builder->GetErrorText().empty() ? "build failed" : builder->GetErrorText();
            resources.SetResourcesFolder(before);
        });
        return error;
    }

    JuceKorvaneLib::Combobox* Menu(const std::string& title)
    {
        return dynamic_cast<JuceKorvaneLib::Combobox*>(root->GetChild(title, true));
    }
    // Whether `type` is greyed in the menus of slots 1, 2 and 3.
    std::string Greyed(int type, const std::vector<std::string>& menus = {"fx1", "fx2", "fx3"})
    {
        std::string flags;
        stubengine::OnMessageThread([&] {
            for (const std::string& title : menus)
            {
                JuceKorvaneLib::Combobox* menu = Menu(title);
                flags += menu == nullptr ? '?' : menu->IsItemDisabled(static_cast<std::size_t>(type)) ? '1' : '0';
            }
        });
        return flags;
    }

    // Constants of the main GUI that the page needs, as its lines.
    std::string extraConstants;
    // Shared components of the main GUI that the page needs (its sample
    // memories), as their elements.
    std::string extraShared;
    // The editor's sizes, as resolution lines; empty: one size, 100 %, at the
    // page's height.
    std::string resolutions;
    static std::filesystem::path* usbFolder;
    // Outlives the controller (the rig goes in TearDown).
    testhost::HostEdits hostEdits;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::LogLines> log;
    std::unique_ptr<stubengine::ControllerRig> rig;
    std::unique_ptr<WrapperLib::GuiViewComp> root;
    std::unique_ptr<WrapperLib::GuiBuilder> builder;
};

std::filesystem::path* ProductPageTest::usbFolder = nullptr;

namespace {
// The main GUI's popups, which the lists of a page look up once it is built.
const std::string kPopups = R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
}  // namespace

TEST_F(ProductPageTest, TheActionsFileIsReadWithNoErrorAndMirrorsTheWheelsBothWays)
{
    // The description was read, and nothing about it or the actions file
    // was reported. (The stub engine lacks engine parameters: the binding of
    // the host's to the engine's parameters reports that, under another
    // category.)
    EXPECT_GE(log->Count("Parsing processor contents file"), 1);
    EXPECT_EQ(log->Count("| description | error"), 0);
    EXPECT_EQ(log->Count("| description | warning"), 0);
    WrapperLib::MainSlot& slot = controller->GetMainSlot();
    // The wheels, the tempo notifier and the readers of the oscillators'
    // first parameter by their type, and oscillator 1's samples manager,
    // made once the preset manager existed.
    EXPECT_EQ(slot.GetActions().actions.size(), 4u);
    EXPECT_NE(slot.GetSamplesManager(), nullptr);
    EXPECT_FALSE(slot.HasPendingSamplesManager());

    InternalSet("Mod_Wheel", 0.6f);
    EXPECT_NEAR(HostGet("VST3_CtrlModWheel"), 0.6, 1e-6);
    InternalSet("VST3_CtrlModWheel", 0.2f);
    EXPECT_FLOAT_EQ(InternalGet("Mod_Wheel"), 0.2f);
    InternalSet("Pitch_Wheel", 0.25f);
    EXPECT_NEAR(HostGet("VST3_PitchBend"), 0.25, 1e-6);
    InternalSet("VST3_PitchBend", 0.75f);
    EXPECT_FLOAT_EQ(InternalGet("Pitch_Wheel"), 0.75f);
}

// The translator of marked GUI texts starts in English from the dictionary
// the bundle carries in its "localization" folder.
TEST_F(ProductPageTest, TheTranslatorStartsInEnglishFromTheBundlesDictionary)
{
    const Korvane::RuntimeTextTranslation& translation = Korvane::RuntimeTextTranslation::GetInstance();
    EXPECT_EQ(translation.GetDictionary().mLanguage, "en");
    EXPECT_EQ(translation.Translate("Tr{Save As}"), "Save As");
}

// The sound-design checks and the tutorial editor spell-check with the
// English dictionary the bundle carries, beside the product's word list.
TEST_F(ProductPageTest, TheBundleCarriesTheEnglishSpellingDictionaryBesideTheProductsWords)
{
    const std::filesystem::path dictionary = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "dictionary";
    JuceKorvaneLib::SpellChecker checker((dictionary / "en_US.aff").string(), (dictionary / "en_US.dic").string());
    ASSERT_TRUE(checker.IsLoaded());
    EXPECT_TRUE(checker.Spell("knob"));
    EXPECT_FALSE(checker.Spell("Teh"));
    EXPECT_FALSE(checker.Spell("Quirvel"));
    ASSERT_TRUE(checker.AddDictionary((dictionary / "en_US_korvane.dic").string()));
    EXPECT_TRUE(checker.Spell("Quirvel"));
}

// On the fixture page and in the editor's own Effects page.
TEST_F(ProductPageTest, AnEffectTypeOneSlotHoldsIsGreyedInTheOtherSlots)
{
    for (const bool product : {false, true})
    {
        SCOPED_TRACE(product ? "the editor's Effects page" : "the fixture page");
        ASSERT_EQ(product ? BuildProductPage("page-effects.xml") : BuildPage(), "");
        const std::vector<std::string> menus = product
                                                   ? std::vector<std::string>{"FX1_Type Menu", "FX2_Type Menu",
                                                                              "FX3_Type Menu"}
                                                   : std::vector<std::string>{"fx1", "fx2", "fx3"};
        const auto at = [](int type) { return static_cast<double>(type) / (kTypes - 1); };
        HostSet("FX2_Type", at(kChorus));
        HostSet("FX3_Type", at(kChorus));
        HostSet("FX1_Type", at(kReverb));
        EXPECT_EQ(Greyed(kReverb, menus), "011");
        // Slot 1 moves on: "Reverb" is offered everywhere again.
        HostSet("FX1_Type", at(kChorus));
        EXPECT_EQ(Greyed(kReverb, menus), "000");
        // Slot 3 takes it.
        HostSet("FX3_Type", at(kReverb));
        EXPECT_EQ(Greyed(kReverb, menus), "110");
        HostSet("FX3_Type", at(kChorus));
        stubengine::OnMessageThread([&] {
            builder.reset();
            root.reset();
        });
    }
}

TEST_F(ProductPageTest, HostAutomationOfTheRateTypeMovesTheSyncSwitchAndTheSyncFilter)
{
    ASSERT_EQ(BuildPage(), "");
    const struct
    {
        int rateType;    // of 5
        double syncOn;   // the switch
        double filter;   // the sync filter, of 4
    } cases[] = {
        {3, 1.0, 2.0 / 3.0},
        {1, 1.0, 0.0},
        {4, 1.0, 1.0},
        {0, 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rateType);
        HostSet("LFO1_RateType", c.rateType / 4.0);
        EXPECT_NEAR(HostGet("LFO1_SyncEn"), c.syncOn, 1e-6);
        EXPECT_NEAR(HostGet("LFO1_SyncFilter"), c.filter, 1e-6);
    }
    // The other way: the page's switch and filter set the rate type.
    HostSet("LFO1_SyncFilter", 1.0 / 3.0);
    HostSet("LFO1_SyncEn", 1.0);
    EXPECT_NEAR(HostGet("LFO1_RateType"), 0.5, 1e-6);
}

// Host automation written from the host's thread in quick succession reaches
// the editor in one drain on the message thread: each LFO's rate type, free/
// sync switch and sync filter then agree with the last of them the host
// wrote, on the host's side as in the controller, and the host's rate type
// is never put back to a value derived from an older one.
TEST_F(ProductPageTest, HostAutomationBurstsLeaveEachLfosRateTypeAndSyncSwitchInStep)
{
    ASSERT_EQ(controller->setComponentHandler(&hostEdits), Steinberg::kResultOk);
    ASSERT_EQ(BuildPage(), "");
    struct Lfo
    {
        double rateType;  // of 5
        double syncOn;    // the switch
        double filter;    // the sync filter, of 4; negative: any (free running)
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, double>> writes;
        Lfo lfo1;
        Lfo lfo2;
    } bursts[] = {
        {"LFO 2 synced, LFO 1's switch on then its rate type",
         {{"LFO2_RateType", 0.75}, {"LFO1_SyncEn", 1.0}, {"LFO1_RateType", 0.75}},
         {0.75, 1.0, 2.0 / 3.0},
         {0.75, 1.0, 2.0 / 3.0}},
        {"LFO 1's filter then its rate type, LFO 2's rate type",
         {{"LFO1_SyncFilter", 0.0}, {"LFO1_RateType", 1.0}, {"LFO2_RateType", 0.5}},
         {1.0, 1.0, 1.0},
         {0.5, 1.0, 1.0 / 3.0}},
        {"LFO 1's rate type then its switch off",
         {{"LFO1_RateType", 0.5}, {"LFO1_SyncEn", 0.0}},
         {0.0, 0.0, -1.0},
         {0.5, 1.0, 1.0 / 3.0}},
        {"both switches off then both rate types synced",
         {{"LFO1_SyncEn", 0.0}, {"LFO2_SyncEn", 0.0}, {"LFO2_RateType", 0.25}, {"LFO1_RateType", 0.75}},
         {0.75, 1.0, 2.0 / 3.0},
         {0.25, 1.0, 0.0}},
    };
    std::vector<std::string> names;
    for (const char* lfo : {"LFO1", "LFO2"})
        for (const char* role : {"_RateType", "_SyncEn", "_SyncFilter"})
            names.push_back(std::string(lfo) + role);
    // What the host holds of each parameter: its own last write, or the
    // plug-in's last edit reported after it.
    std::map<std::string, double> hostHolds;
    for (const auto& name : names)
        hostHolds[name] = HostGet(name);
    for (const auto& burst : bursts)
    {
        SCOPED_TRACE(burst.what);
        std::map<std::string, std::size_t> editsBefore;
        for (const auto& name : names)
            editsBefore[name] = hostEdits.Performed(Id(name)).size();
        // The message thread is held while the host writes: the writes wait
        // for one drain there.
        auto started = std::make_shared<std::promise<void>>();
        auto release = std::make_shared<std::promise<void>>();
        juce::MessageManager::callAsync([started, go = release->get_future().share()] {
            started->set_value();
            go.wait();
        });
        started->get_future().wait();
        for (const auto& [name, value] : burst.writes)
        {
            controller->setParamNormalized(Id(name), value);
            hostHolds[name] = value;
        }
        release->set_value();

        const auto holds = [&](const std::string& name) {
            const std::vector<double> edits = hostEdits.Performed(Id(name));
            return edits.size() > editsBefore[name] ? edits.back() : hostHolds[name];
        };
        const auto inStep = [&](const char* lfo, const Lfo& expected) {
            for (int side = 0; side < 2; ++side)
            {
                const auto get = [&](const char* role) {
                    const std::string name = std::string(lfo) + role;
                    return side == 0 ? holds(name) : static_cast<double>(InternalGet(name));
                };
                if (std::abs(get("_RateType") - expected.rateType) > 1e-4 ||
                    std::abs(get("_SyncEn") - expected.syncOn) > 1e-4 ||
                    (expected.filter >= 0.0 && std::abs(get("_SyncFilter") - expected.filter) > 1e-4))
                    return false;
            }
            return true;
        };
        const bool settled =
            WaitFor([&] { return inStep("LFO1", burst.lfo1) && inStep("LFO2", burst.lfo2); }, 10000ms);
        std::string shown;
        for (const auto& name : names)
        {
            hostHolds[name] = holds(name);
            shown += " " + name + " " + std::to_string(hostHolds[name]) + "/" + std::to_string(InternalGet(name));
        }
        EXPECT_TRUE(settled) << "waited 10 s; host/controller:" << shown;
    }
    controller->setComponentHandler(nullptr);
}

// The filter's cutoff, as its value line on the page reads it: in Hz below
// 1 kHz, in kHz from there to the top of its range (25.95 kHz); hosts get
// the number of hertz.
TEST_F(ProductPageTest, TheCutoffReadsInHertzBelowOneKilohertzAndInKilohertzAbove)
{
    ASSERT_EQ(BuildPage(), "");
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "13.6 Hz"}, {12.0 / 25.0, "571.2 Hz"}, {14.0 / 25.0, "1.03 kHz"}, {1.0, "25.95 kHz"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        HostSet("Vcf_Cutoff", c.value);
        std::string shown;
        stubengine::OnMessageThread([&] {
            if (auto* line = dynamic_cast<JuceKorvaneLib::TextSlider*>(root->GetChild("cutoff", true)))
                shown = line->GetText();
        });
        EXPECT_EQ(shown, c.text);
    }
    Steinberg::Vst::ParameterInfo info{};
    stubengine::OnMessageThread([&] {
        for (int32_t i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo p{};
            if (controller->getParameterInfo(i, p) == Steinberg::kResultOk && p.id == Id("Vcf_Cutoff"))
                info = p;
        }
    });
    EXPECT_EQ(info.units[0], 'H');
    EXPECT_EQ(info.units[1], 'z');
    EXPECT_EQ(info.units[2], 0);
}

}  // namespace

// The filter type names the first three filter models; a change of either
// selects the other's matching value.
TEST_F(ProductPageTest, TheFilterTypeAndTheFilterModelFollowEachOther)
{
    ASSERT_EQ(BuildPage(), "");
    EXPECT_EQ(controller->GetParamDescriptor(Id("Filter Type"), 0).GetItemList().mNames,
              (std::vector<std::string>{"Low Pass", "Band Pass", "High Pass"}));
    const struct
    {
        const char* changed;
        float value;
        const char* other;
        float expected;
    } cases[] = {
        {"Filter Type", 1.0f, "Vcf_Type", 2.0f / 6.0f},
        {"Filter Type", 0.5f, "Vcf_Type", 1.0f / 6.0f},
        {"Filter Type", 0.0f, "Vcf_Type", 0.0f},
        {"Vcf_Type", 1.0f / 6.0f, "Filter Type", 0.5f},
        {"Vcf_Type", 2.0f / 6.0f, "Filter Type", 1.0f},
        // The models past the third show as the last type.
        {"Vcf_Type", 5.0f / 6.0f, "Filter Type", 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.changed) + " " + std::to_string(c.value));
        InternalSet(c.changed, c.value);
        EXPECT_TRUE(WaitFor([&] { return std::abs(InternalGet(c.other) - c.expected) < 1e-4f; }, 10000ms))
            << InternalGet(c.other);
    }
}

// The content actions stand side by side under titles of their own, found by
// their element's name; a file the picker hands on reaches its converter
// through the page's connection, and the converter writes into the
// product's samples folder and makes oscillator 1's sample the new file.
TEST_F(ProductPageTest, ContentActionsOfTheirOwnTitlesAreBuiltAndConnected)
{
    ASSERT_EQ(BuildPage(kContentPage), "");
    bool written = false;
    stubengine::OnMessageThread([&] {
        auto& listeners = builder->GetShared().mComponentListeners;
        const auto find = [&](const char* title) {
            const auto found = listeners.find(title);
            return found == listeners.end() ? nullptr : found->second;
        };
        EXPECT_NE(dynamic_cast<JuceKorvaneLib::FilePicker*>(find("Wavetable Picker")), nullptr);
        EXPECT_NE(dynamic_cast<Quirvel::SampleConverter*>(find("Sample Converter")), nullptr);
        EXPECT_NE(dynamic_cast<Quirvel::WavetableConverter*>(find("Wavetable Converter")), nullptr);
        EXPECT_NE(dynamic_cast<Quirvel::SendToHardware*>(find("Sample Sender")), nullptr);
        EXPECT_NE(dynamic_cast<Quirvel::HardwareActions*>(find("Hardware Actions")), nullptr);
        auto* picker = dynamic_cast<JuceKorvaneLib::FilePicker*>(find("Sample Picker"));
        ASSERT_NE(picker, nullptr);
        // What the dialog hands the picker once the user chose a file.
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(picker->GetSignal("FilePicked", entry));
        const auto input = std::filesystem::path(testhost::MakeTempFolder("product-page-input")) / "kick.wav";
        written = testhost::WriteSineWav(input.string(), 44100.0, 44100);
        (*boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue))(input.string());
    });
    ASSERT_TRUE(written);
    // The engine is given the file's full path.
    const auto file = std::filesystem::path(testhost::UseTempProgramData()) / "Korvane" / "Samples" / "Quirvel V" /
                      "User" / "Samples" / "Imported" / "USR kick.raw12b";
    EXPECT_EQ(DataText("Osc1SamplePath"), file.string());
    std::error_code ec;
    // A second at 32 kHz, twelve bits a sample.
    EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(file, ec)), 32000 * 1.5, 600.0) << ec.message();
}

// A value line rebound to another parameter through its "SetParamIdForIndex"
// slot reads that parameter's values in its units, as a line made for it
// does, and not through the value range it was given for the first one.
TEST_F(ProductPageTest, AValueLineReboundToAnotherParameterReadsItsValuesInItsUnits)
{
    constexpr const char* kRebound = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions><resolution name="100%" w="600" h="400"/></resolutions>
  <components x="0" y="0" w="600" h="400">
    <textslider title="rebound" x="0" y="0" w="66" h="16" param="Vcf_Resonance" mapping-min="0" mapping-max="10"
                display-mapping="1" display-param-text="1" precision-displayed="1"/>
    <textslider title="made" x="0" y="30" w="66" h="16" param="Vcf_Cutoff"
                display-mapping="1" display-param-text="1" precision-displayed="1"/>
  </components>
</rootnode>
)";
    ASSERT_EQ(BuildPage(kRebound), "");
    HostSet("Vcf_Resonance", 0.25);
    const auto text = [&](const char* title) {
        std::string shown;
        stubengine::OnMessageThread([&] {
            if (auto* line = dynamic_cast<JuceKorvaneLib::TextSlider*>(root->GetChild(title, true)))
                shown = line->GetText();
        });
        return shown;
    };
    EXPECT_EQ(text("rebound"), "2.5 %");
    bool rebound = false;
    stubengine::OnMessageThread([&] {
        if (auto* line = dynamic_cast<JuceKorvaneLib::TextSlider*>(root->GetChild("rebound", true)))
            rebound = line->Invoke<void(int, int)>("SetParamIdForIndex", 0, static_cast<int>(Id("Vcf_Cutoff")));
    });
    ASSERT_TRUE(rebound);
    for (const double value : {12.0 / 25.0, 14.0 / 25.0})
    {
        SCOPED_TRACE(value);
        HostSet("Vcf_Cutoff", value);
        EXPECT_EQ(text("rebound"), text("made"));
        EXPECT_NE(text("made").find("Hz"), std::string::npos) << text("made");
    }
}

// A local preset of the editor keeps a sample path relative to the
// product's samples folder and puts it back behind that folder on load.
TEST_F(ProductPageTest, ALocalPresetKeepsItsSamplePathRelativeToTheSamplesFolder)
{
    // The product marks no parameter of its own as a sample path: oscillator
    // 1's path stands for one here.
    auto& descriptor = const_cast<WrapperLib::ParamDescriptor&>(controller->GetParamDescriptor(Id("Osc1SamplePath")));
    const uint32_t flags = descriptor.mFlags;
    descriptor.SetFlag(WrapperLib::IsAudioSamplePath, true);
    struct Restore
    {
        WrapperLib::ParamDescriptor& d;
        uint32_t flags;
        ~Restore() { d.mFlags = flags; }
    } restore{descriptor, flags};

    constexpr const char* kLocalPresetPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions><resolution name="100%" w="600" h="400"/></resolutions>
  <components x="0" y="0" w="600" h="400"/>
  <actions>
    <localpresetmanager title="Sample Presets" extension="smp" path="SamplePresets">
      <controlled-block><controlled param="Osc1SamplePath"/></controlled-block>
    </localpresetmanager>
  </actions>
</rootnode>
)";
    ASSERT_EQ(BuildPage(kLocalPresetPage, true), "");
    WrapperLib::SamplesManager* samples = controller->GetMainSlot().GetSamplesManager();
    ASSERT_NE(samples, nullptr);
    const std::string root = samples->GetRootFolder();
    ASSERT_FALSE(root.empty());
    const std::string sample = root + "/User/Samples/kick.raw12b";
    InternalSetText("Osc1SamplePath", sample);

    JuceKorvaneLib::LocalPresetManager* presets = nullptr;
    bool saved = false;
    stubengine::OnMessageThread([&] {
        const auto found = builder->GetShared().mComponentListeners.find("Sample Presets");
        if (found != builder->GetShared().mComponentListeners.end())
            presets = dynamic_cast<JuceKorvaneLib::LocalPresetManager*>(found->second);
        if (presets != nullptr)
            saved = presets->SavePreset("Kick", 0, false);
    });
    ASSERT_NE(presets, nullptr);
    ASSERT_TRUE(saved) << presets->GetErrorMessage();
    const auto records = JuceKorvaneLib::LocalPresetFile::ReadFile(
        (presets->GetFolder().GetPresetFolder() / "User" / "Kick.smp").string());
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].value, "/User/Samples/kick.raw12b");

    InternalSetText("Osc1SamplePath", root + "/User/Samples/snare.raw12b");
    bool loaded = false;
    stubengine::OnMessageThread([&] {
        const auto& names = presets->GetFactoryNames();
        loaded = presets->LoadPreset(static_cast<uint32_t>(names.size()), 0);
    });
    ASSERT_TRUE(loaded) << presets->GetErrorMessage();
    EXPECT_EQ(DataText("Osc1SamplePath"), sample);
}

namespace {

// The elements of that tag in a description file, as written there.
std::vector<std::string> ElementsOf(const std::filesystem::path& file, const std::string& tag)
{
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> found;
    const std::string open = "<" + tag + " ", close = "</" + tag + ">";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const std::size_t end = text.find(close, at);
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(at, end + close.size() - at));
    }
    return found;
}

// The first element of a description file with that tag that closes itself
// ("<tag ... />"); empty when there is none.
std::string EmptyElementOf(const std::filesystem::path& file, const std::string& tag)
{
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("<" + tag + " ");
    const std::size_t end = at == std::string::npos ? std::string::npos : text.find("/>", at);
    return end == std::string::npos ? std::string() : text.substr(at, end + 2 - at);
}

// The lines of a description file that hold the text, joined.
std::string LinesWith(const std::filesystem::path& file, const std::string& start)
{
    std::ifstream in(file);
    std::string lines, line;
    while (std::getline(in, line))
        if (line.find(start) != std::string::npos)
            lines += line;
    return lines;
}

// A bank "Live" saved on disk whose slot holds a preset of that name (the
// rest free); the preset.
JuceKorvaneLib::PresetData SaveLiveBank(Quirvel::QuirvelPresetBrowserController& browser, uint16_t slot,
                                        const std::string& name)
{
    Quirvel::HardwarePresetSet set;
    JuceKorvaneLib::PresetData preset = Quirvel::MakeInitPreset();
    preset.mId.mName = name;
    preset.mParameters["Osc1_Type"] = 0.1f;
    set.Set(slot, {preset, false});
    EXPECT_TRUE(browser.GetBankStore().SaveBank("Live", set));
    return preset;
}

// Files in a folder of the samples folder, gone with this.
struct SampleFolderFiles
{
    SampleFolderFiles(std::filesystem::path folder, std::initializer_list<const char*> names) : path(std::move(folder))
    {
        std::filesystem::create_directories(path);
        for (const char* name : names)
            std::ofstream(path / name) << "x";
    }
    ~SampleFolderFiles()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

}  // namespace

// The Unit page's computer lists, as the product's page declares them, list
// the samples folder's files of their kinds: sound files and the unit's
// sample format on the left, the unit's wavetables on the right.
TEST_F(ProductPageTest, TheUnitPagesComputerListsShowTheSamplesFolderFilesOfTheirKinds)
{
    std::string resources = Resources::GetInstance().GetResourcesFolder();
    while (!resources.empty() && (resources.back() == '\\' || resources.back() == '/'))
        resources.pop_back();
    const auto page = std::filesystem::path(resources) / "gui_xml" / "page-hardware.xml";
    const std::vector<std::string> browsers = ElementsOf(page, "MCBFileBrowser");
    ASSERT_EQ(browsers.size(), 2u) << page;
    std::string fixture = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode syntax_version=\"2\">"
                          "<constants><double name=\"EDITOR_W\" value=\"1200\"/><double name=\"EDITOR_H\" value=\"478\"/>"
                          "<xmlfile filename=\"gui_xml/skins/qv-37.xml\"/></constants>"
                          "<resolutions><resolution name=\"100%\" w=\"1200\" h=\"478\"/></resolutions>"
                          "<components x=\"0\" y=\"0\" w=\"1200\" h=\"478\">";
    for (const std::string& browser : browsers)
        fixture += browser;
    // The editor's shared popups, which the browsers require.
    fixture += "<xmlfile_component title=\"Popups\" filename=\"gui_xml/popups.xml\"/></components></rootnode>";

    // The samples folder the editor's builder is given.
    ASSERT_EQ(BuildPage(kContentPage, true), "");
    WrapperLib::SamplesManager* samples = controller->GetMainSlot().GetSamplesManager();
    ASSERT_NE(samples, nullptr);
    const std::filesystem::path samplesRoot = samples->GetRootFolder();
    ASSERT_FALSE(samplesRoot.empty());
    const SampleFolderFiles own(samplesRoot / "Unit page lists", {"Kick.wav", "Snare.raw12b", "Saw.raw", "readme.txt"});

    ASSERT_EQ(BuildPage(fixture.c_str(), true), "");
    struct Case
    {
        const char* browser;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"Samples", {"Kick", "Snare"}},
        {"Wavetables", {"Saw"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        stubengine::OnMessageThread([&] {
            auto* browser = dynamic_cast<JuceKorvaneLib::MCBFileBrowser*>(root->GetChild(c.browser, true));
            if (browser == nullptr)
                return;
            browser->RefreshData();
            const JuceKorvaneLib::MCBTreeNode* tree = browser->GetRoot();
            JuceKorvaneLib::MCBTreeNode* folder = nullptr;
            if (tree != nullptr)
                for (const auto& child : tree->GetChildren())
                    if (child->GetDisplayName() == "Unit page lists")
                        folder = child.get();
            if (folder != nullptr)
                for (const auto& file : folder->GetChildren())
                    shown.push_back(file->GetDisplayName());
            // The folder shown, each column scrolls a vertical flex of its
            // rows, green where no row covers it; the rows keep the places
            // they laid themselves out at.
            if (folder != nullptr)
                browser->SelectNode(folder, true, false);
            EXPECT_GE(browser->GetLists().size(), 2u) << c.browser;
            for (JuceKorvaneLib::MCBBrowserListContainer* list : browser->GetLists()) {
                JuceKorvaneLib::DeclarativeUI::Flex* content = list->GetContent();
                ASSERT_NE(content, nullptr) << c.browser;
                EXPECT_EQ(content->GetDirection(), juce::FlexBox::Direction::column) << c.browser;
                EXPECT_TRUE(content->IsAdaptingToChildren()) << c.browser;
                EXPECT_EQ(content->GetBackground().GetColour().getARGB(), 0xFF008000u) << c.browser;
                EXPECT_TRUE(content->mCheckBounds) << c.browser;
                for (uint64_t i = 0; i < list->GetItemCount(); ++i) {
                    if (const auto* item = list->GetItem(i)) {
                        EXPECT_EQ(item->getY(), static_cast<int>(i) * item->getHeight()) << c.browser << " " << i;
                    }
                }
            }
        });
        EXPECT_EQ(shown, c.files) << c.browser;
    }
}

// An install with a "sample" folder beside its resources keeps the product's
// samples there, even where an earlier install left samples in the
// program-data folder: the samples manager of an instance made then takes
// (and makes) the product's folder there, and the unit's content lookup finds
// the same folder.
TEST_F(ProductPageTest, AnInstallsSampleFolderBesideItsResourcesHoldsTheProductsSamples)
{
    namespace fs = std::filesystem;
    std::string resources = Resources::GetInstance().GetResourcesFolder();
    while (!resources.empty() && (resources.back() == '\\' || resources.back() == '/'))
        resources.pop_back();
    ASSERT_FALSE(resources.empty());
    const fs::path beside = fs::path(resources).parent_path() / "sample";
    ASSERT_FALSE(fs::exists(beside)) << beside;
    const fs::path programData = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Samples" / "Quirvel V";
    const RemovedAtEnd earlier{programData / "Earlier install"};
    fs::create_directories(earlier.p);
    std::ofstream(earlier.p / "Old.wav") << "RIFF";
    const auto rootOf = [](QuirvelController& c) {
        WrapperLib::SamplesManager* samples = c.GetMainSlot().GetSamplesManager();
        return samples == nullptr ? fs::path() : fs::path(samples->GetRootFolder()).lexically_normal();
    };
    // Without the install's folder: the program-data folder.
    EXPECT_EQ(rootOf(*controller), programData.lexically_normal());

    const RemovedAtEnd installed{beside};
    fs::create_directories(beside);
    rig.reset();
    controller = new QuirvelController();
    rig = std::make_unique<stubengine::ControllerRig>(controller);
    ASSERT_TRUE(rig->Start(48000.0, 512));
    const fs::path expected = (beside / "Quirvel V").lexically_normal();
    EXPECT_EQ(rootOf(*controller), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    const std::optional<fs::path> found = Quirvel::Hardware::FindSamplesFolder();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->lexically_normal(), expected);
    // The instance lets go of the folder before it goes.
    rig.reset();
}

// The Unit page's drags: its samples container listens while the Unit tab is
// on (the main GUI's connections) and holds the computer samples list and the
// drop zone around the unit's samples list, so that a drag begun in the one
// finds the other; a sample dropped there is sent to the unit. The lists keep
// their own selection when the container is selected.
TEST_F(ProductPageTest, TheUnitPageSendsASampleDraggedOntoTheUnitsListWhileItsTabIsOn)
{
    const auto main = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml";
    const std::string connects = LinesWith(main, R"(<connect src="Tab Hardware")");
    ASSERT_FALSE(connects.empty()) << main;
    // The Unit tab, and the editor's popups: the browsers' and the message
    // popup in which the sender tells how the send went (without a unit
    // here, that it failed).
    const std::string around = R"(<button title="Tab Hardware" x="0" y="0" w="10" h="10"/>)"
                               R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    ASSERT_EQ(BuildProductPage("page-hardware.xml", around, connects), "");
    // Counted on the queue's worker.
    auto sends = std::make_shared<std::atomic<int>>(0);
    boost::signals2::scoped_connection watch = controller->GetCommandQueue().CommandStarted.connect(
        [sends](std::string_view name, uint64_t) {
            if (name == Quirvel::SendToHardware::kCommandName)
                ++*sends;
        });
    bool dropped = false;
    stubengine::OnMessageThread([&] {
        auto* container = dynamic_cast<Quirvel::DragDropContainer*>(root->GetChild("Samples Drag", true));
        auto* browser = root->GetChild("Samples", true);
        auto* drop = dynamic_cast<Quirvel::QuirvelHardwareDragAndDropTarget*>(root->GetChild("Samples HW Drop", true));
        auto* unitList = root->GetChild("Samples HW List", true);
        auto* tab = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Tab Hardware", true));
        ASSERT_NE(container, nullptr);
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(drop, nullptr);
        ASSERT_NE(unitList, nullptr);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(container->GetBrowser(), dynamic_cast<JuceKorvaneLib::IMCBBrowser*>(browser));
        EXPECT_TRUE(container->isParentOf(browser));
        EXPECT_TRUE(container->isParentOf(drop));
        EXPECT_TRUE(drop->isParentOf(unitList));

        EXPECT_FALSE(container->IsSelected());
        const bool listSelected = unitList->GetSelectedState(), browserSelected = browser->GetSelectedState();
        tab->SetToggleState(true);
        EXPECT_TRUE(container->IsSelected());
        tab->SetToggleState(false);
        EXPECT_FALSE(container->IsSelected());
        EXPECT_EQ(unitList->GetSelectedState(), listSelected);
        EXPECT_EQ(browser->GetSelectedState(), browserSelected);
        tab->SetToggleState(true);
        EXPECT_TRUE(container->IsSelected());

        const Quirvel::Hardware::LocalPath sample(std::filesystem::path("User/Samples/Imported/USR Kick.raw12b"));
        const juce::DragAndDropTarget::SourceDetails details(Quirvel::DragDropContainer::MakeDndSourceDescription(sample),
                                                             browser, {});
        ASSERT_TRUE(drop->isInterestedInDragSource(details));
        drop->itemDropped(details);
        dropped = true;

        tab->SetToggleState(false);
        EXPECT_FALSE(container->IsSelected());
    });
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(WaitFor([&] { return *sends == 1; }, 10000ms)) << *sends;
}

// A file dialog that answers at once with the files it was given, and
// keeps what it was asked.
class AnsweringChooser : public JuceKorvaneLib::IFileChooser
{
public:
    explicit AnsweringChooser(std::vector<std::string> answer) : mAnswer(std::move(answer)) {}
    void Launch(int, std::function<void(const std::vector<std::string>&)> done) override { done(mAnswer); }

private:
    std::vector<std::string> mAnswer;
};

// The Unit page as the editor builds it: a backup's menu entry "Import
// Presets from files" shows the backup and imports the chosen file into its
// first free slot; the unit's button is lit exactly while the slots shown
// are the unit's; deleting a backup asks in the message popup's Delete look.
TEST_F(ProductPageTest, TheUnitPagesBackupMenuImportsIntoTheBackupAndTheUnitsButtonShowsTheUnit)
{
    auto* browser = dynamic_cast<Quirvel::QuirvelPresetBrowserController*>(controller->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    const JuceKorvaneLib::PresetData taken = SaveLiveBank(*browser, 0, "Taken");
    const auto file = std::filesystem::path(testhost::MakeTempFolder("unit-page-import")) / "Imported.qrvx";
    JuceKorvaneLib::PresetData imported = taken;
    imported.mId.mName = "Imported";
    ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(file, imported));

    ASSERT_EQ(BuildProductPage("page-hardware.xml", R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)"),
              "");
    std::vector<JuceKorvaneLib::FileChooserRequest> asked;
    std::unique_ptr<JuceKorvaneLib::ScopedFileChooserFactory> chooser;
    Quirvel::QuirvelHardwareBackupsList* backups = nullptr;
    Quirvel::QuirvelHardwarePresetsView* view = nullptr;
    JuceKorvaneLib::Button* unitButton = nullptr;
    stubengine::OnMessageThread([&] {
        chooser = std::make_unique<JuceKorvaneLib::ScopedFileChooserFactory>(
            [&asked, file](const JuceKorvaneLib::FileChooserRequest& request) {
                asked.push_back(request);
                return std::make_unique<AnsweringChooser>(std::vector<std::string>{file.string()});
            });
        backups = dynamic_cast<Quirvel::QuirvelHardwareBackupsList*>(root->GetChild("Hardware Backups", true));
        view = dynamic_cast<Quirvel::QuirvelHardwarePresetsView*>(root->GetChild("HW Presets", true));
        unitButton = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Hardware Unit Button", true));
        ASSERT_NE(backups, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(unitButton, nullptr);
        ASSERT_EQ(backups->GetRowCount(), 1);
        EXPECT_TRUE(unitButton->GetToggleState());
        backups->RunMenuChoice("Live", Quirvel::QuirvelHardwareBackupsList::kMenuImportPresets);
        EXPECT_EQ(view->GetController().GetBankName(), "Live");
        EXPECT_FALSE(unitButton->GetToggleState());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Import");
        EXPECT_EQ(asked[0].filters, "*.qrvx,*.qrvdump");
    });
    const auto slotName = [&](uint16_t slot) {
        std::string name;
        stubengine::OnMessageThread([&] { name = view->GetItem(slot)->GetPresetName(); });
        return name;
    };
    EXPECT_TRUE(WaitFor([&] { return slotName(1) == "Imported"; }, 10000ms)) << slotName(1);
    EXPECT_EQ(slotName(0), "Taken");
    // The bank's file is written by its job after the row shows the name.
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(browser->GetBankStore().BankFolder("Live") / "2_Imported.qrvx"); },
                        10000ms));
    // With no unit the link settles once, a while after the instance starts,
    // and its report empties the unit's mirror (a read under way included):
    // the clicks below come after it, as a user's would.
    ASSERT_TRUE(WaitFor([&] { return browser->GetClearCount() > 0; }, 10000ms));

    stubengine::OnMessageThread([&] {
        view->GetController().LoadBank({});
        EXPECT_TRUE(unitButton->GetToggleState());
        backups->ActivateItem(0);
        EXPECT_FALSE(unitButton->GetToggleState());
        // A click on the unit's button while its slots were never read only
        // starts reading them: the backup stays shown.
        ASSERT_EQ(browser->GetLoadingState(), 0);
        (void)Quirvel::Testing::ClickAndCaptureMenu(*unitButton);
        EXPECT_EQ(view->GetController().GetBankName(), "Live");
        EXPECT_FALSE(unitButton->GetToggleState());
    });
    EXPECT_TRUE(WaitFor([&] { return browser->GetLoadingState() != 0; }, 10000ms)) << browser->GetLoadingState();
    stubengine::OnMessageThread([&] {
        // Once they are read or being read, a click shows the unit.
        (void)Quirvel::Testing::ClickAndCaptureMenu(*unitButton);
        EXPECT_EQ(view->GetController().GetBankName(), "");
        EXPECT_TRUE(unitButton->GetToggleState());
        backups->ActivateItem(0);

        backups->RunMenuChoice("Live", Quirvel::QuirvelHardwareBackupsList::kMenuDelete);
        auto* popup = dynamic_cast<JuceKorvaneLib::IMessagePopup*>(root->GetChild("MessagePopup", true));
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->GetComponent().isVisible());
        EXPECT_EQ(popup->GetType(), JuceKorvaneLib::IMessagePopup::Delete);
        chooser.reset();
    });
}

// The Unit page's backups list as the editor builds it: its rows take the
// look its element gives (height, the shown bank's colour, the scrolling
// frame as its least height), and with the main GUI's connections a backup
// chosen in it, or the unit's button clicked, brings the Unit page up.
TEST_F(ProductPageTest, TheUnitPagesBackupsListHasItsElementsLookAndAChosenBackupBringsTheUnitPageUp)
{
    auto* browser = dynamic_cast<Quirvel::QuirvelPresetBrowserController*>(controller->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    (void)SaveLiveBank(*browser, 0, "Taken");
    ASSERT_TRUE(browser->GetBankStore().CreateBank("Stage"));
    const std::string connects =
        LinesWith(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml", R"(signal="OpenHardwareView")");
    ASSERT_FALSE(connects.empty());
    const std::string around = R"(<button title="Tab Other" x="0" y="0" w="10" h="10"/>)"
                               R"(<button title="Tab Hardware" x="10" y="0" w="10" h="10"/>)"
                               R"(<smartcomponent title="Other Page" x="0" y="0" w="10" h="10"/>)"
                               R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    const std::string tabs = R"(<tabbed_group title="Page Tabs"><controller control="Tab Other" component="Other Page"/>)"
                             R"(<controller control="Tab Hardware" component="Page"/><default idx="0"/></tabbed_group>)";
    ASSERT_EQ(BuildProductPage("page-hardware.xml", around, tabs + connects), "");
    stubengine::OnMessageThread([&] {
        auto* backups = dynamic_cast<Quirvel::QuirvelHardwareBackupsList*>(root->GetChild("Hardware Backups", true));
        auto* unitButton = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Hardware Unit Button", true));
        auto* hardwareTab = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Tab Hardware", true));
        auto* otherTab = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Tab Other", true));
        juce::Component* frame = root->GetChild("Hardware Backups Zoomable", true);
        ASSERT_NE(backups, nullptr);
        ASSERT_NE(unitButton, nullptr);
        ASSERT_NE(hardwareTab, nullptr);
        ASSERT_NE(otherTab, nullptr);
        ASSERT_NE(frame, nullptr);

        // Both views of the page show their transfers in the hardware views'
        // own progress popup, and their messages in the editor's.
        auto* views = dynamic_cast<Quirvel::QuirvelHardwarePresetsView*>(root->GetChild("HW Presets", true));
        ASSERT_NE(views, nullptr);
        juce::Component* quirvelProgress = root->GetChild("Quirvel ProgressBarPopup", true);
        ASSERT_NE(quirvelProgress, nullptr);
        ASSERT_NE(root->GetChild("ProgressBarPopup", true), nullptr);
        for (JuceKorvaneLib::PopupsHelper* popups : std::vector<JuceKorvaneLib::PopupsHelper*>{backups, views})
        {
            EXPECT_EQ(popups->GetNamePrefix(), "Quirvel ");
            EXPECT_EQ(popups->GetProgressPopup(), quirvelProgress);
            EXPECT_EQ(popups->GetMessagePopup(), root->GetChild("MessagePopup", true));
        }
        EXPECT_EQ(views->GetItemHeight(), 22);
        // A failure of the view shows the error popup.
        auto* message = dynamic_cast<JuceKorvaneLib::MessagePopup*>(root->GetChild("MessagePopup", true));
        ASSERT_NE(message, nullptr);
        EXPECT_FALSE(views->InitBackup(""));
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->GetType(), JuceKorvaneLib::IMessagePopup::Error);
        EXPECT_EQ(message->mTitle->GetText(), "Error");
        EXPECT_EQ(message->mMessage->GetText(), "Failed to initialize a Quirvel backup");
        message->CloseComponent();
        // The list's name checks answer with a plain message titled "Error".
        EXPECT_FALSE(backups->ValidateRename("Stage", ""));
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->GetType(), JuceKorvaneLib::IMessagePopup::Info);
        EXPECT_EQ(message->mTitle->GetText(), "Error");
        EXPECT_EQ(message->mMessage->GetText(), "The backup name cannot be empty.");
        EXPECT_EQ(message->GetPopupButtonText(1), "Ok");
        EXPECT_EQ(message->GetPopupButtonText(2), "");
        message->ClickPopupButton(1);
        EXPECT_FALSE(message->isVisible());

        ASSERT_EQ(backups->GetRowCount(), 2);
        EXPECT_EQ(backups->GetItemHeight(), 26);
        EXPECT_EQ(backups->GetBankRow(1)->getY(), 26);
        EXPECT_EQ(backups->GetBankRow(1)->getHeight(), 26);
        EXPECT_EQ(backups->GetMinimumHeightComponent(), frame);
        EXPECT_EQ(backups->getHeight(), frame->getHeight());
        EXPECT_NE(backups->GetSeparatorColour(), 0u);
        // The shown bank's row in the element's colour.
        ASSERT_NE(backups->GetItemActiveColour(), 0u);
        backups->ActivateItem(1);
        EXPECT_EQ(backups->GetBankRow(1)->GetBackground().GetColour(), juce::Colour(backups->GetItemActiveColour()));
        EXPECT_NE(backups->GetBankRow(0)->GetBackground().GetColour(), juce::Colour(backups->GetItemActiveColour()));

        juce::Component* page = root->GetChild("Page", true);
        ASSERT_NE(page, nullptr);
        // The unit's button brings its page up once the unit is read or
        // being read (a first click on a unit never read only reads it).
        browser->SetLoadingState(2);
        const struct
        {
            const char* what;
            std::function<void()> choose;
        } cases[] = {
            {"a backup row", [&] { backups->ActivateItem(0); }},
            {"the unit's button", [&] { (void)Quirvel::Testing::ClickAndCaptureMenu(*unitButton); }},
        };
        for (const auto& c : cases)
        {
            (void)Quirvel::Testing::ClickAndCaptureMenu(*otherTab);
            ASSERT_FALSE(hardwareTab->GetToggleState()) << c.what;
            ASSERT_FALSE(page->isVisible()) << c.what;
            c.choose();
            EXPECT_TRUE(hardwareTab->GetToggleState()) << c.what;
            EXPECT_TRUE(page->isVisible()) << c.what;
        }
    });
}

// Browsing the presets from the controller keyboard while another page
// shows brings the Presets page up, as the editor's main GUI connects it.
// The page's information panel listens under its own name.
TEST_F(ProductPageTest, BrowsingPresetsFromTheKeyboardBringsThePresetsPageUp)
{
    ASSERT_NE(controller->FindPresetBrowserController(), nullptr);
    const std::string connects =
        LinesWith(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml", R"(signal="OpenGuiPageLibrary")");
    ASSERT_FALSE(connects.empty());
    const std::string around = R"(<button title="Tab Other" x="0" y="0" w="10" h="10"/>)"
                               R"(<button title="Tab Browser" x="10" y="0" w="10" h="10"/>)"
                               R"(<smartcomponent title="Other Page" x="0" y="0" w="10" h="10"/>)"
                               R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    const std::string tabs = R"(<tabbed_group title="Page Tabs"><controller control="Tab Other" component="Other Page"/>)"
                             R"(<controller control="Tab Browser" component="Page"/><default idx="0"/></tabbed_group>)";
    ASSERT_EQ(BuildProductPage("page-browser.xml", around, tabs + connects, true), "");
    stubengine::OnMessageThread([&] {
        auto* browserTab = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Tab Browser", true));
        auto* otherTab = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Tab Other", true));
        juce::Component* page = root->GetChild("Page", true);
        ASSERT_NE(browserTab, nullptr);
        ASSERT_NE(otherTab, nullptr);
        ASSERT_NE(page, nullptr);
        auto* viewer = dynamic_cast<JuceKorvaneLib::PresetInfoViewer*>(root->GetChild("Preset Info Viewer", true));
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetListenerName(), "Preset Info Viewer_Listener");
        (void)Quirvel::Testing::ClickAndCaptureMenu(*otherTab);
        ASSERT_FALSE(browserTab->GetToggleState());
        ASSERT_FALSE(page->isVisible());
        controller->BrowsePreset(WrapperLib::BrowseStep{1, 0.0f});
        EXPECT_TRUE(browserTab->GetToggleState());
        EXPECT_TRUE(page->isVisible());
    });
}

namespace {

// A mouse event at a point of a component, as its mouse handlers get it.
juce::MouseEvent MouseEventAt(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
{
    const juce::Point<float> p = at.toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// How many pixels of an area differ clearly from its top left pixel.
int InkIn(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    const juce::Colour ground = image.getPixelAt(area.getX(), area.getY());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            n += std::abs(c.getRed() - ground.getRed()) + std::abs(c.getGreen() - ground.getGreen()) +
                             std::abs(c.getBlue() - ground.getBlue()) >
                         12
                     ? 1
                     : 0;
        }
    return n;
}

}  // namespace

// The Presets page's list of presets as a musician plays it: Down, Down and
// Return load the second row, the one the keys reached (not the top row);
// a click on a row's heart likes it, and the list draws a filled heart on
// the liked row and a faint outlined one on the hovered row, none on the
// others.
TEST_F(ProductPageTest, ThePresetListsKeysLoadTheRowTheyReachAndALikedRowShowsItsHeart)
{
    ASSERT_EQ(BuildProductPage("page-browser.xml", kPopups, "", true), "");
    JuceKorvaneLib::DatabaseBrowserController* database = nullptr;
    JuceKorvaneLib::PresetBrowserResultList* list = nullptr;
    stubengine::OnMessageThread([&] {
        auto* page = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(root->GetChild("Preset Browser", true));
        ASSERT_NE(page, nullptr);
        database = page->GetDatabaseController();
        ASSERT_NE(database, nullptr);
        list = page->GetResultList();
        ASSERT_NE(list, nullptr);
        for (const char* name : {"Key Test Alpha", "Key Test Beta", "Key Test Gamma"}) {
            JuceKorvaneLib::PresetData data = controller->GetCurrentPresetData();
            data.mId.mName = name;
            data.mId.mType = "Keys";
            ASSERT_TRUE(database->SavePresetIntoPack(data, "Key Tests")) << name;
        }
        database->UpdatePresetList(true, false);
    });
    ASSERT_NE(list, nullptr);
    const auto rowCount = [&] {
        int rows = 0;
        stubengine::OnMessageThread([&] { rows = list->GetNumRows(); });
        return rows;
    };
    ASSERT_TRUE(WaitFor([&] { return rowCount() >= 3; }, 10000ms)) << rowCount();
    std::string first, second;
    stubengine::OnMessageThread([&] {
        first = list->GetCellText(0, 0);
        second = list->GetCellText(1, 0);
        list->SetSelection(std::vector<int>{}, true);
        for (int key : {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey})
            EXPECT_TRUE(list->keyPressed(juce::KeyPress(key))) << key;
        EXPECT_EQ(list->GetSelection(), std::vector<int>{1});
        EXPECT_EQ(database->GetModel().GetCurrentIndex(), 1) << "Return loaded another row than the second";
    });
    ASSERT_FALSE(second.empty());
    ASSERT_NE(first, second);
    const auto loaded = [&] {
        std::string name;
        stubengine::OnMessageThread([&] { name = controller->GetCurrentPresetData().mId.mName; });
        return name;
    };
    EXPECT_TRUE(WaitFor([&] { return loaded() == second; }, 10000ms)) << loaded() << " in place of " << second;

    // The heart of the third row, clicked; then the mouse rests on the first.
    stubengine::OnMessageThread([&] {
        const int h = list->GetRowHeight();
        const juce::Point<int> heart(list->GetLikeZoneCentre(), 2 * h + h / 2);
        ASSERT_TRUE(list->IsInLikeZone(heart.x));
        list->mouseDown(MouseEventAt(*list, heart, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
        list->mouseUp(MouseEventAt(*list, heart, juce::ModifierKeys()));
        list->mouseMove(MouseEventAt(*list, {list->getWidth() / 2, h / 2}, juce::ModifierKeys()));
        EXPECT_TRUE(list->GetRows()[2].liked);
        EXPECT_FALSE(list->GetRows()[0].liked);
        EXPECT_FALSE(list->GetRows()[1].liked);
        EXPECT_EQ(list->GetSelection(), std::vector<int>{1}) << "the heart changed the selection";
        EXPECT_EQ(list->GetHoveredRow(), 0);

        // The glyphs come from the bundle's icon font.
        Resources& resources = Resources::GetInstance();
        const std::string before = resources.GetResourcesFolder();
        resources.SetResourcesFolder(QV_REAL_BUNDLE_RESOURCES);
        juce::Component* page = root->GetChild("Page", true);
        ASSERT_NE(page, nullptr);
        TestSupport::PaintAndSave(*page, "screens/product_page_preset_list_hearts.png");
        const juce::Image rows = list->createComponentSnapshot(list->getLocalBounds(), true, 1.0f);
        TestSupport::SaveArtefactPng(rows.getClippedImage({0, 0, rows.getWidth(), 4 * h}).rescaled(
                                         rows.getWidth() * 3, 4 * h * 3, juce::Graphics::lowResamplingQuality),
                                     "screens/product_page_preset_list_hearts_zoomed.png");
        resources.SetResourcesFolder(before);
        const auto heartOf = [&](int row) {
            return InkIn(rows, {list->GetLikeZoneCentre() - h / 2, row * h + 1, h, h - 3});
        };
        EXPECT_GT(heartOf(2), 40) << "no filled heart on the liked row";
        EXPECT_GT(heartOf(0), 15) << "no outlined heart on the hovered row";
        EXPECT_LT(heartOf(0), heartOf(2)) << "the hovered row's heart is not lighter than the liked one's";
        EXPECT_EQ(heartOf(1), 0) << "a heart on a row neither liked nor hovered";
    });
    stubengine::OnMessageThread([&] {
        if (database != nullptr) {
            EXPECT_TRUE(database->DeletePack("Key Tests"));
        }
    });
}

// The Presets page's search suggestions: typed "key", the drop-down offers
// the type and the bank of two presets; Down selects the first suggestion,
// which shows the drop-down's text colour lightened behind its text (the
// Presets page gives the drop-down the skin's dark accent) while its text
// keeps the suggestions' colour.
TEST_F(ProductPageTest, TheSelectedSearchSuggestionShowsTheDropDownsLightenedTextColour)
{
    ASSERT_EQ(BuildProductPage("page-browser.xml", kPopups, "", true), "");
    JuceKorvaneLib::DatabaseBrowserController* database = nullptr;
    JuceKorvaneLib::SmartSearchBarPresetBrowser* bar = nullptr;
    JuceKorvaneLib::SearchResultDialog* dialog = nullptr;
    stubengine::OnMessageThread([&] {
        auto* page = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(root->GetChild("Preset Browser", true));
        ASSERT_NE(page, nullptr);
        database = page->GetDatabaseController();
        ASSERT_NE(database, nullptr);
        bar = dynamic_cast<JuceKorvaneLib::SmartSearchBarPresetBrowser*>(root->GetChild("searchbar", true));
        dialog = dynamic_cast<JuceKorvaneLib::SearchResultDialog*>(root->GetChild("SearchResultDialog", true));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(dialog, nullptr);
        for (const char* name : {"Key Suggestion One", "Key Suggestion Two"}) {
            JuceKorvaneLib::PresetData data = controller->GetCurrentPresetData();
            data.mId.mName = name;
            data.mId.mType = "Keys";
            ASSERT_TRUE(database->SavePresetIntoPack(data, "Key Banks")) << name;
        }
        database->UpdatePresetList(true, false);
        database->UpdateSmartFilledControllers(true);
        bar->SetText("key");
        bar->NotifyTextChanged();
    });
    ASSERT_NE(dialog, nullptr);
    const auto open = [&] {
        bool shown = false;
        stubengine::OnMessageThread([&] { shown = dialog->IsOpen(); });
        return shown;
    };
    EXPECT_TRUE(WaitFor(open, 10000ms)) << "no suggestions for \"key\"";
    stubengine::OnMessageThread([&] {
        const auto& items = dialog->GetItems();
        ASSERT_GE(items.size(), 2u);
        EXPECT_TRUE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
        ASSERT_EQ(dialog->GetSelectedItem(), items[0]);
        const juce::Colour accent = JuceKorvaneLib::AColour::ParseColour(builder->GetShared(), "C_ACCENT_DARK");
        EXPECT_EQ(items[0]->GetItemColours().text, accent);
        const auto toward = [](juce::uint8 v) {
            return static_cast<juce::uint8>(std::lround(255.0 - (255.0 - v) * 0.71428573));
        };
        EXPECT_EQ(items[0]->GetItemBackground(), juce::Colour(toward(accent.getRed()), toward(accent.getGreen()),
                                                              toward(accent.getBlue()), accent.getAlpha()));
        EXPECT_EQ(items[0]->GetItemTextColour(), items[1]->GetItemTextColour());
        EXPECT_NE(items[0]->GetItemBackground(), items[1]->GetItemBackground());
        // The search bar lifts the drop-down to the top of the editor.
        EXPECT_EQ(dialog->getParentComponent(), root.get());
        EXPECT_TRUE(dialog->isVisible());
        TestSupport::PaintAndSave(*root, "screens/product_page_search_suggestion_selected.png");
        dialog->Close();
        EXPECT_EQ(items[0]->GetItemTextColour(), accent);
        EXPECT_TRUE(database->DeletePack("Key Banks"));
    });
}

// The Presets page's filter lists at the editor's sizes, the product's
// table of them giving the first size a scale of two thirds and the
// smallest one of a half: every item of a list, and of a type's subtype
// list, is its element's item height times the scale high and writes its
// name at the list's text size times the scale.
TEST_F(ProductPageTest, ThePresetsPagesFilterListsLayOutAndWriteTheirItemsAtTheEditorsScale)
{
    const auto main = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml";
    resolutions = LinesWith(main, "<resolution name=");
    ASSERT_FALSE(resolutions.empty()) << main;
    ASSERT_EQ(BuildProductPage("page-browser.xml", kPopups, "", true), "");
    // Three presets of a user bank, saved as the browser saves them, and the
    // lists read again as after a save.
    JuceKorvaneLib::DatabaseBrowserController* database = nullptr;
    stubengine::OnMessageThread([&] {
        auto* page = dynamic_cast<JuceKorvaneLib::PresetBrowser*>(root->GetChild("Preset Browser", true));
        ASSERT_NE(page, nullptr);
        database = page->GetDatabaseController();
        ASSERT_NE(database, nullptr);
        const std::array<std::array<const char*, 3>, 3> presets = {
            {{"Deep", "Bass", "Sub Bass"}, {"Acid", "Bass", "Acid Bass"}, {"Tine", "Keys", "Electric Piano"}}};
        for (const auto& [name, type, subtype] : presets) {
            JuceKorvaneLib::PresetData data = controller->GetCurrentPresetData();
            data.mId.mName = name;
            data.mId.mType = type;
            data.mId.mSubtype = subtype;
            ASSERT_TRUE(database->SavePresetIntoPack(data, "Scale Tests")) << name;
        }
        database->UpdateSmartFilledControllers(true);
    });
    struct List
    {
        const char* name;
        int itemHeight;  // unscaled, as the element (or the subtype lists) give it
        float fontSize;  // unscaled; 0: not looked at (the picture list sizes its own)
        std::vector<std::string> shows;  // among its items
    };
    const List lists[] = {
        {"List Packs Filter", 24, 12.0f, {"Scale Tests"}},
        {"Grid Packs Filter", 24, 0.0f, {"Scale Tests"}},
        {"List Types Filter", 24, 12.0f, {"Bass", "Keys"}},
        {"Grid Types Filter", 120, 0.0f, {"Bass", "Keys"}},
        {"Grid Types Filter subtypes filter Bass", 40, 29.0f, {"Acid Bass", "Sub Bass"}},
    };
    const struct
    {
        const char* resolution;
        float scale;
    } sizes[] = {{"100%", 100.0f / 150.0f}, {"75%", 0.5f}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.resolution);
        stubengine::OnMessageThread([&] {
            if (builder->GetCurrentResolution() != size.resolution) {
                ASSERT_TRUE(builder->SetResolution(size.resolution));
            }
            ASSERT_FLOAT_EQ(root->GetScaleFactor(), size.scale);
            for (const List& l : lists) {
                SCOPED_TRACE(l.name);
                auto* list = dynamic_cast<JuceKorvaneLib::SimpleFilledComponent*>(root->GetChild(l.name, true));
                ASSERT_NE(list, nullptr);
                EXPECT_FLOAT_EQ(list->GetScaleFactor(), size.scale);
                if (auto* view = list->findParentComponentOfClass<JuceKorvaneLib::ZoomableComponent>()) {
                    EXPECT_FLOAT_EQ(view->GetScaleFactor(), size.scale) << view->GetComponentName();
                }
                std::vector<std::string> names;
                for (size_t i = 0; i < list->GetItemCount(); ++i) {
                    const JuceKorvaneLib::EditableButton* item = list->GetItemButton(i);
                    names.push_back(item->GetText());
                    SCOPED_TRACE(item->GetText());
                    EXPECT_FLOAT_EQ(item->GetScaleFactor(), size.scale);
                    EXPECT_EQ(item->getHeight(), static_cast<int>(static_cast<float>(l.itemHeight) * size.scale));
                    if (l.fontSize > 0.0f) {
                        EXPECT_FLOAT_EQ(item->GetTextFont().getHeight(), l.fontSize * size.scale);
                    }
                }
                for (const std::string& name : l.shows)
                    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
            }
        });
    }
    // The bank goes again, as a user deletes one: the program's other tests
    // meet the presets folder as it was.
    stubengine::OnMessageThread([&] {
        if (database != nullptr) {
            EXPECT_TRUE(database->DeletePack("Scale Tests"));
        }
    });
}

namespace {

// A left click on a component, as its mouse handlers get it.
void Click(juce::Component& target)
{
    using Quirvel::Testing::MouseEventAtMiddle;
    target.mouseDown(MouseEventAtMiddle(target, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    target.mouseUp(MouseEventAtMiddle(target, juce::ModifierKeys()));
}

// The row of that text in a browser's list, when it is on screen inside the
// browser's bounds (a list scrolled out of the browser shows nothing).
JuceKorvaneLib::IMCBBrowserItem* ShownRow(JuceKorvaneLib::IMCBBrowser& browser, std::size_t list, const std::string& text)
{
    if (list >= browser.GetLists().size() || browser.GetLists()[list] == nullptr)
        return nullptr;
    JuceKorvaneLib::MCBBrowserListContainer& column = *browser.GetLists()[list];
    for (uint64_t i = 0; i < column.GetItemCount(); ++i)
        if (JuceKorvaneLib::IMCBBrowserItem* row = column.GetItem(i))
            if (row->GetText() == text && row->isShowing()
                && browser.getLocalBounds().contains(browser.getLocalArea(row, row->getLocalBounds()).getCentre()))
                return row;
    return nullptr;
}

}  // namespace

// The Unit page's computer lists as the user meets them: once the Unit tab
// brings the page up, each list shows the samples folder's folders; a folder
// clicked shows its files beside it, and a file clicked is selected while the
// list stays on the page (it is the page's list, not a pop-up).
TEST_F(ProductPageTest, TheUnitPagesComputerListsShowTheFolderOnScreenAndStayWhenAFileIsClicked)
{
    // The samples folder the editor's builder is given.
    ASSERT_EQ(BuildPage(kContentPage, true), "");
    WrapperLib::SamplesManager* samples = controller->GetMainSlot().GetSamplesManager();
    ASSERT_NE(samples, nullptr);
    const SampleFolderFiles own(std::filesystem::path(samples->GetRootFolder()) / "Unit page clicks",
                                {"Kick.wav", "Snare.raw12b", "Saw.raw", "Square.raw"});

    // The tabs as the main GUI has them (a tab's page shows once the tab is
    // on),
    const std::string around = R"(<button title="Tab Other" x="0" y="0" w="10" h="10"/>)"
                               R"(<button title="Tab Hardware" x="10" y="0" w="10" h="10"/>)"
                               R"(<smartcomponent title="Other Page" x="0" y="0" w="10" h="10"/>)"
                               R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    const std::string tabs = R"(<tabbed_group title="Page Tabs"><controller control="Tab Other" component="Other Page"/>)"
                             R"(<controller control="Tab Hardware" component="Page"/><default idx="0"/></tabbed_group>)";
    // and the main GUI's connections of the Unit tab.
    std::ifstream in(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml");
    std::string connects, line;
    while (std::getline(in, line))
        if (line.find(R"(<connect src="Tab Hardware")") != std::string::npos)
            connects += line;
    ASSERT_FALSE(connects.empty());
    ASSERT_EQ(BuildProductPage("page-hardware.xml", around, tabs + connects, false, QV_REAL_BUNDLE_RESOURCES, 478, true), "");
    stubengine::OnMessageThread([&] {
        juce::Component* tab = root->GetChild("Tab Hardware", true);
        ASSERT_NE(tab, nullptr);
        root->setSize(1200, 478);
        testhost::KeepGoingOnXErrors();
        root->addToDesktop(0);
        root->setVisible(true);
        Click(*tab);
    });
    struct Case
    {
        const char* browser;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"Samples", "Kick", "Snare"}, {"Wavetables", "Saw", "Square"}};
    for (const Case& c : cases) {
        JuceKorvaneLib::IMCBBrowser* browser = nullptr;
        stubengine::OnMessageThread(
            [&] { browser = dynamic_cast<JuceKorvaneLib::IMCBBrowser*>(root->GetChild(c.browser, true)); });
        ASSERT_NE(browser, nullptr) << c.browser;
        bool onScreen = false;
        ASSERT_TRUE(WaitFor([&] {
            stubengine::OnMessageThread([&] { onScreen = browser->isShowing(); });
            return onScreen;
        }, 5000ms)) << "the Unit page did not come up";
        const auto shown = [&](std::size_t list, const std::string& text) {
            bool found = false;
            stubengine::OnMessageThread([&] { found = ShownRow(*browser, list, text) != nullptr; });
            return found;
        };
        ASSERT_TRUE(WaitFor([&] { return shown(0, "Unit page clicks"); }, 5000ms))
            << c.browser << ": the samples folder's folders are not shown on the Unit page";

        stubengine::OnMessageThread([&] { Click(*ShownRow(*browser, 0, "Unit page clicks")); });
        ASSERT_TRUE(WaitFor([&] { return shown(1, c.first) && shown(1, c.second); }, 5000ms))
            << c.browser << ": the clicked folder's files are not shown";
        stubengine::OnMessageThread([&] {
            Korvane::TestSupport::SaveArtefactPng(root->createComponentSnapshot(root->getLocalBounds()),
                                                  std::string("screens/unit-page-computer-") + c.browser + ".png");
            Click(*ShownRow(*browser, 1, c.second));
        });
        std::string selected;
        ASSERT_TRUE(WaitFor([&] {
            stubengine::OnMessageThread([&] {
                selected = browser->GetSelectedNode() != nullptr ? browser->GetSelectedNode()->GetDisplayName() : "";
            });
            return selected == c.second;
        }, 5000ms)) << c.browser << ": " << selected;
        stubengine::OnMessageThread([&] {
            EXPECT_TRUE(browser->isShowing()) << c.browser << ": a click on a file took the list off the page";
            EXPECT_NE(ShownRow(*browser, 1, c.second), nullptr) << c.browser;
            // Nor do the keys and the double click that close a pop-up browser.
            const std::pair<const char*, std::function<void()>> closers[] = {
                {"double click", [&] { browser->OnItemDoubleClicked(true); }},
                {"Return", [&] { browser->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }},
                {"Escape", [&] { browser->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
            };
            for (const auto& [what, close] : closers) {
                close();
                EXPECT_TRUE(browser->isShowing()) << c.browser << ": " << what << " took the list off the page";
            }
            // The strip's scroll bar goes back to the folders.
            JuceKorvaneLib::ZoomableComponent* strip = browser->GetZoomable();
            ASSERT_NE(strip, nullptr) << c.browser;
            EXPECT_TRUE(strip->GetViewport().getHorizontalScrollBar().isVisible()) << c.browser;
            strip->GetViewport().setViewPosition(0, 0);
            EXPECT_NE(ShownRow(*browser, 0, "Unit page clicks"), nullptr) << c.browser << ": the folders are not back";
        });
    }
    stubengine::OnMessageThread([&] { root->removeFromDesktop(); });
}

// The editor's preset toolbar is the product's and takes the unit's backups:
// its element in the main GUI gives the browser controller the backup
// extension, so that such a file chosen in its import goes to the unit's
// backups.
TEST_F(ProductPageTest, TheMainGuisPresetToolbarGivesTheBackupExtension)
{
    const auto main = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml";
    const std::vector<std::string> toolbars = ElementsOf(main, "qrv_toolbar");
    ASSERT_EQ(toolbars.size(), 1u) << main;
    Quirvel::QuirvelPresetBrowserController* browser = controller->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    browser->SetImportExtensions("", "");
    // With the editor's popups, which the toolbar needs.
    ASSERT_EQ(BuildProductPage("page-hardware.xml",
                               toolbars.front() +
                                   R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)",
                               "", true),
              "");
    EXPECT_EQ(browser->GetBackupImportExtension(), "qvbackup");
    EXPECT_EQ(browser->GetPresetImportExtension(), "qvpreset");
    stubengine::OnMessageThread([&] {
        auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(root->GetChild("ToolbarPreset", true));
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->GetListenerName(), "ToolbarPreset_Listener");
    });
}

// The "Menu" button at the right end of the editor's top strip, beside the
// MIDI configurations, is the preset toolbar's: a click shows the editor's
// main menu attached below it, with "Mode" and its two models where a theme
// menu would be. The menu is shown on the page for the picture.
TEST_F(ProductPageTest, TheMenuButtonAtTheTopStripsRightEndShowsTheMainMenuBelowItself)
{
    const auto main = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml";
    const std::vector<std::string> toolbars = ElementsOf(main, "qrv_toolbar");
    const std::vector<std::string> midi = ElementsOf(main, "toolbar_midiconfig");
    ASSERT_EQ(toolbars.size(), 1u) << main;
    ASSERT_EQ(midi.size(), 1u) << main;
    const std::string strip = R"(<label title="Editor Background Top" x="0" y="0" w="EDITOR_W" h="102" )"
                              R"(bg-color="C_BG" intercept-mouse="0"/>)";
    ASSERT_EQ(BuildProductPage("page-hardware.xml", strip + toolbars.front() + midi.front() + kPopups, "", true),
              "");
    stubengine::OnMessageThread([&] {
        auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(root->GetChild("ToolbarPreset", true));
        ASSERT_NE(toolbar, nullptr);
        JuceKorvaneLib::Button* button = toolbar->GetSettingsButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetText(), "Menu");
        // At the strip's right end, right of the MIDI configurations.
        const juce::Rectangle<int> at = root->getLocalArea(button, button->getLocalBounds());
        juce::Component* configurations = root->GetChild("Toolbar MidiConfig", true);
        ASSERT_NE(configurations, nullptr);
        EXPECT_GE(at.getX(), root->getLocalArea(configurations, configurations->getLocalBounds()).getRight());
        EXPECT_LE(at.getRight(), root->getWidth());
        EXPECT_GE(at.getRight(), root->getWidth() - 16);
        // A click there lands on the button, not on a component above it;
        // the MIDI configurations' menu, over the toolbar's middle, still
        // takes its own clicks.
        root->setVisible(true);
        EXPECT_EQ(root->getComponentAt(at.getCentre()), button);
        juce::Component* midiMenu = root->GetChild("Toolbar_MidiConfig_MidiMenu", true);
        ASSERT_NE(midiMenu, nullptr);
        EXPECT_EQ(root->getComponentAt(root->getLocalArea(midiMenu, midiMenu->getLocalBounds()).getCentre()), midiMenu);

        const Quirvel::Testing::ClickedMenu seen = Quirvel::Testing::ClickAndCaptureMenu(*button);
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.target, button);
        EXPECT_EQ(seen.modes, (std::vector<std::string>{"Quirvel", "Quirvel 49"}));
        const auto item = [&](const std::string& text) {
            return std::find(seen.items.begin(), seen.items.end(), text) - seen.items.begin();
        };
        EXPECT_EQ(item("Theme"), static_cast<std::ptrdiff_t>(seen.items.size()));
        for (const char* text : {"Save Preset", "Save Preset As...", "Import...", "Export", "Resize Window", "Mode",
                                 "Tutorials", "Help", "About"})
            EXPECT_LT(item(text), static_cast<std::ptrdiff_t>(seen.items.size())) << text;

        // The menu as the toolkit shows it with those options, on the page.
        const int children = root->getNumChildComponents();
        juce::PopupMenu menu = seen.menu;
        menu.showMenuAsync(juce::PopupMenu::Options(seen.options).withParentComponent(root.get()));
        ASSERT_EQ(root->getNumChildComponents(), children + 1) << "no menu came up";
        juce::Component* shown = root->getChildComponent(children);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_GT(shown->getHeight(), 100);
        const juce::Rectangle<int> area = shown->getBounds();
        // Below the button, its left edge or its right edge in line with the button's.
        EXPECT_GE(area.getY(), at.getBottom() - 2) << area.toString() << " below " << at.toString();
        EXPECT_LE(area.getY(), at.getBottom() + 8) << area.toString() << " below " << at.toString();
        EXPECT_TRUE(std::abs(area.getX() - at.getX()) <= 8 || std::abs(area.getRight() - at.getRight()) <= 8)
            << area.toString() << " below " << at.toString();
        TestSupport::SaveArtefactPng(root->createComponentSnapshot(root->getLocalBounds().withHeight(
                                                                       std::max(area.getBottom() + 8, 120)),
                                                                   true, 1.0f),
                                     "screens/product_page_main_menu.png");
        juce::PopupMenu::dismissAllActiveMenus();
    });
}

// An update that brings a tutorial of its news: the editor, as the main GUI
// places the preset toolbar, the tour and the popups, offers that tutorial
// once in its own popup, and "Yes" starts it; a later editor offers nothing.
TEST_F(ProductPageTest, AnUpdatesNewsTutorialIsOfferedOnceAndYesStartsIt)
{
    namespace fs = std::filesystem;
    const fs::path real = QV_REAL_BUNDLE_RESOURCES;
    const fs::path bundle = fs::path(testhost::MakeTempFolder("product-news-tour")) / "Resources";
    fs::copy(real, bundle, fs::copy_options::recursive);
    std::ofstream(bundle / "gui_xml" / "tutorials" / "02_News_Filters.xml") << R"(<rootnode>
  <category title="News"/>
  <screen cond="next" title="New filters" is-news-tuto="1" components="Tab Filter">
    <body style="body" text="The filter page has new types."/>
  </screen>
</rootnode>)";
    const std::string action = EmptyElementOf(real / "Quirvel V_gui.xml", "tuto_action");
    ASSERT_FALSE(action.empty());
    const std::vector<std::string> toolbars = ElementsOf(real / "Quirvel V_gui.xml", "qrv_toolbar");
    ASSERT_EQ(toolbars.size(), 1u);
    const std::string around = toolbars.front() +
                               R"(<xmlfile_component title="Tutorial Box" filename="gui_xml/gui-tuto.xml"/>)"
                               R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    ASSERT_EQ(BuildProductPage("page-filter.xml", around, action, true, bundle.string(), 800), "");
    stubengine::OnMessageThread([&] {
        auto* offer = dynamic_cast<JuceKorvaneLib::MessagePopup*>(root->GetChild("First Start MessagePopup", true));
        ASSERT_NE(offer, nullptr);
        EXPECT_TRUE(offer->isVisible());
        EXPECT_EQ(offer->GetPopupTitle(), "Thank You For Updating!");
        EXPECT_EQ(offer->GetPopupButtonText(1), "Yes");
        EXPECT_EQ(offer->GetPopupButtonText(2), "No");
        JuceKorvaneLib::DeclarativeUI::SmartComponent* box = root->GetChild("Tutorial_Main", true);
        JuceKorvaneLib::DeclarativeUI::SmartComponent* title = root->GetChild("Tutorial_Title", true);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_FALSE(box->isVisible());
        TestSupport::SaveArtefactPng(root->createComponentSnapshot(root->getLocalBounds(), true, 1.0f),
                                     "screens/product_page_news_tour_offer.png");
        offer->ClickPopupButton(1);
        EXPECT_FALSE(offer->isVisible());
        EXPECT_TRUE(box->isVisible()) << "Yes did not start the news tutorial";
        EXPECT_EQ(title->GetText(), "News");
        TestSupport::SaveArtefactPng(root->createComponentSnapshot(root->getLocalBounds(), true, 1.0f),
                                     "screens/product_page_news_tour_started.png");
    });
    // The offer was recorded with the instance's editor preferences.
    stubengine::OnMessageThread([&] {
        builder.reset();
        root.reset();
    });
    ASSERT_EQ(BuildProductPage("page-filter.xml", around, action, true, bundle.string(), 800), "");
    stubengine::OnMessageThread([&] {
        JuceKorvaneLib::DeclarativeUI::SmartComponent* offer = root->GetChild("First Start MessagePopup", true);
        ASSERT_NE(offer, nullptr);
        EXPECT_FALSE(offer->isVisible());
    });
}

// The main GUI's tour player follows the host name the editor publishes when
// it opens: "LoadTutoHelp" starts the routing help of that host (a family of
// versions shares one), "CloseTutoHelp" closes it, and a host without a help
// starts nothing.
TEST_F(ProductPageTest, TheTourOpensTheRoutingHelpOfTheHostThatLoadedIt)
{
    namespace fs = std::filesystem;
    const fs::path real = QV_REAL_BUNDLE_RESOURCES;
    const fs::path bundle = fs::path(testhost::MakeTempFolder("product-routing-help")) / "Resources";
    fs::copy(real, bundle, fs::copy_options::recursive);
    for (const char* host : {"Reaper", "Ableton Live"})
        std::ofstream(bundle / "gui_xml" / "tutorials" / (std::string(host) + ".xml")) << R"(<rootnode>
  <category title="Routing Help"/>
  <screen cond="next" title="Routing" components="Tab Settings">
    <body style="body" text="Send the unit's MIDI to this track."/>
  </screen>
</rootnode>)";
    const std::string action = EmptyElementOf(real / "Quirvel V_gui.xml", "tuto_action");
    ASSERT_FALSE(action.empty());
    const std::vector<std::string> toolbars = ElementsOf(real / "Quirvel V_gui.xml", "qrv_toolbar");
    ASSERT_EQ(toolbars.size(), 1u);
    ASSERT_EQ(BuildProductPage("page-filter.xml",
                               toolbars.front() +
                                   R"(<xmlfile_component title="Tutorial Box" filename="gui_xml/gui-tuto.xml"/>)"
                                   R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)",
                               action, true, bundle.string(), 800),
              "");
    auto* tour = dynamic_cast<JuceKorvaneLib::TutorialAction*>(builder->GetTutorialAction());
    ASSERT_NE(tour, nullptr);
    const auto fire = [&](const char* slot) {
        stubengine::OnMessageThread([&] {
            JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
            ASSERT_TRUE(tour->GetSlot(slot, entry)) << slot;
            boost::any_cast<std::function<void()>>(entry.mValue)();
        });
    };
    const struct
    {
        int code;            // of the host identification
        const char* name;    // the host name the tour keeps
        const char* help;    // the tutorial "LoadTutoHelp" starts; none when empty
    } cases[] = {
        {21, "Reaper", "Reaper"},
        {3, "Ableton Live", "Ableton Live"},  // "Ableton Live 8"
        {22, "Steinberg Cubase", ""},         // "Steinberg Cubase 4"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the editor's creation does with the host it identified.
        InternalSet("PluginHostType", static_cast<float>(c.code) * 0.021276595f);
        stubengine::OnMessageThread([] {});
        EXPECT_EQ(tour->GetHostName(), c.name);
        fire("LoadTutoHelp");
        stubengine::OnMessageThread([&] {
            JuceKorvaneLib::DeclarativeUI::SmartComponent* box = root->GetChild("Tutorial_Main", true);
            JuceKorvaneLib::DeclarativeUI::SmartComponent* title = root->GetChild("Tutorial_Title", true);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(box->isVisible(), *c.help != '\0');
            if (*c.help != '\0') {
                EXPECT_EQ(title->GetText(), c.help);
            }
        });
        fire("CloseTutoHelp");
        stubengine::OnMessageThread([&] {
            EXPECT_FALSE(root->GetChild("Tutorial_Main", true)->isVisible());
            EXPECT_EQ(tour->GetCurrentTutoIndex(), -1);
        });
    }
}

// The main GUI's connections of the Unit page's slots to the preset toolbar:
// a slot of a backup loaded into the instance shows the toolbar's preset
// name in the backups' colour of the slots, an ordinary load in the name's
// own colour again.
TEST_F(ProductPageTest, APresetFromABackupShowsItsNameInTheToolbarInTheBackupsColour)
{
    const auto main = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml";
    const std::vector<std::string> toolbars = ElementsOf(main, "qrv_toolbar");
    ASSERT_EQ(toolbars.size(), 1u) << main;
    const std::string connects = LinesWith(main, R"(<connect src="HW Presets")");
    ASSERT_FALSE(connects.empty()) << main;
    auto* browser = dynamic_cast<Quirvel::QuirvelPresetBrowserController*>(controller->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    const JuceKorvaneLib::PresetData keys = SaveLiveBank(*browser, 3, "Keys");
    ASSERT_EQ(BuildProductPage("page-hardware.xml",
                               toolbars.front() + R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)",
                               connects, true),
              "");
    Quirvel::QuirvelHardwarePresetsView* view = nullptr;
    JuceKorvaneLib::Button* name = nullptr;
    uint32_t declared = 0;
    stubengine::OnMessageThread([&] {
        view = dynamic_cast<Quirvel::QuirvelHardwarePresetsView*>(root->GetChild("HW Presets", true));
        auto* toolbar = dynamic_cast<Quirvel::QuirvelToolbar*>(root->GetChild("ToolbarPreset", true));
        ASSERT_NE(view, nullptr);
        ASSERT_NE(toolbar, nullptr);
        name = toolbar->GetPresetButton();
        ASSERT_NE(name, nullptr);
        declared = name->GetTextColorInactive();
        view->GetController().LoadBank("Live");
        ASSERT_NE(view->GetHighlightColour(), declared);
        browser->LoadHardwareSlotInPlugin(3);
    });
    ASSERT_NE(view, nullptr);
    ASSERT_NE(name, nullptr);
    const auto colour = [&] {
        uint32_t argb = 0;
        stubengine::OnMessageThread([&] { argb = name->GetTextColorInactive(); });
        return argb;
    };
    EXPECT_TRUE(WaitFor([&] { return colour() == view->GetHighlightColour(); }, 10000ms)) << std::hex << colour();
    stubengine::OnMessageThread([&] { EXPECT_EQ(controller->GetCurrentPresetData().mId.mName, "Keys"); });

    stubengine::OnMessageThread([&] {
        JuceKorvaneLib::PresetData plain = keys;
        plain.mId.mName = "Plain";
        controller->GetPresetManager()->LoadPreset(plain, JuceKorvaneLib::PresetLoadRequest{}, 0);
    });
    EXPECT_TRUE(WaitFor([&] { return colour() == declared; }, 10000ms)) << std::hex << colour();
}

// Each shaper of the Modulation page has its thin bar right above its steps,
// on the same parameters: a press in the bar erases the step under it, in
// the bar and in the steps below it.
TEST_F(ProductPageTest, EachShaperOfTheModulationPageErasesItsStepsFromTheBarAboveThem)
{
    ASSERT_EQ(BuildModulationPage(), "");
    for (const int n : {1, 2})
    {
        SCOPED_TRACE(n);
        const std::string prefix = "Shp" + std::to_string(n) + "_";
        const std::string title = "Shaper " + std::to_string(n) + " Steps";
        JuceKorvaneLib::QuirvelLFOShaper* bar = nullptr;
        JuceKorvaneLib::QuirvelLFOShaper* steps = nullptr;
        stubengine::OnMessageThread([&] {
            bar = dynamic_cast<JuceKorvaneLib::QuirvelLFOShaper*>(root->GetChild(title + " Bar", true));
            steps = dynamic_cast<JuceKorvaneLib::QuirvelLFOShaper*>(root->GetChild(title, true));
        });
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(steps, nullptr);
        juce::Rectangle<int> barBounds, stepsBounds;
        stubengine::OnMessageThread([&] {
            EXPECT_TRUE(bar->IsTopBar());
            EXPECT_FALSE(steps->IsTopBar());
            barBounds = bar->getBounds();
            stepsBounds = steps->getBounds();
        });
        EXPECT_EQ(barBounds.getX(), stepsBounds.getX());
        EXPECT_EQ(barBounds.getWidth(), stepsBounds.getWidth());
        EXPECT_LT(barBounds.getHeight(), stepsBounds.getHeight());
        EXPECT_LE(barBounds.getBottom(), stepsBounds.getY());
        EXPECT_GE(barBounds.getBottom() + 4, stepsBounds.getY()) << "right above the steps";

        // Two columns, a step in the first.
        InternalSet(prefix + "Length", 1.0f / 15.0f);
        InternalSet(prefix + "Step_En_0", 0.5f);
        ASSERT_TRUE(WaitFor(
            [&] {
                bool both = false;
                stubengine::OnMessageThread([&] {
                    both = bar->GetGridColumns() == 2 && bar->GetSteps()[0].length == 1 &&
                           steps->GetSteps()[0].length == 1;
                });
                return both;
            },
            5000ms));
        stubengine::OnMessageThread([&] {
            const juce::Rectangle<int> both = root->getLocalArea(bar->getParentComponent(),
                                                                 barBounds.getUnion(stepsBounds).expanded(4));
            TestSupport::SaveArtefactPng(root->createComponentSnapshot(both, true, 3.0f),
                                         "screens/qv-37-modulation-shaper-" + std::to_string(n) + ".png");
        });
        stubengine::OnMessageThread([&] {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const juce::Time now = juce::Time::getCurrentTime();
            const juce::Point<float> p(static_cast<float>(barBounds.getWidth()) * 0.1f, 2.0f);
            const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
            bar->mouseMove(juce::MouseEvent(source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, bar, bar, now, p, now, 1,
                                            false));
            bar->mouseDown(juce::MouseEvent(source, p, left, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, bar, bar, now, p, now,
                                            1, false));
            bar->mouseUp(juce::MouseEvent(source, p, left, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, bar, bar, now, p, now, 1,
                                          false));
        });
        EXPECT_FLOAT_EQ(InternalGet(prefix + "Step_En_0"), 0.0f);
        EXPECT_TRUE(WaitFor(
            [&] {
                bool erased = false;
                stubengine::OnMessageThread([&] { erased = steps->GetSteps()[0].length == 0; });
                return erased;
            },
            5000ms));
    }
}

// Each LFO screen of the Modulation page shows its LFO's amplitude (the
// matrix destination "MxDst_LFO<n>_Amp") and a vertical drag on it changes
// that amplitude, not the LFO's wave.
TEST_F(ProductPageTest, EachLfoScreenOfTheModulationPageShowsAndDragsItsLfosAmplitude)
{
    ASSERT_EQ(BuildModulationPage(), "");
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        const std::string amp = "MxDst_LFO" + std::to_string(n) + "_Amp";
        const std::string wave = "LFO" + std::to_string(n) + "_Wave";
        JuceKorvaneLib::QuirvelLFOShapeScreen* screen = nullptr;
        stubengine::OnMessageThread([&] {
            screen = dynamic_cast<JuceKorvaneLib::QuirvelLFOShapeScreen*>(
                root->GetChild("LFO " + std::to_string(n) + " Shape", true));
        });
        ASSERT_NE(screen, nullptr);
        const auto shows = [&](float amplitude) {
            return WaitFor(
                [&] {
                    float shown = -1.0f;
                    stubengine::OnMessageThread([&] { shown = screen->GetDisplayAmplitude(); });
                    return std::abs(shown - amplitude) < 1e-4f;
                },
                5000ms);
        };
        for (const float value : {0.8f, 0.25f}) {
            InternalSet(amp, value);
            EXPECT_TRUE(shows(value)) << "the screen shows the amplitude " << value;
        }
        InternalSet(wave, 3.0f / 8.0f);
        const float waveBefore = InternalGet(wave);
        // Pressed at its foot, then dragged 20 pixels up (out of the dead
        // zone) and 60 more: a tenth of the range.
        stubengine::OnMessageThread([&] {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const juce::Time now = juce::Time::getCurrentTime();
            const juce::Point<float> down(140.0f, 40.0f);
            const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
            const auto event = [&](juce::Point<float> p) {
                return juce::MouseEvent(source, p, left, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, screen, screen, now, down,
                                        now, 1, p != down);
            };
            screen->mouseDown(event(down));
            screen->mouseDrag(event({140.0f, 20.0f}));
            screen->mouseDrag(event({140.0f, -40.0f}));
            screen->mouseUp(event({140.0f, -40.0f}));
        });
        EXPECT_NEAR(InternalGet(amp), 0.35f, 1e-4f) << "the drag raises the amplitude";
        EXPECT_EQ(InternalGet(wave), waveBefore) << "and leaves the wave alone";
        EXPECT_TRUE(shows(0.35f)) << "the screen follows the drag";
    }
}

// The shaper of the Modulation page draws with a pencil and erases with a
// cross-hair: the cursors are the glyphs of the product's icon face, so
// they are not blank, and they differ.
TEST_F(ProductPageTest, TheModulationShapersDrawAndEraseCursorsShowTheirGlyphs)
{
    ASSERT_EQ(BuildModulationPage(), "");
    for (const char* title : {"Shaper 1 Steps", "Shaper 1 Steps Bar"}) {
        SCOPED_TRACE(title);
        juce::Image draw, erase;
        stubengine::OnMessageThread([&] {
            if (auto* shaper = dynamic_cast<JuceKorvaneLib::QuirvelLFOShaper*>(root->GetChild(title, true))) {
                draw = shaper->GetDrawCursorImage().createCopy();
                erase = shaper->GetEraseCursorImage().createCopy();
            }
        });
        ASSERT_TRUE(draw.isValid());
        ASSERT_TRUE(erase.isValid());
        // Both cursors side by side over the page's dark background, four times their size.
        juce::Image shown(juce::Image::ARGB, 260, 120, true);
        {
            juce::Graphics g(shown);
            g.fillAll(juce::Colour(0xff1e1e1eu));
            g.drawImage(draw, 0, 0, 120, 120, 0, 0, draw.getWidth(), draw.getHeight());
            g.drawImage(erase, 140, 0, 120, 120, 0, 0, erase.getWidth(), erase.getHeight());
        }
        const std::string file = juce::String(title).toLowerCase().replaceCharacter(' ', '-').toStdString();
        TestSupport::SaveArtefactPng(shown, "screens/qv-37-" + file + "-cursors.png");
        const auto ink = [](const juce::Image& image) {
            int n = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    n += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
            return n;
        };
        EXPECT_GT(ink(draw), 30) << "the pencil is drawn";
        EXPECT_GT(ink(erase), 30) << "the cross-hair is drawn";
        int differing = 0;
        for (int y = 0; y < draw.getHeight(); ++y)
            for (int x = 0; x < draw.getWidth(); ++x)
                differing += (draw.getPixelAt(x, y).getAlpha() > 128) != (erase.getPixelAt(x, y).getAlpha() > 128);
        EXPECT_GT(differing, 30) << "two glyphs, not one";
    }
}

// The unit strip of the main GUI shows the command the unit's queue runs,
// with how many more wait, in full and clear of its neighbours; it hides
// when the queue is done.
TEST_F(ProductPageTest, TheUnitStripShowsTheRunningCommandInFull)
{
    const auto main = std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml";
    std::ifstream in(main);
    std::string strip, line;
    while (std::getline(in, line))
        for (const char* what :
             {R"(title="Unit Strip")", "<cmd-queue-spinner ", R"(title="Update State")", R"(title="Sync Attempt")"})
            if (line.find(what) != std::string::npos)
                strip += line + "\n";
    ASSERT_EQ(std::count(strip.begin(), strip.end(), '\n'), 4) << strip;
    ASSERT_EQ(BuildProductPage("page-settings.xml", strip), "");
    Quirvel::CommandQueueSpinner* spinner = nullptr;
    juce::Rectangle<int> neighbours[2];
    stubengine::OnMessageThread([&] {
        spinner = dynamic_cast<Quirvel::CommandQueueSpinner*>(root->GetChild("Command Queue Spinner", true));
        int i = 0;
        for (const char* title : {"Update State", "Sync Attempt"})
            if (auto* c = root->GetChild(title, true))
                neighbours[i++] = c->getBounds();
    });
    ASSERT_NE(spinner, nullptr);
    ASSERT_FALSE(neighbours[1].isEmpty());

    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    Quirvel::Hardware::CommandQueue& queue = controller->GetCommandQueue();
    // Once the first runs, each addition names it with the count of those
    // waiting: three waiting show "(+2)" whenever the worker took the first.
    auto started = std::make_shared<std::atomic<bool>>(false);
    boost::signals2::scoped_connection watch =
        queue.CommandStarted.connect([started](std::string_view, uint64_t) { *started = true; });
    queue.Add("Transfer preset to HW", [held](Quirvel::Hardware::CommandQueue&) { held.wait(); }, 0);
    ASSERT_TRUE(WaitFor([&] { return started->load(); }, 20000ms));
    for (int i = 0; i < 3; ++i)
        queue.Add("Transfer preset to HW", [](Quirvel::Hardware::CommandQueue&) {}, 0);
    const std::string expected = "Transfer preset to HW (+2)";
    const bool shown = WaitFor(
        [&] {
            bool ok = false;
            stubengine::OnMessageThread([&] { ok = spinner->isVisible() && spinner->GetText() == expected; });
            return ok;
        },
        5000ms);
    float needed = 0.0f;
    juce::Rectangle<int> bounds;
    stubengine::OnMessageThread([&] {
        needed = spinner->GetTextDrawable().GetFont().getStringWidthFloat(expected);
        bounds = spinner->getBounds();
        TestSupport::SaveArtefactPng(root->createComponentSnapshot({610, 36, 380, 32}, true, 2.0f),
                                     "screens/qv-37-unit-strip-queue.png");
    });
    release.set_value();
    ASSERT_TRUE(shown);
    EXPECT_LE(needed, static_cast<float>(bounds.getWidth())) << "the text is cut at " << bounds.getWidth() << " px";
    for (const auto& n : neighbours)
        EXPECT_FALSE(n.intersects(bounds)) << n.toString() << " over " << bounds.toString();
    EXPECT_TRUE(WaitFor(
        [&] {
            bool hidden = false;
            stubengine::OnMessageThread([&] { hidden = !spinner->isVisible(); });
            return hidden;
        },
        5000ms));
}

namespace {

// The editor's unit strip over a simulated unit of the product on the
// virtual USB link, in an instance hosted as a DAW hosts it (no unit is
// taken by itself there).
class ProductUnitStripTest : public ProductPageTest
{
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        unitFolder = new std::filesystem::path(testhost::MakeTempFolder("product-strip-usb"));
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, unitFolder->c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(*unitFolder, ec);
        delete unitFolder;
        unitFolder = nullptr;
    }
    void SetUp() override
    {
        UnitSim::Testing::UnitSimProcess::Options options;
        options.productId = 0x0602;
        options.serialNumber = "QVSTRIPSYNC";
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<UnitSim::Testing::UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        ProductPageTest::SetUp();
    }
    void TearDown() override
    {
        ProductPageTest::TearDown();
        if (unit)
            unit->Stop();
    }

    // The main GUI's unit strip, as its lines stand there.
    static std::string UnitStripLines()
    {
        std::ifstream in(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml");
        std::string strip, line;
        bool inside = false;
        while (std::getline(in, line))
        {
            if (line.find(R"(title="Unit Strip")") != std::string::npos)
                inside = true;
            else if (line.find(R"(title="Tab Oscillators")") != std::string::npos)
                break;
            if (inside && line.find("<!--") == std::string::npos && line.find("-->") == std::string::npos &&
                line.find('<') != std::string::npos)
                strip += line + "\n";
        }
        return strip;
    }

    std::string LinkText()
    {
        std::string text;
        stubengine::OnMessageThread([&] {
            if (auto* link = dynamic_cast<JuceKorvaneLib::DeclarativeUI::SmartComponent*>(root->GetChild("Link State", true)))
                text = link->GetText();
        });
        return text;
    }
    bool WaitForLinkText(const std::string& text)
    {
        return WaitFor([&] { return LinkText() == text; }, 30000ms);
    }
    void Shoot(const std::string& file)
    {
        stubengine::OnMessageThread([&] {
            TestSupport::SaveArtefactPng(root->createComponentSnapshot({0, 36, 830, 32}, true, 2.0f), file);
        });
    }

    static std::filesystem::path* unitFolder;
    std::unique_ptr<UnitSim::Testing::UnitSimProcess> unit;
};

std::filesystem::path* ProductUnitStripTest::unitFolder = nullptr;

} // namespace

// The strip's sync switch is the user's way to link in a DAW: on, it
// synchronises the instance with the unit chosen; off, it lets the unit go.
// The link's state beside it says which.
TEST_F(ProductUnitStripTest, TheSyncSwitchSynchronisesTheChosenUnitAndReleasesIt)
{
    const std::string strip = UnitStripLines();
    ASSERT_NE(strip.find(R"(param="Sync Instance")"), std::string::npos) << strip;
    ASSERT_EQ(BuildProductPage("page-settings.xml", strip), "");
    JuceKorvaneLib::DeclarativeUI::SmartComponent* sync = nullptr;
    juce::Rectangle<int> switchBounds;
    std::vector<juce::Rectangle<int>> others;
    stubengine::OnMessageThread([&] {
        sync = dynamic_cast<JuceKorvaneLib::DeclarativeUI::SmartComponent*>(root->GetChild("Sync Switch", true));
        if (sync != nullptr)
            switchBounds = sync->getBounds();
        for (const char* title : {"Device Selector", "Link State", "Sync Label", "Sync Mode Menu", "Sync Attempt"})
            if (auto* c = root->GetChild(title, true))
                others.push_back(c->getBounds());
    });
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(others.size(), 5u);
    for (const auto& other : others)
        EXPECT_FALSE(other.intersects(switchBounds)) << other.toString() << " under " << switchBounds.toString();

    // The unit is seen and chosen; nothing links it by itself.
    ASSERT_TRUE(WaitForLinkText("Unit Chosen")) << LinkText();
    EXPECT_EQ(controller->GetInstanceState(), 0);
    Shoot("screens/qv-37-unit-strip-chosen.png");

    stubengine::OnMessageThread([&] { Click(*sync); });
    EXPECT_TRUE(WaitForLinkText("Synchronized")) << LinkText();
    EXPECT_EQ(controller->GetInstanceState(), 1);
    EXPECT_TRUE(WaitFor([&] { return controller->IsRemoteAppRunning(); }, 10000ms));
    Shoot("screens/qv-37-unit-strip-synchronised.png");

    stubengine::OnMessageThread([&] { Click(*sync); });
    EXPECT_TRUE(WaitForLinkText("Unit Chosen")) << LinkText();
    EXPECT_TRUE(WaitFor([&] { return controller->GetInstanceState() == 0 && !controller->IsRemoteAppRunning(); },
                        10000ms));
    Shoot("screens/qv-37-unit-strip-released.png");
}

// Until the unit's figures come, and again while they are computed anew, the
// storage view says that they are loading.
TEST_F(ProductPageTest, TheUnitPagesStorageViewSaysLoadingUntilItsFiguresCome)
{
    const std::string around = R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    ASSERT_EQ(BuildProductPage("page-hardware.xml", around), "");
    stubengine::OnMessageThread([&] {
        using View = Quirvel::QuirvelHardwareStorageView;
        using Kind = Quirvel::Hardware::ContentKind;
        auto* view = dynamic_cast<View*>(root->GetChild("Hardware Storage", true));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->AreChildrenLoaded());
        EXPECT_EQ(view->GetLabel(View::kSamples)->GetText(), "Samples (Loading...)");
        EXPECT_EQ(view->GetLabel(View::kWavetables)->GetText(), "Wavetables (Loading...)");
        EXPECT_EQ(view->GetLabel(View::kTemporary)->GetText(), "");
        view->OnEndRecompute(Kind::Sample, 960000, 480000, 3);
        view->OnEndRecompute(Kind::Wavetable, 1000, 250, 4);
        EXPECT_EQ(view->GetLabel(View::kSamples)->GetText(), "Samples (10.0 s)");
        EXPECT_EQ(view->GetLabel(View::kWavetables)->GetText(), "Wavetables (4)");
        view->OnBeginRecompute(Kind::Sample);
        view->OnBeginRecompute(Kind::Wavetable);
        EXPECT_EQ(view->GetLabel(View::kSamples)->GetText(), "Samples (Loading...)");
        EXPECT_EQ(view->GetLabel(View::kWavetables)->GetText(), "Wavetables (Loading...)");
    });
}

namespace {

// The contrast ratio of two colours (1 to 21), from their relative
// luminances: 4.5 reads well as body text, 3 for large or bold text.
double ContrastRatio(juce::Colour a, juce::Colour b)
{
    const auto luminance = [](juce::Colour c) {
        const auto channel = [](uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of the component's area in the snapshot that stand out from the
// colour at its right end, where no text reaches: its text's ink.
int InkPixels(const juce::Image& shot, juce::Rectangle<int> area, float scale)
{
    const auto at = area.toFloat() * scale;
    if (at.getWidth() < 2.0f || at.getHeight() < 1.0f)
        return 0;
    const juce::Colour background =
        shot.getPixelAt(static_cast<int>(at.getRight()) - 2, static_cast<int>(at.getCentreY()));
    int ink = 0;
    for (int y = static_cast<int>(at.getY()); y < static_cast<int>(at.getBottom()); ++y)
        for (int x = static_cast<int>(at.getX()); x < static_cast<int>(at.getRight()); ++x)
        {
            const juce::Colour c = shot.getPixelAt(x, y);
            if (std::abs(c.getPerceivedBrightness() - background.getPerceivedBrightness()) > 0.25f)
                ++ink;
        }
    return ink;
}

}  // namespace

// The firmware panel of the Settings page, opened while no update runs:
// its progress bar is an empty track and the "0%" it shows is read on it.
TEST_F(ProductPageTest, TheFirmwarePanelsBarIsEmptyAndReadableWhileNoUpdateRuns)
{
    ASSERT_EQ(BuildProductPage("page-settings.xml"), "");
    JuceKorvaneLib::IStatusBar* status = nullptr;
    stubengine::OnMessageThread([&] {
        auto* popup = dynamic_cast<JuceKorvaneLib::ATopLevelComponent*>(root->GetChild("Firmware Update Popup", true));
        ASSERT_NE(popup, nullptr);
        // As in the editor's window, where a bar is drawn once it is seen.
        root->setVisible(true);
        popup->Show();
        status = dynamic_cast<JuceKorvaneLib::IStatusBar*>(root->GetChild("Upgrade Status Bar", true));
    });
    ASSERT_NE(status, nullptr);
    // The panel's reset reaches the bar through the message loop: the idle
    // bar shows 0 with its percentage.
    ASSERT_TRUE(WaitFor(
        [&] {
            bool idle = false;
            stubengine::OnMessageThread(
                [&] { idle = status->IsRunning() && status->GetShownFlag() && status->GetShownValue() == 0.0; });
            return idle;
        },
        5000ms));
    stubengine::OnMessageThread([&] {
        constexpr float kScale = 4.0f;
        const juce::Rectangle<int> area = root->getLocalArea(status, status->getLocalBounds());
        const juce::Image shot = root->createComponentSnapshot(area, true, kScale);
        TestSupport::SaveArtefactPng(shot, "screens/qv-firmware-bar-idle.png");
        juce::Component* panel = status->getParentComponent();
        TestSupport::SaveArtefactPng(
            root->createComponentSnapshot(root->getLocalArea(panel, panel->getLocalBounds()), true, 2.0f),
            "screens/qv-firmware-panel-idle.png");
        const juce::Colour track = status->GetCurrentDrawable().GetBackground().GetColour();
        const juce::Colour text = status->GetTextDrawable().GetTextColour();
        EXPECT_GE(ContrastRatio(text, track), 3.0) << text.toString() << " on " << track.toString();
        // Empty: the track's colour nearly everywhere, and the text drawn on it.
        int onTrack = 0, ink = 0;
        for (int py = 0; py < shot.getHeight(); ++py)
            for (int px = 0; px < shot.getWidth(); ++px)
            {
                const float d = std::abs(shot.getPixelAt(px, py).getPerceivedBrightness() - track.getPerceivedBrightness());
                onTrack += d < 0.06f ? 1 : 0;
                ink += d > 0.25f ? 1 : 0;
            }
        const int pixels = shot.getWidth() * shot.getHeight();
        EXPECT_GT(onTrack, pixels * 9 / 10) << "the idle bar is not an empty track";
        EXPECT_GT(ink, 40) << "no \"0%\" drawn";

        // While an update runs, the fill covers the step's share from the left.
        status->Refresh(0.4, false, "Downloading (40.0%)");
        const juce::Image running = root->createComponentSnapshot(area, true, kScale);
        TestSupport::SaveArtefactPng(running, "screens/qv-firmware-bar-running.png");
        const int y = running.getHeight() - 3;
        EXPECT_EQ(running.getPixelAt(running.getWidth() / 10, y), text) << "no fill at the left";
        EXPECT_EQ(running.getPixelAt(running.getWidth() * 9 / 10, y), track) << "filled past its share";
    });
}

// With an empty store, and when a computation fails, the storage view's
// labels are still read: they keep their own height whatever the bar's.
TEST_F(ProductPageTest, TheUnitPagesStorageLabelsAreReadWithAnEmptyStoreAndAfterAnError)
{
    const std::string around = R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    ASSERT_EQ(BuildProductPage("page-hardware.xml", around), "");
    stubengine::OnMessageThread([&] {
        using View = Quirvel::QuirvelHardwareStorageView;
        using Kind = Quirvel::Hardware::ContentKind;
        auto* view = dynamic_cast<View*>(root->GetChild("Hardware Storage", true));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->AreChildrenLoaded());
        const int declared = view->GetLabel(View::kSamples)->getHeight();
        ASSERT_GT(declared, 0);
        constexpr float kScale = 2.0f;
        const juce::Rectangle<int> area = root->getLocalArea(view, view->getLocalBounds());
        const struct
        {
            const char* what;
            std::function<void()> report;
            const char* samples;
            const char* wavetables;
            const char* shot;
        } cases[] = {
            {"an empty store",
             [&] {
                 view->OnEndRecompute(Kind::Sample, 960000, 0, 0);
                 view->OnEndRecompute(Kind::Wavetable, 1000, 0, 0);
             },
             "Samples (0.0 s)", "Wavetables (0)", "screens/qv-unit-storage-empty.png"},
            {"failed computations",
             [&] {
                 view->OnRecomputeFailed(Kind::Sample, 0);
                 view->OnRecomputeFailed(Kind::Wavetable, 0);
             },
             "Error", "Error", "screens/qv-unit-storage-error.png"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            c.report();
            const juce::Image shot = root->createComponentSnapshot(area.expanded(8), true, kScale);
            TestSupport::SaveArtefactPng(shot, c.shot);
            const std::pair<int, const char*> gauges[] = {{View::kSamples, c.samples}, {View::kWavetables, c.wavetables}};
            for (const auto& [gauge, text] : gauges)
            {
                JuceKorvaneLib::DeclarativeUI::SmartComponent* label = view->GetLabel(gauge);
                EXPECT_EQ(label->GetText(), text);
                EXPECT_EQ(view->GetBar(gauge)->getHeight(), 0);
                EXPECT_EQ(label->getHeight(), declared) << text;
                const juce::Rectangle<int> inShot = view->getLocalArea(label, label->getLocalBounds()) + juce::Point<int>(8, 8);
                EXPECT_GT(InkPixels(shot, inShot, kScale), 40) << text << " is not drawn";
            }
        }
    });
}

// A file dragged from the Unit page's computer lists shows, on the storage
// view's third gauge, what it would take on the unit until the drag ends.
TEST_F(ProductPageTest, TheUnitPagesStorageGaugePreviewsTheFileDraggedFromAComputerList)
{
    const std::optional<std::filesystem::path> samplesFolder = Quirvel::Hardware::FindSamplesFolder();
    ASSERT_TRUE(samplesFolder.has_value());
    const std::filesystem::path sample = *samplesFolder / "User/Samples/Imported/Preview Kick.raw12b";
    std::filesystem::create_directories(sample.parent_path());
    // One second at 48 kHz in 16 bits.
    std::ofstream(sample, std::ios::binary) << std::string(96000, '\0');
    const RemovedAtEnd remove{sample};
    const std::string around = R"(<xmlfile_component title="Popups" filename="gui_xml/popups.xml"/>)";
    ASSERT_EQ(BuildProductPage("page-hardware.xml", around), "");
    for (const char* containerName : {"Samples Drag", "Wavetables Drag"})
    {
        SCOPED_TRACE(containerName);
        stubengine::OnMessageThread([&] {
            auto* container = dynamic_cast<Quirvel::DragDropContainer*>(root->GetChild(containerName, true));
            JuceKorvaneLib::DeclarativeUI::SmartComponent* label =
                root->GetChild("Hardware Storage Temporary Label", true);
            ASSERT_NE(container, nullptr);
            ASSERT_NE(label, nullptr);
            // What the container tells when a drag begins on one of its
            // browser's files, and when the drag is over.
            JuceKorvaneLib::DeclarativeUI::SignalSlotEntry requested;
            ASSERT_TRUE(container->GetSignal("TransferRequested", requested));
            (*boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(requested.mValue))(sample.string());
            EXPECT_EQ(label->GetText(), "To transfer (2.0 s)");
            container->dragOperationEnded(juce::DragAndDropTarget::SourceDetails({}, nullptr, {}));
            EXPECT_EQ(label->GetText(), "");
        });
    }
}

TEST_F(ProductPageTest, TheStorePageShowsItsCollectionTitleWaitingMarkContentMarkAndASearchThatFindsNothing)
{
    auto* browser = dynamic_cast<Quirvel::QuirvelPresetBrowserController*>(controller->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    // The store's fonts and colours are the main GUI's constants.
    extraConstants = LinesWith(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml", R"(name="STORE_)");
    ASSERT_FALSE(extraConstants.empty());
    ASSERT_EQ(BuildProductPage("page-store.xml", kPopups, {}, true), "");
    stubengine::OnMessageThread([&] {
        auto* store = dynamic_cast<JuceKorvaneLib::SoundStore*>(root->GetChild("Sound Store", true));
        ASSERT_NE(store, nullptr);
        const char* names[] = {"Store Collection", "Store Collection Title", "Store Waiting", "Store No Results",
                               "Store Pack Downloading"};
        std::map<std::string, JuceKorvaneLib::DeclarativeUI::SmartComponent*> part;
        for (const char* name : names)
        {
            part[name] = root->GetChild(name, true);
            ASSERT_NE(part[name], nullptr) << name;
        }
        EXPECT_FALSE(part["Store No Results"]->isVisible());
        EXPECT_FALSE(part["Store Pack Downloading"]->isVisible());

        // A search the store's packs do not answer: the message in place of
        // the collection, which comes back with its title once the search
        // is cleared.
        browser->SetSearchText("Nothing Like This");
        browser->UpdateStoreLists(false);
        EXPECT_TRUE(part["Store No Results"]->isVisible());
        EXPECT_EQ(part["Store No Results"]->GetText(), "No results found for \"Nothing Like This\"");
        EXPECT_FALSE(part["Store Collection"]->isVisible());
        EXPECT_EQ(part["Store Collection Title"]->GetText(), "SEARCH RESULTS");
        store->ShowPackDownloading(true);
        Korvane::TestSupport::SaveArtefactPng(root->createComponentSnapshot(root->getLocalBounds()),
                                              "screens/store-page-no-results.png");
        store->ShowPackDownloading(false);
        browser->SetSearchText({});
        browser->UpdateStoreLists(false);
        EXPECT_FALSE(part["Store No Results"]->isVisible());
        EXPECT_EQ(part["Store No Results"]->GetText(), "");
        EXPECT_EQ(part["Store Collection Title"]->GetText(), "LATEST BANKS");

        // The marks follow what the controller tells the view.
        for (const bool on : {true, false})
        {
            store->ShowStoreInitializing(on);
            store->ShowPackDownloading(on);
            EXPECT_EQ(part["Store Waiting"]->isVisible(), on);
            EXPECT_EQ(part["Store Pack Downloading"]->isVisible(), on);
        }
        store->SetCollectionMode(true, false);
        EXPECT_TRUE(part["Store Collection"]->isVisible());

        // Escape's close of the pack page reaches the page.
        juce::Component* page = root->GetChild("Pack Info Viewer", true);
        ASSERT_NE(page, nullptr);
        page->setVisible(true);
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(store->GetSignal("ClosePackPage", entry));
        (*boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue))();
        EXPECT_FALSE(page->isVisible());
    });
}


// The store view finds its pages and its parts in the product's store page:
// the home page (the promotions), the browse and library pages, the pack
// page that holds the pack's information, its presets and their comment,
// and the area that scrolls the store's packs.
TEST_F(ProductPageTest, TheStoreViewFindsItsPagesAndThePacksScrollingAreaInTheStorePage)
{
    extraConstants = LinesWith(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml", R"(name="STORE_)");
    ASSERT_EQ(BuildProductPage("page-store.xml", kPopups, {}, true), "");
    stubengine::OnMessageThread([&] {
        auto* store = dynamic_cast<JuceKorvaneLib::SoundStore*>(root->GetChild("Sound Store", true));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetHomePage(), root->GetChild("Store Home Page", true));
        EXPECT_NE(store->GetHomePage(), nullptr);
        EXPECT_NE(store->GetBrowsePage(), nullptr);
        EXPECT_NE(store->GetLibraryPage(), nullptr);
        ASSERT_NE(store->GetBanksViewport(), nullptr);
        EXPECT_TRUE(store->GetBanksViewport()->isParentOf(root->GetChild("Sound Banks List", true)));
        EXPECT_TRUE(store->GetHomePage()->isParentOf(root->GetChild("Store Promos Area", true)));
        const juce::Component* packPage = root->GetChild("Store Pack Page", true);
        ASSERT_NE(packPage, nullptr);
        ASSERT_NE(store->GetPackInfoViewer(), nullptr);
        ASSERT_NE(store->GetPresetList(), nullptr);
        const juce::Component* parts[] = {store->GetPackInfoViewer(), store->GetPresetList(),
                                          root->GetChild("Store PRL Header", true),
                                          root->GetChild("Sound Store Comments Container", true)};
        for (const juce::Component* part : parts)
        {
            ASSERT_NE(part, nullptr);
            EXPECT_TRUE(packPage->isParentOf(part)) << part->getName();
        }
        // The pages group their parts: a click on the pages' own ground
        // goes to what lies under them.
        const juce::Component* pages[] = {store->GetHomePage(), packPage};
        for (const juce::Component* page : pages)
        {
            bool self = true;
            bool children = false;
            page->getInterceptsMouseClicks(self, children);
            EXPECT_FALSE(self);
            EXPECT_TRUE(children);
        }
    });
}

namespace {
// The sample memories the main GUI shares with its pages, as written there.
std::string MainSampleMemories()
{
    std::ifstream in(std::filesystem::path(QV_REAL_BUNDLE_RESOURCES) / "Quirvel V_gui.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string end = "</multi_sample_memory>";
    const std::size_t first = text.find("<multi_sample_memory");
    const std::size_t last = text.rfind(end);
    return first == std::string::npos || last == std::string::npos ? std::string()
                                                                   : text.substr(first, last + end.size() - first);
}

// Every combobox below the component, depth first.
void CollectMenus(juce::Component& component, std::vector<JuceKorvaneLib::Combobox*>& menus)
{
    if (auto* menu = dynamic_cast<JuceKorvaneLib::Combobox*>(&component))
        menus.push_back(menu);
    for (juce::Component* child : component.getChildren())
        CollectMenus(*child, menus);
}
}  // namespace

// The popup of every menu of the editor's pages opens under a header that
// names the control as a musician reads it away from its page ("LFO 1
// Wave"), never under the parameter's name ("LFO1_Wave").
TEST_F(ProductPageTest, EveryMenuOfThePagesOpensUnderTheNameAMusicianReads)
{
    struct Case {
        const char* page;
        const char* menu;
        const char* header;
    };
    const std::vector<Case> cases = {
        {"page-modulation.xml", "LFO1_Wave Menu", "LFO 1 Wave"},
        {"page-oscillators.xml", "Osc1_Type Menu", "Osc 1 Type"},
        {"page-filter.xml", "Vcf_Type Menu", "Filter Type"},
        {"page-effects.xml", "FX2_Type Menu", "FX 2 Type"},
        {"page-sequencer.xml", "Seq_Mode Menu", "Sequencer Mode"},
        {"page-settings.xml", "Gen_PolySteal Menu", "Voice Stealing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        extraShared = std::string(c.page) == "page-oscillators.xml" ? MainSampleMemories() : std::string();
        ASSERT_EQ(std::string(c.page) == "page-modulation.xml" ? BuildModulationPage() : BuildProductPage(c.page), "");
        std::map<std::string, std::string> headers;
        stubengine::OnMessageThread([&] {
            std::vector<JuceKorvaneLib::Combobox*> menus;
            CollectMenus(*root, menus);
            for (JuceKorvaneLib::Combobox* menu : menus) {
                const juce::PopupMenu popup = menu->BuildMenu(false);
                juce::PopupMenu::MenuItemIterator items(popup);
                if (items.next() && items.getItem().isSectionHeader)
                    headers[menu->GetComponentName()] = items.getItem().text.toStdString();
                menu->ClearIconItems();
            }
        });
        EXPECT_EQ(headers[c.menu], c.header);
        EXPECT_GE(headers.size(), 3u);
        for (const auto& [menu, header] : headers) {
            EXPECT_FALSE(header.empty()) << menu;
            EXPECT_EQ(header.find('_'), std::string::npos) << menu << ": " << header;
        }
        stubengine::OnMessageThread([&] {
            builder.reset();
            root.reset();
        });
    }
}

// The Routes panel names a destination as the matrix's column does: a
// modulation of the cutoff reads "Cutoff" in both.
TEST_F(ProductPageTest, TheRoutesPanelNamesTheCutoffAsTheMatrixColumnDoes)
{
    ASSERT_EQ(BuildModulationPage(), "");
    std::string column, route;
    stubengine::OnMessageThread([&] {
        JuceKorvaneLib::DeclarativeUI::SmartComponent* label = root->GetChild("Matrix Column Cutoff", true);
        auto* panel = dynamic_cast<PluginCommon::SourcePanel*>(root->GetChild("Matrix Routes", true));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(panel, nullptr);
        column = label->GetText();
        // The cutoff's place among the matrix's destinations.
        constexpr uint32_t kCutoff = 12;
        panel->AddDest(kCutoff, true);
        const PluginCommon::SourcePanel::DestRow* row = panel->FindRow(kCutoff);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->nameLabel, nullptr);
        route = row->nameLabel->GetText();
    });
    EXPECT_EQ(column, "Cutoff");
    EXPECT_EQ(route, column);
}

// The Presets page lights the page it shows: "All Sounds" when the browser
// first opens, then the page each click brings up, never both.
TEST_F(ProductPageTest, ThePresetsPageLightsThePageItShows)
{
    ASSERT_EQ(BuildProductPage("page-browser.xml", kPopups, "", true), "");
    JuceKorvaneLib::Button* all = nullptr;
    JuceKorvaneLib::Button* liked = nullptr;
    stubengine::OnMessageThread([&] {
        all = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("All Sounds Button", true));
        liked = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Liked Sounds Button", true));
    });
    ASSERT_NE(all, nullptr);
    ASSERT_NE(liked, nullptr);
    const auto lit = [&] {
        std::string both;
        stubengine::OnMessageThread([&] {
            both = std::string(all->GetToggleState() ? "all" : "-") + "/" + (liked->GetToggleState() ? "liked" : "-");
        });
        return both;
    };
    EXPECT_EQ(lit(), "all/-") << "when the browser first opens";
    struct Step {
        const char* what;
        JuceKorvaneLib::Button* clicked;
        const char* shows;
    };
    for (const Step& step : {Step{"Liked clicked", liked, "-/liked"}, Step{"All Sounds clicked", all, "all/-"},
                             Step{"Liked again", liked, "-/liked"}}) {
        SCOPED_TRACE(step.what);
        stubengine::OnMessageThread([&] { Click(*step.clicked); });
        EXPECT_EQ(lit(), step.shows);
    }
}

// Values as the pages read them: the 2-Op FM oscillator's ratio reads as a
// ratio of modulator to carrier frequency and its other types' first
// parameter in percent; a single step reads as one step.
TEST_F(ProductPageTest, ARatioReadsAsARatioAndOneStepAsOneStep)
{
    constexpr double kFm1 = 6.0 / 23.0;  // "2-Op FM" among the 24 types of oscillator 1
    constexpr double kFm2 = 6.0 / 29.0;  // and among the 30 of oscillator 2
    struct Case {
        const char* what;
        const char* page;
        std::vector<std::pair<const char*, double>> set;  // host writes, in order
        const char* line;                                  // the value line
        const char* shows;
    };
    const std::vector<Case> cases = {
        {"FM ratio 2:1", "page-oscillators.xml", {{"Osc1_Type", kFm1}, {"Osc1_Param1", 0.5}}, "Osc1_Param1 Value",
         "2.0"},
        {"FM ratio 1:2", "page-oscillators.xml", {{"Osc1_Type", kFm1}, {"Osc1_Param1", 0.0}}, "Osc1_Param1 Value",
         "0.5"},
        {"osc 2 FM ratio 8:1", "page-oscillators.xml", {{"Osc2_Type", kFm2}, {"Osc2_Param1", 1.0}},
         "Osc2_Param1 Value", "8.0"},
        {"back from FM", "page-oscillators.xml",
         {{"Osc1_Type", kFm1}, {"Osc1_Param1", 0.25}, {"Osc1_Type", 0.0}, {"Osc1_Param1", 0.5}}, "Osc1_Param1 Value",
         "50.0 %"},
        {"one sequencer step", "page-sequencer.xml", {{"Seq_Length", 0.0}}, "Seq_Length Value", "1 step"},
        {"sixteen sequencer steps", "page-sequencer.xml", {{"Seq_Length", 15.0 / 63.0}}, "Seq_Length Value",
         "16 steps"},
        {"one pattern step", "page-sequencer.xml", {{"Arp_Patt_Length", 0.0}}, "Arp_Patt_Length Value", "1 step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        extraShared = std::string(c.page) == "page-oscillators.xml" ? MainSampleMemories() : std::string();
        ASSERT_EQ(BuildProductPage(c.page), "");
        for (const auto& [name, value] : c.set)
            HostSet(name, value);
        std::string shown = "(no value line)";
        stubengine::OnMessageThread([&] {
            if (JuceKorvaneLib::DeclarativeUI::SmartComponent* line = root->GetChild(c.line, true))
                shown = line->GetText();
        });
        EXPECT_EQ(shown, c.shows);
        stubengine::OnMessageThread([&] {
            builder.reset();
            root.reset();
        });
    }
    // A step count of the modulation page's shapers reads the same way.
    ASSERT_EQ(BuildModulationPage(), "");
    HostSet("Shp1_Length", 0.0);
    std::string shaper;
    stubengine::OnMessageThread([&] {
        if (JuceKorvaneLib::DeclarativeUI::SmartComponent* line = root->GetChild("Shp1_Length Value", true))
            shaper = line->GetText();
    });
    EXPECT_EQ(shaper, "1 step");
}
