#pragma once
// The result list of the preset browser and its column header: the presets
// of the current search and filters in rows of two or three columns (name,
// type, designer or bank) with their liked and featured marks; liking from
// the heart zone or Ctrl+L, deleting after a confirmation, dragging presets
// out, counts and screen-reader texts. The browser fills the rows from its
// controller's result entries and listens to both.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"
#include "jucekorvanelib/widgets/lists/ResultListHeader.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"

namespace Korvane::JuceKorvaneLib {

class Button;
class DatabaseBrowserController;
class IPresetManager;
class PresetBrowserController;
class PresetBrowserModel;

// One row: name, type, designer or bank; liked and featured.
struct SBrowserRow
{
    std::array<std::string, 3> texts;
    bool multi = false;  // a multi preset of two parts
    bool liked = false;
    bool featured = false;
    std::string GetCellText(int column) const
    {
        return texts[static_cast<size_t>(column <= 0 ? 0 : column == 1 ? 1 : 2)];
    }
};

// What the list knows of the browser: its database controller and model
// (both null for a browser controller without a database).
class PresetsResultListController
{
public:
    PresetsResultListController(DatabaseBrowserController* controller, PresetBrowserModel* model)
        : mController(controller), mModel(model)
    {
    }
    virtual ~PresetsResultListController() = default;
    virtual PresetBrowserModel* GetModel() const { return mModel; }
    DatabaseBrowserController* GetController() const { return mController; }

private:
    DatabaseBrowserController* mController;
    PresetBrowserModel* mModel;
};

class PresetsResultList : public ResultList, public SRows<SBrowserRow>, public IPresetDragSource, public PopupsHelper
{
public:
    class IListener : public ResultList::IListener
    {
    public:
        // The rows whose liked flag was just set, by index.
        virtual void LikedChanged(const std::unordered_map<int, SBrowserRow>& rows) { (void)rows; }
    };

    static constexpr const char* kDragDescription = "ROW_PRESET_DRAG";
    static constexpr const char* kHeartGlyph = "\xEE\xAA\xAD";         // U+EAAD
    static constexpr const char* kHeartOutlineGlyph = "\xEE\xAA\xAC";  // U+EAAC
    static constexpr const char* kFeaturedGlyph = "\xEE\xA4\x80";      // U+E900

    // The database controller of the manager's browser controller, if any.
    static DatabaseBrowserController* FindDatabaseController(PresetBrowserController* controller);

    // Throws std::runtime_error when the manager has no browser controller.
    PresetsResultList(const std::string& name, const Attributes& attributes, IPresetManager* manager,
                      int columnMode);
    ~PresetsResultList() override;
    using ResultList::GetNumRows;

    // The rows the browser hands over; the list refreshes itself.
    void SetRows(std::vector<SBrowserRow> rows);
    const std::vector<SBrowserRow>& GetRows() const { return mRows; }
    // The row's heart follows a change made elsewhere; no listener hears it.
    void SetRowLiked(int row, bool liked);
    const PresetsResultListController& GetListController() const { return *mController; }
    int GetColumnMode() const { return mColumnMode; }
    void SetFeaturedOffset(int offset) { mFeaturedOffset = offset; }
    void SetPlaylistsMenu(bool on) { mPlaylistsMenu = on; }
    bool HasPlaylistsMenu() const { return mPlaylistsMenu; }
    // The popups of the build context, once it is loaded.
    void SetBuildContext(DeclarativeUI::SShared* shared) { mShared = shared; }

    // "1 preset", "2 presets", "0 preset".
    static std::string RowCountText(int count);
    // The like zone: x strictly within a quarter row of the hearts' centre.
    bool IsInLikeZone(int x) const;
    int GetLikeZoneCentre() const;

    virtual std::string GetDragDescription() const { return kDragDescription; }
    virtual int GetCurrentPresetRow() const { return -1; }
    PresetDataId GetPresetDataId(int row) const;
    virtual void ShowContextMenu(const juce::MouseEvent& e);
    // Every row of `rows` within the list takes the state; listeners hear it.
    virtual void SetLiked(const std::vector<int>& rows, bool liked);
    // The confirmation before the selected presets are deleted; false
    // without a message popup (nothing is deleted then).
    bool ShowDeleteConfirmation(size_t count);
    // The tags any of the rows' presets carry, and the rows' preset files.
    void GetSelectionInfo(const std::vector<int>& rows, std::set<std::string>& tags,
                          std::vector<std::string>& paths) const;
    // Removes the tag from the presets when one of them carries it, else
    // adds it to all; a refused change shows the "Error" popup. The text
    // said to the screen reader is returned (empty: nothing done).
    std::string ToggleTag(const std::string& tag, const std::set<std::string>& held,
                          const std::vector<std::string>& paths);
    // The name of a new bank asked in the text-input popup; `validate` makes
    // the bank (true) or says why it cannot (false: the popup stays open
    // with that message). False without a text-input popup.
    bool AskNewBankName(std::function<bool(const std::string& name, std::string& message)> validate);
    void UpdateScreenReaderTexts(const std::string& context, bool force);
    // The base's title update (selection changes, drag starts, focus): the
    // selected preset's name, with ", liked" for a liked one. Without a
    // selection the status line that the list or the browser set stays.
    void UpdateAccessibleTitle() override;
    // The status line a screen reader reads on the list: what the list shows
    // (a bank, a tag; may be empty) and how many presets were found.
    void SetStatusText(const std::string& context, int count);
    const std::string& GetStatusText() const { return mStatusText; }

