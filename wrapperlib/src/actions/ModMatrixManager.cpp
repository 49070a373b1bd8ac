/*
 * Folds a grid of GUI amounts into the engine's table of source and destination amounts. Each grid
 * row selects an engine source and each column an engine destination; cells whose row and column
 * select the same pair are added up. Create lays out the cells from XML, and the constructor
 * checks all parameter ids before it registers for changes. Notifications then update the cached
 * selections in mRowSources and mColDests or recompute the amount behind a cell. The sums rely on
 * these caches, so a selection must be stored before any amount that depends on it is computed.
 * After a preset load, OnCurrentPresetChanged rebuilds caches and table together.
 */
#include "wrapperlib/actions/ModMatrixManager.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kModMatrixManagerSource = "wrapperlib/src/actions/ModMatrixManager";
constexpr uint32_t kNoLimit = std::numeric_limits<uint32_t>::max();
// The normalized amount that UpdateEngineAmount gives for a sum of 0: (0 + 1) * 0.5.
constexpr float kNeutral = 0.5f;

uint32_t Count(const XmlNode* node, const char* name, ActionReading::SShared& context)
{
    return JuceKorvaneLib::GetRequiredAttributeValue<uint32_t>(name, node, nullptr, context.mNumericConstants, "",
                                                               kNoLimit);
}

// The parameter named by the element's "param" attribute, taken as written.
uint32_t ParamOf(const XmlNode* node, ActionReading::SShared& context)
{
    const XmlAttribute* a = node->first_attribute("param");
    if (a == nullptr)
        throw CException("[ModMatrixManager] Attribute (param) required not defined in node " +
                             ActionReading::NodeName(node),
                         kModMatrixManagerSource, __LINE__);
    return static_cast<uint32_t>(
        context.GetParamIdFromName(std::string(a->value(), a->value_size()), std::string()));
}

const XmlNode* RequiredChild(const XmlNode* node, const char* name)
{
    const XmlNode* child = node->first_node(name);
    if (child == nullptr)
        throw CException(std::string("[ModMatrixManager] node ") + name + " missing", kModMatrixManagerSource, __LINE__);
    return child;
}

// Two empty selections compare as equal, so callers must check that something is selected before
// they act on a match.
bool SameSelection(const std::optional<uint32_t>& a, const std::optional<uint32_t>& b)
{
    return a == b;
}

} // namespace

namespace ActionUtils {

// Divides the range into n + 1 steps, the first meaning no selection. With n = 4, 0.5 gives 2.5,
// step 2 and index 1; 1.0 gives step 5, which is limited to 4 and yields index 3.
std::optional<uint32_t> DecodeSelector(float value, uint32_t n) noexcept
{
    // Widened before the addition, since n + 1 in 32 bits would wrap to 0 for the highest n.
    const float scaled = value * static_cast<float>(static_cast<uint64_t>(n) + 1);
    // Not a number, or at or below 0: nothing selected.
    if (!(scaled >= 1.0f))
        return std::nullopt;
    const float truncated = std::trunc(scaled);
    const uint32_t k = truncated >= static_cast<float>(n) ? n : static_cast<uint32_t>(truncated);
    // Reached when n is 0: the limit above then brings every step down to 0.
    if (k == 0)
        return std::nullopt;
    return k - 1;
}

} // namespace ActionUtils

