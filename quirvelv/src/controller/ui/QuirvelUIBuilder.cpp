/*
 * Turns the element names of the editor's XML into components and listeners, and settles which
 * skin the editor starts from. The constructor fills the element and action registries, first from
 * the shared libraries and then with the product's own factories, which run later, when a matching
 * element is built. Names that need more than a plain factory go through CreateCustomComponent and
 * CreateCustomAction, where the order of the tests decides which meaning a name gets. Much of what
 * is built here reaches back to the one product controller by reference, so that controller has to
 * outlive the components and their callbacks.
 */
#include "ui/QuirvelUIBuilder.h"

#include <algorithm>
#include <exception>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/PresetRegistration.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/actions/ActionRegistration.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "hwcontent/ConverterBase.h"
#include "hwcontent/FilePicker.h"
#include "hwcontent/HardwareActions.h"
#include "hwcontent/SampleConverter.h"
#include "hwcontent/SendToHardware.h"
#include "hwcontent/WavetableConverter.h"
#include "hwstorage/StandardPaths.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "ui/CommandQueueSpinner.h"
#include "ui/DeviceSelectorComponent.h"
#include "ui/DragDropContainer.h"
#include "ui/QuirvelModulationRoll.h"
#include "ui/QuirvelChord.h"
#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "ui/QuirvelDestChooser.h"
#include "ui/QuirvelLFOShapeScreen.h"
#include "ui/QuirvelLFOShaper.h"
#include "ui/QuirvelMatrixCells.h"
#include "ui/QuirvelOscilloscope.h"
#include "ui/QuirvelFXTypeContrainer.h"
#include "ui/QuirvelParamConverters.h"
#include "ui/QuirvelSignalActions.h"
#include "ui/QuirvelSampleMemory.h"
#include "ui/QuirvelToolbar.h"
#include "PluginUpdateStatus.h"
#include "ui/UpdateComponent.h"
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"
#include "jucekorvanelib/debug/DebugWindow.h"
#include "jucekorvanelib/Tutorials/ITutorialHost.h"
#include "jucekorvanelib/Tutorials/TutorialRegistration.h"
#include "jucekorvanelib/widgets/midiconfig/MidiConfigRegistration.h"
#include "jucekorvanelib/widgets/combobox/ComboboxRegistration.h"
#include "jucekorvanelib/widgets/curves/CurveRegistration.h"
#include "jucekorvanelib/widgets/lists/ListRegistration.h"
#include "jucekorvanelib/widgets/localpresets/LocalPresetRegistration.h"
#include "jucekorvanelib/widgets/displays/DisplayRegistration.h"
#include "jucekorvanelib/widgets/functions/FunctionRegistration.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorRegistration.h"
#include "jucekorvanelib/widgets/debug/DebugViewRegistration.h"
#include "jucekorvanelib/widgets/help/HelpRegistration.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardRegistration.h"
#include "jucekorvanelib/widgets/knobs/KnobRegistration.h"
#include "jucekorvanelib/widgets/pads/PadRegistration.h"
#include "jucekorvanelib/widgets/visuals/VisualRegistration.h"
#include "jucekorvanelib/widgets/highlight/HighlightRegistration.h"
#include "plugincommon/synth/controller/gui/SynthComponentFactory.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreenRegistration.h"
#include "jucekorvanelib/widgets/rulers/RulerRegistration.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBRegistration.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserRegistration.h"
#include "jucekorvanelib/widgets/spectrum/SpectrumRegistration.h"
#include "jucekorvanelib/widgets/meters/MeterRegistration.h"
#include "jucekorvanelib/widgets/scopes/ScopeRegistration.h"
#include "jucekorvanelib/widgets/modulation/ModulationRegistration.h"
#include "jucekorvanelib/widgets/samples/SampleRegistration.h"
#include "jucekorvanelib/widgets/decor/DecorRegistration.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeRegistration.h"
#include "jucekorvanelib/widgets/eqscreens/EqScreenRegistration.h"
#include "jucekorvanelib/widgets/layout/LayoutRegistration.h"
#include "jucekorvanelib/widgets/panels/PanelRegistration.h"
#include "jucekorvanelib/widgets/rolls/RollRegistration.h"
#include "jucekorvanelib/widgets/dispersion/DispersionRegistration.h"
#include "jucekorvanelib/widgets/files/FileRegistration.h"
#include "jucekorvanelib/widgets/routing/RoutingRegistration.h"
#include "jucekorvanelib/widgets/soundstore/SoundStoreRegistration.h"
#include "jucekorvanelib/widgets/builderwidgets/BuilderWidgetRegistration.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"
#include "jucekorvanelib/widgets/web/WebRegistration.h"
#include "jucekorvanelib/widgets/steps/StepsRegistration.h"
#include "jucekorvanelib/widgets/text/TextRegistration.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetBrowserRegistration.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsRegistration.h"
#include "browser/QuirvelHardwareBackupsList.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "browser/QuirvelHardwareFolderList.h"
#include "browser/QuirvelHardwarePresetsView.h"
#include "ui/QuirvelHardwareDragAndDropTarget.h"
#include "ui/QuirvelHardwareStorageView.h"
#include "jucekorvanelib/widgets/presetsave/PresetSaveRegistration.h"
#include "jucekorvanelib/widgets/presettoolbar/PresetToolbarRegistration.h"
#include "jucekorvanelib/dialogs/DialogRegistration.h"
#include "jucekorvanelib/dialogs/PopupRegistration.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::DeclarativeUI::ActionRequest;
using JuceKorvaneLib::DeclarativeUI::ElementRequest;
using JuceKorvaneLib::DeclarativeUI::ISmartComponentListener;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;