    // ---- ISRows ----
    void OnRowsChanged() override;

    // ---- ResultList ----
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void HandleRowAction(int action, int row, int x, juce::ModifierKeys mods) override;
    bool IsRowEnabled(int row) const override { return (void)row, true; }
    int GetColumnTextWidth(int column) const override;
    void StartRowDrag(juce::DragAndDropContainer* container, const juce::Image& image,
                      juce::Point<int> offset) override;

    // ---- IPresetDragSource ----
    std::string GetFirstPresetPath() override;
    std::vector<std::pair<PresetData, std::string>> GetDraggedPresets() override;
    int GetDraggedPresetCount() override { return static_cast<int>(GetSelection().size()); }

    // Registered listeners of the preset kind.
    void AddPresetListener(IListener* listener);
    void RemovePresetListener(IListener* listener);

protected:
    std::string EntryPath(int row) const;

    bool mPlaylistsMenu = true;
    std::string mStatusText;
    int mColumnMode = 2;
    std::unique_ptr<PresetsResultListController> mController;
    IPresetManager* mManager = nullptr;
    int mFeaturedOffset = 40;
    DeclarativeUI::SShared* mShared = nullptr;
    std::vector<IListener*> mPresetListeners;

    boost::signals2::signal<void()> mStartDraggingPreset;
    boost::signals2::signal<void(int)> mStartDraggingPresetList;
    boost::signals2::signal<void()> mPresetDropped;
    boost::signals2::signal<void()> mOpenRecommendation;
    boost::signals2::signal<void()> mEscapePressed;
    boost::signals2::signal<void()> mCreateNewPlaylist;
    boost::signals2::signal<void(const std::string&)> mNbPresetsChanged;
    // Menu actions run after the menu closed: they check the list still lives.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// The list the GUI description makes ("presetbrowserresultlist").
class PresetBrowserResultList : public PresetsResultList
{
public:
    using PresetsResultList::PresetsResultList;
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    // After a search: the list shows and takes the keyboard focus.
    void ShowAndFocus();
};

class PresetsResultListHeader : public ResultListHeader
{
public:
    class IListener : public ResultListHeader::IListener
    {
    public:
        virtual void FavoritesToggled(bool on, bool byUser) { (void)on, (void)byUser; }
        virtual void FeaturedToggled(bool on, bool byUser) { (void)on, (void)byUser; }
    };

    PresetsResultListHeader(const std::string& name, const ResultList::Attributes& attributes, bool twoColumns);
    ~PresetsResultListHeader() override;

    // "<n> preset(s)" on "NumSelectedText", "Show results (<n>)" on
    // "NumSelectedShowResultsText".
    void SetResultCounts(int selectedCount, int resultCount);
    const std::string& GetCountText() const { return mCountText; }
    // Columns 0 and 1 back to their first titles; the third column to the
    // title given (-1: unchanged), the listeners told.
    void ResetColumns(int column2Title);
    void ResetSortColumns(int column) { (void)column, SetSortColumn(0); }
    void NotifyFavoritesToggled(bool on, bool byUser);
    void NotifyFeaturedToggled(bool on, bool byUser);
    void AddHeaderListener(IListener* listener);
    void RemoveHeaderListener(IListener* listener);
    bool HasTwoColumns() const { return mTwoColumns; }
    Button* GetFavoritesButton() const { return mFavoritesButton; }
    Button* GetFeaturedButton() const { return mFeaturedButton; }
    Button* GetRandomButton() const { return mRandomButton; }
    void SetFeaturedOffset(int offset) { mFeaturedOffset = offset; }

    // Throws CException for a missing favorites or featured button.
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    using ResultListHeader::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

protected:
    bool mTwoColumns = false;
    int mFeaturedOffset = 40;
    Button* mFavoritesButton = nullptr;
    Button* mFeaturedButton = nullptr;
    Button* mRandomButton = nullptr;
    std::string mCountText;
    std::vector<IListener*> mHeaderListeners;
    boost::signals2::signal<void(const std::string&)> mNumSelectedText;
    boost::signals2::signal<void(const std::string&)> mNumSelectedShowResultsText;
};

// The header the GUI description makes ("presetbrowserresultlistheader").
class PresetBrowserResultListHeader : public PresetsResultListHeader
{
public:
    using PresetsResultListHeader::PresetsResultListHeader;
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
};

}  // namespace Korvane::JuceKorvaneLib
