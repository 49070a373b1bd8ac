/*
 * Drives a preset toolbar: it shows the loaded preset's name, heart and background picture, steps
 * through presets, builds the toolbar's menus and starts saves. A step or menu choice puts the new
 * name on the button at once and starts a timer; the file is loaded through the database browser
 * controller when that timer fires. The preset manager then reports back through listener calls,
 * which refresh the display and emit signals registered by name. UpdateAfterChildrenLoading binds
 * the buttons and controller callbacks, and InitAfterAllGUILoaded later finds the popups and does
 * the first full refresh. The toolbar of slot 0 makes those bindings; one of a higher slot shows a
 * child of the current preset where there is one.
 */
#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/PresetLoaderComponent.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/PresetBrowser/BankNames.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerWindow.h"
#include "jucekorvanelib/TutoEditor/TutoEditorLauncher.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/actions/ActionUtils.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/graphics/TagColourIcon.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/presettoolbar/ProductLinks.h"
#include "platform/AccessibilityClients.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPresetLog = "preset";

// Lets the constructor's initializer list refuse a null manager before a reference to it is
// formed. The throw comes before the constructor body adds any listener, so there is nothing to
// undo.
IPresetManager& RequireManager(IPresetManager* manager)
{
    if (manager == nullptr)
        throw std::runtime_error(BrowserToolbarPreset::kNoController);
    return *manager;
}

// The platform's folder separator, as the picture paths join their folders.
const std::string& Separator()
{
    // Built on first use and kept until the program ends, so callers may hold the returned
    // reference. The cast is needed because the separator is a wchar_t on Windows; a slash or
    // backslash fits a char.
    static const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    return separator;
}

// A text attribute of the node, else of its predefined style.
std::optional<std::string> NodeOrStyleText(const XmlNode* node, const char* name, DeclarativeUI::SShared& shared)
{
    // The node's own attribute wins over the style's. With neither present the result is nullopt
    // rather than empty text, so a caller can tell a missing attribute from one that is there.
    if (auto own = Actions::OwnText(node, name, shared))
        return own;
    if (const XmlNode* style = shared.GetStyle(node))
        return Actions::OwnText(style, name, shared);
    return std::nullopt;
}

// Looks for the attribute on the node first, then on its style, and falls back to defaultValue
// last. A node that says false under a style that says true gives false, because the presence of
// the attribute decides, not its value.
bool NodeOrStyleBool(const XmlNode* node, const char* name, bool defaultValue, DeclarativeUI::SShared& shared)
{
    if (Actions::OwnValue(node, name))
        return Actions::OwnBool(node, name, defaultValue, shared);
    if (const XmlNode* style = shared.GetStyle(node))
        return Actions::OwnBool(style, name, defaultValue, shared);
    return defaultValue;
}

