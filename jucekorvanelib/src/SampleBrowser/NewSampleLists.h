#pragma once
// The lists of the second sample browser and their rows: the common list
// (NewSampleBrowserList), the bank list (element "newsamplebanklist": the
// factory banks followed by the user banks, or the linked folders), the
// sample list (element "newsamplelist", with an optional cued row) and the
// folder explorer (element "samplefolderexplorer"), a sample list that shows
// a folder as a tree of rows opening in place.
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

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

inline constexpr const char* kFolderOpenGlyph = "\xee\xa9\x86";   // U+EA46
inline constexpr const char* kFolderClosedGlyph = "\xee\xa9\x88"; // U+EA48

// The look every row of a list takes: read from the list's element and its
// own drawable set, and changed by the list's colour slots. Colours are ARGB;
// 0x00FFFFFF stands for none.
struct ItemStyle
{
    static constexpr uint32_t kNone = 0x00FFFFFFu;
    juce::Font font{14.0f};
    uint32_t textColour = 0xFFFFFFFFu;
    uint32_t selectedTextColour = 0xFFFFFFFFu;
    int justification = 1;
    int textOffsetX = 0;
    // The list's own colour setting, which its rows take as theirs.
    uint32_t rowColour = kNone;
    float borderThickness = 0.0f;
    uint32_t borderColour = kNone;
    uint32_t selectedBorderColour = kNone;
    uint32_t backgroundColour = kNone;
    uint32_t selectedBackgroundColour = kNone;
    float cornerSize = 0.0f;
    // Rows show their file names with the extension; a sample list's
    // layout clears it.
    bool showFullName = true;
    bool displayIcon = true;
    // The unscaled row height (0: automatic), the right margin and the gap
    // below a row (negative: automatic).
    float itemHeight = 0.0f;
    float fontSize = 14.0f;
    float scale = 1.0f;
    float itemMarginX = -1.0f;
    float itemMarginY = -1.0f;
    std::string sampleIcon = "\xee\xa8\x96"; // U+EA16
    std::string folderIcon = "\xee\xa7\xb2"; // U+E9F2
    // The internal sound-design mode with its full rights, as the list read
    // it when it made its rows: every row then has its remove button.
    bool soundDesignRights = false;
};

class NewSampleBrowserItem : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public MouseEnterGroup
{
public:
    class Container
    {
    public:
        virtual ~Container() = default;
        virtual void RemoveItem(NewSampleBrowserItem* row) = 0;
    };

    // The row's name is its text; it shows the text's last component (without
    // its extension unless the style shows full names). A row that is not
    // factory and has no explorer icons has a remove button shown while the
    // mouse is over it, and so has every row with the sound-design rights.
    NewSampleBrowserItem(const std::string& text, bool isFactory, bool isBank, const ItemStyle& style, bool isDefault,
                         bool isFolderRow, bool explorerIcons);
    ~NewSampleBrowserItem() override;

    bool IsFactory() const { return mIsFactory; }
    bool IsDefault() const { return mIsDefault; }
    bool IsFolderRow() const { return mIsFolderRow; }
    uint64_t GetFolderDepth() const { return mFolderDepth; }
    void SetFolderDepth(uint64_t depth) { mFolderDepth = depth; }
    void SetContainer(Container* container) { mContainer = container; }
    Button* GetRemoveButton() const { return mRemoveButton; }
    DeclarativeUI::SmartComponent* GetFolderIcon() const { return mFolderIcon; }
    DeclarativeUI::SmartComponent* GetLogo() const { return mLogo; }
    DeclarativeUI::SmartComponent* GetExplorerIcon() const { return mExplorerIcon; }
    // Text, logo and explorer icon in the colour; the remove button at 70 %.
    void SetRowTextColour(uint32_t colour);
    // The row's colour setting is `row` (0x00FFFFFF: none).
    void ApplyColours(uint32_t text, uint32_t border, uint32_t background, uint32_t row);
    void ApplyStyle(const ItemStyle& style);
    void ShowFullName(bool full);
    // Folder rows of the explorer.
    bool mOpen = false;
    bool mOpenRequested = false;
    bool mCloseRequested = false;
    void SetOpenGlyph(bool open);

