#include "jucekorvanelib/Preset/PresetMultiLoaderComponent.h"

#include <algorithm>
#include <stdexcept>

#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kPresetMultiLoaderComponentSource = "jucekorvanelib/src/Preset/PresetMultiLoaderComponent";

std::string Numbered(const char* prefix, int32_t n)
{
    return prefix + std::to_string(n);
}

ButtonBase* FindButton(DeclarativeUI::SmartComponent& root, const std::string& name)
{
    return dynamic_cast<ButtonBase*>(root.GetChild(name, true));
}

bool IsEnabledGroup(const PresetMultiLoaderComponent::SingleEntry& entry)
{
    return entry.groupId != -1 && (entry.singleButton == nullptr || entry.singleButton->GetToggleState());
}
} // namespace

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager* manager,
                                                       const Settings& settings, int32_t slot)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mNbChild(settings.nbChild),
      mSingleType(settings.singleType),
      mResetPresetName(settings.resetPresetName),
      mPresetManager(manager),
      mSlot(slot),
      mMenuRunner(ShowToolkitMenu)
{
    mPresetManager->AddListener(this);
    RegisterSignal("Children_State_Changed", &mChildrenStateChanged);
    RegisterSignal("CurrentGroupChanged_PresetName", &mGroupPresetNameChanged);
    RegisterSignal("CurrentGroupChanged_Id", &mGroupIdChanged);
    RegisterSignal("SingleWasReset", &mSingleWasReset);
    RegisterSlot<void(const std::string&)>("presetchanged",
                                           [this](const std::string& loader) { LoadPresetIntoGroup(loader); });
    RegisterSlot<void(int)>("presetmodified", [this](int part) {
        mPresetManager->SetModified(true);
        NotifyModified(part);
        ShowSingleModified(part);
    });
    RegisterSlot<void(const std::string&)>("EditPreviousGroup", [this](const std::string&) { ChangeActiveGroup(-1); });
    RegisterSlot<void(const std::string&)>("EditNextGroup", [this](const std::string&) { ChangeActiveGroup(1); });
    RegisterSlot<void(const std::string&, int)>("SetSingleName",
                                                [this](const std::string& text, int single) { RenameSingle(text, single); });
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    for (SingleEntry& s : mSingles)
    {
        for (auto* button : {s.previousButton.getComponent(), s.nextButton.getComponent(), s.saveButton.getComponent(),
                             s.resetButton.getComponent(), s.singleButton.getComponent()})
            if (button != nullptr)
                button->RemoveListener(this);
        if (s.groupSelector != nullptr)
            s.groupSelector->RemoveListener(this);
    }
    mPresetManager->RemoveListener(this);
}

void PresetMultiLoaderComponent::RunGuarded(const char* what, const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "PresetMultiLoaderComponent : ", what, " failed : ", e.what());
    }
}

// ------------------------------------------------------------ derived views

PresetDataId PresetMultiLoaderComponent::GetSlotId() const
{
    const PresetData& current = mPresetManager->GetCurrentPreset();
    if (mSlot > 0 && static_cast<size_t>(mSlot - 1) < current.mChildren.size())
        return current.mChildren[static_cast<size_t>(mSlot - 1)];
    return current.mId;
}

std::vector<PresetDataId> PresetMultiLoaderComponent::GetSlotPartList() const
{
    const PresetData& current = mPresetManager->GetCurrentPreset();
    if (mSlot > 0 && static_cast<size_t>(mSlot - 1) < current.mNestedChildren.size())
        return current.mNestedChildren[static_cast<size_t>(mSlot - 1)];
    return current.mChildren;
}

bool PresetMultiLoaderComponent::IsSingleIndex(int32_t single) const
{
    return single >= 0 && static_cast<size_t>(single) < mSingles.size();
}

PresetDataId PresetMultiLoaderComponent::GetSinglePreset(int32_t single) const
{
    if (!IsSingleIndex(single))
        return {};
    const auto* loader = mSingles[static_cast<size_t>(single)].loader.getComponent();
    return loader != nullptr ? loader->GetPopup().GetCurrent() : PresetDataId();
}

