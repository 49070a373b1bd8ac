#pragma once
// The scrolling list of result rows that lists of the editor derive from: a
// multi-column table drawn row by row from a row model that it reads and
// never owns, with hover and selection highlighting, selection with the
// mouse (Ctrl toggles, Shift selects a range) and the arrow keys, double
// clicks and right clicks, scrolling of the enclosing viewport so that the
// selection stays in view, horizontal scrolling of texts that do not fit the
// hovered row and dragging of the selected rows. Derived lists supply the
// rows and the columns, set the switches that have no attribute and hear the
// list through its listeners and its hooks.
//
// Timers read DeclarativeUI::ActionClock: timer 0 delays a single click by
// 400 ms (click mode 1) so that a double click can cancel it, timer 1 steps
// the text scrolling every 30 ms.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

// The rows of a result list.
class ISRows
{
public:
    virtual ~ISRows() = default;
    virtual int GetNumRows() const = 0;
    // Empty for a row or a column out of range.
    virtual std::string GetCellText(int row, int column) const = 0;
    // The list of the rows refreshes itself after the rows changed.
    virtual void OnRowsChanged() {}
};

// The rows kept as a vector of records; a record gives the text of a column
// with GetCellText(column).
template <class Row>
class SRows : public ISRows
{
public:
    int GetNumRows() const override { return static_cast<int>(mRows.size()); }
    std::string GetCellText(int row, int column) const override
    {
        if (row < 0 || row >= GetNumRows())
            return {};
        return mRows[static_cast<std::size_t>(row)].GetCellText(column);
    }

protected:
    std::vector<Row> mRows;
};

// Lays columns out left to right across a width with an inset on both sides
// (a fraction of the width): each column takes its width ratio of the
// content width, cut where the content ends (ratios that add up to more
// than the whole would put a column's right part, and a title aligned to
// its right, out of sight), and its text starts its text inset ratio of the
// content width after the column's left edge. The list and its header
// share it.
template <class ColumnT>
void LayOutResultColumns(std::vector<ColumnT>& columns, int width, float paddingX)
{
    const int p = static_cast<int>(static_cast<float>(width) * paddingX);
    const int c = width - 2 * p;
    int x = p;
    for (ColumnT& column : columns) {
        const int inset = static_cast<int>(static_cast<float>(c) * column.textInsetRatio);
        column.width = std::max(0, std::min(static_cast<int>(static_cast<float>(c) * column.widthRatio), p + c - x));
        column.x = x;
        column.textX = x + inset;
        column.textWidth = std::max(0, column.width - inset);
        x += column.width;
    }
}

