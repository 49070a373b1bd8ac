#include "jucekorvanelib/widgets/midiconfig/KorvaneToolbarMidiConfig.h"

#include <algorithm>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr std::size_t kMaxNameLength = MidiAssignmentConfig::kNameCapacity - 1;

}  // namespace

KorvaneToolbarMidiConfig::KorvaneToolbarMidiConfig(const std::string& name, IMidiAssignmentManager* manager,
                                                   std::string extension)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mManager(manager),
      mExtension(std::move(extension))
{
    if (mManager != nullptr)
        mManager->AddListener(this);
}

KorvaneToolbarMidiConfig::~KorvaneToolbarMidiConfig()
{
    if (mManager != nullptr)
        mManager->RemoveListener(this);
}

void KorvaneToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    mMenuButton = GetChild(kMenuButtonName, true);
    if (mMenuButton != nullptr)
        mMenuButton->AddListener(this);
    mNameLabel = GetChild(kNameLabelName, true);
    if (mNameLabel != nullptr)
        mNameLabel->AddListener(this);
    RefreshNameLabel();
}

void KorvaneToolbarMidiConfig::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mMenuButton)
        OpenMenu();
    else if (component == nullptr || component != mNameLabel)
        CLog::Log("gui", kLogError, "No widgets contains the event");
}

void KorvaneToolbarMidiConfig::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == mMenuButton)
        mMenuButton = nullptr;
    if (component == mNameLabel)
        mNameLabel = nullptr;
}

std::string KorvaneToolbarMidiConfig::GetNameLabelText() const
{
    if (mManager == nullptr)
        return {};
    return mManager->GetCurrentMidiConfigName() + (mManager->GetMidiConfig(false).modified ? "*" : "");
}

void KorvaneToolbarMidiConfig::RefreshNameLabel()
{
    if (mNameLabel != nullptr)
    {
        mNameLabel->SetText(GetNameLabelText());
        mNameLabel->repaint();
    }
}

int32_t KorvaneToolbarMidiConfig::FallbackControllerIndex() const
{
    return MidiConfigManager::GetControllerIndexFromName(mManager->GetCurrentFallbackMidiConfigName());
}

std::vector<std::string> KorvaneToolbarMidiConfig::ListedFactoryNames() const
{
    // The family default of the connected controller, "Generic" and "Empty".
    const std::string family =
        MidiConfigManager::kFamilies[static_cast<std::size_t>(
            MidiConfigManager::GetFamilyIndex(mManager->GetCurrentFallbackMidiConfigName()))];
    std::vector<std::string> names;
    for (const std::string& name : mManager->GetConfigNames(true))
        if (name == family || name == "Generic" || name == "Empty")
            names.push_back(name);
    return names;
}

