/*
 * Stores modulation as a fixed number of slots per destination, each slot holding an amount, a
 * source and, in the larger layout, an activation parameter. At construction the controller
 * expands the short declared list, which names only the first slot of each destination, into one
 * ordered list of all slots. Position turns a destination and slot into an index of that list, and
 * the readers and writers go through it. The two editors scan the slots: one lists, fills and
 * clears those of a destination, the other finds the destinations that a source feeds.
 */
#include "jucekorvanelib/widgets/modulation/ModulationSlots.h"

#include <algorithm>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"

namespace Korvane::JuceKorvaneLib {

using ModulationSupport::CollectDescendants;
using ModulationSupport::DeclaredList;
using ModulationSupport::kNoModulation;

namespace {

// Has to differ from kNoModulation, or IsOccupied would still report a freshly assigned slot as
// free.
constexpr float kNewAmount = 0.625f;

std::string Dest(uint32_t k, const char* what)
{
    return "dest" + std::to_string(k) + "-" + what;
}


}  // namespace

// Builds the full list in the order that Position computes: source switches first if there are
// any, then slot 0 of every destination, then slot 1 of every destination, and so on. A change to
// this order has to be made in Position too.
DeclarativeUI::ParamList ModulationSlotsParamController::GetParamAttributesWithExpectedNames(
    const DeclarativeUI::ParamList& declared, const Dimensions& d, bool& activation)
{
    const std::size_t count = declared.ids.size();
    const std::size_t plain = 2u * d.nbDest;
    const std::size_t withActivation = d.nbSrc + 3u * d.nbDest;
    // The number of declared ids alone selects the layout. With 4 sources and 3 destinations, 6
    // ids mean amount and source only, while 13 (4 + 3 * 3) add the activation parameters; any
    // other count throws.
    activation = count == withActivation;
    if (count != plain && !activation)
        throw CException("[ModulationSlotsParamController] Must declare " + std::to_string(plain) + " or  " +
                             std::to_string(withActivation) + " param ids",
                         "Korvane::JuceKorvaneLib::ModulationSlotsParamController::GetParamAttributesWithExpectedNames",
                         __LINE__);
    DeclarativeUI::ParamList list = declared;
    std::vector<std::string> expected;
    if (activation)
        for (uint32_t i = 0; i < d.nbSrc; ++i)
            expected.push_back("src" + std::to_string(i) + "-activated");
    for (uint32_t k = 0; k < d.nbDest; ++k) {
        expected.push_back(Dest(k, "amount-first"));
        expected.push_back(Dest(k, "src-first"));
        if (activation)
            expected.push_back(Dest(k, "activated-first"));
    }
    // Looks an id up by name, so the order in which the parameters were declared does not matter;
    // -1 means the name was not declared.
    const auto declaredId = [&](const std::string& n) {
        for (std::size_t i = 0; i < declared.names.size() && i < declared.ids.size(); ++i)
            if (declared.names[i] == n)
                return static_cast<int>(declared.ids[i]);
        return -1;
    };
    const auto add = [&](const std::string& n, const std::string& first, uint32_t j) {
        expected.push_back(n);
        const int base = declaredId(first);
        list.names.push_back(n);
        // The slots of a destination use consecutive ids: if amount-first is 100, slot 2 gets 102.
        // An undeclared first id stays -1 instead of being offset into a number that looks valid.
        list.ids.push_back(base == -1 ? -1 : base + static_cast<int>(j));
    };
    // Slot is the outer loop and destination the inner one, matching k + j * mNbDest in Position.
    // Slot 0 is already covered by the declared names.
    for (uint32_t j = 1; j < d.srcLimit; ++j)
        for (uint32_t k = 0; k < d.nbDest; ++k) {
            const std::string jj = std::to_string(j);
            add(Dest(k, "INTERNAL-amount-") + jj, Dest(k, "amount-first"), j);
            add(Dest(k, "INTERNAL-src-") + jj, Dest(k, "src-first"), j);
            if (activation)
                add(Dest(k, "INTERNAL-bypass-") + jj, Dest(k, "activated-first"), j);
        }
    list.expectedNames = expected;
    return list;
}

ModulationSlotsParamController::ModulationSlotsParamController(SmartComponent* owner,
                                                               const DeclarativeUI::ParamList& declared,
                                                               const Dimensions& d)
    : IViewControlledWithParamList(declared.generator, owner,
                                   [&] {
                                       // The flag is dropped here because the base is initialised
                                       // before the members; mActivation repeats the same count
                                       // test below.
                                       bool activation = false;
                                       return GetParamAttributesWithExpectedNames(declared, d, activation);
                                   }()),
      mNbDest(d.nbDest), mNbSrc(d.nbSrc), mSrcLimit(d.srcLimit),
      mActivation(declared.ids.size() == static_cast<std::size_t>(d.nbSrc) + 3u * d.nbDest)
{
    // Only the declared entries, which come first in the expected order, are checked as required;
    // the derived slot entries are not.
    for (std::size_t i = 0; i < declared.ids.size(); ++i)
        CheckRequiredParam(i);
}

// Index of the amount of slot j of destination k; the source follows at +1 and the activation at
// +2. With 4 sources, 3 destinations and activation, k = 1 and j = 2 give 4 + 3 * (1 + 2 * 3) =
// 25; without activation the result is 2 * 7 = 14.
std::size_t ModulationSlotsParamController::Position(uint32_t k, uint32_t j) const
{
    const std::size_t offset = mActivation ? mNbSrc : 0u;
    const std::size_t stride = mActivation ? 3u : 2u;
    return offset + stride * (static_cast<std::size_t>(k) + static_cast<std::size_t>(j) * mNbDest);
}

int ModulationSlotsParamController::AmountId(uint32_t k, uint32_t j) const
{
    return GetOrderedId(Position(k, j));
}

int ModulationSlotsParamController::SourceId(uint32_t k, uint32_t j) const
{
    return GetOrderedId(Position(k, j) + 1);
}

int ModulationSlotsParamController::ActivationId(uint32_t k, uint32_t j) const
{
    return mActivation ? GetOrderedId(Position(k, j) + 2) : -1;
}

float ModulationSlotsParamController::ValueAt(std::size_t position)
{
    // A position outside the list or without a controller reads as no modulation, so callers need
    // no check of their own.
    if (position >= GetEntries().size())
        return kNoModulation;
    IParameterController* c = GetParameterControllerAt(position);
    return c != nullptr ? c->GetValue() : kNoModulation;
}

// The source parameter is one-based: 0 means no source and s + 1 means source s. A missing
// parameter also gives 0.
int ModulationSlotsParamController::SourceIndexOf(uint32_t k, uint32_t j)
{
    const std::size_t p = Position(k, j) + 1;
    if (p >= GetEntries().size())
        return 0;
    IParameterController* c = GetParameterControllerAt(p);
    if (c == nullptr)
        return 0;
    return c->GetValueIndex();
}

float ModulationSlotsParamController::AmountOf(uint32_t k, uint32_t j)
{
    return ValueAt(Position(k, j));
}

// Both conditions are needed: a slot with a source but a neutral amount, or with an amount but no
// source, counts as free and may be reused.
bool ModulationSlotsParamController::IsOccupied(uint32_t k, uint32_t j)
{
    return SourceIndexOf(k, j) != 0 && AmountOf(k, j) != kNoModulation;
}

void ModulationSlotsParamController::WriteSource(uint32_t k, uint32_t j, int sourcePlusOne)
{
    const int id = SourceId(k, j);
    // Scales the one-based index to 0..1: with 4 sources, source 2 is passed as 3 and written as
    // 0.75, and 0 clears the slot. Zero sources would otherwise divide by zero.
    if (id != -1)
        SetParamValue(id, mNbSrc == 0 ? 0.0f : static_cast<float>(sourcePlusOne) / static_cast<float>(mNbSrc), false);
}

void ModulationSlotsParamController::WriteAmount(uint32_t k, uint32_t j, float value)
{
    const int id = AmountId(k, j);
    if (id != -1)
        SetParamValue(id, value, false);
}

// ---- source editor ----

SourceEditorWithSlots* SourceEditorWithSlots::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    return new SourceEditorWithSlots(name, node, shared, DeclaredList(node, name, shared));
}

