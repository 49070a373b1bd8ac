#pragma once
// The parameter-bound combobox: a ComboboxView bound to one discrete
// parameter whose values are named. It shows the name of the current value
// and opens a popup list of the values on a press; picking an entry sets the
// parameter. The description can reorder ("display-order"), hide
// ("exclude-elements"), disable ("disable-elements") and rename
// ("renamed-elements") the values, group some of them in "submenu" children,
// show the entries as custom components ("uses-icon") and add a second on/off
// parameter ("additional-param") as a last check-mark entry.
//
// Value indices are 0..n-1 in the parameter's order; display positions are
// the places of the entries in the combobox's own order (the main list
// first, then the sub-menus).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/combobox/ComboboxView.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
struct ParametersAttributes;
}

class Combobox : public ComboboxView, public DeclarativeUI::IViewControlled, public IComboboxMarker
{
public:
    // The accessibility handler: the base component's, with the combo-box role.
    class ComboboxAH;

    enum RenamePolicy : int { kRenameView = 0, kRenameDropDown = 1, kRenameFull = 2 };
    // The words of "renamed-elements-policy", by policy number.
    static constexpr std::array<const char*, 3> kRenamePolicyWords{"view", "dropdown", "full"};

    struct SubMenu
    {
        std::string title;
        std::vector<int32_t> positions;
        bool enabled = true;
    };

    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<int>& paramIds);
    ~Combobox() override;

    // "combobox": "param" (or "main-param" with an optional on/off
    // "additional-param") and the attributes below.
    static Combobox* Create(const XmlNode* node, const std::string& name,
                            DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);
    // Reads every attribute; also called by the derived widgets.
    void SetComboboxAttributes(const XmlNode* node, DeclarativeUI::SShared& shared,
                               const DeclarativeUI::ParametersAttributes& params,
                               DeclarativeUI::IMidiAssignmentManager* midiManager, bool singleParameter);

    // ---- display order ----
    // Value indices separated by "_", ranges as "a-b" (a <= b).
    void SetDisplayOrder(const std::string& text);
    void SetDisplayOrder(const std::vector<int32_t>& order);
    void ResetDisplayOrder();
    void SetExcludedElements(const std::vector<std::string>& names);
    void SetDisabledElements(const std::vector<std::string>& names);
    void SetRenameMaps(const std::unordered_map<std::string, std::string>& renames, int policy);
    void AddSubMenu(const std::string& title, const std::string& order);
    // View renames for the value names among the keys; the others are logged.
    void AddReplacementText(const std::unordered_map<std::string, std::string>& renames);

    // ---- state ----
    // The value index shown, -1 when the current value is not displayed.
    virtual int32_t GetParamIdxDisplayed();
    int32_t GetDisplayValue() const { return mDisplayValue; }
    void SetDisplayValue(int32_t position) { mDisplayValue = position; }
    const std::vector<int32_t>& GetValueToDisplay() const { return mValueToDisplay; }
    const std::vector<int32_t>& GetDisplayToParam() const { return mDisplayToParam; }
    int32_t GetDisplayedCount() const { return mDisplayedCount; }
    std::size_t GetMainCount() const { return mMainCount; }
    const std::vector<SubMenu>& GetSubMenus() const { return mSubMenus; }
    bool IsItemDisabled(std::size_t index) const { return index < mDisabled.size() && mDisabled[index]; }
    const std::unordered_map<std::string, std::string>& GetViewRenames() const { return mViewRenames; }
    const std::unordered_map<std::string, std::string>& GetDropDownRenames() const { return mDropDownRenames; }
    bool HasAdditionalParameter() const { return mHasAdditional; }
    bool GetForceNotify() const { return mForceNotify; }
    bool GetShowPopup() const { return mShowPopup; }

    // The per-value disabled flags, as the exclusive-combobox action sets them.
    int GetNbItemFlags() const { return static_cast<int>(mDisabled.size()); }
    void SetItemFlagDisabled(int index, bool disabled);

    // ---- operations ----
    // Shows the current value's text (view renames applied).
    virtual void UpdateTextValue();
    // Sets the parameter to the value at the current display position, in an
    // edit gesture; unchanged values are written again only with
    // "force-notify-param".
    virtual void ApplyDisplayValue();
    // Sets every bound parameter to index / (n - 1), without a gesture.
    void SwitchToIdx(int32_t index);
    // SwitchToIdx, then "ParameterValueChanged" with the new value.
    virtual void SelectParamIdx(int32_t index);
    void SetNextItem();
    void SetPreviousItem();
    void SetItemText(const std::string& text, int32_t index);
    void AddRenamedElements(const std::string& text);
    // Builds, shows and handles the popup list; the chosen item id, 0 when
    // nothing was chosen.
    int OpenDropDown();
    // The popup list as OpenDropDown shows it (icon entries are owned by the
    // combobox until ClearIconItems).
    juce::PopupMenu BuildMenu(bool ticksValid);
    void ClearIconItems() { mIconItems.clear(); }
    juce::PopupMenu::Options MenuOptions();

    // ---- SmartComponent, IViewControlled ----
    void mouseDown(const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // Description attributes, public for the attribute table.
    bool mShowHeader = true;
    bool mUsesIcons = false;
    uint32_t mActiveBackground = kNoColour;
    int32_t mItemHeight = -1;
    bool mUpdateSelectedText = true;
    bool mForceNotify = false;
    bool mAlignPopupRight = false;
    std::string mHeaderName;
    bool mShowPopup = true;

protected:
    void PaintOverlay(juce::Graphics& g) override;
    DeclarativeUI::IParameterController* MainController();
    const std::vector<std::string>& TextArray();
    int32_t ValueCount();
    // Whether a press may go on to the combobox (enabled or reacting when
    // disabled, and not taken by the parameter layer).
    bool AcceptsPress(const juce::MouseEvent& e);
    // "ClickOnItem" with a value, when connected.
    void FireClickOnItem(int value)
    {
        if (mClickOnItemSignal)
            (*mClickOnItemSignal)(value);
    }

    float mItemHeightRatio = 1.0f;

private:
    void InitCombobox();
    // Splits an order text and expands its ranges; throws for texts that are
    // not well formed.
    // `source` names the operation whose text it is in the errors.
    std::vector<int32_t> ParseOrder(const std::string& text, const char* source);
    [[noreturn]] void ThrowNotWellFormed(const std::string& text, bool tooMany, const char* source) const;
    void CheckValueName(const std::string& name, const char* attribute);
    void EmitValueWithId(float value);

    int32_t mDisplayValue = 0;
    std::vector<int32_t> mValueToDisplay;
    std::vector<int32_t> mDisplayToParam;
    int32_t mDisplayedCount = 0;
    std::size_t mMainCount = 0;
    bool mHasAdditional = false;
    std::vector<bool> mDisabled;
    std::unordered_map<std::string, std::string> mDropDownRenames;
    std::unordered_map<std::string, std::string> mViewRenames;
    std::vector<SubMenu> mSubMenus;
    std::vector<std::unique_ptr<ComboboxIconItem>> mIconItems;
    std::unique_ptr<boost::signals2::signal<void(int)>> mSwitchIdxSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mClickOnItemSignal;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mClickOnItemStringSignal;
};

}  // namespace Korvane::JuceKorvaneLib
