#pragma once
// The process-wide store of parameter descriptors: one descriptor set per
// instrument id, filled once by the instrument description reader and read
// by everything else afterwards. No locks: a set is written by the thread
// that reads its description (under that file's lock) and while engine slots
// are set up, before processing starts; afterwards it is only read.
//
// Ids: a local index is a position in the VST list, or 0x80000000 | position
// in the internal list. A slot-qualified id adds slot * 1,000,000.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "basictools/Singleton.h"

namespace Korvane::WrapperLib {

inline constexpr uint32_t kInternalParamBit = 0x80000000u;
inline constexpr uint32_t kSlotIdStride = 1000000u;
inline constexpr int32_t kFirstMIDIHelperUninitialised = -1;
inline constexpr uint32_t kMidiCCHelperChannels = 16;
inline constexpr uint32_t kMidiCCHelperControllers = 130;
inline constexpr uint32_t kMidiCCHelperCount = kMidiCCHelperChannels * kMidiCCHelperControllers;

// Result codes of GetMidiCCHelperParamId (the host query's success / failure codes).
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultFalse = 1;

// Slot of a slot-qualified id, and its local index (bit 31 kept).
constexpr uint32_t SlotOfParamId(uint32_t id) noexcept { return (id & ~kInternalParamBit) / kSlotIdStride; }
constexpr uint32_t LocalIndexOfParamId(uint32_t id) noexcept { return id - SlotOfParamId(id) * kSlotIdStride; }
constexpr uint32_t MakeSlotParamId(uint32_t slot, uint32_t localIndex) noexcept
{
    return localIndex + slot * kSlotIdStride;
}
constexpr bool IsInternalParamId(uint32_t id) noexcept { return (id & kInternalParamBit) != 0; }

// "_Slot<n>_<name>" for slot n >= 1, the name itself for slot 0.
std::string MakeSlotParamName(uint32_t slot, const std::string& name);

// The descriptor set of one instrument.
class InstrumentParamDesc
{
public:
    // Lists whose elements never move, so the derived lists may point into them.
    using DescriptorList = std::deque<ParamDescriptor>;
    using IndexedDescriptor = std::pair<uint32_t, const ParamDescriptor*>;
    using SendList = std::vector<IndexedDescriptor>;
    struct SendPair
    {
        SendList afterState;
        SendList afterPreset;
    };
    enum class List
    {
        Vst,
        Internal,
    };

    InstrumentParamDesc() = default;
    InstrumentParamDesc(const InstrumentParamDesc&) = delete;
    InstrumentParamDesc& operator=(const InstrumentParamDesc&) = delete;

    // Registers the name, appends the descriptor and sorts it into the derived
    // lists. `localIndex` is the next position of the list (bit 31 for internal).
    // Throws CException "<name>: duplicate parameter name.".
    void AddDescriptor(List list, const ParamDescriptor& descriptor, uint32_t localIndex);
    void AddDescriptor(List list, ParamDescriptor&& descriptor, uint32_t localIndex);

    // Room for the counted descriptors (only the name index needs it; the lists never move).
    void Reserve(std::size_t vstCount, std::size_t internalCount);

    const ParamDescriptor& GetDescriptor(uint32_t localIndex) const;
    ParamDescriptor& GetDescriptorForKorvaneMandatoryParameter(uint32_t localIndex);
    std::optional<uint32_t> GetParamIdFromName(const std::string& name) const;

    ItemList& NewItemList();
    // Throws CException "Custom mapping '<name>' already defined".
    MappingTools::TablePotardMapping& AddCustomMapping(const std::string& name,
                                                       std::unique_ptr<MappingTools::TablePotardMapping> mapping);
    MappingTools::TablePotardMapping* FindCustomMapping(const std::string& name) const;

    void SetInstrumentVersion(const std::string& version) { mInstrumentVersion = version; }
    const std::string& GetInstrumentVersion() const { return mInstrumentVersion; }

    // Logs a failed condition while no MIDI CC helper was added; -1 then.
    int32_t GetFirstMIDICCHelperVstIndex() const;
    int32_t GetFirstMIDIHelperRaw() const noexcept { return mFirstMIDIHelper; }
    void SetFirstMIDIHelper(int32_t index) noexcept { mFirstMIDIHelper = index; }

