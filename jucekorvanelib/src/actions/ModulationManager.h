#pragma once
// The "modulationmanager" action: edits the modulation matrix (a block of
// amount parameters, one per (source, destination) cell, with optional
// per-cell blocks and two selector parameters) with ordinary widgets.
// Source mode: the destination widgets are rebound to the amounts of the
// selected source. Destination mode: the per-source widgets are rebound to
// the selected destination's cells and enabled for the sources allowed
// there. Hovering previews a source or a destination after 50 ms and
// reverts when the pointer leaves; a right click on a select button offers
// to remove, mute or unmute the destination's modulations. Group slots and
// signals address the declared widgets by group number.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/ActionUtils.h"
#include "jucekorvanelib/actions/ModulationManagerDest.h"
#include "jucekorvanelib/actions/SignalDispatcher.h"

namespace Korvane::JuceKorvaneLib {

class ButtonControlled;

using DeclarativeUI::IParameterController;
using DeclarativeUI::IParameterControllerGenerator;
using DeclarativeUI::IViewControlled;

constexpr std::size_t kNoModIndex = static_cast<std::size_t>(-1);

struct ModulationDest
{
    std::size_t index = 0;
    SmartComponent* component = nullptr;
    IViewControlled* view = nullptr;
    ModulationManagerDest* dest = nullptr;
    bool onlyOneSrc = false;
    int groups[3] = {0, 0, 0};
};

struct ModulationDestSelect
{
    std::size_t index = 0;
    SmartComponent* component = nullptr;
};

struct ModulationSrcTitle
{
    std::size_t index = 0;
    SmartComponent* component = nullptr;
    ButtonControlled* button = nullptr;
    int group = 0;
};

struct ModulationSrcAmount
{
    std::size_t index = 0;
    SmartComponent* component = nullptr;
    IViewControlled* view = nullptr;
};

struct ModulationSrcView
{
    std::size_t index = 0;
    IViewControlled* view = nullptr;
};

struct ModulationSrcScAmount
{
    std::size_t index = 0;
    IViewControlled* view = nullptr;
    int entry = 0;
};

struct ModulationSrcGroups
{
    std::size_t index = 0;
    std::vector<int> groups;
};

struct ModulationMiscComponent
{
    int group = 0;
    SmartComponent* component = nullptr;
};

struct ModulationManagerAttributes
{
    ModulationManagerAttributes()
    {
        mDests.max_load_factor(1.0f);
        mDestSelects.max_load_factor(1.0f);
    }

    bool mHoverOnSrc = false;
    bool mSignalAssignedToDst = false;
    std::unordered_map<SmartComponent*, ModulationDest> mDests;
    std::unordered_map<SmartComponent*, ModulationDestSelect> mDestSelects;
    std::vector<ModulationDest*> mDestsByIndex;
    std::vector<ModulationSrcTitle> mSrcTitles;
    std::vector<ModulationSrcAmount> mSrcAmounts;
    std::vector<ModulationSrcView> mSrcSidechains;
    std::vector<ModulationSrcScAmount> mSrcScAmounts;
    std::vector<ModulationSrcView> mSrcActivated;
    std::vector<ModulationSrcGroups> mSrcAllowedGroups;
    std::vector<ModulationMiscComponent> mMiscComponents;
    std::size_t mNbDests = 0;
    std::size_t mNbSrcs = 0;
    uint32_t mSrcColourAssigned = 0x00FFFFFF;
    uint32_t mSrcColourDefault = 0x00FFFFFF;
    bool mHasSrcColours = false;
    bool mAllowRemovePopup = false;
};

class ModulationManager : public ModulationManagerAttributes,
                          public ISmartComponentListener,
                          public DeclarativeUI::IViewControlledWithParamList,
                          public Signals,
                          public Slots,
                          public juce::MultiTimer
{
public:
    // Roles of the parameter list, in index order.
    enum ParamRole : int
    {
        kFirstAmount = 0,
        kCurrentModSrc,
        kCurrentModDest,
        kFirstActivated,
        kFirstDestAssigned,
        kFirstSidechain,
        kFirstSidechainAmount,
        kFirstSidechainActivated,
        kNbRoles
    };
    static const char* const kRoleNames[kNbRoles];
    static constexpr int kPreviewMs = 50;

    // Shows a built menu at the anchor and hands the chosen item id (0:
    // dismissed) to `done`. The default shows the toolkit's menu
    // asynchronously; tests answer it themselves.
    using MenuRunner =
        std::function<void(juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done)>;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                      const DeclarativeUI::ParamList& paramList, const ModulationManagerAttributes& attributes);
    ~ModulationManager() override;

