/*
 * Keeps a grid of source-by-destination cells in step with the amounts that back them, which are
 * either fixed amounts or assignable columns. Sync copies amounts into the cells, while
 * OnCellEdited carries a cell edit back to its amount, takes a free column if needed, and then
 * syncs again. UpdateViewFromModel decides which way a change travels. Both directions write
 * parameters, so mWriting marks the object's own writes and keeps them from being handled as new
 * edits.
 */
#include "ui/QuirvelMatrixCells.h"

#include <cmath>
#include <utility>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kCellsSource = "QuirvelMatrixCells";
// The neutral amount; a cell with nothing behind it shows this value.
constexpr float kCellCentre = 0.5f;
// Each source has four fixed amounts in a row, however many fixed destinations are configured.
// Source 2 with fixed index 1 is at offset 2 * 4 + 1 = 9.
constexpr uint32_t kCellFixedStride = 4;

bool SameAmount(float a, float b)
{
    return std::abs(a - b) < 1e-6f;
}

}  // namespace

QuirvelMatrixCells* QuirvelMatrixCells::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    // The order matters: ids[0] to ids[3] are assigned to the layout by position below.
    list.expectedNames = {"first-cell", "first-fixed-amount", "first-assign-amount", "first-column"};
    const std::vector<int> ids = DeclarativeUI::OrderParamIdsByExpectedNames(list, 4, name);
    for (int id : ids)
        if (id == -1)
            throw CException(name + ": Missing required parameter .", kCellsSource, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    Layout layout;
    layout.nbSrc = GetRequiredAttributeValue<uint32_t>("nb-src", node, style, constants, name, 255);
    layout.nbDest = GetRequiredAttributeValue<uint32_t>("nb-dest", node, style, constants, name, 4096);
    layout.nbColumns = GetRequiredAttributeValue<uint32_t>("nb-columns", node, style, constants, name, 255);
    std::vector<std::string> fixed;
    DeclarativeUI::GetStringListAttribute(shared, fixed, "fixed-dests", node, style, ", ");
    for (const std::string& text : fixed) {
        // Throws a standard exception when the text does not start with a number.
        const unsigned long d = std::stoul(text);
        if (d >= layout.nbDest)
            throw CException(name + ": fixed destination " + text + " out of range", kCellsSource, __LINE__);
        layout.fixedDests.push_back(static_cast<uint32_t>(d));
    }
    // A fifth fixed destination would use the offsets of the next source's amounts.
    if (layout.fixedDests.size() > kCellFixedStride)
        throw CException(name + ": more fixed destinations than fixed columns", kCellsSource, __LINE__);
    layout.firstCell = ids[0];
    layout.firstFixed = ids[1];
    layout.firstAssign = ids[2];
    layout.firstColumn = ids[3];
    return new QuirvelMatrixCells(name, shared.mControllerGenerator, std::move(layout));
}

// Lists the four consecutive id ranges the object listens to. With 2 sources, 3 destinations and 2
// columns that is 6 + 8 + 4 + 2 = 20 ids.
std::vector<int> QuirvelMatrixCells::Ids(const Layout& layout)
{
    std::vector<int> ids;
    for (uint32_t k = 0; k < layout.nbSrc * layout.nbDest; ++k)
        ids.push_back(layout.firstCell + static_cast<int>(k));
    for (uint32_t k = 0; k < layout.nbSrc * kCellFixedStride; ++k)
        ids.push_back(layout.firstFixed + static_cast<int>(k));
    for (uint32_t k = 0; k < layout.nbSrc * layout.nbColumns; ++k)
        ids.push_back(layout.firstAssign + static_cast<int>(k));
    for (uint32_t c = 0; c < layout.nbColumns; ++c)
        ids.push_back(layout.firstColumn + static_cast<int>(c));
    return ids;
}

// The base class reads layout through Ids before the member initialiser moves it away. mTakenFor
// is sized from mLayout, so mLayout has to be declared before it.
QuirvelMatrixCells::QuirvelMatrixCells(const std::string& name,
                                       DeclarativeUI::IParameterControllerGenerator* generator, Layout layout)
    : SmartComponent(name), IViewControlled(generator, Ids(layout), this), mLayout(std::move(layout)),
      mTakenFor(mLayout.nbColumns, -1)
{
    setInterceptsMouseClicks(false, false);
    RegisterSignal<void()>("Synced", &mSynced);
    Sync();
}