// Splits at commas and keeps spaces as they are: "a, b" gives "a" and " b". For "a,,b" the commas
// are found at 1 and 2, the empty piece between them is dropped, and the result is "a" and "b".
// Empty text gives an empty list.
std::vector<std::string> SplitDroppingEmpty(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The test is <= because start may equal the size after a trailing comma. For "a," start
    // becomes 2, the size of the text; substr is still valid there and yields an empty piece,
    // which is dropped before the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

// Copies the model's entries into a JUCE menu, calling itself for nested menus. The entries keep
// their resultId, so the number the finished menu returns can be handed back to the preset popup
// menu, whatever the depth the entry was at.
void AddPresetMenuEntries(const std::vector<PresetMenu::Entry>& entries, juce::PopupMenu& menu)
{
    for (const PresetMenu::Entry& e : entries) {
        switch (e.kind) {
        case PresetMenu::Kind::Item:
            menu.addItem(e.resultId, e.text, e.enabled, e.ticked);
            break;
        case PresetMenu::Kind::SubMenu: {
            juce::PopupMenu sub;
            // The submenu must be filled before it is added, since addSubMenu takes the menu by
            // value and entries added to sub afterwards would not show.
            AddPresetMenuEntries(e.subMenu, sub);
            menu.addSubMenu(e.text, sub, e.enabled, nullptr, e.ticked);
            break;
        }
        case PresetMenu::Kind::Separator:
            menu.addSeparator();
            break;
        case PresetMenu::Kind::Header:
            menu.addSectionHeader(e.text);
            break;
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ creation

BrowserToolbarPreset::Options ReadToolbarOptions(const XmlNode* node, DeclarativeUI::SShared& shared,
                                                 DeclarativeUI::UIBuilder* builder)
{
    // Starts from the defaults of Options and overwrites them with what the description gives.
    // inline-delete and instruments-img-path are read from the node alone, while the save, filter,
    // popup and delay settings may also come from its style.
    BrowserToolbarPreset::Options o;
    o.inlineDelete = Actions::OwnLiteralBool(node, "inline-delete", false);
    // Stays empty when the attribute is missing, which SetOptions takes as leaving the instruments
    // image path alone.
    o.instrumentsImagePath = Actions::OwnText(node, "instruments-img-path", shared);
    o.enableSave = NodeOrStyleBool(node, "enable-save", true, shared);
    o.updateFiltersAfterImport = NodeOrStyleBool(node, "update-filters-after-import", true, shared);
    o.popupShowSubtype = NodeOrStyleBool(node, "popup-show-subtype", false, shared);
    o.popupPreserveTypeOrder = NodeOrStyleBool(node, "popup-preserve-type-order", true, shared);
    o.popupShownCharacteristics = NodeOrStyleText(node, "popup-shown-characs", shared).value_or(std::string());
    // The type names are matched exactly against a preset's mType when a preset is chosen in the
    // menu, so a space after a comma in the attribute becomes part of the name.
    o.popupSubtypeTypes =
        SplitDroppingEmpty(NodeOrStyleText(node, "popup-show-subtype-for-types", shared).value_or(std::string()));
    // An arithmetic expression over the description's numeric constants, as
    // every numeric attribute; a negative delay would stop the load's timer
    // instead of starting it.
    o.presetLoadDelay = GetAttributeValue<int32_t>("preset-load-delay", node, shared.GetStyle(node), o.presetLoadDelay,
                                                   shared.mNumericConstants, std::numeric_limits<int32_t>::max());
    if (o.presetLoadDelay < 0)
        throw CException("Value " + std::to_string(o.presetLoadDelay) + " of attribute preset-load-delay is out of range",
                         "jucekorvanelib/src/widgets/presettoolbar/BrowserToolbarPreset", __LINE__);
    o.uiBuilder = builder;
    o.usingPlaylists = shared.IsUsingPlaylists();
    return o;
}

// Hands the import extensions to the browser controller and, where there is one, to the database
// browser. A missing attribute is passed on as empty text and so replaces whatever was set before.
void ApplyToolbarExtensions(const XmlNode* node, IPresetManager* manager, DeclarativeUI::SShared& shared)
{
    const std::string extension = Actions::OwnText(node, "extension", shared).value_or(std::string());
    const std::string backup = NodeOrStyleText(node, "backup-extension", shared).value_or(std::string());
    // A hosted description stops here, before the controller is looked up, so it changes no
    // extensions and does not need a controller. Otherwise a missing controller is an error.
    if (shared.mHosted)
        return;
    PresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(BrowserToolbarPreset::kNoController);
    browser->SetImportExtensions(extension, backup);
    if (DatabaseBrowserController* database = browser->GetDatabaseBrowser())
        database->SetImportExtensions(extension, backup);
}

BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, IPresetManager* manager, bool standalone,
                                           int32_t integrationMode, int32_t slotIndex)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(manager),
      mSlotIndex(slotIndex), mStandalone(standalone),
      mIntegrationMode(integrationMode), mMenuContext(RequireManager(manager)),
      mPresetPopupMenu(&mMenuContext, 2, true, true)
{
    // The manager keeps plain pointers to this toolbar and to its popup menu. The destructor has
    // to remove both again, unless OnPresetManagerDestroyed has cleared mPresetManager first.
    if (mPresetManager != nullptr) {
        mPresetManager->AddListener(this);
        // The menu's preset list is forgotten when the manager is reset.
        mPresetManager->AddListener(&mPresetPopupMenu);
    }
    mVersionMessage = "This preset can't be opened in this version of " + GetProductDisplayName(kOwnProduct, false) +
                      ".\nPlease update to the latest version.";
    // Binds names to member signals. The signature in the template argument belongs to the
    // contract with whoever connects by name, so a changed parameter list has to be changed on
    // both sides.
    RegisterSignal<void(int)>("CustomItemClicked", &mCustomItemClicked);
    RegisterSignal<void()>("LoadAnyPreset", &mLoadAnyPreset);
    RegisterSignal<void()>("LoadPreset", &mLoadPreset);
    RegisterSignal<void()>("LoadPresetMulti", &mLoadPresetMulti);
    RegisterSignal<void(int)>("IsPlaylistPreset", &mIsPlaylistPreset);
    RegisterSignal<void(const std::string&)>("ChangeCurrentPresetName", &mChangeCurrentPresetName);
    RegisterSignal<void(const std::string&)>("ChangeCurrentPresetMultiName", &mChangeCurrentPresetMultiName);
    RegisterSignal<void()>("StartLoadPresetMulti", &mStartLoadPresetMulti);
    RegisterSignal<void()>("StopLoadPresetMulti", &mStopLoadPresetMulti);
    RegisterSignal<void()>("StartLoadPreset", &mStartLoadPreset);
    RegisterSignal<void()>("StopLoadPreset", &mStopLoadPreset);
    RegisterSignal<void()>("OpenAudioSettings", &mOpenAudioSettings);
    RegisterSignal<void()>("OpenAbout", &mOpenAbout);
    RegisterSignal<void()>("ImportSuccessful", &mImportSuccessful);
    RegisterSignal<void(int)>("Save", &mSave);
    RegisterSignal<void()>("SaveDone", &mSaveDone);
    RegisterSignal<void()>("TutoClicked", &mTutoClicked);
    RegisterSignal<void()>("ZoomIn", &mZoomIn);
    RegisterSignal<void()>("ZoomOut", &mZoomOut);
    RegisterSignal<void()>("PresetLoadedAllDone", &mPresetLoadedAllDone);
    RegisterSignal<void()>("DeletePreset", &mDeletePreset);
    RegisterSignal<void()>("DeletePlaylistPreset", &mDeletePlaylistPreset);
    RegisterSignal<void(int)>("IsStandalone", &mIsStandalone);
    RegisterSignal<void()>("CreateNewPlaylist", &mCreateNewPlaylist);
    RegisterSignal<void()>("PresetSelectedInToolbar", &mPresetSelectedInToolbar);
    RegisterSignal<void()>("DiscoverSimilarPresets", &mDiscoverSimilarPresets);

    // Only a positive value turns the entry on. The flag is read when the settings menu is built,
    // so a menu already open does not change.
    RegisterSlot<void(int)>("SetAudioSettingsEnabled", [this](int value) { mAudioSettingsEnabled = value > 0; });
    RegisterSlot<void()>("ResultListChanged", [] {});
    RegisterSlot<void(const std::string&, int)>(
        "NewPresetToLoad", [this](const std::string& path, int slot) { LoadPresetFromSlotToolbar(path, slot); });
    // Both save slots go through SavePreset with a fresh request; SaveAs differs only in asking
    // for the popup up front.
    RegisterSlot<void()>("Save", [this] {
        SaveRequest request;
        SavePreset(request);
    });
    RegisterSlot<void()>("SaveAs", [this] {
        SaveRequest request;
        request.needsSaveAs = true;
        SavePreset(request);
    });
    RegisterSlot<void()>("OpenSettingsMenu", [this] { OpenSettingsMenu(); });
    RegisterSlot<void()>("ConvertSingleToMulti",
                         [this] { mPresetManager->ConvertCurrentEditedPresetFromSingleToMulti(true); });
    RegisterSlot<void()>("ConvertSingleToMultiWithoutDuplicatingChild",
                         [this] { mPresetManager->ConvertCurrentEditedPresetFromSingleToMulti(false); });
    RegisterSlot<void()>("ConvertMultiToSingle", [this] { mPresetManager->ConvertCurrentEditedPresetFromMultiToSingle(); });
    RegisterSlot<void()>("PresetInfoMenuClicked", [this] { ShowPresetInfoMenu(); });
    // Any value other than 0 steps forward, negative ones included; 0 steps back.
    RegisterSlot<void(int)>("LoadPreviousOrNextPreset", [this](int value) {
        if (value != 0)
            LoadNextPreset();
        else
            LoadPreviousPreset();
    });
    RegisterSlot<void()>("FocusToolbar", [this] { FocusLibraryButton(); });
}

// Takes down in order everything that could still call into this object: an open menu, the
// windows, the load timer, the button listeners, and last the links held by the manager and its
// controllers. A new callback that captures this needs a matching step here.
BrowserToolbarPreset::~BrowserToolbarPreset()
{
    // A menu of this toolbar still open (the host closed the editor under
    // it) goes with it: its entries act on this toolbar.
    if (mRunningMenu)
        juce::PopupMenu::dismissAllActiveMenus();
    // The windows go first: the tutorial editor listens to the editor's
    // components.
    mTutorialEditorWindow.reset();
    mSoundDesignWindow.reset();
    // A timer left running could fire into a half-destroyed toolbar and try to load the selected
    // preset.
    if (isTimerRunning(kLoadTimer))
        stopTimer(kLoadTimer);
    // The same five buttons that UpdateAfterChildrenLoading listens to; the two lists must stay in
    // step. On a toolbar that never bound its buttons the null test skips them.
    for (Button* b : {mPresetButton, mSettingsButton, mNextButton, mPreviousButton, mFavoriteButton})
        if (b != nullptr)
            SmartComponent::RemoveListener(b, this);
    // Null here means that the manager was destroyed first and said so through
    // OnPresetManagerDestroyed; there is then nothing left to unregister from.
    if (mPresetManager != nullptr) {
        mPresetManager->RemoveListener(&mPresetPopupMenu);
        mPresetManager->RemoveListener(this);
        if (PresetBrowserController* browser = mPresetManager->FindPresetBrowserController()) {
            // Another toolbar may have registered itself since, and toolbars of slots other than 0
            // do not register at all. Clearing without this test would cut off the toolbar that is
            // in use.
            if (browser->GetPresetToolbar() == this)
                browser->SetPresetToolbar(nullptr);
            if (DatabaseBrowserController* database = browser->GetDatabaseBrowser()) {
                DatabaseBrowserController& controller = *database;
                // The heart's updater goes with the toolbar that set it.
                if (controller.GetToolbarComponent() == this)
                    controller.SetFavoriteButtonUpdater(nullptr);
                controller.clearToolbarComponent(this);
            }
        }
    }
}

// Stores the options and passes the popup-related ones on to the preset popup menu. Writing to
// mOptions directly would leave that menu with its former settings.
void BrowserToolbarPreset::SetOptions(const Options& options)
{
    mOptions = options;
    mPresetPopupMenu.SetSubtypeTypes(options.popupSubtypeTypes);
    mPresetPopupMenu.SetPopupOptions(options.popupShownCharacteristics, options.popupShowSubtype,
                                     options.popupPreserveTypeOrder);
    if (options.instrumentsImagePath)
        SetInstrumentsImagePath(*options.instrumentsImagePath);
}

// The tolerant lookup: null when the manager, its browser controller or the database browser is
// missing. Use it where the toolbar can do without a database, and GetController where it can't.
DatabaseBrowserController* BrowserToolbarPreset::FindController() const
{
    PresetBrowserController* browser = mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    return browser != nullptr ? browser->GetDatabaseBrowser() : nullptr;
}

// The strict lookup: throws kNoController instead of returning null, so callers use the reference
// untested. It asks the manager anew on every call and caches nothing.
DatabaseBrowserController& BrowserToolbarPreset::GetController() const
{
    DatabaseBrowserController* controller = FindController();
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    return *controller;
}

// ------------------------------------------------------------------ set-up

void BrowserToolbarPreset::ScanBackgroundFolders()
{
    // Counts the entries in each type's folder below preset_bg, at the current image size. A
    // folder "Bass" holding 1, 2 and 3 is stored as "Bass" with 3, and GetBackgroundSubfolder
    // later picks a number from 1 to that count. The subfolders must therefore be numbered without
    // gaps and have nothing else beside them. The map is emptied first, so a new scan does not
    // keep old types.
    mBackgroundCounts.clear();
    const fs::path folder =
        fs::path(mImagesFolder) / KorvaneImageManager::GetInstance().GetCurrentSize() / "preset_bg";
    std::error_code error;
    // Without the folder the map stays empty, and UpdateBackgroundImage then uses the default
    // picture for every preset.
    if (!fs::is_directory(folder, error))
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_directory(error))
            continue;
        int count = 0;
        // Uses the error_code forms, so a folder that can't be read ends its own count instead of
        // throwing; what was counted up to then is kept.
        for (auto it = fs::directory_iterator(entry.path(), error); !error && it != fs::directory_iterator();
             it.increment(error))
            ++count;
        // For a direct child the relative path is just the folder's name. It is the key that a
        // preset's mType is looked up by, so the folder names must equal the type names.
        mBackgroundCounts.emplace(fs::relative(entry.path(), folder, error).string(), count);
    }
}

void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    // The base class goes first, as the code below looks up child components by name.
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string& sep = Separator();
    mImagesFolder = KorvaneImageManager::GetInstance().GetSharedFolder() + sep + "images" + sep + "hx8_images" + sep +
                    "bmp" + sep;
    // Keeps the size macro in the path instead of a fixed size, as this text is handed to
    // SetImage. The scan reads the disk itself and so puts in the current size. The trailing
    // separator lets a subfolder be appended directly.
    mBackgroundRoot = mImagesFolder + BuilderMacroNames::kSize + sep + "preset_bg" + sep;
    ScanBackgroundFolders();
    // Toolbars of other slots end here: they register with no controller and bind no buttons in
    // this method. The button pointers are therefore tested for null before use in the refresh
    // methods they share with slot 0.
    if (mSlotIndex != 0)
        return;
    PresetBrowserController* browser = mPresetManager->FindPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error(kNoController);
    browser->SetPresetToolbar(this);
    // Without a preset database (a bare controller) there are no presets to
    // step through; the buttons are bound all the same.
    if (DatabaseBrowserController* controller = FindController()) {
        controller->setToolbarComponent(this);
        // The controller keeps this callback, which captures the toolbar itself, so it must not be
        // called once the toolbar is gone. The save is made for part 0, and the controller chooses
        // between a direct save and the popup.
        controller->SetSaveAction([this](bool saveAs) {
            SaveRequest request;
            request.needsSaveAs = saveAs;
            request.partIndex = 0;
            SavePreset(request);
        });
        controller->SetToolbarOverlayTest([this] { return IsOverlayShown(); });
        // After a load the toolbar refreshes as when the preset manager
        // asks; after a step only repaints: its full refresh would put the
        // browser's selection back on the loaded preset, and the step (which
        // a load may follow at once) would be lost.
        controller->SetToolbarRefresh([this](bool afterLoad) {
            if (afterLoad)
                OnPresetManagerChanged();
            else
                repaint();
        });
        // A preset liked or unliked in the browser while it is the loaded one
        // shows in the heart.
        controller->SetFavoriteButtonUpdater([this](bool liked) {
            if (mFavoriteButton != nullptr)
                mFavoriteButton->SetToggleState(liked);
        });
    }

    // A child that is missing or isn't a Button gives a null pointer, so one check below covers
    // both cases. The names are fixed: the interface description has to use exactly these.
    const auto button = [this](const char* name) { return dynamic_cast<Button*>(GetChild(name, true)); };
    mPresetButton = button("Toolbar_Preset_Preset");
    mSettingsButton = button("Toolbar_Settings_Button");
    mBanner = GetChild("Toolbar_banner", true);
    mPreviousButton = button("Toolbar_Preset_Previous");
    mNextButton = button("Toolbar_Preset_Next");
    mFavoriteButton = button("Toolbar_Preset_Favorite");
    mLibraryButton = button("Toolbar_Preset_Lib");
    // Has to come before the listeners are added and the label is touched, since both use the
    // pointers untested. The banner and the library button are optional and not part of the check.
    if (!IsMandatoryButtonsDefined())
        throw CException("Missing at least one mandatory button", "jucekorvanelib/src/PresetBrowser/BrowserToolbarPreset",
                         __LINE__);
    // The library button is not listened to; this class only gives it the keyboard focus.
    for (Button* b : {mPresetButton, mSettingsButton, mNextButton, mPreviousButton, mFavoriteButton})
        AddListener(b, this);
    // OnCurrentPresetChanged sets the full name without measuring it, so the label has to shorten
    // long names itself. A label whose own setting is absent or false is switched to true.
    TextDrawable& label = mPresetButton->GetCurrentDrawable().GetTextDrawable();
    if (!(label.GetOwnEllipsize() && *label.GetOwnEllipsize()))
        label.SetEllipsize(true);
    mPresetButton->repaint();
}

