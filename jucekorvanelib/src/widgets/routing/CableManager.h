#pragma once
// The patch-cable panel ("cablemanager"): cable inputs, each bound to one
// discrete parameter, and cable outputs, each naming one value of those
// parameters, are children of the manager; an input is connected to the
// output of the value its parameter holds, values up to "none-index"
// meaning "not connected". The manager draws each connection as a hanging
// cable, steps the cables every 25 ms, lets the user connect by dragging
// from jack to jack, pull a cable off an input, and choose connections from
// a right-click menu whose items and sub-menus slots enable and disable.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/routing/CableJacks.h"
#include "jucekorvanelib/widgets/routing/CableStyle.h"

namespace Korvane::JuceKorvaneLib {

class IUndoSystem;

class CableManager : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     public juce::Timer
{
public:
    static constexpr int kTimerMs = 25;
    static constexpr int kRemoveItem = 2;
    static constexpr int kBypassItem = 1;
    static constexpr int kFirstEntryItem = 10;

    struct SubMenu
    {
        std::string mTitle;
        std::vector<std::pair<int, bool>> mItems;
        bool mEnabled = true;
    };

    enum DragMode { kNoDrag = 0, kFromFreeInput = 1, kFromConnectedInput = 2, kFromOutput = 3 };

    static CableManager* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& paramIds, int nbInputs, int nbOutputs, int noneIndex,
                 const CablePhysics& physics, IUndoSystem* undo = nullptr);
    ~CableManager() override;

    void AddInputSubMenu(const std::string& title, const std::string& displayOrder);
    void AddOutputSubMenu(const std::string& title, const std::string& displayOrder);

    // The jack that the value index names; null when the description gives
    // that value no jack (no cable is drawn to it).
    CableOutput* GetOutputJack(int valueIndex) const;
    CableInput* GetInputJack(int inputIndex) const;
    // The rope of an input's connection and its component; null for an index
    // without one.
    CableRope* GetRope(int inputIndex) const;
    CableStyle* GetCable(int inputIndex) const;
    // The rope that follows the mouse during a drag.
    CableRope& GetCurrentRope() { return mCurrentCable; }
    CableStyle& GetCurrentCable() { return mCurrentCable.GetCable(); }
    const CablePhysics& GetPhysics() const { return mPhysics; }
    CablePhysics& GetPhysics() { return mPhysics; }
    int GetDragMode() const { return mDragMode; }
    std::size_t GetOutputTableSize() const { return mOutputs.size(); }
    const std::vector<SubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<SubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }
    // The menu a right click on the jack shows.
    juce::PopupMenu BuildMenu(DeclarativeUI::SmartComponent* jack);
    void HandleMenuResult(DeclarativeUI::SmartComponent* jack, int result);
    // A jack lost its selection: its connections are removed.
    void JackDeselected(DeclarativeUI::SmartComponent* jack);
    // One animation step at `nowMs` of the rope clock, with the finger at
    // `finger` (manager coordinates) and the mouse button state given.
    void Animate(int32_t nowMs, juce::Point<int> finger, bool buttonDown);

    void UpdateCable(int inputIndex);
    int CurrentIndex(int inputIndex);
    float ValueOfIndex(int index);

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    // ---- ISmartComponentListener (the jacks) ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // A jack deselected while the panel shows and the controller is not
    // blocked loses its connections (JackDeselected).
    void onSmartComponentSelected(DeclarativeUI::SmartComponent* component, bool selected) override;
    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;
    // ---- juce::Timer ----
    void timerCallback() override;

private:
    int InputIndexOf(const DeclarativeUI::SmartComponent* jack) const;
    int OutputIndexOf(const DeclarativeUI::SmartComponent* jack) const;
    juce::Point<int> CentreOf(const juce::Component& jack) const;
    void SetHoverAll(bool inputs, bool outputs, bool on);
    void AddSubMenu(std::vector<SubMenu>& list, const std::string& title, const std::string& order, bool input);
    void SetItemEnabled(std::vector<SubMenu>& list, int item, bool enabled);
    void WriteIndex(int inputIndex, int valueIndex);

    std::vector<int> mParamIds;
    int mNbInputs = 0;
    int mNbOutputs = 0;
    int mNoneIndex = 0;
    int mDragIndex = 0;
    CablePhysics mPhysics;
    std::vector<std::unique_ptr<CableRope>> mCables;
    CableRope mCurrentCable;
    std::vector<CableInput*> mInputs;
    std::vector<CableOutput*> mOutputs;
    int mDragMode = kNoDrag;
    bool mUndoTransactionOpen = false;
    std::vector<SubMenu> mInputSubMenus;
    std::vector<SubMenu> mOutputSubMenus;
    IUndoSystem* mUndo = nullptr;
    DeclarativeUI::SmartComponent* mDragged = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