std::unique_ptr<ModMatrixManager> ModMatrixManager::Create(const XmlNode* node, IActionController* controller,
                                                           ActionReading::SShared& context)
{
    const uint32_t nbRows = Count(node, "nb-rows", context);
    const uint32_t nbCols = Count(node, "nb-cols", context);
    const uint32_t nbEngineSrc = Count(node, "engine-src", context);
    const uint32_t nbEngineDest = Count(node, "engine-dest", context);

    const XmlNode* firstAmount = RequiredChild(node, "first_amount");
    const XmlNode* firstGuiSrc = RequiredChild(node, "first_gui_src");
    const XmlNode* firstGuiDest = RequiredChild(node, "first_gui_dest");
    const uint32_t firstAmountId = ParamOf(firstAmount, context);
    const uint32_t firstGuiSrcId = ParamOf(firstGuiSrc, context);
    const uint32_t firstGuiDestId = ParamOf(firstGuiDest, context);

    const XmlNode* amounts = node->first_node("gui_amounts");
    if (amounts == nullptr)
        throw CException("[ModMatrixManager] must declare at least one gui_amounts node", kModMatrixManagerSource, __LINE__);

    CellById cellById;
    IdByCell idByCell;
    uint32_t row = 0;
    uint32_t column = 0;
    for (; amounts != nullptr; amounts = amounts->next_sibling("gui_amounts"))
    {
        const uint32_t n = Count(amounts, "nb_amounts", context);
        const uint32_t first = ParamOf(amounts, context);
        // The running position serves as the default, so an element without source_index or
        // dest_index goes on from where the previous one left row and column.
        row = JuceKorvaneLib::GetAttributeValue<uint32_t>("source_index", amounts, nullptr, row,
                                                          context.mNumericConstants, kNoLimit);
        column = JuceKorvaneLib::GetAttributeValue<uint32_t>("dest_index", amounts, nullptr, column,
                                                             context.mNumericConstants, kNoLimit);
        // Consecutive ids fill a row from left to right and wrap into the next. With 4 columns,
        // first id 100 and a start at row 0, column 2, id 100 is cell (0, 2), 101 is (0, 3) and
        // 102 is (1, 0).
        for (uint32_t k = 0; k < n; ++k)
        {
            // Compared in 64 bits, because first + k in 32 bits would wrap to low ids and pass
            // unnoticed.
            if (static_cast<uint64_t>(first) + k > kNoLimit)
                throw CException("[ModMatrixManager] gui_amounts ids beyond the parameter ids", kModMatrixManagerSource, __LINE__);
            const uint32_t id = first + k;
            cellById.emplace(id, Cell{row, column});
            // A cell outside the grid is kept but never read: it gets no key,
            // which a column past the last one would share with a cell of the
            // next row.
            if (row < nbRows && column < nbCols)
                idByCell.emplace(static_cast<uint64_t>(row) * nbCols + column, id);
            if (column + 1 < nbCols)
                ++column;
            else
            {
                column = 0;
                ++row;
            }
        }
        ++row;
    }

    return std::make_unique<ModMatrixManager>(nbRows, nbCols, nbEngineSrc, nbEngineDest, firstAmountId,
                                              firstGuiSrcId, firstGuiDestId, controller, std::move(cellById),
                                              std::move(idByCell));
}