std::vector<PresetMultiLoaderComponent::SingleEntry> PresetMultiLoaderComponent::GetGroupList() const
{
    std::vector<SingleEntry> groups(mSingles.size());
    for (const SingleEntry& s : mSingles)
    {
        auto existing = std::find_if(groups.begin(), groups.end(),
                                     [&s](const SingleEntry& g) { return g.groupId == s.groupId; });
        if (existing == groups.end())
        {
            if (s.groupId >= 0 && static_cast<size_t>(s.groupId) < groups.size())
                groups[static_cast<size_t>(s.groupId)] = s;
        }
        else if (s.singleButton != nullptr && s.singleButton->GetToggleState())
        {
            existing->singleButton = s.singleButton;
        }
    }
    return groups;
}

// ------------------------------------------------------------ build

void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    if (!mSingles.empty())
        return;
    for (int32_t n = 1; n <= mNbChild; ++n)
    {
        SingleEntry s;
        s.index = n - 1;
        s.singleButton = FindButton(*this, Numbered("PresetMultiLoader_Button_Single", n));
        s.previousButton = FindButton(*this, Numbered("PresetMultiLoader_Button_previous", n));
        s.nextButton = FindButton(*this, Numbered("PresetMultiLoader_Button_next", n));
        s.saveButton = FindButton(*this, Numbered("PresetMultiLoader_Button_save", n));
        s.resetButton = FindButton(*this, Numbered("PresetMultiLoader_Button_reset", n));
        for (auto* button : {s.singleButton.getComponent(), s.previousButton.getComponent(),
                             s.nextButton.getComponent(), s.saveButton.getComponent(), s.resetButton.getComponent()})
            if (button != nullptr)
                button->AddListener(this);
        s.groupSelector = GetChild(Numbered("PresetMultiLoader_SC_Group", n), true);
        if (s.groupSelector != nullptr)
            s.groupSelector->AddListener(this);

        const std::string loaderName = Numbered("PresetMultiLoader_Preset_Single", n);
        auto* loader = dynamic_cast<PresetLoaderComponent*>(GetChild(loaderName, true));
        if (loader == nullptr)
            throw CException("The PresetLoaderComponent has not been defined - " + loaderName, kPresetMultiLoaderComponentSource, 90);
        loader->GetPopup().SetShowFilterMenu(false);
        if (!DeclarativeUI::SignalConnector(loader, this).Connect("ComponentChanged", "presetchanged"))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot "
                             "presetchanged from PresetMultiLoaderComponent",
                             kPresetMultiLoaderComponentSource, 96);
        s.loader = loader;
        mSingles.push_back(s);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded()
{
    mSavePopup = DeclarativeUI::SShared::GetRequiredComponentAs<IPresetSavePopup>("PresetSavePopup");
    const bool hasReset = std::any_of(mSingles.begin(), mSingles.end(),
                                      [](const SingleEntry& s) { return s.resetButton != nullptr; });
    if (hasReset)
        mMessagePopup = DeclarativeUI::SShared::GetRequiredComponentAs<IPresetMessagePopup>(
            "MessagePopup", "PresetMultiLoaderComponent", "Required if you have Reset buttons.");
    OnCurrentPresetChanged();
}

// ------------------------------------------------------------ notifications

void PresetMultiLoaderComponent::OnPresetManagerChanged()
{
    CLog::Log("gui", kLogNotice, "PresetMultiLoaderComponent : the preset manager has changed ");
    OnCurrentPresetChanged();
}

