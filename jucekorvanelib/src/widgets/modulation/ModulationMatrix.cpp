/*
 * Maps a source and destination pair to a parameter id, and reads or writes modulation amounts,
 * switches and sidechains through it. The editors declare the first id of a parameter family;
 * MatrixCellId adds the offset, and the cell is reached by pointing one spare entry of the view at
 * it. Reads and writes of a view share that entry, so a controller taken from it belongs to the
 * cell only until another id is asked for. An id of -1 means absent: reads give no value and
 * writes do nothing. An amount equal to kNoModulation marks a cell without modulation, which the
 * listings skip.
 */
#include "jucekorvanelib/widgets/modulation/ModulationMatrix.h"

#include <algorithm>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"

namespace Korvane::JuceKorvaneLib {

using ModulationSupport::CollectDescendants;
using ModulationSupport::DeclaredList;
using ModulationSupport::kNoModulation;

namespace {



// Points the spare entry of a view at an id and reads it.
std::optional<float> ReadThrough(DeclarativeUI::IViewControlled& view, std::size_t spare, int id)
{
    if (id == -1 || spare >= view.GetEntries().size())
        return std::nullopt;
    // The entry is moved only when it holds another id, so reading the value and then the index of
    // one cell binds it once.
    if (view.GetEntries()[spare].paramId != id)
        view.SetParamIdAt(spare, id);
    // An id without a controller gives no value, and callers choose their own fallback with
    // value_or.
    IParameterController* c = view.GetParameterControllerAt(spare);
    if (c == nullptr)
        return std::nullopt;
    return c->GetValue();
}

// The test is for the presence of a value, not its size, so a parameter at 0.0 still reaches its
// index. A successful read also proves that the spare entry has a controller, which is why the
// last line needs no null check. A missing parameter gives 0, the same index as a sidechain
// selector without a source.
int IndexThrough(DeclarativeUI::IViewControlled& view, std::size_t spare, int id)
{
    if (!ReadThrough(view, spare, id))
        return 0;
    return view.GetParameterControllerAt(spare)->GetValueIndex();
}

void WriteThrough(DeclarativeUI::IViewControlled& view, std::size_t spare, int id, float value)
{
    if (id == -1 || spare >= view.GetEntries().size())
        return;
    // The value below is set by id and not by entry, so the view must hold that id first.
    if (view.GetEntries()[spare].paramId != id)
        view.SetParamIdAt(spare, id);
    view.SetParamValue(id, value, false);
}

// Position 0 of the selector stands for no source, so source n sits at position n + 1. With 4
// sources, source 0 gives 0.25 and source 3 gives 1.0. The sum is made in int, so source 255 does
// not wrap to 0, and the zero test avoids a division by zero.
float SidechainSelectorValue(uint8_t source, uint32_t nbSrc)
{
    return nbSrc == 0 ? 0.0f : static_cast<float>(source + 1) / static_cast<float>(nbSrc);
}

}  // namespace

// Cells are laid out with the source running fastest: with first 100 and 4 sources, source 2 at
// destination 3 is 100 + 2 + 4 * 3 = 114. An undeclared family returns -1 silently because
// families may be optional, while a bad index is logged.
int MatrixCellId(int first, uint32_t source, uint32_t destination, uint32_t nbSrc, uint32_t nbDest,
                 const char* owner)
{
    if (first == -1)
        return -1;
    // Without this test source 4 of 4 at destination 0 would yield the id of source 0 at
    // destination 1.
    if (source >= nbSrc) {
        CLog::Log("param", kLogError, owner, ": out of range src index.");
        return -1;
    }
    if (destination >= nbDest) {
        CLog::Log("param", kLogError, owner, ": out of range dest index.");
        return -1;
    }
    return first + static_cast<int>(source + nbSrc * destination);
}

// ---- controller ----

const std::vector<std::string>& ModulationMatrixParamController::ExpectedNames()
{
    // Roles are looked up by position in this list, so its order and the role enum have to change
    // together.
    static const std::vector<std::string> names{
        "first-amount",    "first-activated", "first-curve",           "first-source-activated",
        "first-min-range", "first-max-range", "first-sidechain",       "first-sidechain-amount",
        "dest-names",      "preset-loading",  "__internal-param-getter__"};
    return names;
}

ModulationMatrixParamController::ModulationMatrixParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                                                 SmartComponent* owner,
                                                                 const DeclarativeUI::ParamList& params,
                                                                 uint32_t nbDest, uint32_t nbSrc)
    : IViewControlledWithParamList(generator, owner, params.WithParamNames(ExpectedNames()), kNbRoles),
      mMatrixNbDest(nbDest), mMatrixNbSrc(nbSrc)
{
    // Having just one of the two is refused at construction, so later code finds either both
    // sidechain families or neither.
    if ((GetOrderedId(kFirstSidechain) == -1) != (GetOrderedId(kFirstSidechainAmount) == -1))
        throw CException("ModulationMatrixParamController : Sidechain amount and source must be used together",
                         "jucekorvanelib/src/ModulationQuickEdit/ModulationMatrixParamController", __LINE__);
}