// All checks come before the first registration, so a check that throws leaves the controller with
// no pointer to an object that was never completed.
ModMatrixManager::ModMatrixManager(uint32_t nbRows, uint32_t nbCols, uint32_t nbEngineSrc, uint32_t nbEngineDest,
                                   uint32_t firstAmountId, uint32_t firstGuiSrcId, uint32_t firstGuiDestId,
                                   IActionController* controller, CellById cellById, IdByCell idByCell)
    : IParamAction(controller),
      mNbCols(nbCols),
      mNbRows(nbRows),
      mNbEngineSrc(nbEngineSrc),
      mNbEngineDest(nbEngineDest),
      mFirstAmountId(firstAmountId),
      mFirstGuiSrcId(firstGuiSrcId),
      mFirstGuiDestId(firstGuiDestId),
      mCellById(std::move(cellById)),
      mIdByCell(std::move(idByCell))
{
    if (mController != nullptr)
    {
        // Everything the notifications will index must exist before the
        // action listens: the engine block, every selector, every cell.
        const uint64_t nbAmounts = static_cast<uint64_t>(mNbEngineSrc) * mNbEngineDest;
        // An empty block starting at id 0 makes the 64-bit subtraction wrap to a huge number; the
        // count test keeps that from being reported as an error.
        if (mFirstAmountId + nbAmounts - 1 > kNoLimit && nbAmounts > 0)
            throw CException("[ModMatrixManager] engine amounts block beyond the parameter ids", kModMatrixManagerSource, __LINE__);
        // Compares the id after the last one with 2^32, so a block that ends exactly on the
        // highest id is still accepted. OnParamChanged relies on this bound when it tells
        // selectors apart by subtraction.
        if (static_cast<uint64_t>(mFirstGuiSrcId) + mNbRows > uint64_t{kNoLimit} + 1 ||
            static_cast<uint64_t>(mFirstGuiDestId) + mNbCols > uint64_t{kNoLimit} + 1)
            throw CException("[ModMatrixManager] selectors beyond the parameter ids", kModMatrixManagerSource, __LINE__);
        for (uint64_t i = 0; i < nbAmounts; ++i)
        {
            const auto id = static_cast<uint32_t>(mFirstAmountId + i);
            const ParamDescriptor* descriptor = nullptr;
            try
            {
                descriptor = &mController->GetParamDescriptor(id);
            }
            catch (const std::out_of_range&)
            {
                // Ids are tried in ascending order, so i equals the number of amounts found before
                // the first one missing.
                throw CException("[ModMatrixManager] engine amount parameter " + std::to_string(id) +
                                     " not found: the engine's table has " + std::to_string(i) +
                                     " of the declared " + std::to_string(nbAmounts) + " amounts",
                                 kModMatrixManagerSource, __LINE__);
            }
            // The amounts are derived data: OnCurrentPresetChanged computes them again from the
            // selectors and cells, so a preset need not carry them.
            if (descriptor->HasFlag(SavedInPreset))
                throw CException(
                    "[ModMatrixManager] engine amounts parameter must not be saved in preset. Use notsedmodified=1",
                    kModMatrixManagerSource, __LINE__);
        }
        const auto checkSelector = [&](uint32_t id, const char* what) {
            try
            {
                (void)mController->GetParamDescriptor(id);
            }
            catch (const std::out_of_range&)
            {
                throw CException(std::string("[ModMatrixManager] ") + what + " selector parameter " +
                                     std::to_string(id) + " not found",
                                 kModMatrixManagerSource, __LINE__);
            }
        };
        for (uint32_t r = 0; r < mNbRows; ++r)
            checkSelector(mFirstGuiSrcId + r, "source");
        for (uint32_t c = 0; c < mNbCols; ++c)
            checkSelector(mFirstGuiDestId + c, "destination");

        // The engine amounts are written by this action: one that is also a
        // selector or a cell would come back as a notification and feed the
        // matrix from its own output.
        const auto shares = [](uint64_t first, uint64_t count, uint64_t otherFirst, uint64_t otherCount) {
            // Two half-open ranges meet when each starts before the other ends. Amounts 100 to 111
            // (first 100, count 12) and selectors from 111 share id 111; selectors from 112 share
            // nothing. The 64-bit arguments keep the sums from wrapping.
            return first < otherFirst + otherCount && otherFirst < first + count;
        };
        const auto overlap = [](const char* what) {
            return CException(std::string("[ModMatrixManager] engine amounts and ") + what + " share parameters",
                              kModMatrixManagerSource, __LINE__);
        };
        if (shares(mFirstAmountId, nbAmounts, mFirstGuiSrcId, mNbRows))
            throw overlap("row selectors");
        if (shares(mFirstAmountId, nbAmounts, mFirstGuiDestId, mNbCols))
            throw overlap("column selectors");
        for (const auto& [id, cell] : mCellById)
            if (id >= mFirstAmountId && id - mFirstAmountId < nbAmounts)
                throw overlap("cells");
    }

    // Every row and column starts without a selection. The parameters' current values are not read
    // here; selections are filled by selector notifications or by OnCurrentPresetChanged.
    mRowSources.resize(mNbRows);
    mColDests.resize(mNbCols);

    if (mController != nullptr)
    {
        for (uint32_t r = 0; r < mNbRows; ++r)
            mController->RegisterForAction(mFirstGuiSrcId + r, this);
        for (uint32_t c = 0; c < mNbCols; ++c)
            mController->RegisterForAction(mFirstGuiDestId + c, this);
        for (const auto& [id, cell] : mCellById)
            mController->RegisterForAction(id, this);
        mListening = mController->AddPresetListener(this);
    }
    // Set last, so that a notification arriving during registration is ignored by OnParamChanged.
    mReady = true;
}

ModMatrixManager::~ModMatrixManager()
{
    if (mListening)
        mController->RemovePresetListener(this);
}