// Logs the failure and leaves throwing to the caller. The log entry doesn't say which of the five
// buttons is missing.
bool BrowserToolbarPreset::IsMandatoryButtonsDefined() const
{
    if (mPresetButton != nullptr && mPreviousButton != nullptr && mNextButton != nullptr &&
        mSettingsButton != nullptr && mFavoriteButton != nullptr)
        return true;
    const std::string where = "BrowserToolbarPreset:" + std::to_string(__LINE__) + " [IsMandatoryButtonsDefined] ";
    KLOG("internal", kLogError, where, "Missing mandatory button in toolbar. ", where);
    return false;
}

// Looks among the components of this toolbar's own shared data first, then asks the static lookup.
// A name that is registered there with a null pointer counts as not found and goes on to the
// second step.
juce::Component* BrowserToolbarPreset::FindShared(const std::string& name) const
{
    if (mShared != nullptr) {
        const auto it = mShared->mComponents.find(name);
        if (it != mShared->mComponents.end() && it->second != nullptr)
            return it->second;
    }
    return DeclarativeUI::SShared::Find(name);
}

void BrowserToolbarPreset::InitAfterAllGUILoaded()
{
    // Runs after the whole interface exists, because the popups and the picture it looks up by
    // name lie outside this toolbar.
    SmartComponent::InitAfterAllGUILoaded();
    mBackgroundComponent = dynamic_cast<SmartComponent*>(FindShared("preset info viewer image background"));
    if (mSlotIndex == 0) {
        // InitPopups gets the first chance to set the popups; the two lookups by name below only
        // fill in what is still null afterwards.
        if (mShared != nullptr)
            InitPopups(*mShared);
        if (mMessagePopup == nullptr)
            mMessagePopup = dynamic_cast<MessagePopup*>(FindShared("MessagePopup"));
        if (mTextInputPopup == nullptr)
            mTextInputPopup = dynamic_cast<TextInputPopup*>(FindShared("TextInputPopup"));
        if (DatabaseBrowserController* controller = FindController())
            mPresetBrowser = controller->GetBrowserComponent();
        // The popup is kept twice, once as the interface that opens it and once as the component
        // whose visibility is tested. Both pointers must refer to the same object, so set them
        // together.
        juce::Component* popup = FindShared("PresetSavePopup");
        mSavePopup = dynamic_cast<IPresetSavePopup*>(popup);
        if (mSavePopup == nullptr)
            throw CException("Mandatory component 'PresetSavePopup' (in BrowserToolbarPreset) not found.",
                             "jucekorvanelib/src/PresetBrowser/BrowserToolbarPreset", __LINE__);
        mSavePopupComponent = popup;
    }
    // Comes after the browser component is known, so that this first refresh can also bring the
    // browser to the current preset.
    OnPresetManagerChanged();
    DatabaseBrowserController* controller = FindController();
    // The message needs a visible toolbar, a popup and a controller. It appears when the model has
    // no database or has one that isn't open; without a controller nothing is said here.
    if (isVisible() && mMessagePopup != nullptr && controller != nullptr &&
        (controller->GetModel().GetDatabase() == nullptr || !controller->GetModel().GetDatabase()->IsOpen())) {
        mMessagePopup->Reset(IMessagePopup::Error);
        mMessagePopup->SetMessageText("Some critical files are corrupted. Please reinstall your plugin.");
        mMessagePopup->Show();
    }
    mIsStandalone(mStandalone ? 1 : 0);
    // May stay null. A click on the preset button then builds a popup menu instead of showing this
    // container.
    mPopupContainer = dynamic_cast<ATopLevelComponent*>(FindShared("PresetToolbarPopup Container"));
}

// ------------------------------------------------------------------ previous and next

bool BrowserToolbarPreset::IsSavePopupShown() const
{
    // The component's own visible flag is enough here, whatever its parents show. When no save
    // popup is known the answer is false.
    if (mSavePopupComponent != nullptr && mSavePopupComponent->isVisible())
        return true;
    return mTextInputPopup != nullptr && mTextInputPopup->isVisible() && mSavePopupComponent != nullptr &&
           mSavePopupComponent->isShowing();
}

// Wider than IsSavePopupShown, as it includes the preset popup container. Stepping tests only the
// save popup, so previous and next still work while the container is open.
bool BrowserToolbarPreset::IsOverlayShown() const
{
    return (mPopupContainer != nullptr && mPopupContainer->isVisible()) || IsSavePopupShown();
}

// Selects the next preset in the controller and lets the timer do the loading. NextOverride can
// take over the step, and a negative result from the selection means that no load is scheduled.
// Apart from the direction it runs as LoadPreviousPreset does, so a change in one usually belongs
// in both.
void BrowserToolbarPreset::LoadNextPreset()
{
    // A step now would change the current preset underneath the open save dialog.
    if (IsSavePopupShown())
        return;
    KLOG(kPresetLog, kLogNotice, "Load Next Preset - val:", 1);
    // The step is a browser event the manager's host hook may act on.
    mPresetManager->NotifyBrowserEvent();
    DatabaseBrowserController& controller = GetController();
    if (NextOverride())
        return;
    if (controller.SelectNextPreset(true) < 0)
        return;
    ScheduleSelectedPresetLoad();
}

void BrowserToolbarPreset::LoadPreviousPreset()
{
    if (IsSavePopupShown())
        return;
    KLOG(kPresetLog, kLogNotice, "Load Previous Preset - val:", 1);
    // The step is a browser event the manager's host hook may act on.
    mPresetManager->NotifyBrowserEvent();
    DatabaseBrowserController& controller = GetController();
    if (PreviousOverride())
        return;
    if (controller.SelectPreviousPreset(true) < 0)
        return;
    ScheduleSelectedPresetLoad();
}

// Picks the component that carries the preset's name for screen readers: the preset button while
// it is enabled and its parent is on screen, otherwise the toolbar itself. The answer can change
// between two calls, so ask again each time and don't store the reference.
juce::Component& BrowserToolbarPreset::AccessibleTitleHolder()
{
    if (mPresetButton != nullptr && mPresetButton->isEnabled() && mPresetButton->getParentComponent() != nullptr &&
        mPresetButton->getParentComponent()->isShowing())
        return *mPresetButton;
    return *this;
}