// The dimensions come from the editor base, which therefore has to be constructed before the
// controller. Both bases have counts of the same names, hence the qualified access.
SourceEditorWithSlots::SourceEditorWithSlots(const std::string& name, const XmlNode* node, SShared& shared,
                                             const DeclarativeUI::ParamList& declared)
    : SourceEditorBase(name, node, shared),
      ModulationSlotsParamController(this, declared,
                                     Dimensions{SourceEditorBase::mNbDest, SourceEditorBase::mNbSrc,
                                                SourceEditorBase::mSrcLimit})
{
}

std::vector<ModulationEntry> SourceEditorWithSlots::ListModulations(uint32_t k)
{
    std::vector<ModulationEntry> out;
    if (k >= ModulationSlotsParamController::mNbDest)
        return out;
    for (uint32_t j = 0; j < ModulationSlotsParamController::mSrcLimit; ++j) {
        if (!IsOccupied(k, j))
            continue;
        ModulationEntry e;
        // An occupied slot has a nonzero source index, so taking off the one-based offset cannot
        // land on "no source".
        e.sourceIndex = static_cast<uint8_t>(SourceIndexOf(k, j) - 1);
        e.amountParamId = static_cast<uint32_t>(AmountId(k, j));
        out.push_back(e);
    }
    return out;
}