    void resized() override;
    // The mouse came over the row or one of its children (the remove
    // button shows), or left them all.
    void OnGroupEnter(const juce::MouseEvent& e) override;
    void OnGroupExit(const juce::MouseEvent& e) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    // The remove button deleted by someone else: the row forgets it.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    bool mIsFactory;
    bool mIsDefault;
    bool mIsFolderRow;
    uint64_t mFolderDepth = 0;
    // The x the row's text starts at, before the icons' space.
    int mTextOffsetX = 0;
    Button* mRemoveButton = nullptr;
    DeclarativeUI::SmartComponent* mFolderIcon = nullptr;
    DeclarativeUI::SmartComponent* mLogo = nullptr;
    DeclarativeUI::SmartComponent* mExplorerIcon = nullptr;
    Container* mContainer = nullptr;
};

class NewSampleBrowserList : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public NewSampleBrowserItem::Container
{
public:
    explicit NewSampleBrowserList(const std::string& name);
    ~NewSampleBrowserList() override;

    virtual void SelectByName(const std::string& name, bool cue);
    virtual int64_t GetIndex(bool selected) const;
    virtual void SetIndex(int64_t index, bool selected);
    virtual int Layout() = 0;
    virtual void Populate(bool isFactory, bool withDefault) = 0;
    virtual void DeleteItem(const std::string& name) = 0;
    virtual void ActivateItem(NewSampleBrowserItem* row, bool load) = 0;
    virtual std::string GetDeleteConfirmationText(const std::string& name) = 0;
    virtual void OnItemRemoved(NewSampleBrowserItem* row) { (void)row; }

    void SetFolder(const std::string& folder, bool force, bool isFactory, bool withDefault);
    void ClearSelection();
    // The index rules of the keys and of the browser's steps.
    int64_t PreviousIndex() const;
    int64_t NextIndex(bool useSelected) const;
    void SelectWrapped(int64_t target, bool load, bool useSelected);
    // ActivateItem of the row at the index, then SetIndex; nothing outside the rows.
    void ActivateAt(int64_t index, bool load);

    void RemoveItem(NewSampleBrowserItem* row) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void focusLost(FocusChangeType cause) override;
    // Wants and takes the keyboard focus, remembering whether it wanted it
    // before: losing the focus gives that back.
    void TakeFocus();
    // The viewport scrolls towards the selected row, then the base's
    // handling.
    void SetSelected(bool selected) override;
    bool RegisterSlotImpl(const std::string& name) override;

    const std::string& GetFolder() const { return mFolder; }
    const std::vector<NewSampleBrowserItem*>& GetRows() const { return mRows; }
    const std::string& GetSelectedName() const { return mSelectedName; }
    void SetSampleType(const std::string& type) { mSampleType = type; }
    DeclarativeUI::SShared* mShared = nullptr;
    ItemStyle mStyle;

protected:
    // The parts of the style that follow the list's own drawable set and scale.
    void RefreshStyleFromDrawable(bool all);
    void ApplyStyleToRows();
    void ApplyNormalColours(NewSampleBrowserItem& row) const;
    // The style of the rows about to be made: the sound-design rights read now.
    ItemStyle RowStyle() const;
    virtual void MarkSelected(NewSampleBrowserItem& row, bool selected);
    void AddRow(NewSampleBrowserItem* row, std::size_t position);
    void DeleteRow(std::size_t position);
    void DeleteAllRows();
    void BringIntoView(NewSampleBrowserItem* row);

    std::string mFolder;
    std::string mSelectedName;
    int64_t mSelectedIndex = -1;
    std::vector<NewSampleBrowserItem*> mRows;
    std::string mSampleType = "sample";
    ZoomableComponent* mViewport = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    bool mLayingOut = false;
    bool mSavedWantsFocus = true;
};