// Takes preset and path from the model, so a caller must have made its selection there first.
void BrowserToolbarPreset::ScheduleSelectedPresetLoad()
{
    DatabaseBrowserController& controller = GetController();
    SchedulePresetLoad(controller.GetModel().GetCurrentPreset(), controller.GetModel().GetCurrentPath());
}

void BrowserToolbarPreset::ShowCurrentPreset(const PresetDataId& id, const std::filesystem::path& path)
{
    SchedulePresetLoad(id, path.string());
}

// Shows the chosen name at once and loads later, so quick steps do not load every preset on the
// way. With a delay of 300 ms, steps at 0, 200 and 400 ms restart the countdown twice and lead to
// a single load at about 700 ms, of the last path.
void BrowserToolbarPreset::SchedulePresetLoad(const PresetDataId& selected, const std::string& path)
{
    // The timer callback has only an id to go by, so the path has to wait in this member. A later
    // step overwrites it.
    mSelectedPresetPath = path;
    KLOG(kPresetLog, kLogNotice, "PreviousNextReloadTimer Selected : ", selected.mPack, ",", selected.mName);
    if (mPresetButton != nullptr) {
        // The plain name without the modified marker: the marker belongs to the loaded preset, and
        // this one is not loaded yet.
        mPresetButton->SetText(selected.mName);
        juce::Component& holder = AccessibleTitleHolder();
        holder.setTitle(selected.mName);
        if (juce::AccessibilityHandler* handler = holder.getAccessibilityHandler()) {
            // The true argument also counts focus on a child of the holder. With focus the title
            // change itself is reported; without it the name is announced as a message instead.
            if (holder.hasKeyboardFocus(true)) {
                handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
            } else if (Platform::IsAccessibilityClientActive()) {
                // Only a listening screen reader is told the name.
                juce::AccessibilityHandler::postAnnouncement(selected.mName,
                                                             juce::AccessibilityHandler::AnnouncementPriority::medium);
                Platform::PostAccessibilityAnnouncement(selected.mName);
            }
            // Tells OnCurrentPresetChanged that this name has been dealt with, so the refresh
            // after the load does not report the title a second time.
            mNameAnnounced = true;
        }
        mPresetButton->repaint();
    }
    // Stopping first makes the delay count from this step and not from an earlier one.
    if (isTimerRunning(kLoadTimer))
        stopTimer(kLoadTimer);
    startTimer(kLoadTimer, mOptions.presetLoadDelay);
}

void BrowserToolbarPreset::timerCallback(int timerId)
{
    if (timerId != kLoadTimer)
        return;
    // JUCE timers repeat until stopped; without this the preset would be loaded again after every
    // interval. It comes before the work, so a load that throws can't leave the timer running.
    stopTimer(kLoadTimer);
    if (mSelectedPresetPath.empty())
        return;
    DatabaseBrowserController& controller = GetController();
    // The picture is set from the path before the load is requested; OnCurrentPresetChanged sets
    // it again from the preset the manager then reports as current.
    UpdateBackgroundImage(controller.GetPresetDataIdFromPath(mSelectedPresetPath));
    controller.LoadPresetFromPath(1, 0, mSelectedPresetPath, 3);
}

// ------------------------------------------------------------------ name, pictures, listeners

std::string BrowserToolbarPreset::FitNameToWidth(const Button& button, const std::string& name) const
{
    // Shortens a name to the button's width by trying ever shorter beginnings followed by "..."
    // and the modified marker. The name is measured in the label's own font, so the result depends
    // on the current font and button size and has to be worked out again when either changes.
    const std::string marker = mPresetManager != nullptr ? mPresetManager->GetModifiedMarker() : std::string();
    const juce::Font font = button.GetCurrentDrawable().GetTextDrawable().GetFont();
    const auto width = [&font](const std::string& text) {
        // Rounds up, so that a text 100.2 pixels wide counts as 101 and is not accepted for a
        // button of 100.
        return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(text.c_str()))));
    };
    const int available = button.getWidth();
    if (width(name) <= available)
        return name + marker;
    // Whole characters only: cut at UTF-8 boundaries.
    const juce::String text = juce::String::fromUTF8(name.c_str());
    // The first try already leaves out two characters. "Warm Pad 1" has 10, so n starts at 8 and
    // gives "Warm Pad..."; if that is too wide, "Warm Pa..." is next. Names of one or two
    // characters skip the loop.
    for (int n = text.length() - 2; n > 0; --n) {
        const std::string candidate = text.substring(0, n).toStdString() + "..." + marker;
        if (width(candidate) <= available)
            return candidate;
    }
    // The last resort is returned without being measured, so on a very narrow button it may still
    // be too wide.
    return "..." + marker;
}

// The toolbar of slot n shows child n - 1 of the current preset. With three children, slot 2 gives
// mChildren[1], while slot 4 has no child and falls back to the current preset itself, as slot 0
// does.
PresetDataId BrowserToolbarPreset::GetDisplayedPresetId() const
{
    const PresetData& current = mPresetManager->GetCurrentPreset();
    if (mSlotIndex > 0 && static_cast<std::size_t>(mSlotIndex) <= current.mChildren.size())
        return current.mChildren[static_cast<std::size_t>(mSlotIndex - 1)];
    return current.mId;
}