void PresetMultiLoaderComponent::OnCurrentPresetChanged()
{
    const PresetDataId id = GetSlotId();
    const std::vector<PresetDataId> parts = GetSlotPartList();
    CLog::Log("gui", kLogNotice, "PresetMultiLoaderComponent : the current preset has changed ", id.ToString());
    const bool hasParts = !parts.empty();
    for (SingleEntry& s : mSingles)
    {
        const PresetDataId& p = static_cast<size_t>(s.index) < parts.size() ? parts[static_cast<size_t>(s.index)] : id;
        s.presetId = p;
        if (s.loader != nullptr)
        {
            s.loader->SetPreset({p, 0}, false);
            s.loader->setEnabled(hasParts);
        }
        for (auto* c : {static_cast<DeclarativeUI::SmartComponent*>(s.nextButton.getComponent()),
                        static_cast<DeclarativeUI::SmartComponent*>(s.previousButton.getComponent()),
                        static_cast<DeclarativeUI::SmartComponent*>(s.saveButton.getComponent()),
                        static_cast<DeclarativeUI::SmartComponent*>(s.resetButton.getComponent()),
                        s.groupSelector.getComponent()})
            if (c != nullptr)
                c->ShowHide(hasParts ? 1 : 0);
    }
    UpdateGroups();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::OnPresetSelected(const PresetDataId&, int slot, int part)
{
    if (slot == mSlot && part != -1)
        ShowSingleModified(part);
}

void PresetMultiLoaderComponent::NotifyModified(int32_t slot)
{
    if (!mPresetManager->HasListeners())
        return;
    mPresetManager->SetNotified(mPresetManager->GetCurrentPreset().mId, slot, -1);
    mPresetManager->SendPresetManagerMessage(IPresetManager::kMessagePresetSelected);
}

// ------------------------------------------------------------ groups

void PresetMultiLoaderComponent::UpdateGroups()
{
    mCurrentGroupId = -1;
    std::vector<const SingleEntry*> representatives;
    const bool single = GetSlotId().mMode == 0;
    for (SingleEntry& s : mSingles)
    {
        if (single)
        {
            s.groupId = 0;
        }
        else
        {
            auto found = representatives.end();
            if (s.groupSelector != nullptr)
                found = std::find_if(representatives.begin(), representatives.end(), [&s](const SingleEntry* r) {
                    return r->presetId.mName == s.presetId.mName;
                });
            if (found != representatives.end())
            {
                s.groupId = static_cast<int32_t>(found - representatives.begin());
            }
            else
            {
                s.groupId = static_cast<int32_t>(representatives.size());
                representatives.push_back(&s);
            }
        }
        if (s.groupSelector != nullptr)
        {
            s.groupSelector->SetDrawableName(std::to_string(s.groupId + 1));
            s.groupSelector->repaint();
        }
    }
    if (!mSingles.empty() && mCurrentGroupId == -1)
        mCurrentGroupId = mSingles.front().groupId;
}

void PresetMultiLoaderComponent::SendSingleStateChanged()
{
    CLog::Log("gui", kLogNotice, "PresetMultiLoaderComponent : send single state changed ");
    const bool multi = GetSlotId().mMode != 0;
    for (const SingleEntry& s : mSingles)
        mChildrenStateChanged(s.index, multi ? (s.groupId == mCurrentGroupId ? 1 : 0) : (s.index == 0 ? 1 : 0));
    const auto current = std::find_if(mSingles.begin(), mSingles.end(),
                                      [this](const SingleEntry& s) { return s.groupId == mCurrentGroupId; });
    if (current == mSingles.end())
        return;
    mGroupPresetNameChanged(current->presetId.mName + mPresetManager->GetModifiedMarker());
    mGroupIdChanged(std::to_string(current->groupId + 1));
}

void PresetMultiLoaderComponent::ChangeActiveGroup(int32_t direction)
{
    const std::vector<SingleEntry> groups = GetGroupList();
    const int32_t n = static_cast<int32_t>(groups.size());
    if (direction == 0)
    {
        const bool stays = std::any_of(groups.begin(), groups.end(), [this](const SingleEntry& g) {
            return IsEnabledGroup(g) && g.groupId == mCurrentGroupId;
        });
        if (stays)
        {
            SendSingleStateChanged();
            return;
        }
        CLog::Log("gui", kLogNotice,
                  "PresetMultiLoaderComponent : No enabled voice with current group id - we have to change the "
                  "active one's");
        direction = 1;
    }

    // The current entry: the first (forwards) or last (backwards) with the
    // current group id; -1 when none has it, and then no group is excluded.
    int32_t current = -1;
    for (int32_t k = 0; k < n; ++k)
        if (groups[static_cast<size_t>(k)].groupId == mCurrentGroupId && (current == -1 || direction < 0))
            current = k;
    const int32_t excluded = current >= 0 ? groups[static_cast<size_t>(current)].groupId : -2;

    const SingleEntry* found = nullptr;
    for (int32_t step = 1; step <= n && found == nullptr; ++step)
    {
        // After the current entry first, then round from the other end.
        const int32_t from = current >= 0 ? current : (direction > 0 ? -1 : n);
        const int32_t k = ((from + (direction > 0 ? step : -step)) % n + n) % n;
        const SingleEntry& g = groups[static_cast<size_t>(k)];
        if (IsEnabledGroup(g) && g.groupId != excluded)
            found = &g;
    }
    if (found == nullptr)
    {
        CLog::Log("gui", kLogNotice, "PresetMultiLoaderComponent : No free group - dont change the active one's");
        return;
    }
    mCurrentGroupId = found->groupId;
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::ShowSingleModified(int32_t single)
{
    if (!IsSingleIndex(single))
        return;
    SingleEntry& s = mSingles[static_cast<size_t>(single)];
    const std::string marker = mPresetManager->GetModifiedMarker();
    const std::string text = s.loader != nullptr ? s.loader->GetDrawableName() : std::string();
    const bool wasMarked = !text.empty() && marker.size() == 1 && marker.back() == text.back();
    if (s.loader != nullptr)
        s.loader->ShowModifiedMarker();
    for (SingleEntry& other : mSingles)
        if (&other != &s && other.groupId == s.groupId && other.loader != nullptr)
            other.loader->ShowModifiedMarker();
    if (!wasMarked && s.groupId == mCurrentGroupId)
        mGroupPresetNameChanged(s.presetId.mName + marker);
}

// ------------------------------------------------------------ loading

void PresetMultiLoaderComponent::LoadPresetIntoGroup(const std::string& loaderName)
{
    const auto it = std::find_if(mSingles.begin(), mSingles.end(), [&loaderName](const SingleEntry& s) {
        return s.loader != nullptr && s.loader->GetComponentName() == loaderName;
    });
    if (it == mSingles.end())
        return;
    const int32_t group = it->groupId;
    const PresetDataId chosen = it->loader->GetPopup().GetCurrent();
    const int32_t child = it->loader->GetPopup().GetCurrentChildIndex();
    if (chosen.mMode == PresetDataId::eMode_Multi && child == -1)
    {
        CLog::Log("gui", kLogError, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    // The part loads of the whole group make one undo step.
    IUndoSystem* undo = FindUndoSystem();
    struct GroupScope
    {
        IUndoSystem* undo = nullptr;
        ~GroupScope()
        {
            if (undo != nullptr)
                undo->EndTransaction(false);
        }
    } scope;
    if (undo != nullptr && !undo->IsInTransaction())
    {
        undo->BeginTransaction("Group " + std::to_string(group + 1) + " Load : " + chosen.mName, true);
        scope.undo = undo;
    }
    for (SingleEntry& s : mSingles)
    {
        if (s.groupId != group)
            continue;
        // A failed part load is reported by the manager; the rows follow the choice all the same.
        (void)mPresetManager->LoadPresetIntoPart(chosen, child, s.index);
        if (s.loader != nullptr)
            s.loader->SetPreset({chosen, child}, false);
        s.presetId = chosen;
    }
    WriteSinglesToPreset();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::WriteSinglesToPreset()
{
    std::vector<PresetDataId>& parts = mPresetManager->GetEditedPartList();
    const size_t count = std::min(mSingles.size(), parts.size());
    for (size_t i = 0; i < count; ++i)
        parts[i] = mSingles[i].presetId;
    mPresetManager->SetModified(true);
    NotifyModified(mPresetManager->GetEditedSlot());
}

IUndoSystem* PresetMultiLoaderComponent::FindUndoSystem() const
{
    return mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
}

void PresetMultiLoaderComponent::RecordUndoEntry(IUndoSystem& undo, const std::string& name,
                                                 std::function<void(PresetMultiLoaderComponent&)> redo,
                                                 std::function<void(PresetMultiLoaderComponent&)> undoAction)
{
    SafePointer<PresetMultiLoaderComponent> self(this);
    const auto guarded = [self](std::function<void(PresetMultiLoaderComponent&)> action) {
        return [self, action = std::move(action)] {
            if (self != nullptr)
                action(*self);
            return true;
        };
    };
    undo.AddLambdaChange(guarded(std::move(redo)), guarded(std::move(undoAction)), name);
}

void PresetMultiLoaderComponent::AssignSingleToGroup(int32_t single, int32_t group)
{
    if (!IsSingleIndex(single))
        return;
    if (IUndoSystem* undo = FindUndoSystem(); undo != nullptr && IsSingleIndex(group))
    {
        const int32_t old = mSingles[static_cast<size_t>(single)].groupId;
        RecordUndoEntry(*undo,
                        "Assign Voice " + std::to_string(single + 1) + " to Group : " + std::to_string(old + 1) +
                            " --> " + std::to_string(group + 1),
                        [single, group](PresetMultiLoaderComponent& c) { c.AssignSingleToGroup(single, group); },
                        [single, old](PresetMultiLoaderComponent& c) { c.AssignSingleToGroup(single, old); });
    }
    const std::vector<SingleEntry> groups = GetGroupList();
    if (group < 0 || static_cast<size_t>(group) >= groups.size())
        return;
    const SingleEntry& target = groups[static_cast<size_t>(group)];
    CLog::Log("gui", kLogNotice, "Assign Voice to group ", target.groupId, " not yet assigned");
    SingleEntry& s = mSingles[static_cast<size_t>(single)];
    s.groupId = group;
    if (s.groupSelector != nullptr)
    {
        s.groupSelector->SetDrawableName(std::to_string(group + 1));
        s.groupSelector->repaint();
    }
    const int32_t first = target.index;
    if (first == -1)
    {
        // A new group: keep its name apart from the group it left.
        const bool sameName = std::any_of(mSingles.begin(), mSingles.end(), [&s, group](const SingleEntry& o) {
            return &o != &s && o.presetId.mName == s.presetId.mName && o.groupId != group;
        });
        if (!sameName)
            return;
        std::string& name = s.presetId.mName;
        if (s.suffixed)
            name.resize(name.size() >= 4 ? name.size() - 4 : name.size());
        name += " (" + std::to_string(group) + ")";
        s.suffixed = true;
        CLog::Log("gui", kLogNotice, "Update Preset Name on voice ", s.index, " to ", name);
        if (s.loader != nullptr)
            s.loader->SetPreset({s.presetId, 0}, false);
        WriteSinglesToPreset();
        return;
    }
    CLog::Log("gui", kLogNotice, "Copy voice ", first, " to ", single, " onto group ", target.groupId);
    const PresetDataId copied = mSingles[static_cast<size_t>(first)].presetId;
    if (s.loader != nullptr)
        s.loader->SetPreset({copied, 0}, false);
    s.presetId = copied;
    WriteSinglesToPreset();
    SendSingleStateChanged();
    (void)mPresetManager->CopyPartParameters(first, single);
}

void PresetMultiLoaderComponent::RenameSingle(const std::string& name, int32_t single)
{
    if (!IsSingleIndex(single))
        return;
    const int32_t group = mSingles[static_cast<size_t>(single)].groupId;
    IUndoSystem* undo = FindUndoSystem();
    for (SingleEntry& s : mSingles)
    {
        if (s.groupId != group)
            continue;
        const std::string old = GetSinglePreset(s.index).mName;
        if (undo != nullptr && !undo->IsBusy() && old != name)
            RecordUndoEntry(*undo, "Single " + std::to_string(single + 1) + " rename : " + old + " --> " + name,
                            [name, single](PresetMultiLoaderComponent& c) { c.RenameSingle(name, single); },
                            [old, single](PresetMultiLoaderComponent& c) { c.RenameSingle(old, single); });
        mPresetManager->SetPartPresetName(name, mSlot, s.index);
        const std::vector<PresetDataId> parts = GetSlotPartList();
        if (static_cast<size_t>(s.index) < parts.size() && s.loader != nullptr)
        {
            s.loader->SetPreset({parts[static_cast<size_t>(s.index)], 0}, false);
            s.loader->ShowModifiedMarker();
        }
    }
}

void PresetMultiLoaderComponent::StepSingle(int32_t single, int32_t direction)
{
    if (!IsSingleIndex(single) || mSingles[static_cast<size_t>(single)].loader == nullptr)
        return;
    PresetLoaderComponent& loader = *mSingles[static_cast<size_t>(single)].loader;
    PresetPopupMenu& popup = loader.GetPopup();
    if (popup.GetItems().empty())
        popup.ShowPopupMenu(0, false);
    const std::vector<PresetMenuItem> items = popup.GetItems();
    const int32_t n = static_cast<int32_t>(items.size());
    const auto matches = [&popup, direction](const PresetMenuItem& item) {
        return direction > 0 ? popup.MatchesForNext(item) : popup.MatchesForPrevious(item);
    };
    int32_t position = popup.GetListPosition();
    if (position < 0 || position >= n || !matches(items[static_cast<size_t>(position)]))
    {
        const auto it = std::find_if(items.begin(), items.end(), matches);
        if (it == items.end())
            return;
        position = static_cast<int32_t>(it - items.begin());
    }
    int32_t next = position + (direction > 0 ? 1 : -1);
    if (next < 0 || next >= n)
    {
        if (!popup.IsCircular())
            return;
        next = next < 0 ? n - 1 : 0;
    }
    const PresetMenuItem& item = items[static_cast<size_t>(next)];
    popup.SetCurrent(item.id, 0);
    popup.SetListPosition(next);
    loader.SetPreset(item, false);
    LoadPresetIntoGroup(loader.GetComponentName());
}

// ------------------------------------------------------------ clicks

void PresetMultiLoaderComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    for (const SingleEntry& s : mSingles)
    {
        const int32_t i = s.index;
        if (component == s.singleButton.getComponent())
            return ChangeActiveGroup(0);
        if (component == s.groupSelector.getComponent())
            return OpenGroupMenu(i);
        if (component == s.previousButton.getComponent())
            return StepSingle(i, -1);
        if (component == s.nextButton.getComponent())
            return StepSingle(i, 1);
        if (component == s.saveButton.getComponent())
        {
            mSaveIndex = i;
            if (mSavePopup != nullptr)
            {
                mSavePopup->Open(GetSinglePreset(i), this, i + 1);
                mSavePopup->ShowSavePopup();
            }
            return;
        }
        if (component == s.resetButton.getComponent())
            return AskReset(i);
    }
}

void PresetMultiLoaderComponent::OpenGroupMenu(int32_t single)
{
    PresetMenu menu;
    menu.AddHeader("Assign To");
    int32_t firstFree = -1;
    const std::vector<SingleEntry> groups = GetGroupList();
    for (size_t j = 0; j < groups.size(); ++j)
    {
        if (groups[j].groupId == -1)
        {
            if (firstFree == -1)
                firstFree = static_cast<int32_t>(j);
            continue;
        }
        const int32_t id = static_cast<int32_t>(j) + 1;
        menu.AddItem(id, "G" + std::to_string(id) + ": " + groups[j].presetId.mName, true, false);
    }
    menu.AddSeparator();
    // With no free group the id is 0, which the menu also answers when dismissed.
    menu.AddItem(firstFree + 1, "Create New group", true, false);
    juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    mMenuRunner(menu, mSingles[static_cast<size_t>(single)].groupSelector.getComponent(),
                [self, single](int result) {
                    // Runs from the toolkit's event dispatch: nothing may escape.
                    if (self != nullptr)
                        self->RunGuarded("group menu", [&] { self->AssignSingleToGroup(single, result - 1); });
                });
}

// ------------------------------------------------------------ reset and save

void PresetMultiLoaderComponent::AskReset(int32_t single)
{
    if (mMessagePopup == nullptr)
        throw std::runtime_error(
            "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)");
    IPresetMessagePopup& popup = *mMessagePopup;
    popup.PreparePopup(6);
    popup.SetPopupTitle("Reset");
    popup.SetPopupMessage("Are you sure you want to reset this " + mSingleType + "?");
    juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    popup.SetPopupButton(1, "Reset", [self, single]() {
        if (self != nullptr)
            self->RunGuarded("reset", [&] { self->ResetSingle(single); });
        return true;
    });
    popup.SetPopupButton(2, "Cancel", [] { return true; });
    popup.ShowPopup();
}

void PresetMultiLoaderComponent::ResetSingle(int32_t single)
{
    if (!IsSingleIndex(single))
        return;
    SingleEntry& s = mSingles[static_cast<size_t>(single)];
    if (s.loader != nullptr)
    {
        s.loader->SetPreset({PresetDataId(), 0}, false);
        s.loader->repaint();
    }
    if (!mResetPresetName.empty())
    {
        PresetDataId id("Factory", mResetPresetName, "", "");
        id.mInstrumentId = s.presetId.mInstrumentId;
        (void)mPresetManager->LoadPresetIntoPart(id, 0, single);
        const std::vector<PresetDataId> parts = GetSlotPartList();
        if (static_cast<size_t>(single) < parts.size())
        {
            if (s.loader != nullptr)
                s.loader->SetPreset({parts[static_cast<size_t>(single)], 0}, false);
            s.presetId = parts[static_cast<size_t>(single)];
        }
    }
    else
    {
        const int32_t slot = mPresetManager->GetEditedSlot();
        mPresetManager->SetPresetLoading(true, slot);
        try
        {
            mPresetManager->CheckPresetParamWrapper();
            IPresetParamWrapper& wrapper = *mPresetManager->GetPresetParamWrapper();
            wrapper.UseCategory2Source2();
            PresetData empty;
            for (int32_t id : wrapper.GetPartParamIds(single, slot))
                wrapper.ApplyParamValue(empty, id, 0);
        }
        catch (...)
        {
            mPresetManager->SetPresetLoading(false, slot);
            throw;
        }
        mPresetManager->SetPresetLoading(false, slot);
    }
    mSingleWasReset(single);
    WriteSinglesToPreset();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::PopupSaveOk(const PresetDataId& id, bool)
{
    const int32_t single = mSaveIndex;
    if (IsSingleIndex(single))
    {
        const PresetDataId shown = GetSinglePreset(single);
        const int32_t slot = mPresetManager->GetEditedSlot();
        mPresetManager->CheckPresetParamWrapper();
        IPresetParamWrapper& wrapper = *mPresetManager->GetPresetParamWrapper();
        PresetData part = wrapper.GetPartPresetData(single, slot);
        if (slot != 0)
        {
            part.mId.mInstrumentId = static_cast<int32_t>(kOwnProductId);
            part.mChildren.clear();
            part.mNestedChildren.clear();
            part.ConvertVintrixSlotToPluginSingle(static_cast<unsigned>(slot), false);
        }
        part.mId = shown;
        part.ConvertPresetChildXToChildY(single, 0);
        part.mId.mMode = 0;
        part.mChildren.clear();
        part.mNestedChildren.clear();
        part.mId = id;
        if (!id.mName.empty() && !id.mPack.empty())
        {
            wrapper.StampInstrumentVersions(part);
            (void)mPresetManager->SavePresetFileAndUpdatePresetList(part, 0, false, 1);
            PresetLoaderComponent* loader = mSingles[static_cast<size_t>(single)].loader.getComponent();
            if (loader != nullptr)
            {
                loader->SetPreset({part.mId, 0}, false);
                LoadPresetIntoGroup(loader->GetComponentName());
            }
        }
    }
    OnCurrentPresetChanged();
}

} // namespace Korvane::JuceKorvaneLib