// The controller is stored in the initializer list, before the body runs, because
// RegisterProductElements makes factories that read it through this builder.
QuirvelUIBuilder::QuirvelUIBuilder(QuirvelController& controller, JuceKorvaneLib::DeclarativeUI::SmartComponent* root,
                                   int32_t slot)
    : HwVstUIBuilder(controller, root, slot), mProductController(controller)
{
    // The widgets and actions of the shared libraries that the editor is
    // made of, then the product's own.
    JuceKorvaneLib::RegisterButtonElements(GetElementRegistry());
    // The element calls in this run share one registry with RegisterProductElements, so the
    // product's element names live in the same name space as those of the libraries. A new library
    // needs its call here before the editor's XML can rely on its elements.
    JuceKorvaneLib::RegisterSliderElements(GetElementRegistry());
    JuceKorvaneLib::RegisterListElements(GetElementRegistry());
    JuceKorvaneLib::RegisterTextElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPresetBrowserElements(GetElementRegistry());
    JuceKorvaneLib::RegisterUserPresetsElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPresetSaveElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPresetToolbarElements(GetElementRegistry());
    JuceKorvaneLib::RegisterDisplayElements(GetElementRegistry());
    JuceKorvaneLib::RegisterDebugViewElements(GetElementRegistry());
    // The developer's debug window (Shift+D while the debug mode is on).
    JuceKorvaneLib::Debug::InstallDebugWindow();
    JuceKorvaneLib::RegisterHelpElements(GetElementRegistry());
    JuceKorvaneLib::RegisterMidiConfigElements(GetElementRegistry());
    JuceKorvaneLib::RegisterDecorElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPanelElements(GetElementRegistry());
    JuceKorvaneLib::RegisterLayoutElements(GetElementRegistry());
    JuceKorvaneLib::RegisterComboboxElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPresetElements(GetElementRegistry());
    JuceKorvaneLib::RegisterLocalPresetElements(GetElementRegistry());
    JuceKorvaneLib::RegisterCurveElements(GetElementRegistry());
    JuceKorvaneLib::RegisterEnvelopeEditorElements(GetElementRegistry());
    JuceKorvaneLib::RegisterRollElements(GetElementRegistry());
    JuceKorvaneLib::RegisterKeyboardElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPopupElements(GetElementRegistry());
    JuceKorvaneLib::RegisterDialogElements(GetElementRegistry());
    JuceKorvaneLib::RegisterStepElements(GetElementRegistry());
    JuceKorvaneLib::RegisterEnvelopeElements(GetElementRegistry());
    JuceKorvaneLib::RegisterFunctionElements(GetElementRegistry());
    JuceKorvaneLib::RegisterKnobElements(GetElementRegistry());
    JuceKorvaneLib::RegisterPadElements(GetElementRegistry());
    JuceKorvaneLib::RegisterEqScreenElements(GetElementRegistry());
    JuceKorvaneLib::RegisterFilterScreenElements(GetElementRegistry());
    JuceKorvaneLib::RegisterRulerElements(GetElementRegistry());
    JuceKorvaneLib::RegisterMultiColumnBrowserElements(GetElementRegistry());
    JuceKorvaneLib::RegisterSampleBrowserElements(GetElementRegistry());
    JuceKorvaneLib::RegisterFileElements(GetElementRegistry());
    JuceKorvaneLib::RegisterDispersionElements(GetElementRegistry());
    JuceKorvaneLib::RegisterWebElements(GetElementRegistry());
    JuceKorvaneLib::RegisterSpectrumElements(GetElementRegistry());
    JuceKorvaneLib::RegisterMeterElements(GetElementRegistry());
    JuceKorvaneLib::RegisterScopeElements(GetElementRegistry());
    JuceKorvaneLib::RegisterModulationElements(GetElementRegistry());
    JuceKorvaneLib::RegisterRoutingElements(GetElementRegistry());
    JuceKorvaneLib::RegisterSoundStoreElements(GetElementRegistry());
    JuceKorvaneLib::RegisterBuilderWidgetElements(GetElementRegistry());
    JuceKorvaneLib::RegisterVisualElements(GetElementRegistry());
    JuceKorvaneLib::RegisterHighlightElements(GetElementRegistry());
    JuceKorvaneLib::RegisterSampleElements(GetElementRegistry());
    JuceKorvaneLib::RegisterTutorialElements(GetElementRegistry());
    // Actions go into a registry of their own: an element request yields a component, while an
    // action request yields a listener.
    JuceKorvaneLib::RegisterUIActions(GetActionRegistry());
    // The tour offers are recorded through the preset manager, which keeps
    // them in the preference file.
    auto tutorialHost = std::make_shared<JuceKorvaneLib::PresetManagerTutorialHost>(controller.GetPresetManagerInterface());
    // The lambda holds a copy of the shared pointer, which keeps the host alive for as long as the
    // registered callback exists. It hands out only the raw pointer, so the receiver must not
    // delete it.
    JuceKorvaneLib::RegisterTutorialActions(
        GetActionRegistry(), [tutorialHost](JuceKorvaneLib::DeclarativeUI::UIBuilder&) { return tutorialHost.get(); });
    // Comes last, once the shared libraries have registered, and adds to the same registries.
    RegisterProductElements();
}