int ModulationMatrixParamController::GetCellParamId(int familyId, uint32_t source, uint32_t destination) const
{
    return MatrixCellId(familyId, source, destination, mMatrixNbSrc, mMatrixNbDest,
                        "ModulationMatrixParamController");
}

std::optional<float> ModulationMatrixParamController::ReadCell(int paramId)
{
    return ReadThrough(*this, kSpare, paramId);
}

int ModulationMatrixParamController::ReadCellIndex(int paramId)
{
    return IndexThrough(*this, kSpare, paramId);
}

void ModulationMatrixParamController::WriteCell(int paramId, float value)
{
    WriteThrough(*this, kSpare, paramId, value);
}

void ModulationMatrixParamController::ResetParamToCentre(int paramId)
{
    WriteCell(paramId, kNoModulation);
}

void ModulationMatrixParamController::UpdateViewFromModel(int paramId)
{
    // Changes of other bound parameters can arrive here too, so the id is compared before the flag
    // is read.
    const int flag = GetOrderedId(kPresetLoading);
    if (flag != -1 && paramId == flag)
        if (IParameterController* c = GetParameterControllerAt(kPresetLoading))
            OnPresetLoading(c->GetValue() > 0.5f);
}

// ---- source editor ----

const std::vector<std::string>& SourceEditorWithMatrix::ExpectedNames()
{
    static const std::vector<std::string> names{"first-amount",           "first-activated",
                                                "first-sidechain",        "first-sidechain-amount",
                                                "first-sidechain-activated", "current-mod-src",
                                                "current-mod-dest",       "__param_getter__"};
    return names;
}

SourceEditorWithMatrix* SourceEditorWithMatrix::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    return new SourceEditorWithMatrix(name, node, shared, DeclaredList(node, name, shared));
}

SourceEditorWithMatrix::SourceEditorWithMatrix(const std::string& name, const XmlNode* node, SShared& shared,
                                               const DeclarativeUI::ParamList& params)
    : SourceEditorBase(name, node, shared),
      IViewControlledWithParamList(params.generator, this, params.WithParamNames(ExpectedNames()), kNbRoles)
{
    CheckRequiredParam(kFirstAmount);
    // One value of the destination selector stands for no destination: 9 values give 8
    // destinations. The test for at least one value keeps the subtraction from wrapping to a huge
    // count.
    if (GetOrderedId(kCurrentModDest) != -1)
        if (IParameterController* c = GetParameterControllerAt(kCurrentModDest); c != nullptr && c->GetNbValues() >= 1)
            mNbDest = static_cast<uint32_t>(c->GetNbValues() - 1);
    SetParamIdAt(kSpare, GetOrderedId(kFirstAmount));
}

