/*
 * Keeps three hash tables, one for control changes and one each for RPN and NRPN numbers, keyed by
 * number and channel packed into one integer, plus a reverse index from parameter id to the
 * controllers that drive it. Assigning runs in a fixed order: free the controller, displace
 * exclusive rivals of the parameter, index the new reference, then write the table entry. An entry
 * flagged editable or non-exclusive outlives its assignment with parameter id -1, so an entry
 * alone does not mean that a parameter is driven. The plain setters change existing entries and
 * never create one. A change of an entry's parameter id has to reach the reverse index too,
 * because displacement finds its candidates there.
 */
#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"

#include <algorithm>
#include <cmath>

#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

// The packed index is channel x 130 + cc, so cc 7 on channel 2 gives 267. The checks report and do
// not correct the value; the last one also catches a negative sum, such as cc -1 on channel 0.
int32_t MidiAssignmentConfig::GetControllerIndex(int32_t cc, int32_t channel)
{
    const int32_t result = cc + channel * kNbControllersPerChannel;
    if (!(cc < kNbControllersPerChannel))
        CLog::AssertFailed("inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", __FILE__, __LINE__,
                           "internal", "out of range CC");
    if (!(channel < kNbChannels))
        CLog::AssertFailed("channel < MidiAssignmentConfig::kNbChannels", __FILE__, __LINE__, "internal",
                           "out of range channel");
    if (!(result >= 0 && result < kNbAssignableControllers))
        CLog::AssertFailed("result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers", __FILE__,
                           __LINE__, "internal", "out of range controller index");
    return result;
}

// A step is coarser than the float it comes from: 0.5 x 127 = 63.5 is stored as 64 and reads back
// as about 0.504.
uint8_t MidiAssignmentConfig::ToCcStep(float value)
{
    // Wraps in the 8-bit field as the record keeps it; callers pass 0..1.
    return static_cast<uint8_t>(static_cast<int64_t>(std::round(static_cast<double>(value) * 127.0)) & 0xFF);
}

uint16_t MidiAssignmentConfig::ToRpnStep(float value)
{
    // For 0..1 the result stays within 0..16383, so the mask changes nothing there; 0.5 gives
    // 8191.5 and is stored as 8192.
    return static_cast<uint16_t>(static_cast<int64_t>(std::round(static_cast<double>(value) * 16383.0)) & 0xFFFF);
}

std::size_t MidiAssignmentConfig::FittingLength(std::string_view name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name.size();
    // Cut before a character, never inside its UTF-8 sequence.
    std::size_t n = bytes;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte. With
    // 127 bytes allowed and a two-byte character at offsets 126 and 127, name[127] is a
    // continuation and the result is 126. Reading name[n] is in range because the name is longer
    // than `bytes` here.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void MidiAssignmentConfig::SetName(std::string_view name, bool isFactory)
{
    // Clearing the whole buffer removes the tail of a longer earlier name and leaves the
    // terminating zero that GetName relies on. The argument must therefore not be a view that
    // GetName returned for this same record: it would be cleared before the copy.
    mName.fill('\0');
    const std::size_t n = FittingLength(name, kNameCapacity - 1);
    std::copy_n(name.data(), n, mName.data());
    factory = isFactory;
}

void MidiAssignmentConfig::Reserve(std::size_t cc, std::size_t rpn, std::size_t nrpn)
{
    mCC.reserve(cc);
    mRPN.reserve(rpn);
    mNRPN.reserve(nrpn);
    // An assignment of any of the three kinds adds one reference to the shared index, hence the
    // sum.
    mParamIndex.reserve(cc + rpn + nrpn);
}

// ------------------------------------------------------------------------ CC

void MidiAssignmentConfig::AssignCC(int32_t cc, int32_t channel, int32_t paramId, bool ignore, bool onlyIfChanged)
{
    // Releases the controller's previous parameter first. An editable or non-exclusive entry
    // survives this with its flags, and the next step reads the non-exclusive flag from it.
    UnassignCC(cc, channel);
    const MidiControllerRef ref{cc, channel, kKindCc};
    // Runs before the new reference is indexed; otherwise an exclusive controller would find
    // itself among the rivals and be displaced.
    RemoveOtherAssignmentsOfParam(paramId, ref);
    mParamIndex.emplace(paramId, ref);
    CcAssignment& a = mCC[ControllerIndex(cc, channel)];
    a.paramId = paramId;
    a.isRelative = 0;
    // Needs the entry created just above, since SetMinMax ignores a missing one. A surviving entry
    // loses its old range and relative mode here but keeps its takeover mode and its editable and
    // non-exclusive flags.
    SetMinMax(cc, channel, 0.0f, 1.0f);
    a.ignore = ignore;
    a.onlyIfChanged = onlyIfChanged;
}

void MidiAssignmentConfig::UnassignCC(int32_t cc, int32_t channel)
{
    const uint32_t index = ControllerIndex(cc, channel);
    auto it = mCC.find(index);
    // An entry marked `ignore` is left as it is, parameter included.
    if (it == mCC.end() || it->second.ignore)
        return;
    // Read before the entry is cleared or erased, because the reverse index is searched by this
    // id.
    const int32_t paramId = it->second.paramId;
    if (it->second.editable || it->second.nonExclusive)
        it->second.paramId = -1;
    else
        mCC.erase(it);
    // The cast through int32_t restores the sign: controller -1 on channel 0 has the unsigned key
    // 4294967295, which becomes -1 again and so equals what MidiControllerRef::Key() computes.
    RemoveRef(paramId, kKindCc, static_cast<int64_t>(static_cast<int32_t>(index)));
}

bool MidiAssignmentConfig::HasCCEntry(int32_t cc, int32_t channel) const
{
    return mCC.count(ControllerIndex(cc, channel)) != 0;
}

// -1 stands both for no entry and for an entry kept only for its settings; HasCCEntry tells the
// two apart.
int32_t MidiAssignmentConfig::GetParamId(int32_t cc, int32_t channel) const
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    return it != mCC.end() ? it->second.paramId : -1;
}

