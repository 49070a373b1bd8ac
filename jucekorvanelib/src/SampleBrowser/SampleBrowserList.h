#pragma once
// The lists of the sample browser: the common list of rows built from one
// folder (SampleBrowserList), the sample list (element "samplelist"), the
// bank list (element "samplebanklist") and their rows (SampleBrowserItem).
// The lists act on nothing themselves: choices, deletions and focus moves go
// to their owner, the browser.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}
class Button;
class MessagePopup;
class ZoomableComponent;

// The glyphs of the rows in the icon font.
inline constexpr const char* kRowLogoGlyph = "\xee\xa4\x80";   // U+E900
inline constexpr const char* kRowRemoveGlyph = "\xee\xa8\x8a"; // U+EA0A

// The icon font the glyphs are drawn with; the default font when the
// editor's resources have none.
juce::Font RowGlyphFont();

// The look every row of a list receives: read from the list's own drawable
// set, with the selected colours of its element. ARGB; 0x00FFFFFF is none.
struct ItemLook
{
    static constexpr uint32_t kNone = 0x00FFFFFFu;
    juce::Font font{14.0f};
    uint32_t textColour = 0xFFFFFFFFu;
    uint32_t selectedTextColour = 0xFFFFFFFFu;
    int justification = 36;
    int textOffsetX = 0;
    uint32_t backgroundColour = kNone;
    float borderThickness = 0.0f;
    uint32_t borderColour = kNone;
    uint32_t selectedBorderColour = kNone;
    float cornerSize = 0.0f;
    // Rows show and match full file names; without it, names without extension.
    bool keepExtension = true;
    // The internal sound-design mode with its full rights, as the list read
    // it when it made its rows: factory rows then have a remove glyph too.
    bool soundDesignRights = false;
};

class SampleBrowserItem : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public MouseEnterGroup
{
public:
    class Container
    {
    public:
        virtual ~Container() = default;
        virtual void AskDeleteItem(SampleBrowserItem* item) = 0;
    };

    // The row's name is its file's generic path (or the default row's text,
    // or a bank's name); the text shows its file name, without extension
    // unless the look keeps it. A row that is not factory, and every row
    // with the sound-design rights, has a remove glyph shown while the mouse
    // is over it; a factory row with a logo shows the logo glyph.
    SampleBrowserItem(const std::string& name, bool isFactory, bool showLogo, const ItemLook& look, bool isDefault);
    ~SampleBrowserItem() override;

    bool IsFactory() const { return mIsFactory; }
    bool IsDefault() const { return mIsDefault; }
    Button* GetRemoveButton() const { return mRemoveButton; }
    DeclarativeUI::SmartComponent* GetLogo() const { return mLogo; }
    void SetContainer(Container* container) { mContainer = container; }
    // Text, background, border and corners of the look; the remove glyph
    // faint until the mouse is over the row.
    void ApplyLook(const ItemLook& look);
    void ApplySelectionLook(uint32_t textColour, uint32_t borderColour);

    void resized() override;
    // The mouse came over the row or one of its children (the remove glyph
    // shows and the row takes the focus), or left them all.
    void OnGroupEnter(const juce::MouseEvent& e) override;
    void OnGroupExit(const juce::MouseEvent& e) override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    bool mIsFactory;
    bool mIsDefault;
    bool mSavedWantsFocus = false;
    // The x the row's text starts at, before the logo's space.
    int mTextOffsetX = 0;
    Button* mRemoveButton = nullptr;
    DeclarativeUI::SmartComponent* mLogo = nullptr;
    Container* mContainer = nullptr;
};

class SampleBrowserList : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public SampleBrowserItem::Container
{
public:
    static constexpr uint32_t kDefaultTextColour = 0xFFFFFFFF;

    explicit SampleBrowserList(const std::string& name);
    ~SampleBrowserList() override;

    virtual int LayoutItems() = 0;
    virtual void FillItems(bool isFactory, bool withDefault) = 0;
    virtual void DeleteItem(const std::string& name) = 0;
    virtual void ChooseItem(SampleBrowserItem* item) = 0;
    virtual std::string GetDeleteConfirmationText(const std::string& name) = 0;

    // Rebuilds the rows from the folder when it exists and is another one,
    // or when forced; the selection is kept as it was.
    void SetFolder(const std::string& folder, bool force, bool isFactory, bool withDefault);
    // Selects the row whose file name (without extension unless the rows
    // keep it) is the name; the last one when several match. An empty name
    // clears the selection.
    void SelectByName(const std::string& name);
    void ClearSelection();
    // Chooses the row at an index (as a click does) and makes it the selected index.
    void ChooseIndex(std::size_t index);

