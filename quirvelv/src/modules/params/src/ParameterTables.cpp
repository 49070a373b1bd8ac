/*
 * Turns the row descriptions into ModuleParam tables that are built on first access and then
 * handed out by constant reference. Nine accessors go through BuildTable and return a vector in
 * row order, while the product table is a fixed group of six parameters built by index.
 * PrepareParameterTables touches all ten up front, so the allocations and a possible exception
 * happen there and later accessor calls just return the finished table.
 */
#include "params/ParameterTables.h"

#include <exception>
#include <utility>

namespace Korvane::Processor {

using Korvane::dsp::ModuleParam;

// The shape decides which row fields are read: a stepped row uses count and start, a bipolar or
// mapped row uses mapping kind, limits and curve, and a raw row uses its name alone.
ModuleParam MakeModuleParam(const ParamRow& row)
{
    switch (row.shape) {
    case RowShape::Stepped:
        return ModuleParam(row.name, row.count, row.start, 1.0f);
    case RowShape::Bipolar:
    case RowShape::Mapped:
        return ModuleParam(row.name, row.mappingKind, row.min, row.max, row.curve);
    case RowShape::Raw:
        break;
    }
    return ModuleParam(row.name);
}

namespace {

// A failed allocation while building leaves no table behind: the vector
// destroys the rows it already holds and the exception propagates, so the
// function-local static stays unbuilt and the next access tries again.
ParamTable BuildTable(const std::vector<ParamRow>& rows)
{
    ParamTable table;
    table.reserve(rows.size());
    for (const auto& row : rows)
        table.push_back(MakeModuleParam(row));
    return table;
}

ProductParamTable BuildProductTable()
{
    const std::vector<ParamRow> rows = ProductRows();
    // The indexing is unchecked, so ProductRows must yield at least six rows, and their order
    // decides which member each one becomes.
    return ProductParamTable{MakeModuleParam(rows[0]), MakeModuleParam(rows[1]), MakeModuleParam(rows[2]),
                             MakeModuleParam(rows[3]), MakeModuleParam(rows[4]), MakeModuleParam(rows[5])};
}

}  // namespace

const ParamTable& SeqStepTable()
{
    // The language runs this initialiser once even when threads race on the first call; the others
    // wait for it.
    static const ParamTable table = BuildTable(SeqStepRows());
    return table;
}

const ParamTable& SeqAutomTable()
{
    static const ParamTable table = BuildTable(SeqAutomRows());
    return table;
}

const ParamTable& SeqSettingsTable()
{
    static const ParamTable table = BuildTable(SeqSettingsRows());
    return table;
}

const ParamTable& SynthTable()
{
    static const ParamTable table = BuildTable(SynthRows());
    return table;
}

const ParamTable& ShaperTable()
{
    static const ParamTable table = BuildTable(ShaperRows());
    return table;
}

const ParamTable& FxTable()
{
    static const ParamTable table = BuildTable(FxRows());
    return table;
}

const ParamTable& CtrlTable()
{
    static const ParamTable table = BuildTable(CtrlRows());
    return table;
}

const ParamTable& SettingsTable()
{
    static const ParamTable table = BuildTable(SettingsRows());
    return table;
}

const ProductParamTable& ProductTable()
{
    static const ProductParamTable table = BuildProductTable();
    return table;
}

const ParamTable& FeedbackNameTable()
{
    static const ParamTable table = BuildTable(FeedbackNameRows());
    return table;
}

// Returns false if a build throws. Tables finished before that point stay built, so calling again
// repeats just the missing ones. The catch-all is needed because an exception leaving a noexcept
// function would end the program.
bool PrepareParameterTables() noexcept
{
    try {
        SeqStepTable();
        SeqAutomTable();
        SeqSettingsTable();
        SynthTable();
        ShaperTable();
        FxTable();
        CtrlTable();
        SettingsTable();
        ProductTable();
        FeedbackNameTable();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Korvane::Processor