int SourceEditorWithMatrix::Cell(Role family, uint32_t source, uint32_t destination) const
{
    return MatrixCellId(GetOrderedId(family), source, destination, mNbSrc, mNbDest, "SourceEditorWithMatrix");
}

std::optional<float> SourceEditorWithMatrix::Read(int paramId)
{
    return ReadThrough(*this, kSpare, paramId);
}

int SourceEditorWithMatrix::ReadIndex(int paramId)
{
    return IndexThrough(*this, kSpare, paramId);
}

void SourceEditorWithMatrix::Write(int paramId, float value)
{
    WriteThrough(*this, kSpare, paramId, value);
}

// Lists the displayed sources that modulate destination k, in the order of mSrcDisplayed. An
// amount that cannot be read counts as kNoModulation and is skipped. The sidechain part is filled
// in only if the selector names a source and the sidechain amount differs from kNoModulation.
std::vector<ModulationEntry> SourceEditorWithMatrix::ListModulations(uint32_t k)
{
    std::vector<ModulationEntry> out;
    for (uint8_t s : mSrcDisplayed) {
        const int amount = Cell(kFirstAmount, s, k);
        if (amount == -1 || Read(amount).value_or(kNoModulation) == kNoModulation)
            continue;
        ModulationEntry e;
        e.sourceIndex = s;
        e.amountParamId = static_cast<uint32_t>(amount);
        e.switchParamId = static_cast<uint32_t>(Cell(kFirstActivated, s, k));
        e.hasSwitch = true;
        const int sidechain = Cell(kFirstSidechain, s, k);
        const int sidechainAmount = Cell(kFirstSidechainAmount, s, k);
        // This runs before the -1 test below, which is harmless because an absent parameter reads
        // as index 0.
        const int h = ReadIndex(sidechain);
        if (sidechain != -1 && h != 0 && Read(sidechainAmount).value_or(kNoModulation) != kNoModulation) {
            e.hasSidechain = true;
            // Undoes the shift by one in SidechainSelectorValue: index 3 is source 2.
            e.sidechainSourceIndex = static_cast<uint8_t>(h - 1);
            e.sidechainAmountParamId = static_cast<uint32_t>(sidechainAmount);
            const int activated = Cell(kFirstSidechainActivated, s, k);
            // The optional switch id is packed into bytes, lowest first, and the fifth byte marks
            // it as present. Id 258 becomes 2, 1, 0, 0 followed by 1.
            if (activated != -1) {
                const auto id = static_cast<uint32_t>(activated);
                for (std::size_t b = 0; b < 4; ++b)
                    e.sidechainExtra[b] = static_cast<uint8_t>(id >> (8 * b));
                e.sidechainExtra[4] = 1;
            }
        }
        out.push_back(e);
    }
    return out;
}

// Without a switch family, or when the switch cannot be read, the modulation counts as active.
bool SourceEditorWithMatrix::IsModulationActive(uint8_t s, uint32_t k)
{
    if (GetOrderedId(kFirstActivated) == -1)
        return true;
    return Read(Cell(kFirstActivated, s, k)).value_or(1.0f) >= 0.5f;
}

bool SourceEditorWithMatrix::IsSidechainActive(uint8_t s, uint32_t k)
{
    if (GetOrderedId(kFirstSidechainActivated) == -1)
        return true;
    return Read(Cell(kFirstSidechainActivated, s, k)).value_or(1.0f) >= 0.5f;
}

// The returned id is the amount cell, which RemoveTemporaryAssignment takes to undo the write. The
// flag tells a failure from a real id 0.
std::pair<uint32_t, bool> SourceEditorWithMatrix::AssignTemporarily(uint8_t s, uint32_t k)
{
    const int id = Cell(kFirstAmount, s, k);
    if (id == -1)
        return {0, false};
    Write(id, 0.625f);
    return {static_cast<uint32_t>(id), true};
}