std::pair<uint32_t, bool> SourceEditorWithSlots::AssignTemporarily(uint8_t s, uint32_t k)
{
    if (k >= ModulationSlotsParamController::mNbDest)
        return {0, false};
    // Takes the first free slot and returns its amount id, the handle that
    // RemoveTemporaryAssignment expects. If every slot is occupied, nothing is written and the
    // flag is false, so the 0 beside it is not an id.
    for (uint32_t j = 0; j < ModulationSlotsParamController::mSrcLimit; ++j) {
        if (IsOccupied(k, j))
            continue;
        WriteSource(k, j, s + 1);
        WriteAmount(k, j, kNewAmount);
        return {static_cast<uint32_t>(AmountId(k, j)), true};
    }
    return {0, false};
}

void SourceEditorWithSlots::RemoveTemporaryAssignment(uint32_t paramId)
{
    // The id does not tell its slot, so the slots are searched for the matching amount. An id that
    // is found nowhere changes nothing.
    for (uint32_t j = 0; j < ModulationSlotsParamController::mSrcLimit; ++j)
        for (uint32_t k = 0; k < ModulationSlotsParamController::mNbDest; ++k)
            if (AmountId(k, j) == static_cast<int>(paramId)) {
                WriteAmount(k, j, kNoModulation);
                WriteSource(k, j, 0);
                return;
            }
}

// ---- destination editor ----

DestinationEditorWithSlots* DestinationEditorWithSlots::Create(const XmlNode* node, const std::string& name,
                                                               SShared& shared)
{
    return new DestinationEditorWithSlots(name, node, shared, DeclaredList(node, name, shared));
}

DestinationEditorWithSlots::DestinationEditorWithSlots(const std::string& name, const XmlNode* node, SShared& shared,
                                                       const DeclarativeUI::ParamList& declared)
    : DestinationEditorBase(name, node, shared),
      ModulationSlotsParamController(this, declared,
                                     Dimensions{DestinationEditorBase::mNbDest, DestinationEditorBase::mNbSrc,
                                                DestinationEditorBase::mSrcLimit})
{
}

std::vector<DestinationEntry> DestinationEditorWithSlots::ListDestinations(uint8_t s)
{
    std::vector<DestinationEntry> out;
    for (uint32_t k = 0; k < ModulationSlotsParamController::mNbDest; ++k)
        for (uint32_t j = 0; j < ModulationSlotsParamController::mSrcLimit; ++j) {
            // The subtraction is done in int, so the one-based index compares directly with s. A
            // source that sits in several slots of one destination yields one entry for each.
            if (!IsOccupied(k, j) || SourceIndexOf(k, j) - 1 != s)
                continue;
            DestinationEntry e;
            e.amountParamId = static_cast<uint32_t>(AmountId(k, j));
            e.switchParamId = IsActivationLayout() ? static_cast<uint32_t>(ActivationId(k, j)) : ModulationSupport::kNoParam;
            e.destinationIndex = k;
            // Destinations beyond the given names get a numbered label, such as "Dest 5" for index
            // 5.
            e.text = k < mDestNames.size() ? mDestNames[k] : "Dest " + std::to_string(k);
            out.push_back(e);
        }
    return out;
}

uint32_t DestinationEditorWithSlots::GetSourceSwitchParam(uint8_t s)
{
    if (!IsActivationLayout())
        return ModulationSupport::kNoParam;
    // Beyond the sources the list holds the destinations' parameters.
    if (s >= ModulationSlotsParamController::mNbSrc) {
        CLog::Log("gui", kLogError, "[DestinationEditorWithSlots] ", GetComponentName(),
                  ": source switch asked for source index ", static_cast<int>(s), " out of range (",
                  ModulationSlotsParamController::mNbSrc, " sources)");
        return ModulationSupport::kNoParam;
    }
    // In the activation layout the source switches fill the first mNbSrc positions, so the source
    // index is itself the position.
    const int id = GetOrderedId(s);
    return id == -1 ? ModulationSupport::kNoParam : static_cast<uint32_t>(id);
}

}  // namespace Korvane::JuceKorvaneLib
