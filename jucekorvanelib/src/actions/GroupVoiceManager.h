#pragma once
// The "groupvoicemanager" action: the assignment of voices to voice groups
// of a multi-part preset. Each voice has a group combobox (a component bound
// to the parameter holding its group) and an edit button. A click on a
// combobox opens the "Assign To" menu (the groups in use and, while a group
// is free, "Create New group"); a click on an edit button makes that voice's
// group the edited group, whose edit buttons light up.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace juce {
class PopupMenu;
class Component;
}  // namespace juce

namespace Korvane::JuceKorvaneLib {

class ButtonBase;
class Combobox;
class IPresetManager;

class GroupVoiceManager : public ISmartComponentListener,
                          public Signals,
                          public Slots,
                          public DeclarativeUI::IViewControlled
{
public:
    // Shows the menu at the anchor and hands the chosen item id (0 when the
    // menu is dismissed) to `done`, now or later on the message thread.
    using MenuRunner =
        std::function<void(const juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done)>;
    // Copies the settings of one voice group onto another.
    using GroupCopier = std::function<void(int32_t source, int32_t target)>;

    struct VoiceEntry
    {
        int32_t voiceIndex = 0;
        ButtonBase* editButton = nullptr;
        Combobox* groupCombobox = nullptr;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    GroupVoiceManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int>& ids, int32_t nbVoices, std::string groupPrefix,
                      IPresetManager* presetManager);
    ~GroupVoiceManager() override;

    void AddVoice(Combobox* combobox, ButtonBase* button);
    int32_t GetVoiceGroupIdx(int32_t voice) const;
    std::set<int32_t> GetUsedGroups() const;
    void UpdateEditButtons();

    void onAllGUILoaded() override;
    void onSmartComponentClicked(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void UpdateViewFromModel(int paramId) override;

    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    void SetGroupCopier(GroupCopier copier) { mGroupCopier = std::move(copier); }

    int32_t GetEditedGroup() const { return mEditedGroup; }
    const std::vector<VoiceEntry>& GetVoices() const { return mVoices; }

    boost::signals2::signal<void(int)> mCurrentEditedGroupChanged;

private:
    void OnMenuChoice(int32_t voice, int32_t choice);

    IPresetManager* mPresetManager = nullptr;
    int32_t mNbVoices = 0;
    std::vector<VoiceEntry> mVoices;
    int32_t mEditedGroup = -1;
    std::string mGroupPrefix;
    MenuRunner mMenuRunner;
    GroupCopier mGroupCopier;
    // Tells a menu answer arriving after the manager's end to do nothing.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