QuirvelUIBuilder::~QuirvelUIBuilder() = default;

// Leaves a known stored skin untouched and writes the default in the two other cases: nothing
// stored, or a stored name that is not in kSkins. The two cases differ only in what they log,
// information for the first and a warning for the second.
void QuirvelUIBuilder::SelectSkin()
{
    std::string stored;
    if (GetStringMacro(kSkinMacro, stored, 0))
    {
        // Compares the text and not the pointers, since the left side is a std::string. The match
        // must be exact, so a name differing in case counts as not available.
        if (std::any_of(std::begin(kSkins), std::end(kSkins), [&](const char* s) { return stored == s; }))
            return;
        CLog::Log("gui", kLogWarning, "skin ", stored, " not available, switching to default");
    }
    else
    {
        CLog::Log("gui", kLogInfo, "setting default skin");
    }
    // Replaces an unknown name for good instead of working around it for one run. kDefaultSkin has
    // to be among kSkins itself, or the next call would reject it again with the warning.
    SetStringMacro(kSkinMacro, kDefaultSkin, true, 0);
}

// Registers a factory for each product element and ends with the titled actions. Factories that
// need only the request capture nothing; those that need the controller capture the builder and
// read the controller when an element is built, not at registration.
void QuirvelUIBuilder::RegisterProductElements()
{
    GetElementRegistry().Register("quirvel_modulationroll", [](const ElementRequest& r) -> SmartComponent* {
        return QuirvelModulationRoll::Create(r.node, r.title, r.builder.GetShared());
    });
    GetElementRegistry().Register("drag-drop-container", [](const ElementRequest& r) -> SmartComponent* {
        return DragDropContainer::Create(r.node, r.title, r.builder.GetShared());
    });
    GetElementRegistry().Register("cmd-queue-spinner", [this](const ElementRequest& r) -> SmartComponent* {
        // The local reference lets the inner callback capture the controller itself. Capturing
        // this there would tie the spinner to the lifetime of the builder, which it may outlast.
        QuirvelController& controller = mProductController;
        // The spinner receives a way to ask for the queue and not the queue, so the controller is
        // asked at the time of use.
        return new CommandQueueSpinner(
            r.title, [&controller]() -> Hardware::CommandQueue& { return controller.GetCommandQueue(); });
    });
    GetElementRegistry().Register("quirvel_lfoscreen", [](const ElementRequest& r) -> SmartComponent* {
        return JuceKorvaneLib::QuirvelLFOShapeScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    GetElementRegistry().Register("quirvelchord", [](const ElementRequest& r) -> SmartComponent* {
        return QuirvelChord::Create(r.node, r.title, r.builder.GetShared());
    });
    GetElementRegistry().Register("lfo-shaper", [](const ElementRequest& r) -> SmartComponent* {
        return JuceKorvaneLib::QuirvelLFOShaper::Create(r.node, r.title, r.builder.GetShared());
    });
    GetElementRegistry().Register("qrv_dest_chooser", [](const ElementRequest& r) -> SmartComponent* {
        // Its "dest" children are read by the chooser, not built.
        r.buildChildren = false;
        // Besides the shared state, the chooser needs the builder's MIDI assignment manager, which
        // the other factories here do without.
        return JuceKorvaneLib::QuirvelDestChooser::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(),
                                                          r.builder.GetShared());
    });
    GetElementRegistry().Register("qrv_matrix_cells", [](const ElementRequest& r) -> SmartComponent* {
        return JuceKorvaneLib::QuirvelMatrixCells::Create(r.node, r.title, r.builder.GetShared());
    });
    GetElementRegistry().Register("QuirvelOscilloscope", [](const ElementRequest& r) -> SmartComponent* {
        // The oscilloscope draws on a feedback stream, so it gets the builder's lookup for streams
        // in addition to the shared state.
        return JuceKorvaneLib::QuirvelOscilloscope::Create(r.node, r.title, r.builder.GetShared(),
                                                           r.builder.GetFeedbackStreamLookup());
    });
    GetElementRegistry().Register("hardwarepresetscomponent", [this](const ElementRequest& r) -> SmartComponent* {
        return QuirvelHardwarePresetsView::Create(r.node, r.title, mProductController.GetPresetManager(),
                                                  r.builder.GetShared());
    });
    GetElementRegistry().Register("qv_hw_storage_view", [this](const ElementRequest& r) -> SmartComponent* {
        QuirvelController& controller = mProductController;
        // The storage controller is handed over once by address, while readiness is a callback
        // because it can change during the life of the view.
        return new QuirvelHardwareStorageView(r.title, &controller.GetStorageController(),
                                              [&controller] { return controller.IsHardwareReady(); });
    });
    GetElementRegistry().Register("quirvel-button", [this](const ElementRequest& r) -> SmartComponent* {
        return QuirvelButton::Create(r.node, r.title, mProductController.GetPresetManager(), r.builder.GetShared());
    });
    GetElementRegistry().Register("qv-hw-dnd-target", [](const ElementRequest& r) -> SmartComponent* {
        return new QuirvelHardwareDragAndDropTarget(r.title);
    });
    GetElementRegistry().Register("qv_hw_folder_list", [this](const ElementRequest& r) -> SmartComponent* {
        QuirvelController& controller = mProductController;
        // Filled by position, so these entries must stay in the order in which FolderListHost
        // declares its fields. Queue, file system and index come straight from the controller; the
        // lambdas let the list post work, recompute storage and start a scan without knowing the
        // controller's type.
        FolderListHost host{controller.GetHardwareFilesystem(),
                            controller.GetCommandQueue(),
                            controller.GetPresetResourceIndex(),
                            [&controller](std::function<void()> f) { controller.PostStorageCall(std::move(f)); },
                            &controller.HardwareContentChanged,
                            [&controller](Hardware::ContentKind kind) {
                                // Only the storage figures of the kind that changed are
                                // recomputed.
                                controller.GetStorageController().RecomputeStorage(kind);
                            },
                            [&controller] { controller.ScanHardwareContent(); }};
        // The host carries several callbacks and is not used again here, so it is moved and not
        // copied.
        return QuirvelHardwareFolderList::Create(r.node, r.title, std::move(host), r.builder.GetShared());
    });
    // The sample memory of the oscillators also reads the unit's own sample
    // files.
    RegisterQuirvelSampleMemory(GetElementRegistry());
    // The product's actions, by element name (or title).
    RegisterTitledAction<&JuceKorvaneLib::QuirvelFXTypeContrainer::Create>("qrv_fx_type_forcer");
    // The function is a template argument and the string is the key that CreateCustomAction looks
    // up, first against the element's name and then against its title. Changing a string here
    // means changing the editor's XML as well.
    RegisterTitledAction<&LFOSyncConverter::Create>("lfo_sync_converter");
    RegisterTitledAction<&FilterTypeParamConverter::Create>("filter_type_param_converter");
    RegisterTitledAction<&JuceKorvaneLib::QuirvelFXSyncedRates::Create>("qrv_fx_rates");
    RegisterTitledAction<&JuceKorvaneLib::QuirvelOscDisableReso::Create>("qrv_osc_filter_reso_enable");
}

// Tries the inherited elements, then the product's own, then the shared synth screens. The caller
// receives a raw pointer to a new component, or null when nobody knows the name.
SmartComponent* QuirvelUIBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                        const std::string& title)
{
    // Being asked first, the inherited builder wins for a name that both know. The qualified call
    // bypasses virtual dispatch; a plain call would enter this method again without end.
    if (SmartComponent* frame = VuvivUIBuilder::CreateCustomComponent(node, elementName, title))
        return frame;
    if (elementName == "device-selector")
    {
        auto selector =
            HwVstTools::DeviceSelectorComponent::Create(node, title, mShared, mProductController.GetDeviceSelectorHost());
        // The controller is given the pointer before release empties the unique pointer. Ownership
        // goes to the caller, and the controller merely refers to the selector.
        mProductController.SetDeviceSelector(selector.get());
        return selector.release();
    }
    // An element without a name is the shared screens' to answer.
    if (elementName.empty())
        return PluginCommon::CreateSynthComponent(node, elementName, title, mShared, GetFeedbackStreamLookup());
    // The hash is computed once and then compared with that of each product name below.
    const uint64_t hash = Djb2Hash(elementName);
    if (hash == Djb2Hash("qrv-firmware-updater"))
    {
        // The cast gives null both when there is no update controller and when it is of another
        // class. The versions callback then stays empty, and the panel is still built.
        auto* firmware = dynamic_cast<Brindle::FirmwareUpdateController*>(mProductController.GetUpdateController());
        QuirvelFirmwareUpdateComponent::Versions versions;
        // Reads both versions at the time of the call, so the panel sees a latest version that
        // becomes known only after it was built. The raw pointer requires the firmware controller
        // to outlive the panel.
        if (firmware != nullptr)
            versions = [firmware] { return std::make_pair(firmware->GetCurrentVersion(), firmware->GetLatestVersion()); };
        // Whether the editor runs standalone is decided by an exact match of the host name, so a
        // change to that name must be made here too.
        auto* panel = new QuirvelFirmwareUpdateComponent(title, &mProductController,
                                                         mProductController.GetHostName() == "Standalone Korvane",
                                                         std::move(versions));
        QuirvelController& product = mProductController;
        // Both checks are asked again whenever the panel calls them. The first goes to the
        // controller; the second is true for plugin update status 2 and false for any other.
        panel->SetCompatibilityChecks([&product] { return product.GetVersionStatus(); },
                                      [] { return HwVstTools::GetPluginUpdateStatus() == 2; });
        // Without a node there are no attributes to read, and the panel keeps the state its
        // constructor gave it.
        if (node != nullptr)
            SmartComponent::GetSmartComponentAttribute(node, panel, mShared);
        return panel;
    }
    if (hash == Djb2Hash("qrv_toolbar"))
    {
        // The editor's preset toolbar: it also imports the unit's backups,
        // steps through the unit's slots and switches the unit's model.
        QuirvelController& controller = mProductController;
        // The model selector is fetched from the controller when an entry is chosen, so a selector
        // replaced after the toolbar was built is the one that runs. Creation throws when the
        // preset manager does not lead to the product's browser controller.
        return QuirvelToolbar::Create(node, title, controller.GetPresetManager(), mShared, this,
                                      [&controller](int32_t model) { controller.GetModelSkinSelector()(model); })
            .release();
    }
    if (hash == Djb2Hash("hardwarebanksmenu"))
    {
        // Held in a unique pointer until the style has been read, so an exception from that step
        // frees the list and does not leak it.
        std::unique_ptr<QuirvelHardwareBackupsList> list(
            QuirvelHardwareBackupsList::Create(node, title, mProductController.GetPresetManager(), mShared));
        JuceKorvaneLib::UserPresetsViewBase::ReadUserPresetsListStyle(*list, node, mShared);
        return list.release();
    }
    // The shared synth screens, then the shared effect screens; null for any
    // other name.
    return PluginCommon::CreateSynthComponent(node, elementName, title, mShared, GetFeedbackStreamLookup());
}