std::vector<KorvaneToolbarMidiConfig::MenuItem> KorvaneToolbarMidiConfig::BuildMenuItems() const
{
    std::vector<MenuItem> items;
    if (mManager == nullptr)
        return items;
    const MidiAssignmentConfig& working = mManager->GetMidiConfig(false);
    const std::string current = mManager->GetCurrentMidiConfigName();
    const bool isFactory = working.factory;
    const bool notStored = !isFactory && !mManager->ConfigExists({current, false});
    const bool anyStored = !mManager->GetConfigNames(false).empty();
    const std::string& controllerDefault = mManager->GetControllerDefaultConfigName(FallbackControllerIndex());
    const auto add = [&items](int id, std::string text, bool enabled, bool ticked) {
        MenuItem& item = items.emplace_back();
        item.id = id;
        item.text = std::move(text);
        item.enabled = enabled;
        item.ticked = ticked;
    };
    const auto separator = [&] { add(0, "-", false, false); };

    add(0, "MIDI Controller Configs", false, false);
    add(kSaveAs, "Save Current Config As... ", true, false);
    add(kSave, "Save Current Config", working.modified && !isFactory && !notStored, false);
    add(kDelete, "Delete Current Config", anyStored && !isFactory && !notStored, false);
    separator();
    add(kSetUserDefault, "Set User Config As Default",
                     !isFactory && !notStored && controllerDefault != current, false);
    add(kResetFactoryDefault, "Reset Factory Default Config", !controllerDefault.empty(), false);
    separator();
    add(kImport, "Import Config", true, false);
    add(kExport, "Export Current Config", anyStored, false);
    separator();

    const std::string family =
        MidiConfigManager::kFamilies[static_cast<std::size_t>(
            MidiConfigManager::GetFamilyIndex(mManager->GetCurrentFallbackMidiConfigName()))];
    const std::vector<std::string> user = mManager->GetConfigNames(false);
    if (!user.empty())
    {
        add(0, "User", false, false);
        for (std::size_t i = 0; i < user.size(); ++i)
        {
            const bool isDefault = !controllerDefault.empty() && user[i] == controllerDefault;
            add(kFirstUserConfig + static_cast<int>(i), user[i] + (isDefault ? " (default)" : ""), true,
                             user[i] == current && !isFactory);
        }
    }
    const std::vector<std::string> all = mManager->GetConfigNames(true);
    const std::vector<std::string> listed = ListedFactoryNames();
    if (!listed.empty())
    {
        add(0, "Factory", false, false);
        for (std::size_t i = 0; i < all.size(); ++i)
        {
            if (std::find(listed.begin(), listed.end(), all[i]) == listed.end())
                continue;
            const bool isDefault = controllerDefault.empty() && all[i] == family;
            add(kFirstFactoryConfig + static_cast<int>(i), all[i] + (isDefault ? " (default)" : ""),
                             true, all[i] == current && isFactory);
        }
    }
    return items;
}

void KorvaneToolbarMidiConfig::OpenMenu()
{
    if (mManager == nullptr)
        return;
    for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        {
            const MidiAssignmentInfo info = mManager->GetMidiAssignment(cc, channel, false);
            if (info.assigned && info.paramId != -1)
                CLog::Log("midi", kLogNotice, "[Current midi config] CC" + std::to_string(cc) + "-Ch" +
                                                  std::to_string(channel) + ":" + mManager->GetParamName(info.paramId));
        }
    juce::PopupMenu menu;
    for (const MenuItem& item : BuildMenuItems())
    {
        if (item.text == "-" && item.id == 0)
            menu.addSeparator();
        else if (item.id == 0)
            menu.addSectionHeader(item.text);
        else
            menu.addItem(item.id, item.text, item.enabled, item.ticked);
    }
    juce::PopupMenu::Options options;
    if (mMenuButton != nullptr)
        options = options.withTargetComponent(mMenuButton);
    juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
    DeclarativeUI::ShowPopupMenuAsync(menu, options, [self](int id) {
        if (self != nullptr)
            self->HandleMenuChoice(id);
    });
}