class ResultList : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    // The look of a list and of its header, read from the element (and its
    // predefined style).
    struct Attributes
    {
        juce::Colour titleColour;
        juce::Colour headerColour;
        juce::Colour barColour;
        std::string font;
        std::string titleFont;
        float titleFontSize = 0.0f;
        float fontSize = 0.0f;
        float scrollbarWidth = 0.0f;
        float rowHeight = 0.0f;
        float paddingX = 0.0f;
        juce::Colour bgHoverColour;
        juce::Colour bgActiveColour;
        juce::Colour textHoverColour;
        juce::Colour textActiveColour;
        juce::Colour textGreyColour;
        std::string nonClickableIcon;
        bool displayTitle = true;
    };

    struct Column
    {
        float widthRatio = 1.0f;
        float textInsetRatio = 0.0f;
        int justification = juce::Justification::centredLeft;
        int width = 0;
        int x = 0;
        int textX = 0;
        int textWidth = 0;
        bool operator==(const Column& o) const
        {
            return widthRatio == o.widthRatio && textInsetRatio == o.textInsetRatio &&
                   justification == o.justification && width == o.width && x == o.x && textX == o.textX &&
                   textWidth == o.textWidth;
        }
    };

    // What a row action was.
    enum RowAction
    {
        kDoubleClick = 0,
        kClick = 1,
        kRightClick = 2,
    };

    // Observers of the list; every callback does nothing unless overridden.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnRowAction(int row, int action) { (void)row, (void)action; }
        virtual void OnDeleteRequested(const std::vector<int>& rows) { (void)rows; }
        // Raised by derived lists only (NotifyRowEvent).
        virtual void OnRowEvent(int a, int b, bool flag) { (void)a, (void)b, (void)flag; }
        virtual void OnSelectionChanged(const std::vector<int>& rows) { (void)rows; }
        // -1 when the mouse leaves the rows.
        virtual void OnHoveredRowChanged(int row) { (void)row; }
    };

    // The accessibility handler: the base component's, as a list item.
    class ResultListAH;

    static constexpr int kTimerDelayedClick = 0;
    static constexpr int kTimerTextScroll = 1;
    static constexpr int kDoubleClickMs = 400;
    static constexpr int kMaxDragImageRows = 25;

    // Throws CException for a missing required attribute.
    static Attributes GetResultListAttributes(const XmlNode* node, const std::string& title,
                                              DeclarativeUI::SShared& shared);

    // `firstRowFont` draws row 0 when not empty.
    ResultList(const std::string& name, const Attributes& attributes, ISRows* rows,
               const std::string& firstRowFont = {});
    ~ResultList() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    using DeclarativeUI::SmartComponent::AddListener;
    using DeclarativeUI::SmartComponent::RemoveListener;

    // ---- SmartComponent ----
    // The font size becomes a fraction of the width; painting starts.
    void UpdateAfterChildrenLoading() override;
    // Finds the enclosing viewport.
    void InitAfterAllGUILoaded() override;
    void parentHierarchyChanged() override;
    // Height from the rows, scroll to the first selected row (unless the
    // scroll position is kept), columns.
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- juce::MultiTimer ----
    void timerCallback(int timerID) override;

    // ---- hooks of derived lists ----
    // Action 0 (double click), 1 (click) or 2 (right click) on a row.
    virtual void HandleRowAction(int action, int row, int x, juce::ModifierKeys mods);
    // A disabled row is drawn faded and cannot be activated or selected by
    // a click; every row is enabled in the base.
    virtual bool IsRowEnabled(int row) const;
    // Each tells every listener, in the order of the set.
    virtual void NotifyDeleteRequested(const std::vector<int>& rows);
    virtual void NotifyRowEvent(int a, int b, bool flag);
    virtual void NotifyRowAction(int row, int action);
    // Tells every listener the selected rows; derived lists that act on the
    // selection override it (and call it).
    virtual void NotifySelectionChanged(const std::vector<int>& rows);
    virtual void NotifyHoveredRowChanged(int row);
    // The selection becomes `rows` (rows outside the model left out) and
    // the listeners hear it. With scroll, an empty selection scrolls to row
    // 0 and a single row that differs from the current selection to itself.
    virtual void SetSelection(const std::vector<int>& rows, bool scroll);
    // The row drawn with the hover colours besides the hovered one; scrolled
    // to when not negative.
    virtual void SetCurrentRow(int row);
    // The accessibility title becomes the texts of the last selected row.
    virtual void UpdateAccessibleTitle();
    // The text width of a column; 0 for a column out of range.
    virtual int GetColumnTextWidth(int column) const;
    // The colours of a row's first column and of the others, before its
    // texts are drawn; unchanged in the base.
    virtual void AdjustRowColours(juce::Colour& first, juce::Colour& others, int row);
    // Height: row height x max(rows + extra rows, 1).
    virtual void FitHeightToRows();
    // An integer that a derived list may answer for its owner; 128 in the
    // base, which never asks it itself.
    virtual int IntegerQuery() const;
    // Starts the drag of mDraggedRows; nothing in the base.
    virtual void StartRowDrag(juce::DragAndDropContainer* container, const juce::Image& image,
                              juce::Point<int> offset);

    // ---- rows and geometry ----
    // -1 outside the rows and the extra rows.
    int RowAt(int y) const;
    // The top of a row; 0 outside the rows and the extra rows.
    int RowTop(int row) const;
    int GetRowHeight() const;
    int GetNumRows() const { return mRowModel != nullptr ? mRowModel->GetNumRows() : 0; }
    // Through the zoomable view: the row ends at least three rows away from
    // the visible edges.
    void ScrollToRow(int row);
    // The visible rows, from the first to the last (exclusive); all rows
    // without a zoomable view.
    int FirstVisibleRow() const;
    int LastVisibleRow() const;

    // ---- selection ----
    void AddToSelection(int row);
    void RemoveFromSelection(int row);
    // Every row from the last selected one to `row`, ascending.
    void SelectRange(int row);
    void SelectFirstRowAndFocus();
    // Replaces the selection without telling anyone and without scrolling
    // (lists that mirror a model which already knows its current row).
    void SetSelection(const std::vector<int>& rows);
    const std::vector<int>& GetSelection() const { return mSelection; }
    // The row selected last while it stays selected; -1 when there is none,
    // also when that row was taken out of a selection that keeps others.
    int GetSelectedRow() const { return mSelectedRow; }
    int GetHoveredRow() const { return mHoveredRow; }
    void SetHoveredRow(int row);
    int GetCurrentRow() const { return mCurrentRow; }
    int GetLastClickedRow() const { return mLastClickedRow; }

    // ---- configuration ----
    std::vector<Column>& GetColumns() { return mColumns; }
    const std::vector<Column>& GetColumns() const { return mColumns; }
    void SetExtraRows(int n) { mExtraRows = n; }
    int GetExtraRows() const { return mExtraRows; }
    // No ellipsis on any column (also the first).
    void SetNoEllipsis(bool on) { mNoEllipsis = on; }
    // 1: a single click waits 400 ms for a possible double click.
    void SetClickMode(int mode) { mClickMode = mode; }
    void SetMultipleSelection(bool on) { mMultipleSelection = on; }
    void SetSelectionLocked(bool on) { mSelectionLocked = on; }
    void SetDeleteKeyEnabled(bool on) { mDeleteKeyEnabled = on; }
    void SetKeepScrollPosition(bool on) { mKeepScrollPosition = on; }
    void SetTextScrolling(bool on) { mTextScrolling = on; }
    void SetRightClickActions(bool on) { mRightClickActions = on; }
    void SetDragEnabled(bool on) { mDragEnabled = on; }
    bool IsReady() const { return mReady; }
    bool IsLayingOut() const { return mLayingOut; }
    bool IsDragging() const { return mDragging; }
    const std::vector<int>& GetDraggedRows() const { return mDraggedRows; }
    // The viewport that shows this list (its viewed component); null when none.
    juce::Viewport* GetViewport() const;
    // The zoomable view whose attached component is this list; null when none.
    ZoomableComponent* GetZoomableView() const { return mZoomableView.getComponent(); }
    const Attributes& GetAttributes() const { return mAttributes; }
    // The font of the rows at the list's point height.
    juce::Font GetRowFont() const;
    // Emits "ListChanged".
    void NotifyListChanged() { mListChanged(); }

    // ---- text scrolling, read by tests ----
    int GetScrollingRow() const { return mScrollingRow; }
    int GetScrollOverflow() const { return mScrollOverflow; }
    double GetScrollDurationMs() const { return mScrollDurationMs; }
    const std::vector<int>& GetScrollOffsets() const { return mScrollOffsets; }

    // Rows painted since the last reset, and how many of them were drawn
    // afresh (the others were copied from the image of their last look).
    int64_t GetPaintedRowCount() const { return mPaintedRows; }
    int64_t GetRenderedRowCount() const { return mRenderedRows; }
    void ResetPaintedRowCount() { mPaintedRows = mRenderedRows = 0; }

    // The drag image of the dragged rows and where it hangs from the mouse.
    juce::Image MakeDragImage(juce::Point<int> mouseDown, juce::Point<int>& offset) const;