    void RegisterMidiChannelParams(const std::string& name, int32_t controller);
    void RegisterMidiCCHelper(const std::string& name, int32_t channel, int32_t controller);
    // Entry of a MIDI channel family; channel 17 is entry 0.
    std::optional<uint32_t> GetMidiChannelParamId(int32_t controller, int32_t channel) const;
    // The helper table entry of (channel, controller).
    std::optional<uint32_t> GetMidiCCHelperParamId(int32_t channel, int32_t controller) const;

    bool SetDescriptorProcessorBinding(uint32_t localIndex, std::optional<int32_t> preProcessorIndex,
                                       int32_t processorIndex);
    bool SetShouldBeSentToEngine(uint32_t localIndex);
    std::optional<uint32_t> FindProcessorBinding(uint32_t engineIndex) const;

    bool DumpToXmlFile(const std::string& path) const;

    std::size_t GetVstParamCount() const noexcept { return mVstParamDescriptors.size(); }
    std::size_t GetInternalParamCount() const noexcept { return mInternalParamDescriptors.size(); }
    const DescriptorList& GetVstDescriptors() const noexcept { return mVstParamDescriptors; }
    const DescriptorList& GetInternalDescriptors() const noexcept { return mInternalParamDescriptors; }

    // Derived lists.
    const std::vector<IndexedDescriptor>& GetMappingParams() const noexcept { return mMappingParams; }
    const std::vector<IndexedDescriptor>& GetPrefFileParams() const noexcept { return mPrefFileParams; }
    const std::vector<const ParamDescriptor*>& GetVersionedParams() const noexcept { return mVersionedParams; }
    const std::vector<uint32_t>& GetStateOnlyParams() const noexcept { return mStateOnlyParams; }
    const std::vector<uint32_t>& GetUnsavedParams() const noexcept { return mUnsavedParams; }
    const std::vector<uint32_t>& GetLoadOptimisedParams() const noexcept { return mLoadOptimisedParams; }
    const std::vector<IndexedDescriptor>& GetEngineListeners() const noexcept { return mEngineListeners; }
    // Pair 0: internal float parameters, 1: internal data parameters, 2: VST parameters.
    const SendPair& GetSendPair(int pair) const noexcept { return mSendPairs[pair]; }
    const std::set<uint32_t>& GetStreamParams() const noexcept { return mStreamParams; }
    const std::map<int32_t, std::vector<std::optional<uint32_t>>>& GetMidiChannelFamilies() const noexcept
    {
        return mMidiChannelFamilies;
    }
    const std::map<std::pair<int32_t, int32_t>, uint32_t>& GetMidiCCHelperTable() const noexcept
    {
        return mMidiCCHelpers;
    }
    const ParamDescriptor& GetDefaultDescriptor() const noexcept { return mDefaultDescriptor; }

private:
    ParamDescriptor* FindWritable(uint32_t localIndex);
    bool CheckBindingIndex(uint32_t localIndex) const;
    void RegisterDerived(const ParamDescriptor& stored, uint32_t localIndex);

    DescriptorList mVstParamDescriptors;
    std::map<int32_t, std::vector<std::optional<uint32_t>>> mMidiChannelFamilies;
    std::map<std::pair<int32_t, int32_t>, uint32_t> mMidiCCHelpers;
    DescriptorList mInternalParamDescriptors;
    std::vector<IndexedDescriptor> mMappingParams;
    std::vector<IndexedDescriptor> mPrefFileParams;
    std::vector<const ParamDescriptor*> mVersionedParams;
    std::vector<uint32_t> mStateOnlyParams;
    std::vector<uint32_t> mUnsavedParams;
    std::vector<uint32_t> mLoadOptimisedParams;
    std::vector<IndexedDescriptor> mEngineListeners;
    SendPair mSendPairs[3];
    std::set<uint32_t> mStreamParams;
    std::deque<ItemList> mItemLists;
    std::unordered_map<std::string, std::unique_ptr<MappingTools::TablePotardMapping>> mCustomMappings;
    std::string mInstrumentVersion;
    ParamDescriptor mDefaultDescriptor;
    int32_t mFirstMIDIHelper = kFirstMIDIHelperUninitialised;
    std::unordered_map<std::string, uint32_t> mNameIndex;
    std::map<uint32_t, uint32_t> mProcessorBindings;
};

// The process-wide map instrument id -> descriptor set
// (CSingleton<InstrumentParamDescArray>::GetInstance()).
class InstrumentParamDescArray
{
public:
    InstrumentParamDescArray() = default;
    virtual ~InstrumentParamDescArray() = default;
    InstrumentParamDescArray(const InstrumentParamDescArray&) = delete;
    InstrumentParamDescArray& operator=(const InstrumentParamDescArray&) = delete;

