/*
 * Assigns voices to groups through comboboxes and tracks one edited group. Create builds the
 * manager and adds a voice for each child node; the comboboxes then hold the assignment, and
 * GetVoiceGroupIdx reads it from them whenever it is needed. A click on an edit button changes
 * mEditedGroup directly, while a click on a combobox opens a menu whose answer reaches
 * OnMenuChoice later. Both paths end in UpdateEditButtons, which sets the buttons and sends
 * CurrentEditedGroupChanged.
 */
#include "jucekorvanelib/actions/GroupVoiceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "jucekorvanelib/actions/SelectorWidgets.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kGroupVoiceManagerSource = "jucekorvanelib/src/actions/GroupVoiceManager";
constexpr const char* kCreate = "Korvane::JuceKorvaneLib::GroupVoiceManager::Create";

void ShowMenuAsync(const juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done)
{
    auto options = juce::PopupMenu::Options();
    if (anchor != nullptr)
        options = options.withTargetComponent(anchor);
    // showMenuAsync is not a const method, so it is called on a copy.
    juce::PopupMenu shown(menu);
    shown.showMenuAsync(options, [done = std::move(done)](int result) { done(result); });
}
}  // namespace

ISmartComponentListener* GroupVoiceManager::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const auto nbVoices = Actions::OwnNumber(node, "nb-voices", shared);
    if (!nbVoices)
        throw CException("Attribute (nb-voices) required not defined", kGroupVoiceManagerSource, __LINE__);
    const int32_t mainId = Actions::ReadParamAttributes(node, shared, title).mainId;
    const std::string prefix = Actions::OwnValue(node, "group-prefix").value_or("G");
    std::vector<int> ids;
    // The manager's own parameter is optional; without one the id list stays empty.
    if (mainId != -1)
        ids.push_back(mainId);
    // Held by a unique_ptr so that an exception from a child node frees the manager.
    auto manager = std::make_unique<GroupVoiceManager>(title, shared.mControllerGenerator, ids,
                                                       static_cast<int32_t>(*nbVoices), prefix, shared.mPresetManager);

    DeclarativeUI::ParseMacroNode(
        node, shared, "children",
        [&](const XmlNode* child) {
            auto component = [&](const char* attribute) {
                const auto name = Actions::OwnText(child, attribute, shared);
                if (!name)
                    throw CException(std::string("Attribute (") + attribute + ") required not defined", kCreate,
                                     __LINE__);
                SmartComponent* c = Actions::FindComponent(shared, *name);
                if (c == nullptr)
                    throw CException("Child component " + *name + " not found for GroupVoiceManager " + title,
                                     kCreate, __LINE__);
                return std::make_pair(c, *name);
            };
            const auto [combo, comboName] = component("group_component");
            auto* box = dynamic_cast<Combobox*>(combo);
            // The voice's group is read from the combobox's parameter, so a combobox without a
            // controller is of no use here.
            if (box == nullptr || !box->HasController())
                throw CException("Child component " + comboName + " should be a combobox for GroupVoiceManager " +
                                     title,
                                 kCreate, __LINE__);
            const auto [edit, editName] = component("edit_component");
            auto* button = dynamic_cast<ButtonBase*>(edit);
            if (button == nullptr)
                throw CException("Child component " + editName + " should be a button for GroupVoiceManager " +
                                     title,
                                 kCreate, __LINE__);
            // The order of the children gives the voice indices, starting at 0.
            manager->AddVoice(box, button);
        },
        0);
    // Ownership passes to the caller.
    return manager.release();
}