    // ISmartComponentListener
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    // IViewControlled
    void UpdateViewFromModel(int paramId) override;
    // juce::MultiTimer
    void timerCallback(int timerId) override;

    // Id of the cell (src, dest) of a per-cell block; -1 (logged) outside.
    int ParamIndex(int base, std::size_t src, std::size_t dest) const;

    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    static MenuRunner DefaultMenuRunner();

    std::size_t GetCurrentSrc() const { return mCurrentSrc; }
    std::size_t GetCurrentDest() const { return mCurrentDest; }
    std::size_t GetFocusedSrc() const { return mFocusedSrc; }
    std::size_t GetHoveredDest() const { return mHoveredDest; }
    bool IsSrcLocked(std::size_t src) const { return src < mSrcLocked.size() && mSrcLocked[src]; }
    bool AreRestrictionsActive() const { return mRestrictionsActive; }
    const std::deque<SignalDispatcher>& GetInternalDispatchers() const { return mInternalDispatchers; }
    int GetParamOfRole(int role) const;

private:
    // ---- reading (Create) ----
    struct Reader;

    // ---- behaviour ----
    void RebindViewEntry(IViewControlled& view, std::size_t entry, int id);
    // Normalized value of the amount of (src, dest); none when the cell has no id.
    std::optional<float> GetAmountValue(std::size_t src, std::size_t dest);
    bool DiffersFromNeutral(std::size_t src, std::size_t dest, float neutral);
    float NeutralAmountOf(std::size_t dest) const;
    std::size_t SelectorPosition(int paramId);
    void RefreshDestinations(std::size_t src, std::size_t only);
    bool IsSrcAvailableForDest(std::size_t src, const ModulationDest& dest);
    void ShowDestination(std::size_t dest);
    void SetTitleColour(const ModulationSrcTitle& title, uint32_t colour);
    void UpdateAssignedSignals(std::size_t dest, float neutral);
    void OnSrcAmountChanged(int id, float value);
    void OnSrcSidechainChanged(int base, int id);
    void LockSrc(int src, int value);
    void ShowRemovePopup(const ModulationDestSelect& select);
    void ApplyPopupChoice(std::size_t dest, const std::vector<std::size_t>& assigned, int chosen);
    void RemoveSource(std::size_t src, std::size_t dest, float neutral);
    void SetCell(int role, int base, std::size_t src, std::size_t dest, float value);
    void EmitFocused(std::size_t src);
    const ModulationSrcTitle* FindSrcTitle(const SmartComponent* c) const;
    const ModulationSrcAmount* FindSrcAmount(const SmartComponent* c) const;

    // ---- group slots and signals ----
    std::vector<SmartComponent*> GroupMembers(const std::vector<int>& groups) const;
    void AddGroupSlot(const std::string& title, const std::vector<int>& groups, const std::string& memberSlot,
                      int type);
    void AddGroupSignal(const std::string& title, const std::vector<int>& groups, const std::string& memberSignal,
                        const std::string& combine);

    std::string mName;
    int mFirstAmountParam = -1;
    int mFirstActivatedParam = -1;
    int mFirstSidechainParam = -1;
    int mFirstSidechainAmountParam = -1;
    int mFirstSidechainActivatedParam = -1;
    std::size_t mFocusedSrc = kNoModIndex;
    std::size_t mHoveredSrc = kNoModIndex;
    std::size_t mHoveredDest = kNoModIndex;
    std::size_t mCurrentSrc = kNoModIndex;
    std::size_t mCurrentDest = kNoModIndex;
    boost::signals2::signal<void(int)> mFocusedSrcSignal;
    boost::signals2::signal<void(int)> mHoveredDestSignal;
    boost::signals2::signal<void(int, int)> mSrcAssignedSignal;
    boost::signals2::signal<void(int)> mAtLeastOneAssignedSignal;
    std::deque<SignalDispatcher> mInternalDispatchers;
    std::unordered_map<std::string, std::unique_ptr<boost::signals2::signal<void(int)>>> mGroupSignals;
    std::vector<bool> mSrcLocked;
    bool mRestrictionsActive = false;
    MenuRunner mMenuRunner;
    // Released with the manager: a menu answered later finds it gone.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