    static InstrumentParamDescArray& Get() { return CSingleton<InstrumentParamDescArray>::GetInstance(); }

    InstrumentParamDesc& CreateInstrumentParamDesc(int32_t instrumentId);
    bool HasInstrumentParamDesc(int32_t instrumentId) const;
    // Throws std::out_of_range for an unknown id.
    InstrumentParamDesc& GetInstrumentParamDesc(int32_t instrumentId) const;
    // Null for id 0 or an unknown id.
    InstrumentParamDesc* FindInstrumentParamDesc(int32_t instrumentId) const;

    std::size_t GetVstParamCount(int32_t instrumentId) const;
    std::size_t GetInternalParamCount(int32_t instrumentId) const;
    std::optional<uint32_t> GetParamIdFromName(int32_t instrumentId, const std::string& name) const;
    std::optional<uint32_t> GetSlotParamIdFromName(int32_t instrumentId, uint32_t slot, const std::string& name) const;
    std::optional<uint32_t> SplitSlotPrefixedParamName(int32_t instrumentId, const std::string& name) const;
    // A binding whose parameter lies outside its table (see
    // GetParamIdFromProcessorParamId).
    struct BindingOutOfRange
    {
        bool found = false;
        bool isVst = false;
        uint32_t position = 0;
    };
    // The slot parameter id that the engine index is bound to. Runs on the
    // audio thread: it never logs; a binding outside its table is told
    // through outOfRange, for the caller to report.
    bool GetParamIdFromProcessorParamId(int32_t instrumentId, uint32_t slot, uint32_t engineIndex,
                                        int32_t& outId, BindingOutOfRange* outOfRange = nullptr) const;
    int32_t GetFirstMIDICCHelperVstIndex(int32_t instrumentId) const;
    static bool IsMidiCCHelperIndex(int32_t firstIndex, int32_t index) noexcept;
    // Entry of a MIDI channel family (see InstrumentParamDesc::GetMidiChannelParamId).
    std::optional<uint32_t> GetMidiChannelParamId(int32_t instrumentId, int32_t controller, int32_t channel) const;
    // kResultOk and the index when the helper table has (channel, controller), else kResultFalse.
    int32_t GetMidiCCHelperParamId(int32_t instrumentId, int32_t channel, int32_t controller,
                                   uint32_t& outIndex) const;

    // Names under which the controller-side code knows the same operations.
    InstrumentParamDesc& AddInstrumentParamDesc(int32_t instrumentId) { return CreateInstrumentParamDesc(instrumentId); }
    bool GetParamIdFromEngineBinding(int32_t instrumentId, uint32_t slot, uint32_t engineIndex, int32_t& outId) const
    {
        return GetParamIdFromProcessorParamId(instrumentId, slot, engineIndex, outId);
    }
    std::optional<uint32_t> GetMIDICCHelperParamId(int32_t instrumentId, int32_t controller, int32_t channel) const
    {
        return GetMidiChannelParamId(instrumentId, controller, channel);
    }
    bool GetChannelControllerParamId(int32_t instrumentId, int32_t channel, int32_t controller,
                                     uint32_t& outIndex) const
    {
        return GetMidiCCHelperParamId(instrumentId, channel, controller, outIndex) == kResultOk;
    }

private:
    std::unordered_map<int32_t, std::unique_ptr<InstrumentParamDesc>> mSets;
};

inline bool IsMIDICCHelperIndex(int32_t firstIndex, int32_t index) noexcept
{
    return InstrumentParamDescArray::IsMidiCCHelperIndex(firstIndex, index);
}

// A controller's resolver from slot-qualified ids to descriptors.
class InstrumentParamDescProxy
{
public:
    explicit InstrumentParamDescProxy(uint32_t slotNb = 1) : mSlotNb(slotNb) {}

    bool GetSlotIdFromParamId(uint32_t id, uint32_t& outSlot) const;
    const ParamDescriptor& GetDescriptorFromParamId(uint32_t id, int32_t instrumentId) const;
    const ParamDescriptor& GetDescriptor(int32_t instrumentId, uint32_t localIndex) const;
    bool IsParamIndexOutOfRange(int32_t instrumentId, uint32_t position, bool isVst) const;

    uint32_t GetSlotNb() const noexcept { return mSlotNb; }
    void SetSlotNb(uint32_t slotNb) noexcept { mSlotNb = slotNb; }

private:
    uint32_t mSlotNb;
    ParamDescriptor mDefaultDescriptor;
};

} // namespace Korvane::WrapperLib