    void AskDeleteItem(SampleBrowserItem* item) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void focusLost(FocusChangeType cause) override;
    // Wants and takes the keyboard focus, remembering whether it wanted it
    // before: losing the focus gives that back.
    void TakeFocus();

    const std::string& GetFolder() const { return mFolder; }
    const std::vector<SampleBrowserItem*>& GetItems() const { return mItems; }
    int64_t GetSelectedIndex() const { return mSelectedIndex; }
    const std::string& GetSelectedName() const { return mSelectedName; }
    void SetMessagePopup(MessagePopup* popup) { mMessagePopup = popup; }
    void SetSampleType(const std::string& type) { mSampleType = type; }
    const std::string& GetSampleType() const { return mSampleType; }
    void SetSelectionColours(uint32_t text, uint32_t selectedText)
    {
        mLook.textColour = text;
        mLook.selectedTextColour = selectedText;
    }
    bool KeepsExtension() const { return mLook.keepExtension; }
    DeclarativeUI::SShared* mShared = nullptr;
    ItemLook mLook;

protected:
    // Reads the look from the list's own drawable set: all of it after the
    // children are loaded, the sizes again on each resize.
    void RefreshLook(bool all);
    // Gives every row the look, then marks the selected one again.
    void ApplyLookToItems();
    // The look of the rows about to be made: the sound-design rights read now.
    ItemLook RowLook() const;
    // The key a row matches names by.
    std::string MatchKey(const SampleBrowserItem& item) const;
    void AddItem(SampleBrowserItem* item);
    void DeleteAllItems();
    // Scrolls the zoomable parent towards the row and takes the focus.
    void BringIntoView(SampleBrowserItem* item);

    std::string mFolder;
    std::string mSelectedName;
    int64_t mSelectedIndex = -1;
    std::vector<SampleBrowserItem*> mItems;
    std::string mSampleType = "sample";
    std::string mAdditionalElementName;
    ZoomableComponent* mZoomParent = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    bool mInLayout = false;
    bool mKeepExtension = true;
    bool mSavedWantsFocus = true;
    boost::signals2::signal<void(int)> mAdditionalElementClick;
};

class SampleList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void FocusBankList() = 0;
        virtual void LoadSample(const std::string& path, bool isDefault) = 0;
        virtual void DeleteSample(const std::string& path) = 0;
        virtual void CloseBrowser(const std::string& name) = 0;
    };

    static SampleList* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    explicit SampleList(const std::string& name);

    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefault) override;
    void DeleteItem(const std::string& name) override;
    void ChooseItem(SampleBrowserItem* item) override;
    std::string GetDeleteConfirmationText(const std::string& name) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;

    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultItemName(const std::string& name) { mDefaultItemName = name; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    void SetExtensions(std::vector<std::string> extensions) { mExtensions = std::move(extensions); }
    float mItemHeight = 30.0f;

private:
    Owner* mOwner = nullptr;
    std::string mDefaultItemName;
    std::vector<std::string> mExtensions{".wav"};
};

class SampleBankList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // An entry became the selected one; factory: a protected entry
        // other than the default user bank.
        virtual void BankSelected(const std::string& bank, bool factory) = 0;
        virtual void DeleteBank(const std::string& bank) = 0;
        virtual void FocusSampleList() = 0;
    };

    static SampleBankList* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    explicit SampleBankList(const std::string& name);

    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefault) override;
    void DeleteItem(const std::string& name) override;
    void ChooseItem(SampleBrowserItem* item) override;
    std::string GetDeleteConfirmationText(const std::string& name) override;
    bool keyPressed(const juce::KeyPress& key) override;

    void SetOwner(Owner* owner) { mOwner = owner; }
    // Which banks the list holds: the factory banks, then the user banks
    // (both by default; the sample browser gives each of its two lists one).
    void SetRoles(bool factory, bool user)
    {
        mListFactoryBanks = factory;
        mListUserBanks = user;
    }
    void SetDefaultUserBank(const std::string& bank) { mDefaultUserBank = bank; }
    void SetBankSubfolder(const std::string& subfolder) { mBankSubfolder = subfolder; }
    void SetAdditionalElementName(const std::string& name) { mAdditionalElementName = name; }
    bool IsFactoryList() const { return mListFactoryBanks; }
    bool IsUserList() const { return mListUserBanks; }
    // The folder of the factory or of the user banks, under the list's folder.
    std::string CategoryFolder(bool factory) const;
    std::vector<std::string> mIgnoredBanks;

private:
    Owner* mOwner = nullptr;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    bool mListFactoryBanks = true;
    bool mListUserBanks = true;
};

} // namespace Korvane::JuceKorvaneLib
