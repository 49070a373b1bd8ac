#pragma once
// The filter list of the preset browser: a filled list whose items, selection
// and matching names live in the filter category it is bound to. The browser
// binds it when its layout is loaded; until then (and for lists that no
// category serves) it behaves as a plain filled list. The editable list adds
// a last item " + " into which the user types a new name.
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"
#include "jucekorvanelib/widgets/presetsave/ICharacteristicsList.h"

namespace Korvane::JuceKorvaneLib {

class SmartFilledComponent : public SimpleFilledComponent, public ICharacteristicsList
{
public:
    using SimpleFilledComponent::SimpleFilledComponent;
    ~SmartFilledComponent() override = default;

    // "smartfilledcomponent".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    SmartFilledController* GetController() const { return mController; }
    void SetController(SmartFilledController* controller) { mController = controller; }
    bool BindController(SmartFilledController* controller) override
    {
        mController = controller;
        return true;
    }
    void SetFocusResultsAfterClick(bool on) { mFocusResultsAfterClick = on; }
    bool GetFocusResultsAfterClick() const { return mFocusResultsAfterClick; }

    // ---- the list's operations, asked of the category when bound ----
    std::vector<std::string> GetSelectedNames() const override;
    std::vector<std::string> GetAllNames() const override;
    bool IsNameMatching(const std::string& name) const override;
    bool IsNameSelected(const std::string& name) const override;
    void CommitAddedName(const std::string& name) override;
    void SetNameSelected(bool selected, const std::string& name, bool additive, bool notify) override;
    void SetNamesSelected(const std::vector<std::string>& names, bool additive, bool notify) override;
    void ClearSelection(bool refilter) override;
    juce::Colour GetItemBackgroundColour(size_t index, bool selected) const override;
    std::string GetItemImagePath(const std::string& name, bool hover, bool useDefault) override;
    using SimpleFilledComponent::GetItemImagePath;

    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // ---- ICharacteristicsList (the save popup's characteristic lists) ----
    void ShowValues(const std::vector<std::string>& values) override
    {
        FillWithNames(values, false, true);
        SelectNames({}, false);
    }
    void SelectValues(const std::vector<std::string>& values) override { SelectNames(values, false); }
    std::vector<std::string> GetSelectedValues() const override { return GetSelectedNames(); }
    std::string GetAddEntryLabel() const override { return GetAddElementName(); }

protected:
    // With "preview-panel": the bound category shows the clicked item's
    // description (never null controller here).
    void ShowItemDescription(DeclarativeUI::SmartComponent* item);

    SmartFilledController* mController = nullptr;
    bool mFocusResultsAfterClick = false;
};

// The list whose last item " + " turns into an editor: the name typed there
// becomes a new, selected item and " + " stays last.
class EditableSmartFilledComponent : public SmartFilledComponent
{
public:
    static constexpr int kDefaultEditWidth = 100;

    EditableSmartFilledComponent(const std::string& name, const Options& options);
    ~EditableSmartFilledComponent() override = default;

    // "editablesmartfilledcomponent": the list options, "edit-width" and
    // "edit-text-color".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    void SetEditTextColour(uint32_t colour) { mEditTextColour = colour; }

    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;

private:
    uint32_t mEditTextColour = kNoColour;
};

}  // namespace Korvane::JuceKorvaneLib