// The 64-bit FNV-1a hash: XOR first, then multiply. Its result is fixed by the bytes alone,
// whereas std::hash may differ between libraries, so a preset name leads to the same picture on
// every platform.
uint64_t BrowserToolbarPreset::Fnv1a64(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    // The bytes must be read as unsigned. A signed char above 127, as in UTF-8 names, would be
    // widened to a negative number and flip the upper bits of the hash.
    for (unsigned char c : bytes) {
        hash ^= c;
        // Overflow is intended: unsigned arithmetic wraps modulo 2^64 by definition.
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string BrowserToolbarPreset::GetBackgroundSubfolder(const PresetDataId& id) const
{
    // A type without a folder, or with an empty one, gives empty text. This test also keeps the
    // remainder below from dividing by zero.
    const auto it = mBackgroundCounts.find(id.mType);
    if (it == mBackgroundCounts.end() || it->second <= 0)
        return {};
    // The remainder runs from 0 to count - 1 and the folders are numbered from 1. With a count of
    // 5 a remainder of 2 gives folder 3, so type "Bass" yields "Bass/3/" where the separator is a
    // slash. Adding a folder changes the divisor and so can move existing presets to other
    // pictures.
    const uint64_t n = Fnv1a64(id.mName) % static_cast<uint64_t>(it->second) + 1;
    return id.mType + Separator() + std::to_string(n) + Separator();
}

void BrowserToolbarPreset::UpdateBackgroundImage(const PresetDataId& id)
{
    if (mBackgroundComponent == nullptr)
        return;
    std::string sub = GetBackgroundSubfolder(id);
    // The default picture lies directly in its folder, without a numbered level:
    // preset_bg/Default/PRESET-INFO.png, compared with preset_bg/Bass/3/PRESET-INFO.png for a
    // known type.
    if (sub.empty())
        sub = "Default" + Separator();
    const std::string path = mBackgroundRoot + sub + "PRESET-INFO.png";
    // Both images are set to the same path, as otherwise the picture of the former preset would
    // come back under the mouse.
    mBackgroundComponent->SetImage("bg-image", path);
    mBackgroundComponent->SetImage("bg-image-hover", path);
    mBackgroundComponent->repaint();
}

void BrowserToolbarPreset::UpdateBanner()
{
    if (mBanner != nullptr)
        mBanner->SetText(GetProductDisplayName(kOwnProduct, false));
}

bool BrowserToolbarPreset::IsPlaylistPreset()
{
    return GetDisplayedPresetId().mPlaylistPreset != 0;
}

// Sends the name with its modified marker through one of two signals, depending on whether the
// displayed preset is a multi. A listener that wants every name must connect to both.
void BrowserToolbarPreset::EmitPresetName()
{
    const PresetDataId id = GetDisplayedPresetId();
    const std::string text = id.mName + mPresetManager->GetModifiedMarker();
    if (id.mMode == PresetDataId::eMode_Multi)
        mChangeCurrentPresetMultiName(text);
    else
        mChangeCurrentPresetName(text);
}

// The heart follows the current preset as a whole, not the child that a toolbar of another slot
// displays. It is switched by its toggle state, not by a click, so the code that handles clicks is
// not asked to change the favourite.
void BrowserToolbarPreset::UpdateFavoriteButton()
{
    if (mFavoriteButton != nullptr)
        mFavoriteButton->SetToggleState(mPresetManager->GetCurrentPreset().mId.mIsFavorite);
    // A watcher of the browser hears that the heart may have changed.
    if (DatabaseBrowserController* controller = FindController())
        controller->NotifyBrowserObserver(false);
}

// The full refresh. It is also what the controller's refresh callback calls after a load, while a
// mere step only repaints.
void BrowserToolbarPreset::OnPresetManagerChanged()
{
    UpdateBanner();
    if (mSlotIndex == 0)
        enablementChanged();
    OnCurrentPresetChanged();
    UpdateFavoriteButton();
}

// Brings the browser's list to the loaded preset. This moves the browser's selection, so calling
// it between a step and its load would lose the step. It does nothing outside slot 0 or without a
// browser or manager.
void BrowserToolbarPreset::ShowCurrentPresetInBrowser()
{
    if (mSlotIndex != 0 || mPresetBrowser == nullptr || mPresetManager == nullptr)
        return;
    if (IPresetBrowserView* view = GetController().GetBrowserView())
        view->UpdateResultListToCurrentPreset();
    mPresetBrowser->Emit<void(const std::string&, int)>("NewPresetToDisplay", std::string(), 0);
}

// Refreshes the button, the browser, the signals and the picture after the manager's preset has
// changed. It also runs for changes that no step caused, so it relies only on the manager's
// current preset and not on mSelectedPresetPath.
void BrowserToolbarPreset::OnCurrentPresetChanged()
{
    const PresetDataId id = GetDisplayedPresetId();
    if (mPresetButton != nullptr) {
        // Visible text and accessible title differ: the marker for a modified preset is shown on
        // the button but left out of the title.
        mPresetButton->SetText(id.mName + mPresetManager->GetModifiedMarker());
        juce::Component& holder = AccessibleTitleHolder();
        holder.setTitle(id.mName);
        // The flag is used up by one refresh. A later change that did not come from a step is
        // therefore reported to the screen reader as usual.
        if (mNameAnnounced)
            mNameAnnounced = false;
        else if (juce::AccessibilityHandler* handler = holder.getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
        mPresetButton->repaint();
    }
    if (mSlotIndex == 0 && mPresetBrowser != nullptr) {
        // While the manager is applying a state the browser is not touched and only a request is
        // left. In the other case the browser is updated right here, so a request still waiting is
        // cancelled first.
        if (mPresetManager->IsApplyingState()) {
            mBrowserAfterState.Request();
        } else {
            mBrowserAfterState.Cancel();
            ShowCurrentPresetInBrowser();
        }
    }
    // The stop signal comes before the signals that report a loaded preset. StartLoadPreset is its
    // counterpart, sent by ShowLoadResult for status 0.
    mStopLoadPreset();
    // One of the two specific signals is sent, followed by LoadAnyPreset in both cases, so a
    // listener that does not care about the mode needs just the latter.
    if (id.mMode == PresetDataId::eMode_Multi)
        mLoadPresetMulti();
    else
        mLoadPreset();
    mLoadAnyPreset();
    EmitPresetName();
    mIsPlaylistPreset(IsPlaylistPreset() ? 1 : 0);
    // The casts bring both buttons to one common type, which the braced list needs for the loop to
    // compile.
    for (juce::Component* c : {static_cast<juce::Component*>(mNextButton), static_cast<juce::Component*>(mPreviousButton)})
        if (c != nullptr)
            c->setEnabled(true);
    setEnabled(true);
    // Uses the current preset itself, even where the button shows one of its children, so toolbars
    // of different slots agree on the picture.
    UpdateBackgroundImage(mPresetManager->GetCurrentPreset().mId);
}

void BrowserToolbarPreset::OnPresetManagerDestroyed()
{
    // The editor may outlive the instance's preset manager: nothing is
    // loaded, and nothing is asked of the manager, from now on.
    if (isTimerRunning(kLoadTimer))
        stopTimer(kLoadTimer);
    mBrowserAfterState.Cancel();
    // From here on FindController returns null and GetController throws. The destructor sees the
    // null too and leaves out the removal of listeners, which would otherwise reach into a
    // destroyed manager.
    mPresetManager = nullptr;
}

void BrowserToolbarPreset::OnPresetLoadingEnded()
{
    mPresetLoadedAllDone();
}

void BrowserToolbarPreset::OnPresetSelected(const PresetDataId& given, int slot, int part)
{
    // A selection reported during a load is ignored; the name is refreshed by
    // OnCurrentPresetChanged when the manager reports the change.
    if (PresetLoader* loader = mPresetManager->GetPresetLoader(); loader != nullptr && loader->IsLoading())
        return;
    // The id passed in counts only for slot 0 with part -1, that is, for the preset as a whole.
    // For any other slot or part the toolbar asks the manager what it displays.
    const PresetDataId id = slot != 0 || part != -1 ? GetDisplayedPresetId() : given;
    if (mPresetButton == nullptr) {
        EmitPresetName();
        return;
    }
    const std::string text = FitNameToWidth(*mPresetButton, id.mName);
    // With the same fitted text nothing more happens: no repaint, no title event and no name
    // signal.
    if (text == mPresetButton->GetText())
        return;
    mPresetButton->SetText(text);
    juce::Component& holder = AccessibleTitleHolder();
    holder.setTitle(text);
    if (juce::AccessibilityHandler* handler = holder.getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
    mPresetButton->repaint();
    EmitPresetName();
}

// ------------------------------------------------------------------ clicks and keys

void BrowserToolbarPreset::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    // Buttons that are not bound are null pointers, so a null component would match the first of
    // them below and start its action.
    if (component == nullptr)
        return;
    if (component == mSettingsButton) {
        // The settings button is a toggle, and only the click that switches it on opens the menu.
        // OpenSettingsMenu switches it off again once the menu has closed.
        if (mSettingsButton->GetToggleState())
            OpenSettingsMenu();
    } else if (component == mNextButton) {
        LoadNextPreset();
    } else if (component == mPreviousButton) {
        LoadPreviousPreset();
    } else if (component == mPresetButton) {
        OnPresetButtonClicked();
    } else if (component == mFavoriteButton) {
        // The heart's toggle state at the time of the click is taken as the wanted state. Without
        // a browser component the click does not reach the controller.
        if (mPresetBrowser != nullptr)
            GetController().SetFavoriteOfPreset(mFavoriteButton->GetToggleState());
    }
}

// Returns true for the keys handled here, which stops JUCE from offering them to other components;
// everything else goes to the base class. The arrow keys are tested before the modifiers, so they
// also step with Shift or Ctrl held.
bool BrowserToolbarPreset::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::downKey) {
        LoadNextPreset();
        return true;
    }
    if (code == juce::KeyPress::upKey) {
        LoadPreviousPreset();
        return true;
    }
    // JUCE's command modifier is Cmd on macOS and Ctrl elsewhere. Alt is excluded because AltGr
    // arrives as Ctrl plus Alt on Windows, and typing a special character would otherwise trigger
    // a shortcut.
    if (mods.isCommandDown() && !mods.isAltDown()) {
        if ((code == 'L' || code == 'l') && mFavoriteButton != nullptr) {
            SimulatedMouseParams params;
            params.eventComponent = mFavoriteButton;
            const juce::MouseEvent e = Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(params);
            // Presses the heart as the mouse would, so the shortcut takes the button's own click
            // path and the toggle and the controller call are not repeated here.
            mFavoriteButton->mouseDown(e);
            mFavoriteButton->mouseUp(e);
            return true;
        }
        // The tag shortcuts of the browser's result list.
        if (code >= '1' && code <= '9') {
            if (auto* browser = dynamic_cast<PresetBrowser*>(mPresetBrowser);
                browser != nullptr && browser->GetResultList() != nullptr)
                browser->GetResultList()->keyPressed(key);
            // The digit counts as handled even when there is no result list to receive it, and the
            // list's own answer is not used.
            return true;
        }
    }
    return SmartComponent::keyPressed(key);
}

void BrowserToolbarPreset::HidePresetPopupContainer()
{
    if (mPopupContainer != nullptr)
        mPopupContainer->Hide();
}

void BrowserToolbarPreset::FocusLibraryButton()
{
    if (mLibraryButton != nullptr)
        mLibraryButton->grabKeyboardFocus();
}

void BrowserToolbarPreset::ShowPackInBrowser(const std::string& pack, bool flag)
{
    if (mPresetBrowser == nullptr)
        return;
    DatabaseBrowserController& controller = GetController();
    // Does not start a pack filter: the browser is moved to the pack only when at least one pack
    // is already selected in the filter.
    if (controller.GetPacksController().GetSelectedItems().empty())
        return;
    if (IPresetBrowserView* view = controller.GetBrowserView())
        view->SelectPack(pack, flag);
}

void BrowserToolbarPreset::OnPresetButtonClicked()
{
    if (mPresetButton == nullptr)
        return;
    // Where the interface defines its own popup container, that replaces the menu entirely and
    // none of the steps below run.
    if (mPopupContainer != nullptr) {
        mPopupContainer->Show();
        return;
    }
    DatabaseBrowserController& controller = GetController();
    PresetBrowserModel& model = controller.GetModel();
    const int32_t listMode = model.GetQueryState().listMode;
    // The popup menu gets the current preset before it is built. After HandleResult the same
    // member holds the chosen preset, which GetCurrent returns below.
    mPresetPopupMenu.SetCurrent(model.GetCurrentPreset(), 0);
    mPresetPopupMenu.SetShowFilterMenu(listMode == 2 || listMode == 1 || controller.IsFiltered());
    PresetMenu built;
    mPresetPopupMenu.ShowPopupMenu(1, true, &built);
    juce::PopupMenu menu;
    AddPresetMenuEntries(built.entries, menu);
    mPresetButton->SetToggleState(true);
    mPresetPopupMenu.SetAnchor(mPresetButton, mPresetButton->getWidth());
    const int result = DeclarativeUI::RunPopupMenu(
        menu, PresetMenuOptions(mPresetPopupMenu.GetAnchor(), mPresetPopupMenu.GetAnchorWidth()));
    mPresetButton->SetToggleState(false);
    // JUCE returns 0 for a menu closed without a choice. The second test lets HandleResult decide
    // whether the choice leads to a preset at all.
    if (result <= 0 || mPresetPopupMenu.HandleResult(result) <= 0)
        return;
    const PresetDataId chosen = mPresetPopupMenu.GetCurrent();
    const std::string path = controller.GetPresetFilePath(chosen, true);
    bool inList = false;
    // Checks whether the browser's list already holds the chosen file. In list mode 0 the list is
    // not searched, so inList stays false and the filters are reset below.
    if (listMode != 0)
        for (const PresetListEntry& entry : model.GetEntries())
            inList = inList || entry.path == path;
    if (!inList) {
        // Filters that hide the chosen preset would leave it out of the list, so they are reset. A
        // preset already listed keeps the user's filters as they are.
        controller.ResetFilters(true);
        mPresetSelectedInToolbar();
        // Results up to the filter item count belong to the menu's filter entries. With 4 such
        // items, a result of 5 or more is a preset from the rest of the menu, and only then is the
        // list narrowed to the preset's type.
        if (result > mPresetPopupMenu.GetFilterItemCount()) {
            controller.GetTypesController().SetSelectedItems({chosen.mType}, false);
            const auto& types = mOptions.popupSubtypeTypes;
            // The subtype filter is set only if the popup showed subtypes for this type, either
            // for all types or because the type is named in popupSubtypeTypes.
            if (mOptions.popupShowSubtype || std::find(types.begin(), types.end(), chosen.mType) != types.end())
                controller.GetSubtypesController().SetSelectedItems({chosen.mSubtype}, false);
            // The selections above were made first so that one refresh and one list update cover
            // both type and subtype.
            controller.RefreshActiveFilters();
            controller.UpdatePresetList(true, true);
        }
    }
    if (path.empty())
        model.ResetCurrentPreset();
    else if (chosen.mInstrumentId != 0)
        model.SetCurrentPreset(chosen, path, -1);
    // Must stay last, since it reads the preset and path that the lines above have put into the
    // model.
    ScheduleSelectedPresetLoad();
}

void BrowserToolbarPreset::LoadPresetFromSlotToolbar(const std::string& path, int32_t slot)
{
    // A given slot is used as it stands, and slot 0 is also direct on the toolbar of slot 0. Only
    // slot 0 on another toolbar goes on: on the toolbar of slot 2 a call with slot 0 loads the
    // path into slot 2.
    if (slot != 0 || slot == mSlotIndex) {
        GetController().LoadPresetFromPath(1, slot, path, 3);
        return;
    }
    if (path.empty())
        return;
    KLOG(kPresetLog, kLogNotice, "a preset chosen on the toolbar of slot ", mSlotIndex,
         " is loaded by the main browser into that slot");
    GetController().LoadPresetFromPath(1, mSlotIndex, path, 3);
}

// ------------------------------------------------------------------ save

void BrowserToolbarPreset::SavePreset(SaveRequest& request)
{
    // Both id and request pass through PrepareSaveOfCurrentPreset before they are read, so whether
    // the popup opens is decided by the request as it stands after that call.
    PresetDataId id;
    GetController().PrepareSaveOfCurrentPreset(id, request);
    // Kept in a member because PopupSaveOk is not told the part when the popup calls it back
    // later.
    mSaveSlot = request.partIndex;
    if (request.needsSaveAs) {
        if (mSavePopup != nullptr) {
            // The copy saved under a new name starts as an ordinary preset, even when the original
            // comes from a playlist.
            id.mPlaylistPreset = 0;
            mSavePopup->Open(id, this, request.partIndex);
            mSavePopup->ShowSavePopup();
        }
        return;
    }
    // Whole seconds: the integer division drops the rest, so 5999 ms become 5.
    id.mLastSaveTime = static_cast<uint64_t>(juce::Time::currentTimeMillis() / 1000);
    // A direct save takes the same way as a confirmed popup, so there is one place that writes and
    // reports.
    PopupSaveOk(id, false);
}

// SaveDone is sent only after a successful save; a failure is logged and sends no signal, so
// listeners can rely on SaveDone. The flag argument is not used.
void BrowserToolbarPreset::PopupSaveOk(const PresetDataId& id, bool)
{
    // A negative slot is raised to 0 before the cast. Cast directly, -1 would become 4294967295
    // with a 32-bit unsigned.
    if (GetController().SaveAsPreset(id, static_cast<unsigned>(std::max(mSaveSlot, 0)))) {
        mSaveDone();
        return;
    }
    const std::string where = "BrowserToolbarPreset:" + std::to_string(__LINE__) + " [PopupSaveOk] ";
    KLOG(kPresetLog, kLogError, where, "could not save preset ... ", id.ToString());
}

void BrowserToolbarPreset::PopupClosed()
{
    if (mNextButton != nullptr)
        mNextButton->SetToggleState(false);
    if (mPreviousButton != nullptr)
        mPreviousButton->SetToggleState(false);
}

// ------------------------------------------------------------------ messages

void BrowserToolbarPreset::ShowLoadResult(int32_t status)
{
    // Status 0 reports no error: the step buttons are released and the start signal is sent. Any
    // other status leads to a message, and that only on a visible toolbar with a message popup.
    if (status == 0) {
        if (mNextButton != nullptr)
            mNextButton->SetToggleState(false);
        if (mPreviousButton != nullptr)
            mPreviousButton->SetToggleState(false);
        mStartLoadPreset();
        return;
    }
    if (!isVisible() || mMessagePopup == nullptr)
        return;
    mWaitingShown = false;
    if (status == 1) {
        mMessagePopup->Reset(IMessagePopup::Error);
        mMessagePopup->SetMessageText("The preset can't be found.");
    } else if (status == 2) {
        if (mVersionMessage.empty())
            return;
        mMessagePopup->Reset(IMessagePopup::Error);
        mMessagePopup->SetMessageText(mVersionMessage);
    } else {
        // A status without a text of its own: the error look around the
        // message the popup holds.
        mMessagePopup->SetType(IMessagePopup::Error);
        mMessagePopup->SetTitleText(IMessagePopup::TitleOfType(IMessagePopup::Error));
    }
    mMessagePopup->Show();
}

void BrowserToolbarPreset::ShowMessage(const std::string& title, const std::string& text)
{
    mWaitingShown = false;
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Info);
    mMessagePopup->SetTitleText(title);
    mMessagePopup->SetMessageText(text);
    mMessagePopup->Show();
}