protected:
    // A derived list that is its own row model hands itself over once built.
    void SetRowModel(ISRows* rows);
    // Lays out with the guard set (a layout asked for while one runs waits
    // for that one).
    void LayOutGuarded();

private:
    // How a row is drawn: what its image was made from.
    struct RowLook
    {
        juce::Colour strip = juce::Colours::transparentBlack;  // transparent: no strip
        juce::Colour first;
        juce::Colour others;
        bool enabled = true;
        std::vector<std::string> texts;
        std::vector<int> offsets;
        bool operator==(const RowLook& o) const;
    };
    struct CachedRow
    {
        juce::Image image;
        int width = 0;
        int height = 0;
        float scale = 0.0f;
        juce::Colour background;
        juce::Colour separator;
        float points = 0.0f;
        std::vector<Column> columns;
        RowLook look;
    };
    static constexpr int kKeptRowImages = 16;

    struct PendingClick
    {
        int row = -1;
        int x = 0;
        juce::ModifierKeys mods;
    };

    bool IsSelected(int row) const;
    void ClearSelectionForClick();
    void StartTextScrolling();
    void StopTextScrolling();
    void TextScrollTick();
    void RepaintRow(int row);
    void AutoScrollTo(int row, int speed);
    void FindZoomableView();
    int64_t NowMs() const;
    RowLook LookOf(int row, juce::Colour textColour);
    void DrawRowTexts(juce::Graphics& g, int row, int h, const juce::Font& font, const RowLook& look);

    std::set<IListener*> mListeners;
    ISRows* mRowModel{};
    bool mReady = false;
    bool mLayingOut = false;
    int64_t mLastMouseUpMs = INT64_MIN / 2;
    int mLastClickedRow = -1;
    int mClickMode = 0;
    PendingClick mPendingClick;
    int64_t mPendingClickDueNs = 0;
    // The colours, the list font, the row height, the inset and the icon
    // text of rows that cannot be clicked.
    Attributes mAttributes;
    std::string mFirstRowFont;
    float mFontFraction = 0.0f;
    bool mMultipleSelection = true;
    bool mSelectionLocked = false;
    bool mDeleteKeyEnabled = true;
    std::vector<int> mSelection;
    int mSelectedRow = -1;
    int mHoveredRow = -1;
    int mCurrentRow = -1;
    int mExtraRows = 1;
    bool mNoEllipsis = false;
    std::vector<Column> mColumns;
    bool mKeepScrollPosition = false;
    bool mTextScrolling = false;
    double mScrollPauseMs = 500.0;
    double mScrollTickMs = 30.0;
    double mScrollMsPerPixel = 20.0;
    double mScrollDurationMs = 0.0;
    int mScrollOverflow = 0;
    int mScrollingRow = -1;
    double mScrollElapsedMs = 0.0;
    int64_t mNextScrollTickNs = 0;
    std::vector<int> mScrollOffsets;
    std::vector<int> mColumnOverflows;
    juce::Component::SafePointer<ZoomableComponent> mZoomableView;
    bool mRightClickActions = false;
    bool mDragging = false;
    bool mDragEnabled = false;

protected:
    std::vector<int> mDraggedRows;

private:
    int64_t mPaintedRows = 0;
    int64_t mRenderedRows = 0;
    std::map<int, CachedRow> mRowImages;
    boost::signals2::signal<void()> mListChanged;
    std::unique_ptr<boost::signals2::signal<void()>> mListDoubleClicked;
};

}  // namespace Korvane::JuceKorvaneLib