float MidiAssignmentConfig::GetMin(int32_t cc, int32_t channel) const
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    return it != mCC.end() ? FromCcStep(it->second.min) : 0.0f;
}

float MidiAssignmentConfig::GetMax(int32_t cc, int32_t channel) const
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    return it != mCC.end() ? FromCcStep(it->second.max) : 1.0f;
}

// Without an entry the range is dropped, so assign or create first. The two bounds are stored as
// given, without being put in order.
void MidiAssignmentConfig::SetMinMax(int32_t cc, int32_t channel, float min, float max)
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    if (it == mCC.end())
        return;
    it->second.min = ToCcStep(min);
    it->second.max = ToCcStep(max);
}

void MidiAssignmentConfig::SetRelative(int32_t cc, int32_t channel, bool isRelative)
{
    if (auto it = mCC.find(ControllerIndex(cc, channel)); it != mCC.end())
        it->second.isRelative = isRelative ? 1 : 0;
}

bool MidiAssignmentConfig::IsRelative(int32_t cc, int32_t channel) const
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    return it != mCC.end() && it->second.isRelative == 1;
}

void MidiAssignmentConfig::SetTakeoverMode(int32_t cc, int32_t channel, int32_t mode)
{
    if (auto it = mCC.find(ControllerIndex(cc, channel)); it != mCC.end())
        it->second.takeover = mode;
}

// The result tells whether an entry was there to flag; false means nothing was changed.
bool MidiAssignmentConfig::SetEditable(int32_t cc, int32_t channel, bool editableEntry)
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    if (it == mCC.end())
        return false;
    it->second.editable = editableEntry;
    return true;
}

bool MidiAssignmentConfig::IsEditable(int32_t cc, int32_t channel) const
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    return it != mCC.end() && it->second.editable;
}

void MidiAssignmentConfig::SetNonExclusive(int32_t cc, int32_t channel, bool nonExclusive)
{
    if (auto it = mCC.find(ControllerIndex(cc, channel)); it != mCC.end())
        it->second.nonExclusive = nonExclusive;
}

bool MidiAssignmentConfig::IsNonExclusive(int32_t cc, int32_t channel) const
{
    auto it = mCC.find(ControllerIndex(cc, channel));
    return it != mCC.end() && it->second.nonExclusive;
}

MidiAssignmentInfo MidiAssignmentConfig::GetCCAssignment(int32_t cc, int32_t channel) const
{
    MidiAssignmentInfo info;
    auto it = mCC.find(ControllerIndex(cc, channel));
    if (it == mCC.end())
        return info;
    const CcAssignment& a = it->second;
    info.paramId = a.paramId;
    // Set for any entry, even one whose parameter id is -1, so a caller that needs a driven
    // parameter has to look at both fields.
    info.assigned = true;
    info.min = FromCcStep(a.min);
    info.max = FromCcStep(a.max);
    info.takeover = a.takeover;
    info.isRelative = a.isRelative != 0;
    info.ignore = a.ignore;
    info.onlyIfChanged = a.onlyIfChanged;
    return info;
}

