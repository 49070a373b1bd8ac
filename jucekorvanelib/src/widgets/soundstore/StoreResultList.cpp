/*
 * Holds the preset rows of the selected pack and lays out the list and its header. New rows enter
 * through SetRows, which replaces the old ones and announces the change with "ListChanged". List
 * and header take their columns from one table, so titles and cells stay lined up.
 */
#include "jucekorvanelib/widgets/soundstore/StoreResultList.h"

#include <utility>

namespace Korvane::JuceKorvaneLib {

namespace {

struct ColumnLook
{
    const char* name;
    float width;
    float inset;
};
// Widths are shares of the row and add up to 1: 0.28 + 3 * 0.24. The order must match the column
// numbers in GetCellText, since the header's column index is also what the sort uses.
constexpr ColumnLook kColumns[] = {
    {"Name", 0.28f, 0.005f},
    {"Designer", 0.24f, 0.0f},
    {"Instrument", 0.24f, 0.0f},
    {"Type", 0.24f, 0.0f},
};
constexpr int kLeftCentred = juce::Justification::centredLeft;

} // namespace

std::string StoreResultListRow::GetCellText(int column) const
{
    switch (column)
    {
    case 0: return presetName;
    case 1: return soundDesigner;
    case 2: return instrumentName;
    case 3: return typeName;
    // The pack name has a cell text, although the list sets up four columns, 0 to 3.
    case 4: return packName;
    default: return {};
    }
}

DeclarativeUI::SmartComponent* StoreResultList::Create(const XmlNode* node, const std::string& name,
                                                       DeclarativeUI::SShared& shared)
{
    return new StoreResultList(name, GetResultListAttributes(node, name, shared));
}

StoreResultList::StoreResultList(const std::string& name, const Attributes& attributes)
    : ResultList(name, attributes, nullptr)
{
    // One empty row until the store fills the list.
    mRows.emplace_back();
    // The list serves as its own row model, reading from mRows.
    SetRowModel(this);
    SetMultipleSelection(false);
    SetDeleteKeyEnabled(false);
    std::vector<Column>& columns = GetColumns();
    columns.clear();
    for (const ColumnLook& look : kColumns)
    {
        Column c;
        c.widthRatio = look.width;
        c.textInsetRatio = look.inset;
        c.justification = kLeftCentred;
        columns.push_back(c);
    }
}

StoreResultList::~StoreResultList() = default;

void StoreResultList::SetRows(std::vector<StoreResultListRow> rows)
{
    mRows = std::move(rows);
    OnRowsChanged();
}

// Returns a copy, so the caller's row stays valid after the next SetRows. An index outside the
// list, such as -1 for no selection, gives a default row.
StoreResultListRow StoreResultList::GetRow(int index) const
{
    if (index < 0 || index >= SRows::GetNumRows())
        return {};
    return mRows[static_cast<size_t>(index)];
}

// The same flag decides in SoundStore::OnRowAction whether a click auditions the preset.
bool StoreResultList::IsRowEnabled(int row) const
{
    return row >= 0 && row < SRows::GetNumRows() && mRows[static_cast<size_t>(row)].allowed;
}

void StoreResultList::OnRowsChanged()
{
    // The hovered index belongs to the old rows and could lie past the end of a shorter new list,
    // so it is dropped before anything is laid out or painted.
    SetHoveredRow(-1);
    UpdateChildrenBounds();
    repaint();
    // Raised before the signal goes out, so a handler of "ListChanged" already sees the new count.
    ++mListChangedCount;
    Emit<void()>("ListChanged");
}

DeclarativeUI::SmartComponent* StoreResultListHeader::Create(const XmlNode* node, const std::string& name,
                                                             DeclarativeUI::SShared& shared)
{
    return new StoreResultListHeader(name, ResultList::GetResultListAttributes(node, name, shared));
}

StoreResultListHeader::StoreResultListHeader(const std::string& name, const ResultList::Attributes& attributes)
    : ResultListHeader(name, attributes)
{
    SetTitleText({});
    std::vector<Column>& columns = GetColumns();
    // One column more than the table has: the loop fills 0 to 3, and index 4 is set by hand after
    // it.
    columns.assign(5, Column{});
    for (size_t i = 0; i < std::size(kColumns); ++i)
    {
        columns[i].title = kColumns[i].name;
        columns[i].choices = {kColumns[i].name};
        columns[i].widthRatio = kColumns[i].width;
        columns[i].textInsetRatio = kColumns[i].inset;
        columns[i].justification = kLeftCentred;
    }
    // The fifth column keeps the header's defaults and starts where the
    // named ones end.
    columns[4].widthRatio = 0.5f;
    columns[4].justification = kLeftCentred;
}

StoreResultListHeader::~StoreResultListHeader() = default;

} // namespace Korvane::JuceKorvaneLib