void KorvaneToolbarMidiConfig::HandleMenuChoice(int id)
{
    if (mManager == nullptr || id == 0)
        return;
    const std::string current = mManager->GetCurrentMidiConfigName();
    switch (id)
    {
        case kSaveAs:
            if (mNameRequest)
            {
                juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
                mNameRequest(current, [self](std::string name) {
                    if (self != nullptr && !name.empty())
                        self->SaveCurrentConfigAs(name);
                });
            }
            return;
        case kSave:
        {
            const MidiAssignmentConfig copy = mManager->GetMidiConfig(false);
            mManager->SaveConfigToPreferences(copy, false);
            RefreshNameLabel();
            return;
        }
        case kDelete:
        {
            if (!mQuestionRequest)
                return;
            juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
            mQuestionRequest("Delete Current Config", "Are you sure you want to delete this config?", {"Ok", "Cancel"},
                             [self, current](int button) {
                                 if (self == nullptr || button != 0)
                                     return;
                                 IMidiAssignmentManager& m = *self->mManager;
                                 m.DeleteConfig({current, false});
                                 if (!m.SaveAllMIDIConfigs())
                                     CLog::Log("gui", kLogError, "Cannot save MIDI configs");
                                 m.SelectConfigForController(m.GetCurrentFallbackMidiConfigName());
                                 self->RefreshNameLabel();
                             });
            return;
        }
        case kSetUserDefault:
            mManager->SetControllerDefaultConfigName(FallbackControllerIndex(), current);
            mManager->SaveAllMIDIConfigs();
            return;
        case kResetFactoryDefault:
            mManager->SetControllerDefaultConfigName(FallbackControllerIndex(), {});
            mManager->SaveAllMIDIConfigs();
            return;
        case kImport:
        {
            if (!mFileRequest)
                return;
            RunUnlessUnsavedChanges([this] {
                mManager->LoadPreferences(false);
                const std::string path = mFileRequest(false, {});
                if (path.empty())
                    return;
                std::string name;
                if (mManager->ImportMIDIConfigFromFile(path, name) && !name.empty())
                    SelectConfig(name, false);
            });
            return;
        }
        case kExport:
        {
            if (!mFileRequest)
                return;
            const juce::File suggested =
                mLastExportFolder.getChildFile(juce::String(current) + "." + juce::String(mExtension));
            const std::string path = mFileRequest(true, suggested.getFullPathName().toStdString());
            if (path.empty())
                return;
            const juce::File file(path);
            if (file.existsAsFile())
                file.deleteFile();
            mManager->ExportCurrentMIDIConfigOnFile(path, file.getFileNameWithoutExtension().toStdString());
            mLastExportFolder = file.getParentDirectory();
            return;
        }
        default:
            break;
    }
    if (id >= kFirstFactoryConfig)
    {
        const auto names = mManager->GetConfigNames(true);
        if (const auto i = static_cast<std::size_t>(id - kFirstFactoryConfig); i < names.size())
            RunUnlessUnsavedChanges([this, name = names[i]] { SelectConfig(name, true); });
    }
    else if (id >= kFirstUserConfig)
    {
        const auto names = mManager->GetConfigNames(false);
        if (const auto i = static_cast<std::size_t>(id - kFirstUserConfig); i < names.size())
            RunUnlessUnsavedChanges([this, name = names[i]] { SelectConfig(name, false); });
    }
}

void KorvaneToolbarMidiConfig::RunUnlessUnsavedChanges(std::function<void()> action)
{
    if (mManager == nullptr)
        return;
    if (!mManager->GetMidiConfig(false).modified)
    {
        action();
        return;
    }
    if (!mQuestionRequest)
        return;
    juce::Component::SafePointer<KorvaneToolbarMidiConfig> self(this);
    mQuestionRequest({},
                     "Unsaved changes on the current MIDI config will be lost. Would you like to save your current "
                     "MIDI config?",
                     {"Cancel", "Discard", "Save As"}, [self, action = std::move(action)](int button) {
                         if (self == nullptr)
                             return;
                         if (button == 1)
                         {
                             // Later on the message thread, once the question is gone.
                             juce::MessageManager::callAsync([self, action] {
                                 if (self != nullptr)
                                     action();
                             });
                         }
                         else if (button == 2)
                         {
                             self->HandleMenuChoice(kSaveAs);
                         }
                     });
}

void KorvaneToolbarMidiConfig::SelectConfig(const std::string& name, bool factory)
{
    mManager->SetCurrentMidiConfigName({name, factory});
    RefreshNameLabel();
    mManager->NotifyConfigChanged();
}

bool KorvaneToolbarMidiConfig::SaveCurrentConfigAs(const std::string& name)
{
    if (mManager == nullptr || name.empty())
        return false;
    const std::string fallback = mManager->GetCurrentFallbackMidiConfigName();
    MidiAssignmentConfig copy = mManager->GetMidiConfig(false);
    mManager->LoadPreferences(false);
    const std::string cut = name.substr(0, kMaxNameLength);
    copy.SetName(cut, false);
    copy.factory = false;
    copy.modified = false;
    mManager->AddOrReplaceConfig({cut, false}, copy, false);
    mManager->SetCurrentMidiConfigName({cut, false});
    mManager->SetCurrentFallbackMidiConfigName(fallback);
    const bool saved = mManager->SaveAllMIDIConfigs();
    if (!saved)
        CLog::Log("gui", kLogError, "Cannot save MIDI configs");
    RefreshNameLabel();
    return saved;
}

}  // namespace Korvane::JuceKorvaneLib