// ------------------------------------------------------------------- RPN/NRPN

void MidiAssignmentConfig::AssignRPN(int32_t number, int32_t channel, int32_t paramId, bool sendByAction,
                                     bool isNrpn)
{
    // Same order as AssignCC, for the same reasons: release, displace rivals, index, write.
    UnassignRPN(number, channel, isNrpn);
    const MidiControllerRef ref{number, channel, isNrpn ? kKindNrpn : kKindRpn};
    RemoveOtherAssignmentsOfParam(paramId, ref);
    mParamIndex.emplace(paramId, ref);
    RpnAssignment& a = Rpns(isNrpn)[RpnKey(number, channel)];
    // Unlike AssignCC, the range is not reset: a new entry starts with the full 0..16383, while a
    // surviving one keeps the range it had.
    a.paramId = paramId;
    a.sendByAction = sendByAction;
}

void MidiAssignmentConfig::UnassignRPN(int32_t number, int32_t channel, bool isNrpn)
{
    RpnTable& table = Rpns(isNrpn);
    const uint32_t key = RpnKey(number, channel);
    auto it = table.find(key);
    if (it == table.end())
        return;
    const int32_t paramId = it->second.paramId;
    // There is no `ignore` flag for these entries, so an existing one is either emptied or erased.
    if (it->second.editable || it->second.nonExclusive)
        it->second.paramId = -1;
    else
        table.erase(it);
    RemoveRef(paramId, isNrpn ? kKindNrpn : kKindRpn, static_cast<int64_t>(static_cast<int32_t>(key)));
}

std::pair<float, float> MidiAssignmentConfig::GetRPNMinMax(int32_t number, int32_t channel, bool isNrpn) const
{
    const RpnTable& table = isNrpn ? mNRPN : mRPN;
    auto it = table.find(RpnKey(number, channel));
    if (it == table.end())
        return {0.0f, 1.0f};
    return {FromRpnStep(it->second.min), FromRpnStep(it->second.max)};
}

void MidiAssignmentConfig::SetRPNMinMax(int32_t number, int32_t channel, float min, float max, bool isNrpn)
{
    RpnTable& table = Rpns(isNrpn);
    if (auto it = table.find(RpnKey(number, channel)); it != table.end())
    {
        it->second.min = ToRpnStep(min);
        it->second.max = ToRpnStep(max);
    }
}

void MidiAssignmentConfig::SetRPNEditable(int32_t number, int32_t channel, bool editableEntry, bool isNrpn)
{
    RpnTable& table = Rpns(isNrpn);
    if (auto it = table.find(RpnKey(number, channel)); it != table.end())
        it->second.editable = editableEntry;
}

void MidiAssignmentConfig::SetRPNNonExclusive(int32_t number, int32_t channel, bool nonExclusive, bool isNrpn)
{
    RpnTable& table = Rpns(isNrpn);
    if (auto it = table.find(RpnKey(number, channel)); it != table.end())
        it->second.nonExclusive = nonExclusive;
}

bool MidiAssignmentConfig::IsRPNNonExclusive(int32_t number, int32_t channel, bool isNrpn) const
{
    const RpnTable& table = isNrpn ? mNRPN : mRPN;
    auto it = table.find(RpnKey(number, channel));
    return it != table.end() && it->second.nonExclusive;
}

// True means that an entry exists, and the id handed back may still be -1. On false, `paramId` is
// left untouched.
bool MidiAssignmentConfig::FindRPNParamId(int32_t number, int32_t channel, int32_t& paramId) const
{
    auto it = mRPN.find(RpnKey(number, channel));
    if (it == mRPN.end())
        return false;
    paramId = it->second.paramId;
    return true;
}

bool MidiAssignmentConfig::FindNRPNParamId(int32_t number, int32_t channel, int32_t& paramId) const
{
    auto it = mNRPN.find(RpnKey(number, channel));
    if (it == mNRPN.end())
        return false;
    paramId = it->second.paramId;
    return true;
}

// ------------------------------------------------------------------ exclusivity

void MidiAssignmentConfig::RemoveRef(int32_t paramId, int32_t kind, int64_t key)
{
    auto [first, last] = mParamIndex.equal_range(paramId);
    // Kind and key are compared together because keys overlap between kinds: CC 5, RPN 5 and NRPN
    // 5 on channel 0 all have key 5. One reference at most is removed, and the loop must end there
    // since erasing invalidates its iterator.
    for (auto it = first; it != last; ++it)
        if (it->second.kind == kind && it->second.Key() == key)
        {
            mParamIndex.erase(it);
            return;
        }
}