namespace {

// The samples folder the converters write into: the product's, made where
// the samples manager makes it when there is none yet; none only where no
// folder can be.
std::optional<std::filesystem::path> ConverterSamplesFolder()
{
    // A folder that already exists is preferred; only without one does the samples manager get
    // asked, which may create it.
    if (auto found = Hardware::FindSamplesFolder())
        return found;
    // An empty text is the manager's way of saying that there is no folder, and it becomes nullopt
    // so that the converters need not test for an empty path.
    const std::string made = JuceKorvaneLib::ISamplesManager::GetSamplesFolder(Hardware::kSamplesProductName);
    if (made.empty())
        return std::nullopt;
    // Reads the text as UTF-8. On Windows a path built from a plain string would use the local
    // code page and garble folder names with other characters.
    return std::filesystem::u8path(made);
}

} // namespace

// Ignores the title it is passed and reads the one on the node, which is required. The content
// actions are tried first, then the product's titled actions; the caller receives a raw pointer to
// the listener, or null.
ISmartComponentListener* QuirvelUIBuilder::CreateCustomAction(const XmlNode* node, const std::string& /*title*/)
{
    // The 5 is the length of the name and true asks for a case-sensitive match. Past the check
    // below the node is known to exist too, since an attribute can only come from a node, and so
    // later lines use it without a test.
    const XmlAttribute* attribute = node != nullptr ? node->first_attribute("title", 5, true) : nullptr;
    if (attribute == nullptr)
    {
        std::string message = "Attribute (title) required not defined";
        // Puts the element's name in front when there is one, as in "file-picker: Attribute
        // (title) required not defined". The size is passed along because the parser's names need
        // not end in a zero.
        if (node != nullptr && node->name_size() > 0)
            message = std::string(node->name(), node->name_size()) + ": " + message;
        throw CException(message, kSource, __LINE__);
    }
    // Placeholders are resolved before the title is compared with anything, so a title given
    // through a string constant selects the same action as one written out. An attribute that is
    // present but empty passes the check above.
    const std::string title =
        mShared.ResolveText(std::string_view(attribute->value(), attribute->value_size()), mShared.mStringConstants);
    IContentHost& host = mProductController.GetContentHost();
    // The content actions go by their title or, under a title of their own
    // (two file pickers side by side), by their element's name.
    const std::string tag(node->name(), node->name_size());
    const auto isContentAction = [](uint64_t h) {
        // A content action must be named in this list as well as in the tests below. Left out
        // here, it would still be found by its element's name but no longer by its title.
        for (const char* name :
             {"sendtohw", "hardware-actions", "wavetable-converter", "sample-converter", "file-picker"})
            if (h == Djb2Hash(name))
                return true;
        return false;
    };
    // A title that names a content action wins over the element's name. A file-picker element
    // titled "Pick A" falls back to its name and gives a file picker, while one titled "sendtohw"
    // gives the send action.
    const uint64_t hash = isContentAction(Djb2Hash(title)) ? Djb2Hash(title) : Djb2Hash(tag);
    if (hash == Djb2Hash("sendtohw"))
        return SendToHardware::Create(node, title, host, mShared).release();
    // Needs no settings from the node, unlike the other content actions, so only the title, host
    // and shared state are passed.
    if (hash == Djb2Hash("hardware-actions"))
        return new HardwareActions(title, host, mShared);
    // The samples folder is settled here, when the action is made and not when a conversion
    // starts, so building the editor may already create it. The popup is passed as a lookup, to be
    // resolved on use.
    if (hash == Djb2Hash("wavetable-converter"))
        return new WavetableConverter(host, SharedMessagePopupLookup(mShared),
                                      ConverterBase::ReadSettings(node, title, mShared), ConverterSamplesFolder());
    // Built from the same parts as the wavetable converter; a change to how settings or folder are
    // obtained belongs in both.
    if (hash == Djb2Hash("sample-converter"))
        return new SampleConverter(host, SharedMessagePopupLookup(mShared),
                                   ConverterBase::ReadSettings(node, title, mShared), ConverterSamplesFolder());
    if (hash == Djb2Hash("file-picker"))
        return JuceKorvaneLib::FilePicker::Create(node, title, mShared).release();
    // The product's actions go by their element's name, so that several of
    // one kind (one LFO sync converter per LFO) stand side by side under
    // titles of their own; an element of another name still finds its
    // action by its title.
    const auto* create = mTitledActions.Find(tag);
    // The fallback covers an element with a general name: one titled "qrv_fx_rates" finds its
    // action here. Two "lfo_sync_converter" elements with titles of their own were already found
    // by name and never get this far.
    if (create == nullptr)
        create = mTitledActions.Find(title);
    // Both names go into the request, so the action learns its own title even when it was found by
    // its element's name.
    if (create != nullptr)
        return (*create)(ActionRequest{*this, node, tag, title});
    // A title the product does not know: the builder reports the element.
    return nullptr;
}

} // namespace Korvane::Quirvel