void QuirvelMatrixCells::InitAsynchronouslyAtTheEnd()
{
    Sync();
    // Raised after Sync, so listeners find the cells already up to date.
    mSynced();
}

int QuirvelMatrixCells::CellId(uint32_t source, uint32_t destination) const
{
    if (source >= mLayout.nbSrc || destination >= mLayout.nbDest)
        return -1;
    // The source varies fastest here: with 8 sources, source 3 and destination 2 give offset 19.
    // AssignId is laid out the other way, with the column varying fastest.
    return mLayout.firstCell + static_cast<int>(source + mLayout.nbSrc * destination);
}

int QuirvelMatrixCells::AssignId(uint32_t source, uint32_t column) const
{
    return mLayout.firstAssign + static_cast<int>(source * mLayout.nbColumns + column);
}

float QuirvelMatrixCells::Value(int id)
{
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    return c != nullptr ? c->GetValue() : kCellCentre;
}

void QuirvelMatrixCells::Write(int id, float value)
{
    // Skipping equal values avoids needless notifications and ends the cycle of cells and amounts
    // updating each other.
    if (SameAmount(Value(id), value))
        return;
    // The previous flag is restored instead of cleared, so a nested Write does not end the
    // protection of the outer one.
    const bool writing = std::exchange(mWriting, true);
    SetParamValue(id, value, false);
    mWriting = writing;
}

int QuirvelMatrixCells::ColumnIndex(uint32_t column)
{
    DeclarativeUI::IParameterController* c = GetParameterController(mLayout.firstColumn + static_cast<int>(column));
    if (c == nullptr || c->GetNbValues() < 2)
        return 0;
    // Turns the normalised value into a destination index: 0.75 with 5 values gives 3, and
    // WriteColumn stores 3 / 4 again. Index 0 means the column has no destination.
    return static_cast<int>(std::lround(c->GetValue() * static_cast<float>(c->GetNbValues() - 1)));
}

void QuirvelMatrixCells::WriteColumn(uint32_t column, uint32_t destination)
{
    const int id = mLayout.firstColumn + static_cast<int>(column);
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    if (c == nullptr || c->GetNbValues() < 2)
        return;
    Write(id, static_cast<float>(destination) / static_cast<float>(c->GetNbValues() - 1));
}

// Finds the amount behind a cell: a fixed one first, otherwise the first column assigned to the
// destination. Returns -1 when there is none.
int QuirvelMatrixCells::TargetId(uint32_t source, uint32_t destination)
{
    if (source >= mLayout.nbSrc || destination >= mLayout.nbDest)
        return -1;
    for (std::size_t f = 0; f < mLayout.fixedDests.size(); ++f)
        if (mLayout.fixedDests[f] == destination)
            return mLayout.firstFixed + static_cast<int>(source * kCellFixedStride + f);
    if (destination == 0)
        return -1;  // the column destination "None"
    for (uint32_t c = 0; c < mLayout.nbColumns; ++c)
        if (ColumnIndex(c) == static_cast<int>(destination))
            return AssignId(source, c);
    return -1;
}

bool QuirvelMatrixCells::ColumnIsCentred(uint32_t column)
{
    for (uint32_t s = 0; s < mLayout.nbSrc; ++s)
        if (!SameAmount(Value(AssignId(s, column)), kCellCentre))
            return false;
    return true;
}

// Prefers an unassigned column whose amounts are all centred, then the first unassigned one even
// if it holds old amounts. Returns -1 when each column has a destination.
int QuirvelMatrixCells::FreeColumn()
{
    int unassigned = -1;
    for (uint32_t c = 0; c < mLayout.nbColumns; ++c) {
        if (ColumnIndex(c) != 0)
            continue;
        if (ColumnIsCentred(c))
            return static_cast<int>(c);
        if (unassigned == -1)
            unassigned = static_cast<int>(c);
    }
    return unassigned;
}