uint32_t ModMatrixManager::GetEngineAmountParamId(uint32_t src, uint32_t dest) const
{
    if (src >= mNbEngineSrc)
        throw CException("[ModMatrixManager] out of range src index.", kModMatrixManagerSource, __LINE__);
    if (dest >= mNbEngineDest)
        throw CException("[ModMatrixManager] out of range dest index.", kModMatrixManagerSource, __LINE__);
    // The table is laid out destination by destination, with all sources of one destination side
    // by side. With 8 sources and first id 100, source 2 and destination 1 give 100 + 1 * 8 + 2 =
    // 110. The constructor has checked that the block fits the id range.
    return mFirstAmountId + dest * mNbEngineSrc + src;
}

void ModMatrixManager::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    // While a preset loads, selectors and cells change one after another; recomputing on each
    // would work on a mixture of old and new values. OnCurrentPresetChanged does the work once
    // instead.
    if (!mReady || mController == nullptr || mController->IsLoadingPreset() || source == ActionSource::kHostState ||
        source == ActionSource::kPresetLoading)
        return;
    // One unsigned comparison tests both ends of the range. With first id 200 and 8 rows, id 203
    // gives row 3, while id 199 wraps to 4294967295 and is no row. For a cell the notified value
    // is not passed on: UpdateEngineAmount reads the cells from the controller.
    if (id - mFirstGuiSrcId < mNbRows)
        OnGuiSourceChanged(id - mFirstGuiSrcId, value.GetFloat());
    else if (id - mFirstGuiDestId < mNbCols)
        OnGuiDestChanged(id - mFirstGuiDestId, value.GetFloat());
    else if (const auto it = mCellById.find(id); it != mCellById.end())
        UpdateEngineAmount(it->second.first, it->second.second);
}

void ModMatrixManager::OnGuiSourceChanged(uint32_t row, float value)
{
    if (row >= mNbRows)
        return;
    // The old source must be taken before the cache is overwritten, because its engine amounts
    // have to be corrected as well as those of the new source.
    const std::optional<uint32_t> old = mRowSources[row];
    mRowSources[row] = ActionUtils::DecodeSelector(value, mNbEngineSrc);
    // Counted after the new selection is stored, so the result tells whether any row still uses
    // the old source. It includes this row if the selector moved without leaving its step.
    uint32_t count = 0;
    for (const auto& s : mRowSources)
        count += SameSelection(s, old) ? 1 : 0;
    for (uint32_t i = 0; i < mNbCols; ++i)
    {
        const std::optional<uint32_t> d = mColDests[i];
        if (!d)
            continue;
        if (old)
        {
            // If rows 0 and 1 both select source 3 and row 0 moves to 5, the count is 1 and the
            // amount of source 3 is summed again from row 1 alone. With no row left,
            // UpdateEngineAmount could not reach the pair, so neutral is written directly;
            // otherwise the engine would keep the last amount.
            if (count > 0)
            {
                // Every matching row leads to the same engine pair, so repeated calls compute the
                // same sum.
                for (uint32_t j = 0; j < mNbRows; ++j)
                    if (mRowSources[j] && SameSelection(mRowSources[j], old))
                        UpdateEngineAmount(j, i);
            }
            else
                WriteEngineAmount(*old, *d, kNeutral);
        }
        if (mRowSources[row])
            UpdateEngineAmount(row, i);
    }
}

// The counterpart of OnGuiSourceChanged with rows and columns exchanged: it corrects the amounts
// of the destination left behind, then those of the one now selected, for each row that has a
// source.
void ModMatrixManager::OnGuiDestChanged(uint32_t column, float value)
{
    if (column >= mNbCols)
        return;
    const std::optional<uint32_t> old = mColDests[column];
    mColDests[column] = ActionUtils::DecodeSelector(value, mNbEngineDest);
    uint32_t count = 0;
    for (const auto& d : mColDests)
        count += SameSelection(d, old) ? 1 : 0;
    for (uint32_t i = 0; i < mNbRows; ++i)
    {
        const std::optional<uint32_t> s = mRowSources[i];
        if (!s)
            continue;
        if (old)
        {
            // As long as another column feeds the old destination, its amount is summed again
            // without this column; after the last one has gone, it returns to neutral.
            if (count > 0)
            {
                for (uint32_t j = 0; j < mNbCols; ++j)
                    if (mColDests[j] && SameSelection(mColDests[j], old))
                        UpdateEngineAmount(i, j);
            }
            else
                WriteEngineAmount(*s, *old, kNeutral);
        }
        if (mColDests[column])
            UpdateEngineAmount(i, column);
    }
}

