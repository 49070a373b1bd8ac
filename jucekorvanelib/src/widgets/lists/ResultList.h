#pragma once
// The scrolling list of result rows that lists of the editor derive from: a
// row model that it reads and never owns, columns laid out across its width,
// the selected rows and the hovered one, extra empty rows after the last one,
// and the enclosing viewport when it sits in one. A click selects one row;
// the derived list hears it through OnSelectionChanged, and may recolour the
// texts of a row before they are drawn.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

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

class ResultList : public DeclarativeUI::SmartComponent
{
public:
    // The look of a list, read from its element (and its predefined style).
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
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnSelectionChanged(const std::vector<int>& rows) = 0;
    };

    // Throws CException for a missing required attribute.
    static Attributes GetResultListAttributes(const XmlNode* node, const std::string& title,
                                              DeclarativeUI::SShared& shared);

    ResultList(const std::string& name, const Attributes& attributes, ISRows* rows);
    ~ResultList() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    using DeclarativeUI::SmartComponent::AddListener;
    using DeclarativeUI::SmartComponent::RemoveListener;

    // ---- SmartComponent ----
    // The font size becomes a fraction of the width; painting starts.
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Tells every listener the selected rows.
    virtual void OnSelectionChanged(const std::vector<int>& rows);
    // The colours of a row's first column and of the others, before its
    // texts are drawn; unchanged in the base.
    virtual void AdjustRowColours(juce::Colour& first, juce::Colour& others, int row);

    // Height: row height x max(rows + extra rows, 1).
    void FitHeightToRows();
    // -1 outside the rows and the extra rows.
    int RowAt(int y) const;
    // The top of a row; 0 outside the rows and the extra rows.
    int GetRowPosition(int row) const;
    int GetRowHeight() const;
    int GetNumRows() const { return mRowModel != nullptr ? mRowModel->GetNumRows() : 0; }

    void SetSelection(const std::vector<int>& rows);
    const std::vector<int>& GetSelection() const { return mSelection; }
    int GetHoveredRow() const { return mHoveredRow; }
    void SetHoveredRow(int row);
    std::vector<Column>& GetColumns() { return mColumns; }
    const std::vector<Column>& GetColumns() const { return mColumns; }
    void SetExtraRows(int n) { mExtraRows = n; }
    int GetExtraRows() const { return mExtraRows; }
    void SetNoEllipsis(bool on) { mNoEllipsis = on; }
    bool IsReady() const { return mReady; }
    bool IsLayingOut() const { return mLayingOut; }
    // The viewport that shows this list (its viewed component); null when none.
    juce::Viewport* GetViewport() const;
    const Attributes& GetAttributes() const { return mAttributes; }
    // The font of the rows at the list's point height.
    juce::Font GetRowFont() const;
    // Emits "ListChanged".
    void NotifyListChanged() { mListChanged(); }

protected:
    // A derived list that is its own row model hands itself over once built.
    void SetRowModel(ISRows* rows);
    // Lays out with the guard set (a layout asked for while one runs waits
    // for that one).
    void LayOutGuarded();

private:
    void LayOutColumns();

    Attributes mAttributes;
    ISRows* mRowModel;
    std::set<IListener*> mListeners;
    bool mReady = false;
    bool mLayingOut = false;
    float mFontFraction = 0.0f;
    std::vector<int> mSelection;
    int mHoveredRow = -1;
    int mExtraRows = 1;
    bool mNoEllipsis = false;
    std::vector<Column> mColumns;
    boost::signals2::signal<void()> mListChanged;
};

}  // namespace Korvane::JuceKorvaneLib
