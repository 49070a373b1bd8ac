#pragma once
// The strip of preset buttons of the multi-segment envelope editor: a row of
// slots, a left and a right scroll button and one button per preset of a
// local preset manager, all children of its element found by name. A click
// on a preset button loads that preset through the manager, into the target
// the widget's parameter gives, as one undo step, and announces it with
// "PresetLoaded" (also on undo and redo of that step).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/actions/LocalPresetManager.h"

namespace Korvane::JuceKorvaneLib {

class IUndoSystem;
class MessagePopup;

class MsegPresetBrowser : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public LocalPresetManager::GuiHandler
{
public:
    static constexpr const char* kTransactionName = "MSEG Envelope : Preset Load";

    MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
                      IUndoSystem* undo);
    ~MsegPresetBrowser() override;
    // "msegpresetbrowser": "param", "scroll-step", "index-at-zero".
    static MsegPresetBrowser* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // ---- ISmartComponentListener ----
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    std::size_t GetFirstVisible() const { return mFirstVisible; }
    int64_t GetTargetIndex() const { return mTargetIndex; }
    int64_t GetScrollStep() const { return mScrollStep; }
    bool IsIndexAtZero() const { return mIndexAtZero; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetSlots() const { return mSlots; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetPresetButtons() const { return mPresetButtons; }
    DeclarativeUI::SmartComponent* GetScrollLeftButton() const { return mScrollLeftButton; }
    DeclarativeUI::SmartComponent* GetScrollRightButton() const { return mScrollRightButton; }

private:
    // Shows the buttons of the visible window in the slots, hides the others
    // and enables the scroll buttons that can move.
    void UpdatePresetButtons();
    void LoadPresetButton(std::size_t index);
    void ShowLoadError();
    void DetachFromButtons();

    std::vector<DeclarativeUI::SmartComponent*> mSlots;
    DeclarativeUI::SmartComponent* mScrollLeftButton = nullptr;
    DeclarativeUI::SmartComponent* mScrollRightButton = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mPresetButtons;
    MessagePopup* mMessagePopup = nullptr;
    std::size_t mFirstVisible = 0;
    int64_t mTargetIndex = 0;
    int64_t mScrollStep = 1;
    bool mIndexAtZero = false;
    IUndoSystem* mUndo = nullptr;
    // The build's context, until the whole GUI is loaded.
    DeclarativeUI::SShared* mShared = nullptr;
    boost::signals2::signal<void()> mPresetLoadedSignal;
};

}  // namespace Korvane::JuceKorvaneLib
