/*
 * Stores the parameter descriptors of each instrument and answers lookups by index, name, MIDI
 * channel and engine index. A set is filled first: AddDescriptor stores a descriptor and sorts it
 * into the derived lists, then the Register and binding methods refer to descriptors already
 * added. InstrumentParamDescArray finds the set of an instrument and turns local indices into
 * slot-qualified ids. InstrumentParamDescProxy goes the other way, from such an id to a
 * descriptor, and answers with a default descriptor where it finds none.
 */
#include "wrapperlib/Params/ParameterDescriptors.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

// Slot 0 keeps the plain name; for slot 2, "Gain" becomes "_Slot2_Gain".
// SplitSlotPrefixedParamName reads this form back, so the two must change together.
std::string MakeSlotParamName(uint32_t slot, const std::string& name)
{
    if (slot == 0)
        return name;
    return "_Slot" + std::to_string(slot) + "_" + name;
}

// ---------------------------------------------------------------------------
// InstrumentParamDesc
// ---------------------------------------------------------------------------

void InstrumentParamDesc::Reserve(std::size_t vstCount, std::size_t internalCount)
{
    // Both lists share one name index, hence the sum.
    mNameIndex.reserve(vstCount + internalCount);
}

void InstrumentParamDesc::AddDescriptor(List list, const ParamDescriptor& descriptor, uint32_t localIndex)
{
    ParamDescriptor copy(descriptor);
    AddDescriptor(list, std::move(copy), localIndex);
}

void InstrumentParamDesc::AddDescriptor(List list, ParamDescriptor&& descriptor, uint32_t localIndex)
{
    // Names are unique across the host-visible and internal lists together. The check comes before
    // the descriptor is moved, so a duplicate throws with the set unchanged.
    if (!mNameIndex.emplace(descriptor.mName, localIndex).second)
        KORVANE_THROW(descriptor.mName + ": duplicate parameter name.");
    DescriptorList& target = list == List::Vst ? mVstParamDescriptors : mInternalParamDescriptors;
    // GetDescriptor later uses the local index, without its internal bit, as the position in this
    // list. Callers must therefore add descriptors in index order: the first internal one has
    // position 0, the next 1.
    target.push_back(std::move(descriptor));
    // Passes the stored element, not the moved-from argument, because the derived lists keep its
    // address. The descriptor lists must not relocate their elements when they grow.
    RegisterDerived(target.back(), localIndex);
}

// Sorts a descriptor into the lists that spare later searches over the whole set. It reads the
// fields once, at the time of adding; a later change through FindWritable does not move the entry,
// so flags and items that matter here must be set beforehand.
void InstrumentParamDesc::RegisterDerived(const ParamDescriptor& d, uint32_t localIndex)
{
    if (d.mMappingFlags != 0)
        mMappingParams.emplace_back(localIndex, &d);
    if (d.HasFlag(SavedInPrefFile))
        mPrefFileParams.emplace_back(localIndex, &d);
    // A parameter saved in presets enters neither list. Of the others, one saved in the state goes
    // to the state-only list, and one saved nowhere counts as unsaved unless it is reset on load.
    if (!d.HasFlag(SavedInPreset))
    {
        if (d.HasFlag(SavedInState))
            mStateOnlyParams.push_back(localIndex);
        else if (!d.HasFlag(ResetOnLoad))
            mUnsavedParams.push_back(localIndex);
    }
    if (d.HasFlag(OptimizeLoad))
        mLoadOptimisedParams.push_back(localIndex);
    if (!d.mVersionedInfos.empty())
        mVersionedParams.push_back(&d);
    // A parameter that is not transmitted gets neither a listener entry nor a place in the send
    // lists.
    if (d.mProcessorBinding != ProcessorBinding::NotTransmitted)
    {
        if (d.mEngineListener)
            mEngineListeners.emplace_back(localIndex, &d);
        // Pair 0 takes internal floats, pair 1 internal data parameters and pair 2 the
        // host-visible ones of either kind.
        SendPair& pair = IsInternalParamId(localIndex) ? (d.mDefaultValue.IsFloat() ? mSendPairs[0] : mSendPairs[1])
                                                       : mSendPairs[2];
        // The send lists hold positions without the internal bit, since the pair already tells
        // which list is meant; the other derived lists keep the full local index.
        const uint32_t position = localIndex & ~kInternalParamBit;
        // Sample paths are sent after both a state and a preset, whatever their saved flags say,
        // and even with IgnoreOnLoad.
        if (d.HasFlag(IsAudioSamplePath))
        {
            pair.afterState.emplace_back(position, &d);
            pair.afterPreset.emplace_back(position, &d);
        }
        else if (!d.HasFlag(IgnoreOnLoad))
        {
            if (d.HasFlag(SavedInState))
                pair.afterState.emplace_back(position, &d);
            if (d.HasFlag(SavedInPreset))
                pair.afterPreset.emplace_back(position, &d);
        }
    }
    if (d.mIsStream)
        mStreamParams.insert(localIndex);
}