// ------------------------------------------------------------------ menus

void BrowserToolbarPreset::RunMenu(const juce::PopupMenu& menu, const MenuActions& actions,
                                   const juce::PopupMenu::Options& options)
{
    // The local weak pointer outlives the toolbar. mAlive itself can't be asked after the menu,
    // since it would be gone together with the object.
    const std::weak_ptr<BrowserToolbarPreset*> alive = mAlive;
    // Read by the destructor to decide whether an open menu must be dismissed, so it has to be set
    // before the menu's loop starts.
    mRunningMenu = true;
    const int choice = DeclarativeUI::RunPopupMenu(menu, options);
    // Has to be the first thing after the menu. Clearing the flag or running an action on a
    // destroyed toolbar would touch freed memory.
    if (alive.expired())
        return;
    mRunningMenu = false;
    actions.Run(choice);
}

// Builds the menu afresh on every opening, so labels, ticks and enabled states follow the current
// state. The Add... methods put the entry into the menu and its action into MenuActions together;
// the id that Add returns links the two.
void BrowserToolbarPreset::OpenSettingsMenu()
{
    juce::PopupMenu menu;
    MenuActions actions;
    if (AddNewPresetItem(menu, actions))
        menu.addSeparator();
    // Switching off saving also takes away the opening preset, import and export entries, not just
    // the two save entries.
    if (mOptions.enableSave) {
        AddSaveItems(menu, actions);
        AddOpeningPresetItem(menu, actions);
        AddImportExportItems(menu, actions);
        menu.addSeparator();
    }
    AddResizeMenu(menu, actions);
    AddThemeMenu(menu, actions);
    AddAudioMidiSettingsItem(menu, actions);
    menu.addSeparator();
    AddTutorialsItem(menu, actions);
    AddHelpMenu(menu, actions);
    AddAboutItem(menu, actions);
    menu.addSeparator();
    AddDebugItems(menu, actions);
    AddSettingsMenuExtras(menu, actions);
    juce::PopupMenu::Options options;
    if (mSettingsButton != nullptr) {
        mSettingsButton->SetToggleState(true);
        options = options.withTargetComponent(mSettingsButton).withMinimumWidth(mSettingsButton->getWidth());
    }
    // The menu runs its own loop: the host may close the editor, and so
    // destroy this toolbar, while it is open.
    const std::weak_ptr<BrowserToolbarPreset*> alive = mAlive;
    RunMenu(menu, actions, options);
    // RunMenu returns in the same way whether the toolbar survived or not, so the question has to
    // be asked again here before a member is used.
    if (alive.expired())
        return;
    if (mSettingsButton != nullptr)
        mSettingsButton->SetToggleState(false);
}