GroupVoiceManager::GroupVoiceManager(const std::string& title,
                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<int>& ids, int32_t nbVoices, std::string groupPrefix,
                                     IPresetManager* presetManager)
    : ISmartComponentListener(title + "_Listener"),
      IViewControlled(generator, ids, nullptr),
      mPresetManager(presetManager),
      mNbVoices(nbVoices),
      mGroupPrefix(std::move(groupPrefix)),
      mMenuRunner(ShowMenuAsync)
{
    RegisterSignal<void(int)>("CurrentEditedGroupChanged", &mCurrentEditedGroupChanged);
    // Selects the group of the first voice, whatever its number: with voice 0 in group index 2,
    // the edited group becomes 2.
    RegisterSlot<void()>("EditGroup1", [this] { onAllGUILoaded(); });
    // Default copier, replaceable through SetGroupCopier. Without a preset manager nothing is
    // copied, but the voice is still assigned.
    mGroupCopier = [this](int32_t source, int32_t target) {
        if (mPresetManager != nullptr)
            mPresetManager->CopyPartParameters(source, target);
    };
}

// Clears the flag that a pending menu answer checks before it uses the manager.
GroupVoiceManager::~GroupVoiceManager()
{
    *mAlive = false;
}

void GroupVoiceManager::AddVoice(Combobox* combobox, ButtonBase* button)
{
    combobox->AddListener(this);
    button->AddListener(this);
    VoiceEntry entry;
    // Taken before the push, so it equals the entry's position in mVoices.
    entry.voiceIndex = static_cast<int32_t>(mVoices.size());
    entry.editButton = button;
    entry.groupCombobox = combobox;
    mVoices.push_back(entry);
    // Compared as signed 64-bit numbers, so a negative limit is not turned into a huge unsigned
    // one. With a limit of 4 the fifth child throws.
    if (static_cast<int64_t>(mVoices.size()) > mNbVoices)
        throw CException("Too many children [" + std::to_string(mVoices.size()) + "] for component " +
                             GetListenerName() + "[Max=" + std::to_string(mNbVoices) + "]",
                         kGroupVoiceManagerSource, __LINE__);
}

int32_t GroupVoiceManager::GetVoiceGroupIdx(int32_t voice) const
{
    // Both limits are needed: there may be fewer children than nb-voices, and the vector must not
    // be read past its end.
    if (voice < 0 || voice >= mNbVoices || static_cast<std::size_t>(voice) >= mVoices.size()) {
        CLog::LogWithLocation(__FILE__, __LINE__, "GetVoiceGroupIdx", "parameters", kLogError,
                              "GroupVoiceManager : Invalid Voice Idx : ", voice);
        return 0;
    }
    const VoiceEntry& entry = mVoices[static_cast<std::size_t>(voice)];
    const int32_t g = entry.groupCombobox->GetParamIdxDisplayed();
    // There are as many possible groups as voices, so valid indices run from 0 to mNbVoices - 1.
    // Anything else is logged and counts as group 0.
    if (g >= 0 && g < mNbVoices)
        return g;
    CLog::LogWithLocation(__FILE__, __LINE__, "GetVoiceGroupIdx", "parameters", kLogError,
                          "GroupVoiceManager : Invalid Value for GroupID recorded for combobox ",
                          entry.groupCombobox->getName().toStdString(), " : ", g);
    return 0;
}

std::set<int32_t> GroupVoiceManager::GetUsedGroups() const
{
    // The set removes duplicates and sorts: voices in groups 0, 2, 0 and 1 give 0, 1, 2. The menu
    // lists the groups in this order.
    std::set<int32_t> used;
    for (std::size_t i = 0; i < mVoices.size(); ++i)
        used.insert(GetVoiceGroupIdx(static_cast<int32_t>(i)));
    return used;
}

void GroupVoiceManager::UpdateEditButtons()
{
    CLog::Log("gui", kLogNotice, "GroupVoiceManager : GroupChanged ");
    // Lights the button of every voice in the edited group, so several can be on at once.
    for (std::size_t i = 0; i < mVoices.size(); ++i)
        if (mVoices[i].editButton != nullptr)
            mVoices[i].editButton->SetToggleState(GetVoiceGroupIdx(static_cast<int32_t>(i)) == mEditedGroup);
    // Sent on each call, even when the edited group is the same as before.
    mCurrentEditedGroupChanged(mEditedGroup);
}

void GroupVoiceManager::onAllGUILoaded()
{
    // With no voices the edited group keeps its value, which is -1 at the start.
    if (!mVoices.empty())
        mEditedGroup = GetVoiceGroupIdx(0);
    UpdateEditButtons();
}