// Does not fail on a bad index: it logs the index and returns the set's default descriptor, so
// callers always get a usable reference.
const ParamDescriptor& InstrumentParamDesc::GetDescriptor(uint32_t localIndex) const
{
    if (IsInternalParamId(localIndex))
    {
        const uint32_t position = localIndex & ~kInternalParamBit;
        if (position < mInternalParamDescriptors.size())
            return mInternalParamDescriptors[position];
        KLOG_LOC("internal", kLogError, "out of range internal param idx ", "\n[LOG] ## param_idx = ", position,
                 "\n[LOG] ## mInternalParamDescriptors.size() = ", mInternalParamDescriptors.size());
        return mDefaultDescriptor;
    }
    if (localIndex < mVstParamDescriptors.size())
        return mVstParamDescriptors[localIndex];
    KLOG_LOC("internal", kLogError, "out of range vst param id ", "\n[LOG] ## inId = ", localIndex,
             "\n[LOG] ## mVstParamDescriptors.size() = ", mVstParamDescriptors.size());
    return mDefaultDescriptor;
}

// The writable counterpart of GetDescriptor gives null for a bad index and logs nothing. Handing
// out the default descriptor here would let a write change the answer for all later bad indices.
ParamDescriptor* InstrumentParamDesc::FindWritable(uint32_t localIndex)
{
    if (IsInternalParamId(localIndex))
    {
        const uint32_t position = localIndex & ~kInternalParamBit;
        return position < mInternalParamDescriptors.size() ? &mInternalParamDescriptors[position] : nullptr;
    }
    return localIndex < mVstParamDescriptors.size() ? &mVstParamDescriptors[localIndex] : nullptr;
}

ParamDescriptor& InstrumentParamDesc::GetDescriptorForKorvaneMandatoryParameter(uint32_t localIndex)
{
    ParamDescriptor* d = FindWritable(localIndex);
    // Throws because the caller gets a reference to write to, and there is no descriptor to stand
    // behind it.
    if (d == nullptr)
        KORVANE_THROW("GetDescriptorForKorvaneMandatoryParameter");
    return *d;
}

std::optional<uint32_t> InstrumentParamDesc::GetParamIdFromName(const std::string& name) const
{
    auto it = mNameIndex.find(name);
    if (it == mNameIndex.end())
        return std::nullopt;
    return it->second;
}

ItemList& InstrumentParamDesc::NewItemList()
{
    // The set owns the list while descriptors keep only a pointer to it. Lists must keep their
    // address as more are added, and the set must outlive the descriptors that point into it.
    return mItemLists.emplace_back();
}

ItemList& ParamDescriptor::CreateItemList(InstrumentParamDesc& set)
{
    // Replaces the pointer only; a list attached earlier stays with the set, where copies of this
    // descriptor may still use it.
    mItemList = &set.NewItemList();
    return *mItemList;
}

MappingTools::TablePotardMapping& InstrumentParamDesc::AddCustomMapping(
    const std::string& name, std::unique_ptr<MappingTools::TablePotardMapping> mapping)
{
    // A null placeholder goes in first, so one lookup both finds a duplicate and gives the place
    // to fill. On a duplicate the existing mapping stays as it was.
    auto [it, inserted] = mCustomMappings.emplace(name, nullptr);
    if (!inserted)
        KORVANE_THROW("Custom mapping '" + name + "' already defined");
    it->second = std::move(mapping);
    // `mapping` must not be null, since it is dereferenced here.
    return *it->second;
}