void QuirvelMatrixCells::Sync()
{
    mSyncPending = false;
    // The column each destination reads, the first that holds it.
    std::vector<int> columnOf(mLayout.nbDest, -1);
    // Counting down lets the lowest column win when several hold the same destination, which
    // matches the search in TargetId. If columns 1 and 4 both hold 6, column 1 is kept.
    for (uint32_t c = mLayout.nbColumns; c-- > 0;) {
        const int d = ColumnIndex(c);
        if (d > 0 && d < static_cast<int>(mLayout.nbDest))
            columnOf[static_cast<std::size_t>(d)] = static_cast<int>(c);
    }
    for (uint32_t d = 0; d < mLayout.nbDest; ++d) {
        int fixed = -1;
        for (std::size_t f = 0; f < mLayout.fixedDests.size(); ++f)
            if (mLayout.fixedDests[f] == d)
                fixed = static_cast<int>(f);
        for (uint32_t s = 0; s < mLayout.nbSrc; ++s) {
            int target = -1;
            if (fixed != -1)
                target = mLayout.firstFixed + static_cast<int>(s * kCellFixedStride) + fixed;
            else if (d != 0 && columnOf[d] != -1)
                target = AssignId(s, static_cast<uint32_t>(columnOf[d]));
            Write(CellId(s, d), target == -1 ? kCellCentre : Value(target));
        }
    }
}

void QuirvelMatrixCells::OnCellEdited(uint32_t source, uint32_t destination)
{
    const float value = Value(CellId(source, destination));
    int target = TargetId(source, destination);
    // A centred cell needs no amount, so only a real value takes a column.
    if (target == -1 && !SameAmount(value, kCellCentre) && destination != 0) {
        const int free = FreeColumn();
        if (free != -1) {
            const auto c = static_cast<uint32_t>(free);
            // Amounts left in a column without destination must not move
            // the new one.
            for (uint32_t s = 0; s < mLayout.nbSrc; ++s)
                Write(AssignId(s, c), kCellCentre);
            // Comes after the amounts are centred, so the destination is never connected to old
            // values.
            WriteColumn(c, destination);
            // Remembers that the column was taken by an edit. Columns assigned in another way are
            // not recorded here and so are not released below.
            mTakenFor[c] = static_cast<int>(destination);
            target = AssignId(source, c);
        }
    }
    // Must come before the release loop: a column just taken is still centred and would be given
    // up at once.
    if (target != -1)
        Write(target, value);
    // Releases taken columns that are no longer needed. A cell set to 0.7 takes a column; setting
    // it back to 0.5 centres that column and frees it, unless another source still uses it. If the
    // column has meanwhile been given another destination, only the record is dropped.
    for (uint32_t c = 0; c < mLayout.nbColumns; ++c)
        if (mTakenFor[c] != -1 && (ColumnIndex(c) != mTakenFor[c] || ColumnIsCentred(c))) {
            if (ColumnIndex(c) == mTakenFor[c])
                WriteColumn(c, 0);
            mTakenFor[c] = -1;
        }
    // A cell without any column to take goes back to the centre.
    Sync();
}

void QuirvelMatrixCells::UpdateViewFromModel(int paramId)
{
    if (mWriting || paramId == -1)
        return;
    const int cell = paramId - mLayout.firstCell;
    if (cell >= 0 && cell < static_cast<int>(mLayout.nbSrc * mLayout.nbDest)) {
        // An edit reads the other cells as the matrix stands, and keeps its
        // own value.
        if (mSyncPending) {
            const float edited = Value(paramId);
            Sync();
            Write(paramId, edited);
        }
        const auto k = static_cast<uint32_t>(cell);
        // The inverse of CellId: with 8 sources, cell 19 is source 3 and destination 2.
        OnCellEdited(k % mLayout.nbSrc, k / mLayout.nbSrc);
        return;
    }
    // A batch changes many parameters in a row, so the work is put off to a single asynchronous
    // Sync.
    if (GetParameterController(paramId)->IsChangeBatch()) {
        mSyncPending = true;
        triggerAsyncUpdate();
        return;
    }
    Sync();
}

void QuirvelMatrixCells::handleAsyncUpdate()
{
    // A cell edit may already have run Sync since the update was triggered, which clears the flag.
    if (mSyncPending)
        Sync();
}

}  // namespace Korvane::JuceKorvaneLib