void BrowserToolbarPreset::ShowPresetInfoMenu()
{
    juce::PopupMenu menu;
    MenuActions actions;
    // A copy, not a reference: the tag and playlist entries act on the preset the menu was opened
    // for, even if the current one changes while it is open.
    const PresetDataId id = mPresetManager->GetCurrentPreset().mId;
    AddSaveItems(menu, actions);
    AddDeleteItem(menu, actions);
    // Only a host that acts on the browser's events offers similar presets.
    if (mPresetManager->NotifyBrowserEvent())
        AddDiscoverSimilarItem(menu, actions);
    AddTagItems(menu, actions, id);
    AddPlaylistMenu(menu, actions, id);
    PresetMenuSection section = GetController().GetExtraMenuSection();
    // A section whose entries are all disabled, or that has none, is left out together with its
    // separator.
    if (section.menu.containsAnyActiveItems()) {
        menu.addSeparator();
        menu.addSubMenu(section.title, section.menu);
    }
    RunMenu(menu, actions, juce::PopupMenu::Options());
}

// Returns whether the entry was added, so that the caller draws a separator only below a real
// entry. It is missing when the template path is empty or its file does not exist.
bool BrowserToolbarPreset::AddNewPresetItem(juce::PopupMenu& menu, MenuActions& actions)
{
    const std::string path = GetController().GetNewPresetTemplatePath();
    std::error_code error;
    if (path.empty() || !fs::exists(fs::path(path), error))
        return false;
    // The path is captured by value because the action runs after this method has returned.
    menu.addItem(actions.Add([this, path] {
        OnNewPreset();
        DatabaseBrowserController& controller = GetController();
        controller.LoadPresetFromPath(0, 0, path, 3);
        // Follows the load so that it applies to the new preset; before it, the favourite mark of
        // the preset still loaded would be cleared.
        controller.SetFavoriteOfPreset(false);
    }),
                 "New Preset");
    return true;
}

void BrowserToolbarPreset::AddSaveItems(juce::PopupMenu& menu, MenuActions& actions)
{
    DatabaseBrowserController& controller = GetController();
    // Goes through EmitSave, whereas the entry below calls SavePreset itself with the popup
    // requested. The last argument greys the entry out when the controller does not allow
    // overwriting.
    menu.addItem(actions.Add([this] { EmitSave(); }),
                 mPresetManager->IsSoundDesignMode() ? "Save (SD)" : "Save Preset", controller.AllowsFactoryOverwrite());
    menu.addItem(actions.Add([this] {
        SaveRequest request;
        request.needsSaveAs = true;
        SavePreset(request);
    }),
                 "Save Preset As...", controller.HasSingleSelection());
}

// Returns the files a tag or playlist action applies to. With at most one selected row it is the
// file of the given preset, or nothing if it has none; with three selected rows it is those three,
// whatever id says.
std::vector<std::string> BrowserToolbarPreset::GetTaggingTargets(const PresetDataId& id) const
{
    DatabaseBrowserController& controller = GetController();
    IPresetBrowserView* view = controller.GetBrowserView();
    if (view == nullptr || view->GetSelectedRowCount() <= 1) {
        const std::string path = controller.GetPresetFilePath(id, true);
        return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
    }
    return controller.GetModel().GetEntriesFromIndices(view->GetSelectedRows());
}

void BrowserToolbarPreset::AddTagItems(juce::PopupMenu& menu, MenuActions& actions, const PresetDataId& id)
{
    // Effect products and presets taken from a playlist get no tag entries, nor the separator
    // above them.
    if (IsEffectProduct(kOwnProduct) || id.mPlaylistPreset != 0)
        return;
    menu.addSeparator();
    PresetBrowserModel& model = GetController().GetModel();
    const std::set<std::string> tagged = model.GetTagsOfPresets(GetTaggingTargets(id));
    for (const PresetTag& tag : model.GetTags(false)) {
        // The tick is fixed when the menu is built and also captured by the action: a ticked entry
        // removes the tag, an unticked one adds it, so the action does what the user saw.
        const bool ticked = tagged.count(tag.name) != 0;
        juce::Image icon;
        try {
            icon = CreateTagColourIcon(tag.colour, ticked);
        } catch (const std::exception&) {
            // A colour that does not convert: the entry goes without its icon.
        }
        const std::string name = tag.name;
        menu.addItem(actions.Add([this, id, name, ticked] {
            // The files are worked out again at the time of the click and not carried over from
            // building the menu.
            const std::vector<std::string> targets = GetTaggingTargets(id);
            if (targets.empty())
                return;
            TagsModel& tags = TagsModel::Of(GetController());
            // A tag without its file (not a built-in one) is refused here:
            // nothing of the change is made.
            try {
                if (ticked)
                    tags.RemoveTagFromPresets(targets, name);
                else
                    tags.AddTagToPresets(targets, name);
            } catch (const std::exception& e) {
                KLOG("gui", kLogError, "tagging refused: ", e.what());
                // The exception ends here as a message to the user and must not travel on into the
                // code that runs the menu.
                ShowErrorMessage(e.what());
            }
        }),
                     juce::String::fromUTF8(tag.displayName.c_str()), true, ticked, icon);
    }
}

void BrowserToolbarPreset::AddPlaylistMenu(juce::PopupMenu& menu, MenuActions& actions, const PresetDataId& id)
{
    // A preset that is itself a playlist entry is not offered for another playlist.
    if (!mOptions.usingPlaylists || id.mPlaylistPreset != 0)
        return;
    DatabaseBrowserController& controller = GetController();
    juce::PopupMenu playlists;
    for (const std::string& name : controller.GetModel().GetPlaylistNames(kOwnProduct))
        playlists.addItem(actions.Add([this, id, name] {
            DatabaseBrowserController& c = GetController();
            // The controller returns a more general type; if it is absent or of another kind the
            // cast gives null and the action does nothing.
            auto* playlistController = dynamic_cast<PlaylistController*>(c.FindPlaylists());
            if (playlistController == nullptr)
                return;
            const std::vector<std::string> targets = GetTaggingTargets(id);
            if (!targets.empty())
                playlistController->AddPresetFilesToPlaylist(targets, name);
        }),
                          name);
    playlists.addSeparator();
    // Only sends a signal; creating the playlist is up to whoever listens.
    playlists.addItem(actions.Add([this] { mCreateNewPlaylist(); }), "+ New Playlist");
    menu.addSeparator();
    menu.addSubMenu("Add To Playlist", playlists);
}

void BrowserToolbarPreset::AddDeleteItem(juce::PopupMenu& menu, MenuActions& actions)
{
    const PresetDataId id = mPresetManager->GetCurrentPreset().mId;
    // A multi preset made from the edited single preset has no file yet.
    if (!GetController().AllowsFactoryOverwrite() || id.IsEditLocked())
        return;
    menu.addItem(actions.Add([this, id] {
        // Decided by the preset the menu was opened for. The toolbar deletes nothing itself: it
        // picks the signal, one for a playlist's entry and one for the preset.
        if (id.mPlaylistPreset != 0)
            mDeletePlaylistPreset();
        else
            mDeletePreset();
    }),
                 "Delete Preset");
}