MappingTools::TablePotardMapping* InstrumentParamDesc::FindCustomMapping(const std::string& name) const
{
    auto it = mCustomMappings.find(name);
    return it == mCustomMappings.end() ? nullptr : it->second.get();
}

int32_t InstrumentParamDesc::GetFirstMIDICCHelperVstIndex() const
{
    // Only logs: the uninitialised marker itself is still returned, so a caller must not take the
    // result for an index after this error.
    if (mFirstMIDIHelper == kFirstMIDIHelperUninitialised)
    {
        CLog::Log("internal", kLogError, "Condition failed  => ", "mFirstMIDIHelper != kFirstMIDIHelperUninitialised",
                  "\nin file : ", CLog::ShortName(__FILE__, "/\\"), ":", __LINE__, "\n",
                  "First midi helper index is not initialized ");
    }
    return mFirstMIDIHelper;
}

// Builds the family of one controller: entry 0 is the base parameter and entry k the variant of
// channel k, found by name, such as "Channel3_" before the base name. The descriptors must have
// been added before. Call it once per controller, because a second call would append to the same
// family.
void InstrumentParamDesc::RegisterMidiChannelParams(const std::string& name, int32_t controller)
{
    const auto base = GetParamIdFromName(name);
    if (!base)
        return;
    auto& family = mMidiChannelFamilies[controller];
    // The base and up to 16 channels.
    family.reserve(17);
    family.push_back(*base);
    auto mark = [this](uint32_t localIndex) {
        if (ParamDescriptor* d = FindWritable(localIndex))
        {
            // Clears all host flags, so the parameter is no longer automatable.
            d->mVstFlags = VstFlags::kNone;
            d->SetFlag(MidiAssignable, false);
            d->mIsMidiChannelVariant = true;
        }
    };
    for (int k = 1; k <= 16; ++k)
    {
        const std::string variant = "Channel" + std::to_string(k) + "_" + name;
        const auto id = GetParamIdFromName(variant);
        if (!id)
        {
            // No variant for channel 1 means that the parameter has none, which is normal. A gap
            // after that is an error and is logged.
            if (k >= 2)
                CLog::Log("parameters", kLogError, "A MIDI channel VST3 param is missing: ", variant);
            // Stopping at the first gap keeps entry k equal to channel k, on which
            // GetMidiChannelParamId relies.
            break;
        }
        family.push_back(*id);
        mark(*id);
    }
    // The base is marked even when it has no variants.
    mark(*base);
}

void InstrumentParamDesc::RegisterMidiCCHelper(const std::string& name, int32_t channel, int32_t controller)
{
    // An unknown name is passed over quietly; registering the same channel and controller again
    // replaces the earlier entry.
    if (const auto id = GetParamIdFromName(name))
        mMidiCCHelpers[{channel, controller}] = *id;
}

std::optional<uint32_t> InstrumentParamDesc::GetMidiChannelParamId(int32_t controller, int32_t channel) const
{
    auto it = mMidiChannelFamilies.find(controller);
    if (it == mMidiChannelFamilies.end() || it->second.empty())
        return std::nullopt;
    const auto& family = it->second;
    // Entry 0, the base parameter, serves channel 17, negative channels and channels without a
    // variant. Otherwise the zero-based channel is shifted by one: channel 0 takes entry 1, and in
    // a full family of 17 channel 15 takes entry 16.
    std::size_t entry = 0;
    if (channel != 17 && channel >= 0 && static_cast<std::size_t>(channel) + 1 < family.size())
        entry = static_cast<std::size_t>(channel) + 1;
    return family[entry];
}

std::optional<uint32_t> InstrumentParamDesc::GetMidiCCHelperParamId(int32_t channel, int32_t controller) const
{
    auto it = mMidiCCHelpers.find({channel, controller});
    if (it == mMidiCCHelpers.end())
        return std::nullopt;
    return it->second;
}