std::pair<uint32_t, bool> SourceEditorWithMatrix::AssignSidechainTemporarily(uint8_t s, uint32_t k, uint8_t c,
                                                                             const SidechainData&)
{
    const int selector = Cell(kFirstSidechain, s, k);
    if (selector == -1)
        return {0, false};
    // A dragged index beyond the sources would write a selector value above 1.
    if (c >= mNbSrc) {
        CLog::Log("gui", kLogError, "[SourceEditorWithMatrix] ", GetComponentName(), ": sidechain source index ",
                  static_cast<int>(c), " out of range (", mNbSrc, " sources)");
        return {0, false};
    }
    // The amount is set before the selector, so it is already in place when the selector starts
    // naming a source.
    Write(Cell(kFirstSidechainAmount, s, k), 0.75f);
    Write(selector, SidechainSelectorValue(c, mNbSrc));
    if (GetOrderedId(kFirstSidechainActivated) != -1)
        Write(Cell(kFirstSidechainActivated, s, k), 1.0f);
    // The selector's id is returned, not the amount's, because RemoveTemporarySidechain clears the
    // sidechain through the selector.
    return {static_cast<uint32_t>(selector), true};
}

void SourceEditorWithMatrix::RemoveTemporaryAssignment(uint32_t paramId)
{
    Write(static_cast<int>(paramId), kNoModulation);
}

// Writing 0 puts the selector back to no source. The sidechain amount keeps its value, but
// ListModulations ignores it while the selector is at index 0.
void SourceEditorWithMatrix::RemoveTemporarySidechain(uint32_t paramId, const SidechainData&)
{
    Write(static_cast<int>(paramId), 0.0f);
}

void SourceEditorWithMatrix::ReleaseSidechain(uint8_t s, uint32_t k, const SidechainData& data)
{
    const int selector = Cell(kFirstSidechain, s, k);
    if (selector == -1)
        return;
    if (ReadIndex(selector) != 0 &&
        Read(Cell(kFirstSidechainAmount, s, k)).value_or(kNoModulation) == kNoModulation)
        RemoveTemporarySidechain(static_cast<uint32_t>(selector), data);
    // A selector left set under an unused main amount would be hidden from ListModulations and
    // reappear with the next assignment, so it is cleared whatever the sidechain amount holds.
    if (Read(Cell(kFirstAmount, s, k)).value_or(kNoModulation) == kNoModulation)
        RemoveTemporarySidechain(static_cast<uint32_t>(selector), data);
}

void SourceEditorWithMatrix::UpdateViewFromModel(int paramId)
{
    const int src = GetOrderedId(kCurrentModSrc);
    const int dest = GetOrderedId(kCurrentModDest);
    // Both selectors must be declared for suppression to work; changes of other parameters, such
    // as the cell under the spare entry, are ignored.
    if (src == -1 || dest == -1 || (paramId != src && paramId != dest))
        return;
    IParameterController* a = GetParameterControllerAt(kCurrentModSrc);
    IParameterController* b = GetParameterControllerAt(kCurrentModDest);
    // Both values are read again whichever one changed, so clearing one selector does not lift the
    // suppression while the other is still above 0.
    const bool active = (a != nullptr && a->GetValue() > 0.0f) || (b != nullptr && b->GetValue() > 0.0f);
    if (active) {
        mSuppressed = true;
        Hide();
    } else {
        // This only lifts the suppression; the editor is not shown again from here.
        mSuppressed = false;
    }
}

// ---- destination editor ----

DestinationEditorWithMatrix* DestinationEditorWithMatrix::Create(const XmlNode* node, const std::string& name,
                                                                 SShared& shared)
{
    return new DestinationEditorWithMatrix(name, node, shared, DeclaredList(node, name, shared));
}