float ModMatrixManager::PlainValue(uint32_t id)
{
    const std::optional<ParamValue> value = mController->GetParamValue(id);
    // A parameter without a value adds nothing to the sum.
    if (!value)
        return 0.0f;
    return mController->GetParamDescriptor(id).mMapping.ToPlain(value->GetFloat());
}

// Recomputes the whole sum for the engine pair behind this cell instead of applying a difference,
// so the result does not depend on the order of earlier changes.
void ModMatrixManager::UpdateEngineAmount(uint32_t row, uint32_t column)
{
    // Cells outside the grid have no selections to read.
    if (row >= mNbRows || column >= mNbCols)
        return;
    const std::optional<uint32_t> s = mRowSources[row];
    const std::optional<uint32_t> d = mColDests[column];
    // Without both selections there is no engine pair to write to.
    if (!s || !d)
        return;
    float sum = 0.0f;
    for (uint32_t r = 0; r < mNbRows; ++r)
    {
        if (!SameSelection(mRowSources[r], s))
            continue;
        for (uint32_t c = 0; c < mNbCols; ++c)
        {
            if (!SameSelection(mColDests[c], d))
                continue;
            // Uses the key built in Create: row 1, column 2 of a 4-column grid gives 6. A grid
            // position for which no parameter was declared is skipped.
            const auto it = mIdByCell.find(static_cast<uint64_t>(r) * mNbCols + c);
            if (it != mIdByCell.end())
                sum += PlainValue(it->second);
        }
    }
    // Maps a sum from -1 to 1 onto 0 to 1. Cells of 0.5 and 0.25 give 0.875; cells of 0.8 and 0.6
    // give 1.2, which is limited to 1.
    float e = (sum + 1.0f) * 0.5f;
    // The negated test sends NaN to 0 together with the negative results.
    if (!(e >= 0.0f))
        e = 0.0f;
    else if (e > 1.0f)
        e = 1.0f;
    WriteEngineAmount(*s, *d, e);
}

void ModMatrixManager::WriteEngineAmount(uint32_t src, uint32_t dest, float value)
{
    // The selectors decode within the engine's table, so the pair is always
    // in range here.
    ActionUtils::SetFloat(*mController, ActionSource::kInternal, GetEngineAmountParamId(src, dest), value);
}

void ModMatrixManager::OnCurrentPresetChanged()
{
    if (!mReady || mController == nullptr)
        return;
    try
    {
        // The whole table goes to neutral first, because the cell pass below reaches only the
        // pairs selected now; others would keep amounts of the previous preset.
        for (uint32_t src = 0; src < mNbEngineSrc; ++src)
            for (uint32_t dest = 0; dest < mNbEngineDest; ++dest)
                WriteEngineAmount(src, dest, kNeutral);
        // If reading a selector fails further down, the rows and columns not yet read stay
        // unselected instead of keeping the previous preset's choice.
        for (auto& s : mRowSources)
            s.reset();
        for (auto& d : mColDests)
            d.reset();
        const auto current = [&](uint32_t id) {
            const std::optional<ParamValue> v = mController->GetParamValue(id);
            return v ? v->GetFloat() : 0.0f;
        };
        // All selectors are decoded before the first cell is summed, since each sum looks through
        // every row and column for matching selections.
        for (uint32_t r = 0; r < mNbRows; ++r)
            mRowSources[r] = ActionUtils::DecodeSelector(current(mFirstGuiSrcId + r), mNbEngineSrc);
        for (uint32_t c = 0; c < mNbCols; ++c)
            mColDests[c] = ActionUtils::DecodeSelector(current(mFirstGuiDestId + c), mNbEngineDest);
        for (const auto& [id, cell] : mCellById)
            UpdateEngineAmount(cell.first, cell.second);
    }
    catch (const std::exception& e)
    {
        // Called by the preset manager at the end of a load: a failure
        // stays here.
        KLOG("parameters", kLogError, "[ModMatrixManager] rebuild after a preset load failed: ", e.what());
    }
}

} // namespace Korvane::WrapperLib