// A true result guarantees that FindWritable gives a descriptor for the same index; the two
// binding setters dereference it without a further test.
bool InstrumentParamDesc::CheckBindingIndex(uint32_t localIndex) const
{
    if (IsInternalParamId(localIndex))
    {
        const uint32_t position = localIndex & ~kInternalParamBit;
        if (position < mInternalParamDescriptors.size())
            return true;
        KLOG_LOC("parameters", kLogError, "out of range internal param index ", "\n[LOG] ## param_index = ", position);
        return false;
    }
    if (localIndex < mVstParamDescriptors.size())
        return true;
    KLOG_LOC("parameters", kLogError, "out of range vst param index ", "\n[LOG] ## inParamId = ", localIndex);
    return false;
}

bool InstrumentParamDesc::SetDescriptorProcessorBinding(uint32_t localIndex, std::optional<int32_t> preProcessorIndex,
                                                        int32_t processorIndex)
{
    if (!CheckBindingIndex(localIndex))
        return false;
    ParamDescriptor& d = *FindWritable(localIndex);
    d.mProcessorParamIndex = processorIndex;
    // Without a pre-processor index, one set earlier stays.
    if (preProcessorIndex)
        d.mPreProcessorParamIndex = *preProcessorIndex;
    // Both engine indices lead back to the parameter through the same map, so one number can stand
    // for only one parameter, and the last binding of a number wins.
    mProcessorBindings[static_cast<uint32_t>(processorIndex)] = localIndex;
    if (preProcessorIndex)
        mProcessorBindings[static_cast<uint32_t>(*preProcessorIndex)] = localIndex;
    return true;
}

bool InstrumentParamDesc::SetShouldBeSentToEngine(uint32_t localIndex)
{
    if (!CheckBindingIndex(localIndex))
        return false;
    // Changes the binding field alone; the listener and send lists were filled when the descriptor
    // was added.
    FindWritable(localIndex)->mProcessorBinding = ProcessorBinding::NotTransmitted;
    return true;
}

std::optional<uint32_t> InstrumentParamDesc::FindProcessorBinding(uint32_t engineIndex) const
{
    auto it = mProcessorBindings.find(engineIndex);
    if (it == mProcessorBindings.end())
        return std::nullopt;
    return it->second;
}