void BrowserToolbarPreset::AddOpeningPresetItem(juce::PopupMenu& menu, MenuActions& actions)
{
    // Leaves the entry out of the standalone program and of integration mode 7.
    if (mStandalone || mIntegrationMode == 7)
        return;
    // Choosing the entry only asks for confirmation; the file is written in the callback of the
    // first button.
    menu.addItem(actions.Add([this] {
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset(IMessagePopup::Save);
        mMessagePopup->SetTitleText("Default Preset");
        mMessagePopup->SetMessageText("Are you sure you want to change the opening preset?");
        mMessagePopup->SetupButton(0, "Overwrite", [this] {
            // The preset is read when the user confirms, so the file gets the state at that moment
            // and not the one from when the menu was opened.
            const PresetData data = mPresetManager->GetCurrentPresetData();
            // The product's current variation names the file (an effect keeps
            // one opening preset per variation).
            const std::string path = GetDefaultPresetPath(
                VariationNameOf(static_cast<int32_t>(kOwnProductId), data.mId.mVariationIndex));
            // The error code is not examined, as creating folders that already exist is no
            // failure; a folder that could not be made shows in the result of the write.
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            return PresetData::WritePresetFile(path, data);
        }, true);
        mMessagePopup->SetupButton(1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show();
    }),
                 "Save as Opening Preset", GetController().HasSingleSelection());
}

void BrowserToolbarPreset::AddImportExportItems(juce::PopupMenu& menu, MenuActions& actions)
{
    DatabaseBrowserController& controller = GetController();
    menu.addItem(actions.Add([this] {
        // The active filters are refreshed once the chosen files are in.
        std::weak_ptr<BrowserToolbarPreset*> alive = mAlive;
        // The callback captures the weak pointer instead of this, as the chosen files may come in
        // after the toolbar has been destroyed. It then finds nothing to lock and does nothing.
        ChooseFilesToImport(GetController().GetImportWildcard(), [alive] {
            if (auto toolbar = alive.lock())
                if (DatabaseBrowserController* controller = (*toolbar)->FindController())
                    controller->GetActiveFilterList().Refresh();
        });
    }),
                 "Import...");
    juce::PopupMenu exportMenu;
    exportMenu.addItem(actions.Add([this] { ExportPreset(); }), "Export Preset...");
    juce::PopupMenu banks;
    // The bank kind follows the sound design mode at the time the menu is built, so switching the
    // mode changes the list from the next opening on.
    const int32_t bankKind = mPresetManager->IsSoundDesignMode() ? 2 : 1;
    for (const std::string& bank : GetBankNames(controller, bankKind, 2, kOwnProduct))
        banks.addItem(actions.Add([this, bank] { ExportBank(bank); }), bank);
    exportMenu.addSubMenu("Export Bank", banks);
    menu.addSubMenu("Export", exportMenu);
}

void BrowserToolbarPreset::AddResizeMenu(juce::PopupMenu& menu, MenuActions& actions)
{
    juce::PopupMenu resize;
    // The key hints appear only in the standalone program and in integration mode 1; the two
    // actions themselves are the same everywhere.
    const bool hints = mStandalone || mIntegrationMode == 1;
    resize.addItem(actions.Add([this] { mZoomOut(); }), hints ? "Zoom Out (Ctrl -)" : "Zoom Out");
    resize.addItem(actions.Add([this] { mZoomIn(); }), hints ? "Zoom In (Ctrl +)" : "Zoom In");
    if (DeclarativeUI::UIBuilder* builder = mOptions.uiBuilder) {
        const DeclarativeUI::SShared& shared = builder->GetShared();
        for (const DeclarativeUI::ResolutionRecord& r : shared.mResolutions) {
            const std::string name = r.name;
            // Captures the builder and a copy of the name, not the toolbar, so the action itself
            // needs no member of this class. The builder is a plain pointer and must outlive the
            // open menu.
            resize.addItem(actions.Add([builder, name] { builder->SetResolution(name); }), name, true,
                           name == shared.mCurrentResolution);
        }
    }
    menu.addSubMenu("Resize Window", resize);
}

void BrowserToolbarPreset::AddThemeMenu(juce::PopupMenu& menu, MenuActions& actions)
{
    DeclarativeUI::UIBuilder* builder = mOptions.uiBuilder;
    // With a single skin there is nothing to choose, so the submenu is left out.
    if (builder == nullptr || builder->GetShared().mSkins.size() <= 1)
        return;
    juce::PopupMenu themes;
    for (const DeclarativeUI::SkinRecord& skin : builder->GetShared().mSkins) {
        const std::string name = skin.name;
        themes.addItem(actions.Add([builder, name] { builder->SetSkin(name); }), skin.displayName, true,
                       name == builder->GetShared().mCurrentSkin);
    }
    menu.addSubMenu("Theme", themes);
}

void BrowserToolbarPreset::AddAudioMidiSettingsItem(juce::PopupMenu& menu, MenuActions& actions)
{
    if (mAudioSettingsEnabled)
        menu.addItem(actions.Add([this] { mOpenAudioSettings(); }), "Audio Midi Settings");
}

void BrowserToolbarPreset::AddTutorialsItem(juce::PopupMenu& menu, MenuActions& actions)
{
    menu.addItem(actions.Add([this] { mTutoClicked(); }), "Tutorials");
}

void BrowserToolbarPreset::AddHelpMenu(juce::PopupMenu& menu, MenuActions& actions)
{
    // Looks up the address when the entry is clicked and does nothing if the resources have none
    // for the key. The actions capture this lambda by value, since the local one is gone by the
    // time they run; the keys are string literals and stay valid.
    const auto open = [this](const char* key) {
        if (const std::optional<juce::URL> url = GetUrlFromResources(*mPresetManager, kOwnProduct, key))
            url->launchInDefaultBrowser();
    };
    juce::PopupMenu help;
    help.addItem(actions.Add([open] { open("ResourcesUrl"); }), "User Manual");
    help.addItem(actions.Add([open] { open("FAQUrl"); }), "FAQ");
    menu.addSubMenu("Help", help);
}

void BrowserToolbarPreset::AddAboutItem(juce::PopupMenu& menu, MenuActions& actions)
{
    menu.addItem(actions.Add([this] { mOpenAbout(); }), "About");
}

// Adds entries that depend on modes, each group with its own condition, so any combination may
// appear, including none.
void BrowserToolbarPreset::AddDebugItems(juce::PopupMenu& menu, MenuActions& actions)
{
    if (mPresetManager->IsSoundDesignModeFilePresent()) {
        menu.addSeparator();
        const bool on = mPresetManager->IsSoundDesignMode();
        menu.addItem(actions.Add([this] {
            // Switches from the mode found at the click, not from the tick stored in the menu.
            mPresetManager->SetSoundDesignMode(mPresetManager->IsSoundDesignMode() ? 0 : 1);
            RefreshSoundDesignView();
        }),
                     "Sound Designer Mode ", true, on);
    }
    if (mPresetManager->IsSoundDesignMode() || mPresetManager->IsValidatorMode())
        menu.addItem(actions.Add([this] { OpenSoundDesignWindow(); }), "Open Sound Design Window ");
    if (mOptions.uiBuilder != nullptr && TutoEditor::IsTutoEditorModeOn())
        menu.addItem(actions.Add([this] { OpenTutorialEditorWindow(); }), "Open Tuto Editor Window ");
    if (mOptions.uiBuilder != nullptr && mOptions.uiBuilder->IsModeEnabled("nks2"))
        menu.addItem(actions.Add([this] { mPresetManager->OpenNks2Viewer(); }), "NKS2 Viewer ");
    if (mOptions.uiBuilder != nullptr && mOptions.uiBuilder->IsModeEnabled(mDebugModeName)) {
        DeclarativeUI::UIBuilder* builder = mOptions.uiBuilder;
        menu.addItem(actions.Add([builder] { builder->OpenDebugToolWindow(true); }), "Open Debug Window ");
    }
}

void BrowserToolbarPreset::RefreshSoundDesignView()
{
    // Needs an interface that is already built; without a builder or a root component there is no
    // look to reload.
    if (mOptions.uiBuilder != nullptr && mOptions.uiBuilder->GetShared().mRootComponent != nullptr)
        mOptions.uiBuilder->ReloadLook();
}

void BrowserToolbarPreset::OpenSoundDesignWindow()
{
    // The window is sized after the main display's free area: none, no window.
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;
    CreateSoundDesignWindow(display->userArea.getWidth(), display->userArea.getHeight());
}

// The opener is made on first use and kept, so later calls go through the same object. The toolbar
// owns it and lets go of it in its destructor, and the manager passed in must still exist at the
// call.
SoundDesignManager::SoundDesignerWindow* BrowserToolbarPreset::CreateSoundDesignWindow(int width, int height)
{
    if (!mSoundDesignWindow)
        mSoundDesignWindow = std::make_unique<SoundDesignManager::SoundDesignWindowOpener>();
    return mSoundDesignWindow->Open(*mPresetManager, width, height);
}

void BrowserToolbarPreset::OpenTutorialEditorWindow()
{
    // At most one tutorial editor at a time: while the pointer is set, another request does
    // nothing.
    if (mTutorialEditorWindow != nullptr || mOptions.uiBuilder == nullptr)
        return;
    // The window is sized after the main display's free area: none, no window.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    // The close button ends the window from the message loop, once this
    // toolbar is sure to be alive.
    std::weak_ptr<BrowserToolbarPreset*> alive = mAlive;
    // The tutorials' zones can be migrated while the debug mode's marker
    // ("debugmode.txt") lies in the maker's folder.
    const bool migration = mOptions.uiBuilder->IsModeEnabled("debug");
    mTutorialEditorWindow = TutoEditor::OpenTutoEditorWindow(
        *mOptions.uiBuilder,
        [alive] {
            // Resetting the pointer directly in the close callback would destroy the window while
            // its own code is still running. Posted to the message loop, the reset runs after that
            // code has returned, and the cleared pointer allows the window to be opened again.
            juce::MessageManager::callAsync([alive] {
                if (auto toolbar = alive.lock())
                    (*toolbar)->mTutorialEditorWindow.reset();
            });
        },
        migration, mPresetManager);
}

void BrowserToolbarPreset::AddDiscoverSimilarItem(juce::PopupMenu& menu, MenuActions& actions)
{
    menu.addItem(actions.Add([this] { mDiscoverSimilarPresets(); }), "Discover Similar Presets");
}

}  // namespace Korvane::JuceKorvaneLib