// Two controllers may share a parameter when at least one of them is non-exclusive. If CC 7 drives
// parameter 42 and CC 10 is assigned to it, CC 7 is displaced when both are exclusive; with the
// flag set on either, both stay. The flag of the new controller comes from its table entry, so it
// must be set before the assignment; no entry counts as exclusive.
void MidiAssignmentConfig::RemoveOtherAssignmentsOfParam(int32_t paramId, const MidiControllerRef& newController)
{
    const bool newNonExclusive =
        newController.kind == kKindCc
            ? IsNonExclusive(newController.number, newController.channel)
            : IsRPNNonExclusive(newController.number, newController.channel, newController.kind == kKindNrpn);
    // Collected first: unassigning edits the index being walked.
    std::vector<MidiControllerRef> displaced;
    auto [first, last] = mParamIndex.equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const MidiControllerRef& ref = it->second;
        // References with controller number -1 take no part in exclusivity and are never displaced
        // here.
        if (ref.number == -1)
            continue;
        const bool ownNonExclusive = ref.kind == kKindCc ? IsNonExclusive(ref.number, ref.channel)
                                                         : IsRPNNonExclusive(ref.number, ref.channel,
                                                                             ref.kind == kKindNrpn);
        if (!ownNonExclusive && !newNonExclusive)
            displaced.push_back(ref);
    }
    for (const MidiControllerRef& ref : displaced)
    {
        // Removed here as well because UnassignCC returns early on an ignored entry and would
        // leave the reference in the index.
        RemoveRef(paramId, ref.kind, ref.Key());
        if (ref.kind == kKindCc)
            UnassignCC(ref.number, ref.channel);
        else
            UnassignRPN(ref.number, ref.channel, ref.kind == kKindNrpn);
    }
}

// ------------------------------------------------------------------ whole record

void MidiAssignmentConfig::Reindex(int32_t oldParamId, int32_t newParamId, const MidiControllerRef& ref)
{
    // The index is keyed by parameter id, so a change means removing the reference and adding it
    // under the new id. Id -1 is not indexed by this method.
    if (oldParamId == newParamId)
        return;
    RemoveRef(oldParamId, ref.kind, ref.Key());
    if (newParamId != -1)
        mParamIndex.emplace(newParamId, ref);
}

// Walks this record's own editable entries; entries found only in the source are not added.
void MidiAssignmentConfig::UpdateEditableAssignmentsFrom(const MidiAssignmentConfig& source)
{
    for (auto& [index, a] : mCC)
    {
        if (!a.editable)
            continue;
        // The key read back as the signed index it was made from, so that
        // the marker at controller -1 (index channel x 130 - 1) gives -1 and
        // its own channel.
        const auto signedIndex = static_cast<int32_t>(index);
        const int32_t cc = signedIndex % kNbControllersPerChannel;
        const int32_t channel = signedIndex / kNbControllersPerChannel;
        // Must come before the assignment below, as it needs the old parameter id. When the source
        // has no such entry, its getters yield id -1, range 0..1 and not relative, so the entry is
        // emptied.
        Reindex(a.paramId, source.GetParamId(cc, channel), {cc, channel, kKindCc});
        a.paramId = source.GetParamId(cc, channel);
        // The trip through float loses nothing: step 64 becomes about 0.504 and rounds back to 64.
        a.min = ToCcStep(source.GetMin(cc, channel));
        a.max = ToCcStep(source.GetMax(cc, channel));
        a.isRelative = source.IsRelative(cc, channel) ? 1 : 0;
        auto s = source.mCC.find(index);
        a.ignore = s != source.mCC.end() && s->second.ignore;
    }
    for (bool nrpn : {true, false})
    {
        const RpnTable& from = nrpn ? source.mNRPN : source.mRPN;
        for (auto& [key, a] : Rpns(nrpn))
        {
            if (!a.editable)
                continue;
            // In contrast to the CC entries, one that the source lacks keeps its parameter and
            // range.
            if (auto s = from.find(key); s != from.end())
            {
                // The key is split back into number and channel: 32773 gives number 5 on channel
                // 2.
                Reindex(a.paramId, s->second.paramId,
                        {static_cast<int32_t>(key % kNbRpnNumbers), static_cast<int32_t>(key / kNbRpnNumbers),
                         nrpn ? kKindNrpn : kKindRpn});
                a.paramId = s->second.paramId;
                a.min = s->second.min;
                a.max = s->second.max;
            }
        }
    }
}

} // namespace Korvane::JuceKorvaneLib