bool InstrumentParamDesc::DumpToXmlFile(const std::string& path) const
{
    std::ofstream out(Platform::ToNativePath(path));
    if (!out)
        return false;
    auto line = [&out](const ParamDescriptor& d) {
        out << "<param name=\"" << d.mName << "\" display_name=\"" << d.mDisplayName << "\"/>\n";
    };
    out << "<rootnode>\n<vst>\n";
    // Compares the whole flag word, so a descriptor is left out only when the helper flag is its
    // single flag.
    for (const auto& d : mVstParamDescriptors)
        if (d.mVstFlags != VstFlags::IsMidiCCHelper)
            line(d);
    out << "</vst>\n<internal>\n";
    for (const auto& d : mInternalParamDescriptors)
        line(d);
    out << "</internal>\n</rootnode>\n";
    // A failed write leaves the stream in a failed state, so one test here covers the lines before
    // it.
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------
// InstrumentParamDescArray
// ---------------------------------------------------------------------------

InstrumentParamDesc& InstrumentParamDescArray::CreateInstrumentParamDesc(int32_t instrumentId)
{
    // Indexing creates an empty entry for a new id, which is filled just below. An existing set is
    // returned with its content, not started afresh.
    auto& slot = mSets[instrumentId];
    if (!slot)
        slot = std::make_unique<InstrumentParamDesc>();
    return *slot;
}

bool InstrumentParamDescArray::HasInstrumentParamDesc(int32_t instrumentId) const
{
    return mSets.count(instrumentId) != 0;
}

InstrumentParamDesc& InstrumentParamDescArray::GetInstrumentParamDesc(int32_t instrumentId) const
{
    auto it = mSets.find(instrumentId);
    // Throws for an unknown instrument, where FindInstrumentParamDesc gives null.
    if (it == mSets.end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return *it->second;
}

InstrumentParamDesc* InstrumentParamDescArray::FindInstrumentParamDesc(int32_t instrumentId) const
{
    // Id 0 stands for no instrument, even if a set was created under it.
    if (instrumentId == 0)
        return nullptr;
    auto it = mSets.find(instrumentId);
    return it == mSets.end() ? nullptr : it->second.get();
}

std::size_t InstrumentParamDescArray::GetVstParamCount(int32_t instrumentId) const
{
    auto it = mSets.find(instrumentId);
    return it == mSets.end() ? 0 : it->second->GetVstParamCount();
}

std::size_t InstrumentParamDescArray::GetInternalParamCount(int32_t instrumentId) const
{
    auto it = mSets.find(instrumentId);
    return it == mSets.end() ? 0 : it->second->GetInternalParamCount();
}

std::optional<uint32_t> InstrumentParamDescArray::GetParamIdFromName(int32_t instrumentId,
                                                                     const std::string& name) const
{
    auto it = mSets.find(instrumentId);
    if (it == mSets.end())
        return std::nullopt;
    return it->second->GetParamIdFromName(name);
}

std::optional<uint32_t> InstrumentParamDescArray::GetSlotParamIdFromName(int32_t instrumentId, uint32_t slot,
                                                                         const std::string& name) const
{
    const auto id = GetParamIdFromName(instrumentId, name);
    if (!id)
        return std::nullopt;
    return MakeSlotParamId(slot, *id);
}

// Resolves "_Slot2_Gain" to "Gain" in slot 2. A name whose prefix does not parse is looked up
// whole in slot 0, so a parameter whose own name begins like the prefix can still be found.
std::optional<uint32_t> InstrumentParamDescArray::SplitSlotPrefixedParamName(int32_t instrumentId,
                                                                             const std::string& name) const
{
    static constexpr char kPrefix[] = "_Slot";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    uint32_t slot = 0;
    std::string plain = name;
    // The first character must be a digit, because strtoul would also accept blanks and a sign.
    if (name.compare(0, kPrefixLength, kPrefix) == 0 && name.size() > kPrefixLength &&
        name[kPrefixLength] >= '0' && name[kPrefixLength] <= '9')
    {
        const char* begin = name.c_str() + kPrefixLength;
        char* end = nullptr;
        // strtoul sets errno on overflow but does not clear it on success.
        errno = 0;
        const unsigned long number = std::strtoul(begin, &end, 10);
        // The limit keeps the slot number times the stride within 32 bits, and the number must be
        // followed directly by an underscore.
        if (errno == 0 && number <= 0xFFFFFFFFul / kSlotIdStride && end != begin && *end == '_')
        {
            slot = static_cast<uint32_t>(number);
            plain.assign(end + 1);
        }
    }
    const auto id = GetParamIdFromName(instrumentId, plain);
    if (!id)
        return std::nullopt;
    return MakeSlotParamId(slot, *id);
}

// Finds the slot-qualified id of the parameter bound to an engine index. An unknown instrument or
// binding returns false and leaves `outId` alone; instrument 0 and a position out of range return
// false with `outId` set to -1.
bool InstrumentParamDescArray::GetParamIdFromProcessorParamId(int32_t instrumentId, uint32_t slot,
                                                              uint32_t engineIndex, int32_t& outId,
                                                              BindingOutOfRange* outOfRange) const
{
    auto it = mSets.find(instrumentId);
    if (it == mSets.end())
        return false;
    const auto local = it->second->FindProcessorBinding(engineIndex);
    if (!local)
        return false;
    const bool isVst = !IsInternalParamId(*local);
    const uint32_t position = *local & ~kInternalParamBit;
    if (instrumentId == 0)
    {
        outId = -1;
        return false;  // instrument 0 names no description
    }
    const std::size_t size = isVst ? it->second->GetVstParamCount() : it->second->GetInternalParamCount();
    if (position >= size)
    {
        // The range error is handed to the caller instead of being logged here; `outOfRange` is
        // written in no other case.
        if (outOfRange != nullptr)
            *outOfRange = BindingOutOfRange{true, isVst, position};
        outId = -1;
        return false;
    }
    // The slot offset is added to the bare position and the internal bit set afterwards. That is
    // bit 31, so internal ids come out negative as int32_t: test the return value, not the sign.
    uint32_t id = position + slot * kSlotIdStride;
    if (!isVst)
        id |= kInternalParamBit;
    outId = static_cast<int32_t>(id);
    return true;
}

int32_t InstrumentParamDescArray::GetFirstMIDICCHelperVstIndex(int32_t instrumentId) const
{
    auto it = mSets.find(instrumentId);
    if (it == mSets.end())
        return -1;
    return it->second->GetFirstMIDICCHelperVstIndex();
}

bool InstrumentParamDescArray::IsMidiCCHelperIndex(int32_t firstIndex, int32_t index) noexcept
{
    // As an unsigned number, a first index of -1 lies above every index from 0 up, so none of
    // those matches when an instrument is unknown.
    const auto first = static_cast<uint32_t>(firstIndex);
    const auto i = static_cast<uint32_t>(index);
    return first <= i && i < first + kMidiCCHelperCount;
}

std::optional<uint32_t> InstrumentParamDescArray::GetMidiChannelParamId(int32_t instrumentId, int32_t controller,
                                                                        int32_t channel) const
{
    auto it = mSets.find(instrumentId);
    if (it == mSets.end())
        return std::nullopt;
    return it->second->GetMidiChannelParamId(controller, channel);
}

int32_t InstrumentParamDescArray::GetMidiCCHelperParamId(int32_t instrumentId, int32_t channel, int32_t controller,
                                                         uint32_t& outIndex) const
{
    auto it = mSets.find(instrumentId);
    if (it == mSets.end())
        return kResultFalse;
    // The result is an index local to the instrument, without a slot; `outIndex` is left alone on
    // failure.
    const auto id = it->second->GetMidiCCHelperParamId(channel, controller);
    if (!id)
        return kResultFalse;
    outIndex = *id;
    return kResultOk;
}

// ---------------------------------------------------------------------------
// InstrumentParamDescProxy
// ---------------------------------------------------------------------------

bool InstrumentParamDescProxy::GetSlotIdFromParamId(uint32_t id, uint32_t& outSlot) const
{
    // Written even when the slot is out of range and the result is false.
    outSlot = SlotOfParamId(id);
    if (outSlot < mSlotNb)
        return true;
    KLOG_LOC("internal", kLogError, "out of range slot id ", "\n[LOG] ## outSlotId = ", outSlot,
             "\n[LOG] ## mSlotNb = ", mSlotNb);
    return false;
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptorFromParamId(uint32_t id, int32_t instrumentId) const
{
    const uint32_t slot = SlotOfParamId(id);
    // Subtracting the slot's share leaves the local index that GetDescriptor expects, with the
    // internal bit still in it.
    if (slot < mSlotNb)
        return GetDescriptor(instrumentId, id - slot * kSlotIdStride);
    CLog::Log("internal", kLogError, "out of range param id ", id, ". Deduced slot id :", slot);
    return mDefaultDescriptor;
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(int32_t instrumentId, uint32_t localIndex) const
{
    InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrumentId);
    // Instrument 0 or an unknown one gives the proxy's own default without a log line. A bad index
    // in a known set is logged by the set, which answers with its own default.
    if (set == nullptr)
        return mDefaultDescriptor;
    return set->GetDescriptor(localIndex);
}

bool InstrumentParamDescProxy::IsParamIndexOutOfRange(int32_t instrumentId, uint32_t position, bool isVst) const
{
    InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrumentId);
    // With no set every position counts as out of range, and nothing is logged.
    if (set == nullptr)
        return true;
    // `position` comes without the internal bit; `isVst` selects the list it is measured against.
    const std::size_t size = isVst ? set->GetVstParamCount() : set->GetInternalParamCount();
    if (position < size)
        return false;
    CLog::Log("parameters", kLogError,
              isVst ? "InstrumentParamDescProxy: out of range vst param index "
                    : "InstrumentParamDescProxy: out of range internal param index ",
              "\n[LOG] ## inSlotParamIdx = ", position,
              "\n[LOG] ## inInstrumentId = ", JuceKorvaneLib::GetProductTableName(static_cast<uint32_t>(instrumentId)));
    return true;
}

} // namespace Korvane::WrapperLib
