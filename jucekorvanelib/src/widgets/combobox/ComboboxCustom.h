#pragma once
// A combobox whose list is a window of the GUI description ("custom-comp", a
// top-level component defined elsewhere) whose buttons stand for the values:
// "<window>_Item1", "<window>_Item2", ... (or "<window>_<value name>" with
// "item-use-text-array"). A press opens the window next to the combobox; a
// value button sets the parameter and, by default, closes the window. The
// current value's button is toggled, disabled values' buttons are disabled
// and values the display order leaves out have their buttons hidden.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ReferencePosition.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/panels/ReferencePositionHandler.h"

namespace Korvane::JuceKorvaneLib {

class ButtonBase;

// Its own reference position (the combobox as the reference) is the one the
// window takes when it opens.
class ComboboxCustom : public Combobox, public DeclarativeUI::ISmartComponentListener, public ReferencePositionHandler
{
public:
    ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
                   DeclarativeUI::SmartComponent* window);
    ~ComboboxCustom() override;

    // "combobox-custom": the combobox's attributes, "custom-comp" (required),
    // "rf-container-ref" and the "rf-" placement, "close-on-click",
    // "close-on-double-click", "set-item-text", "custom-comp-text" and
    // "item-use-text-array".
    static ComboboxCustom* Create(const XmlNode* node, const std::string& name,
                                  DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);

    void OpenCustomComp();
    void CloseCustomComp();
    // Toggles, enables, shows and names the value buttons from the model.
    void RefreshCustomComp();
    // Finds the value buttons among the window's descendants.
    void BuildItemButtons();

    bool IsOpen() const { return mOpen; }
    DeclarativeUI::SmartComponent* GetWindow() const { return mWindow; }
    const std::vector<ButtonBase*>& GetItemButtons() const { return mItems; }
    ButtonBase* GetCloseButton() const { return mCloseButton; }

    bool mCloseOnClick = true;
    bool mCloseOnDoubleClick = false;
    bool mSetItemText = false;
    bool mItemUsesTextArray = false;
    std::string mWindowText;

    // ---- SmartComponent, IViewControlled ----
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

    // ---- listener of the window, its close button and the value buttons ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onSmartComponentVisibilityRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void StopListening();
    int IndexOf(DeclarativeUI::SmartComponent* component) const;
    void Chosen(int index, bool close);
    void EmitClickOnItem(int index);

    DeclarativeUI::SmartComponent* mWindow = nullptr;
    // The window's own placement, replaced by the combobox's at each opening.
    ReferencePositionHandler* mWindowPosition = nullptr;
    bool mOpen = false;
    std::vector<ButtonBase*> mItems;
    ButtonBase* mCloseButton = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