class NewSampleBankList : public NewSampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBankChosen(const std::string& bank, bool isFactory) = 0;
        virtual void DeleteBank(const std::string& bank) = 0;
        virtual void FocusSampleList() = 0;
    };

    static NewSampleBankList* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    explicit NewSampleBankList(const std::string& name);

    // As the base, then remembers the selected row (the one before when
    // nothing matched).
    void SelectByName(const std::string& name, bool cue) override;
    int Layout() override;
    void Populate(bool isFactory, bool withDefault) override;
    void DeleteItem(const std::string& name) override;
    void ActivateItem(NewSampleBrowserItem* row, bool load) override;
    std::string GetDeleteConfirmationText(const std::string& name) override;
    void OnItemRemoved(NewSampleBrowserItem* row) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // The row last selected by name or activated; null once it is removed.
    NewSampleBrowserItem* GetSelectedRow() const { return mSelectedRow; }
    void SetOwner(Owner* owner) { mOwner = owner; }
    void SetDefaultUserBank(const std::string& bank) { mDefaultUserBank = bank; }
    void SetBankSubfolder(const std::string& subfolder) { mBankSubfolder = subfolder; }
    void SetFactory(bool factory) { mIsFactory = factory; }
    bool IsFactory() const { return mIsFactory; }
    std::vector<std::string> mIgnoredBanks;

private:
    // The bank names in the folder, sorted, without the ignored ones; a
    // listing error goes to `error` when asked for.
    std::vector<std::string> ListSubfolders(const std::string& folder, std::error_code* error = nullptr) const;

    Owner* mOwner = nullptr;
    NewSampleBrowserItem* mSelectedRow = nullptr;
    std::string mDefaultUserBank;
    std::string mBankSubfolder;
    bool mIsFactory = true;
};

class NewSampleList : public NewSampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void FocusBankList() = 0;
        virtual void LoadSample(const std::string& path, bool isDefault, uint64_t depth) = 0;
        virtual void CueSample(const std::string& path, uint64_t depth) = 0;
        virtual void DeleteSample(const std::string& path) = 0;
        virtual void OnSampleDoubleClicked(const std::string& path) = 0;
    };

    static NewSampleList* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    explicit NewSampleList(const std::string& name);

    void SelectByName(const std::string& name, bool cue) override;
    int64_t GetIndex(bool selected) const override;
    void SetIndex(int64_t index, bool selected) override;
    int Layout() override;
    void Populate(bool isFactory, bool withDefault) override;
    void DeleteItem(const std::string& name) override;
    void ActivateItem(NewSampleBrowserItem* row, bool load) override;
    std::string GetDeleteConfirmationText(const std::string& name) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;

protected:
    void MarkSelected(NewSampleBrowserItem& row, bool selected) override;

public:

    void SetOwner(Owner* owner) { mOwner = owner; }
    Owner* GetOwner() const { return mOwner; }
    void SetDefaultRowText(const std::string& text) { mDefaultRowText = text; }
    void SetExplorerMode(bool on) { mExplorerMode = on; }
    bool IsExplorerMode() const { return mExplorerMode; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    int64_t GetCueIndex() const { return mCueIndex; }
    const std::string& GetCuedName() const { return mCuedName; }
    bool mUseCueItem = false;
    bool mHighlightLastLine = true;
    bool mCloseOnDoubleClick = false;

protected:
    static void ReadAttributes(NewSampleList& list, const XmlNode* node, DeclarativeUI::SShared& shared);

    Owner* mOwner = nullptr;
    std::string mDefaultRowText;
    std::vector<std::string> mExtensions{".wav"};
    std::string mCuedName;
    int64_t mCueIndex = -1;
    bool mExplorerMode = false;
};

class SampleFolderExplorer : public NewSampleList
{
public:
    static SampleFolderExplorer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    explicit SampleFolderExplorer(const std::string& name);

    void Populate(bool isFactory, bool withDefault) override;
    int Layout() override;
    void ActivateItem(NewSampleBrowserItem* row, bool load) override;
    bool keyPressed(const juce::KeyPress& key) override;

    const std::vector<std::string>& GetExpandedPath() const { return mExpandedPath; }
    int64_t GetHighlightedIndex() const { return mHighlightedIndex; }
    float mFolderIndent = 20.0f;

private:
    // Inserts one level of a folder at a position; answers the rows inserted.
    std::size_t PopulateLevel(const std::string& folder, std::size_t index, uint64_t depth, bool isFactory);
    void InsertRow(const std::string& path, std::size_t index, bool isFolder, uint64_t depth, bool isFactory);
    void RememberPath(const NewSampleBrowserItem& row);
    void ApplyExpansion();
    void ReopenRememberedPath();
    void Highlight(int64_t index);
    bool HandleKey(const juce::KeyPress& key);

    int64_t mHighlightedIndex = -1;
    std::vector<std::string> mExpandedPath;
};

} // namespace Korvane::JuceKorvaneLib
