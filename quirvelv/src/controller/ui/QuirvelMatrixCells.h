#pragma once
// The instrument's modulation matrix seen as one block of cells, one amount
// per source and destination ("first-cell" + source + nb-src x destination),
// as the quick edit's source editor and the source panel address it. The
// instrument keeps its matrix as four fixed columns per source and nine
// assignable columns whose destinations are chosen; this invisible widget
// keeps the editor's cells and those parameters equal both ways:
// - destination d is a column destination (d = 1 .. nb-dest - 1 is item d
//   of the columns' destination list) or, for those named by "fixed-dests",
//   a fixed column (entry f of "fixed-dests" is fixed column f; destination
//   0 is the pitch column, which has no item of its own);
// - a cell reads the amount of its fixed column, else that of the first
//   assignable column holding its destination, else the centre;
// - an edit of a cell writes that amount; a cell leaving the centre with no
//   column gets a free column (destination "None", its amounts back at the
//   centre first), which goes back to "None" once all its amounts return to
//   the centre, unless its destination was chosen in the meantime.
// Once the whole editor is built, the signal "Synced" says that the cells
// hold the matrix, so that their views can show it. While a preset or a state
// is applied, or the host's automation is drained, the values of the batch are
// announced one by one: the cells follow the matrix once, on the next turn of
// the message loop (or before an announced cell is taken as an edit), instead
// of once per announced amount or column.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class QuirvelMatrixCells : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlled,
                           private juce::AsyncUpdater
{
public:
    struct Layout
    {
        uint32_t nbSrc = 7;
        uint32_t nbDest = 0;
        uint32_t nbColumns = 9;
        std::vector<uint32_t> fixedDests;  // destination of each fixed column
        int firstCell = -1;
        int firstFixed = -1;
        int firstAssign = -1;
        int firstColumn = -1;
    };

    static QuirvelMatrixCells* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    QuirvelMatrixCells(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       Layout layout);

    void UpdateViewFromModel(int paramId) override;
    void InitAsynchronouslyAtTheEnd() override;
    // Every cell from the matrix.
    void Sync();

    int CellId(uint32_t source, uint32_t destination) const;
    // The matrix amount a cell stands for; -1 when none.
    int TargetId(uint32_t source, uint32_t destination);
    const Layout& GetLayout() const { return mLayout; }

private:
    static std::vector<int> Ids(const Layout& layout);
    // The sync left for the end of a batch's announcements.
    void handleAsyncUpdate() override;
    float Value(int id);
    void Write(int id, float value);
    int ColumnIndex(uint32_t column);
    void WriteColumn(uint32_t column, uint32_t destination);
    int AssignId(uint32_t source, uint32_t column) const;
    bool ColumnIsCentred(uint32_t column);
    int FreeColumn();
    void OnCellEdited(uint32_t source, uint32_t destination);

    Layout mLayout;
    // The destination a column was given for a cell, -1 when the column was
    // not taken that way.
    std::vector<int> mTakenFor;
    bool mWriting = false;
    bool mSyncPending = false;
    boost::signals2::signal<void()> mSynced;
};

}  // namespace Korvane::JuceKorvaneLib
