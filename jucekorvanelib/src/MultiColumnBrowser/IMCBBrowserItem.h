#pragma once
// A row of a browser list: a toggle button that knows its row index and the
// list that shows it. It draws the normal, current (pre-selected), selected
// and selected-and-current looks, may show a sub-menu icon (inner nodes) and
// a delete icon copied from icon templates, and hands clicks, double clicks
// and delete requests to its browser. A declared item is a template: the
// browser and the lists copy it for every list and every row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class IMCBBrowser;
class MCBBrowserListContainer;

class IMCBBrowserItem : public Button, public DeclarativeUI::ISmartComponentListener
{
public:
    enum State : int { kNormal = 0, kCurrent = 1, kSelected = 2, kSelectedCurrent = 3 };

    IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, const std::string& text);
    ~IMCBBrowserItem() override;

    // A row's selected state is its toggle state and its own flag, set by
    // its list; the widget's handling (listeners, children) is not run.
    void SetSelected(bool on) override;
    virtual std::unique_ptr<IMCBBrowserItem> Clone(const std::string& text) const = 0;
    virtual void SetState(const IMCBBrowserItem& templateItem, int state);
    virtual void SetItemText(const std::string& text) = 0;
    virtual void CreateIcons(const IMCBBrowserItem& templateItem, bool leaf, bool deleteAllowed);
    virtual void OnBrowsed() {}
    virtual void InitFromXML(const XmlNode* node);

    // Layout, name and look from the template (row index -1: a list's own copy).
    void CopyFromTemplate(const IMCBBrowserItem& templateItem, int64_t rowIndex, juce::Point<double> gaps);
    void CopyLookFrom(const IMCBBrowserItem& templateItem);
    void LayOut(const IMCBBrowserItem& templateItem, juce::Point<double> gaps);

    int64_t GetRowIndex() const { return mRowIndex; }
    void SetRowIndex(int64_t index) { mRowIndex = index; }
    MCBBrowserListContainer* GetList() const { return mList; }
    void SetList(MCBBrowserListContainer* list) { mList = list; }
    IMCBBrowser* GetBrowser() const;
    // The list's column in its browser (the stored column without a list)
    // and the row index.
    int GetColumn() const;
    int GetIndex() const { return static_cast<int>(mRowIndex); }
    void SetPosition(int column, int index)
    {
        mColumn = column;
        mRowIndex = index;
    }
    const std::string& GetItemText() const { return mItemText; }
    bool IsSelected() const { return mSelected; }
    bool IsReadOnly() const { return mReadOnly; }
    void SetReadOnly(bool on) { mReadOnly = on; }
    const std::vector<std::string>& GetListNames() const { return mListNames; }
    DeclarativeUI::SmartComponent* GetDeleteIcon() const { return mDeleteIcon; }
    DeclarativeUI::SmartComponent* GetSubMenuIcon() const { return mSubMenuIcon; }
    bool HasPreSelectedColours() const { return mHasPreSelectedColours; }
    // The button's table followed by the three pre-selected colours.
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    DeclarativeUI::SShared* GetShared() const { return mShared; }
    const ToggleAttributes& GetToggleAttributes() const { return mToggle; }
    // The background of the on state, for the browser's active colour.
    void SetActiveBackground(uint32_t colour);
    // The icon text of the on state.
    void SetActiveIconText(const std::string& text);

    // ---- component ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override {}
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress&) override { return false; }

    // ---- the delete icon's events ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

protected:
    // An icon copied from a template: same bounds and attributes, a child of
    // this item, hidden.
    DeclarativeUI::SmartComponent* CopyIcon(const DeclarativeUI::SmartComponent& iconTemplate, const std::string& name);
    // Whether the sound-design edit mode lets read-only rows be deleted.
    bool SoundDesignEdit() const;
    void ApplyColours(uint32_t text, uint32_t background, uint32_t icon);

    int64_t mRowIndex = -1;
    int mColumn = 0;
    MCBBrowserListContainer* mList = nullptr;
    std::string mItemText;
    DeclarativeUI::SShared* mShared = nullptr;
    bool mSelected = false;
    DeclarativeUI::SmartComponent* mDeleteIcon = nullptr;
    DeclarativeUI::SmartComponent* mSubMenuIcon = nullptr;
    const DeclarativeUI::SmartComponent* mSubMenuIconTemplate = nullptr;
    const DeclarativeUI::SmartComponent* mDeleteIconTemplate = nullptr;
    ToggleAttributes mToggle;
    bool mHasPreSelectedColours = false;
    uint32_t mPreSelectedText = kNoColour;
    uint32_t mPreSelectedBackground = kNoColour;
    uint32_t mPreSelectedBorder = kNoColour;
    bool mReadOnly = true;
    std::vector<std::string> mListNames;
    // The template's own colours, for the selected looks.
    uint32_t mTextColour = kNoColour;
    uint32_t mBackgroundColour = kNoColour;
    uint32_t mIconColour = kNoColour;
};

}  // namespace Korvane::JuceKorvaneLib