// The popup base has to be built first, since its destination and source counts size the matrix
// passed to the second base. Without destination names mDestNames stays empty, and
// ListDestinations then returns nothing.
DestinationEditorWithMatrix::DestinationEditorWithMatrix(const std::string& name, const XmlNode* node,
                                                         SShared& shared, const DeclarativeUI::ParamList& params)
    : DestinationEditorBase(name, node, shared),
      ModulationMatrixParamController(params.generator, this, params, DestinationEditorBase::mNbDest,
                                      DestinationEditorBase::mNbSrc)
{
    if (GetOrderedId(kDestNames) != -1)
        if (IParameterController* c = GetParameterControllerAt(kDestNames))
            mDestNames = c->GetItemList();
}

void DestinationEditorWithMatrix::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    // Replaces the popup's reading: its delays and padding keep their defaults.
    SmartComponent::ReadWidgetAttributes(node, styleNode, shared);
    mAllowHidingDests = GetBoolAttribute("allow-hiding-dests", node, styleNode, false, shared.mNumericConstants);
    // The emptiness test keeps a repeated reading of the attributes from wiping hidden flags
    // already set and from registering the slot again.
    if (mAllowHidingDests && mHidden.empty()) {
        mHidden.assign(DestinationEditorBase::mNbDest, 0);
        RegisterSlot<void(int, int)>("HideDest", std::function<void(int, int)>(
                                                     [this](int destination, int hide) { HideDest(destination, hide); }));
    }
}

void DestinationEditorWithMatrix::HideDest(int destination, int hide)
{
    if (destination < 0 || static_cast<std::size_t>(destination) >= mHidden.size()) {
        CLog::Log("gui", kLogError, "[DestinationEditorWithMatrix] ", GetComponentName(), ": HideDest destination ",
                  destination, " out of range (", mHidden.size(), " destinations)");
        return;
    }
    mHidden[static_cast<std::size_t>(destination)] = static_cast<uint8_t>(hide & 0xff);
}

// Lists the destinations that source s modulates, in rising index order. Hidden destinations and
// those without a name are left out before any parameter is read.
std::vector<DestinationEntry> DestinationEditorWithMatrix::ListDestinations(uint8_t s)
{
    std::vector<DestinationEntry> out;
    const int amountFamily = GetOrderedId(kFirstAmount);
    for (uint32_t k = 0; k < DestinationEditorBase::mNbDest; ++k) {
        if (IsHidden(k) || k >= mDestNames.size())
            continue;
        const int amount = GetCellParamId(amountFamily, s, k);
        if (amount == -1 || ReadCell(amount).value_or(kNoModulation) == kNoModulation)
            continue;
        // Optional families come back as -1 and are turned into kNoParam, so the entry never
        // carries a converted -1 by accident.
        const auto idOr = [](int id) { return id == -1 ? ModulationSupport::kNoParam : static_cast<uint32_t>(id); };
        DestinationEntry e;
        e.amountParamId = static_cast<uint32_t>(amount);
        e.switchParamId = idOr(GetCellParamId(GetOrderedId(kFirstActivated), s, k));
        e.destinationIndex = k;
        e.text = mDestNames[k];
        e.sidechainSourceParamId = idOr(GetCellParamId(GetOrderedId(kFirstSidechain), s, k));
        e.sidechainAmountParamId = idOr(GetCellParamId(GetOrderedId(kFirstSidechainAmount), s, k));
        out.push_back(e);
    }
    return out;
}

// The switches follow one another by source, independent of destination: with first 40, source 3
// has id 43.
uint32_t DestinationEditorWithMatrix::GetSourceSwitchParam(uint8_t s)
{
    const int first = GetOrderedId(kFirstSourceActivated);
    if (first == -1)
        return ModulationSupport::kNoParam;
    // One switch per source: beyond them the id would be another family's.
    if (s >= mMatrixNbSrc) {
        CLog::Log("gui", kLogError, "[DestinationEditorWithMatrix] ", GetComponentName(),
                  ": source switch asked for source index ", static_cast<int>(s), " out of range (", mMatrixNbSrc,
                  " sources)");
        return ModulationSupport::kNoParam;
    }
    return static_cast<uint32_t>(first + s);
}

}  // namespace Korvane::JuceKorvaneLib