void GroupVoiceManager::UpdateViewFromModel(int)
{
    if (!HasController())
        return;
    DeclarativeUI::IParameterController* c = GetParameterController(-1);
    const int32_t g = c->GetValueIndex();
    // Skips the refresh and its signal when the parameter reports the group that is already being
    // edited.
    if (g != mEditedGroup) {
        mEditedGroup = g;
        UpdateEditButtons();
    }
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component)
{
    int32_t voice = -1;
    for (std::size_t i = 0; i < mVoices.size(); ++i) {
        if (component == mVoices[i].editButton) {
            // voice stays -1 for an edit button, so the method returns below without opening a
            // menu.
            mEditedGroup = GetVoiceGroupIdx(static_cast<int32_t>(i));
            UpdateEditButtons();
        } else if (component == mVoices[i].groupCombobox) {
            voice = static_cast<int32_t>(i);
            break;
        }
    }
    if (voice < 0)
        return;

    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    const std::set<int32_t> used = GetUsedGroups();
    // Item ids are the group index plus 1, because 0 means that the menu was dismissed.
    for (int32_t g : used)
        menu.addItem(g + 1, mGroupPrefix + std::to_string(g + 1), true, false);
    // Fewer used groups than voices means that at least one index is free.
    if (static_cast<int64_t>(used.size()) < mNbVoices) {
        menu.addSeparator();
        // This id lies above those of the groups, which end at mNbVoices. With 4 voices and groups
        // 0 and 2 in use, the ids are 1, 3 and 5.
        menu.addItem(mNbVoices + 1, "Create New group", true, false);
    }
    // The answer can arrive after the manager is gone, and the callback holds a plain this. The
    // weak pointer lets it find that out first.
    std::weak_ptr<bool> alive = mAlive;
    mMenuRunner(menu, mVoices[static_cast<std::size_t>(voice)].groupCombobox, [this, alive, voice](int result) {
        // Turns the id back into an index: 5 becomes 4, which equals mNbVoices and asks for a new
        // group, and a dismissed menu becomes -1.
        if (auto a = alive.lock(); a && *a)
            OnMenuChoice(voice, result - 1);
    });
}

void GroupVoiceManager::OnMenuChoice(int32_t voice, int32_t choice)
{
    // onSmartComponentDeleted may have emptied mVoices while the menu was open.
    if (static_cast<std::size_t>(voice) >= mVoices.size())
        return;
    if (choice == mNbVoices) {
        // Read again, as the assignment may have changed since the menu was built.
        const std::set<int32_t> used = GetUsedGroups();
        choice = 0;
        // Finds the lowest free index: with 0 and 2 in use the new group is 1.
        while (choice < mNbVoices && used.count(choice) != 0)
            ++choice;
        CLog::Log("gui", kLogNotice, "Assign Voice ", voice, " to NEW group ", choice);
        try {
            if (mGroupCopier)
                mGroupCopier(mEditedGroup, choice);
        } catch (const std::exception& e) {
            CLog::Log("gui", kLogError, "GroupVoiceManager : copy of group ", mEditedGroup, " to group ", choice,
                      " failed : ", e.what());
        }
    } else {
        CLog::Log("gui", kLogNotice, "Assign Voice ", voice, " to group ", choice);
    }
    // A dismissed menu ends here and changes nothing.
    if (choice < 0)
        return;
    // Has to come before UpdateEditButtons, which reads the groups back from the comboboxes.
    mVoices[static_cast<std::size_t>(voice)].groupCombobox->SelectParamIdx(choice);
    mEditedGroup = choice;
    UpdateEditButtons();
}

void GroupVoiceManager::onSmartComponentDeleted(SmartComponent*)
{
    // The entries hold plain pointers, so the loss of any watched component drops all voices. A
    // later menu answer then stops at the size check in OnMenuChoice.
    mVoices.clear();
}

}  // namespace Korvane::JuceKorvaneLib
