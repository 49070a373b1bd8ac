#pragma once
// The static description of one parameter of an instrument, as the instrument
// description gives it: names, groups, default value, mapping or items,
// storage flags, engine binding and macro-mapping roles. A plain value type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class InstrumentParamDesc;

// The named items of a discrete parameter and the number each item sends to
// the engine.
struct ItemList
{
    std::vector<std::string> mNames;
    std::vector<int32_t> mProcessorValues;
    // True as long as no item gave an explicit processor value (values 0, 1, 2...).
    bool mAutomaticValues = true;

    // Appends another list; its processor values are shifted by the number of
    // values this list held. Both lists must have automatic values.
    void Append(const ItemList& other);
};

// The one shared empty list, for descriptors without items.
const ItemList& GetEmptyItemList();

struct VersionNumber
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;

    friend bool operator<(const VersionNumber& a, const VersionNumber& b)
    {
        if (a.major != b.major)
            return a.major < b.major;
        if (a.minor != b.minor)
            return a.minor < b.minor;
        return a.patch < b.patch;
    }
    friend bool operator==(const VersionNumber& a, const VersionNumber& b)
    {
        return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
    }
};

// The linear mapping of a default descriptor: range 0..1, curve 1.
MappingTools::MappingHolder MakeDefaultMapping();

// One version-dependent variant of a parameter's items or mapping.
struct VersionedValueInfo
{
    VersionNumber mVersion;
    ItemList* mItemList = nullptr; // not owned; null for a mapping variant
    MappingTools::MappingHolder mMapping = MakeDefaultMapping();
};

enum class ProcessorBinding : int32_t
{
    Processor = 0,
    PreProcessor = 1,
    SharedByPreAndProcessor = 2,
    NotTransmitted = 3,
};

// Bits of ParamDescriptor::mFlags.
enum ParamFlag : uint32_t
{
    SavedInState = 1u << 0,
    SavedInPreset = 1u << 1,
    SavedInPrefFile = 1u << 2,
    NotSetModified = 1u << 3,
    IgnoreOnLoad = 1u << 4,
    IsAudioSampleObject = 1u << 6,
    IsAudioSamplePath = 1u << 7,
    ResetOnLoad = 1u << 8,
    VariableSize = 1u << 9,
    OptimizeSave = 1u << 10,
    OptimizeLoad = 1u << 11,
    HideOnMono = 1u << 12,
    HistoryIgnoreFromUI = 1u << 13,
    HistoryIgnoreFromProcessor = 1u << 14,
    SavedInPresetIfUserChangeMacro = 1u << 15,
    MidiAssignable = 1u << 16,
    RealtimeMidi = 1u << 17,
    ParamTransferTarget = 1u << 18,
};

// Bits of ParamDescriptor::mMappingFlags.
enum MappingFlag : uint32_t
{
    Mappable = 1u << 0,
    MapAssignable = 1u << 1,
    IsMappingParam = 1u << 2,
    IsMappingAmountParam = 1u << 3,
    IsMappingAmountEnvParam = 1u << 4,
    IsMappingBaseValueParam = 1u << 5,
    IsMappingTotalValueParam = 1u << 6,
    IsMappingMinValueParam = 1u << 7,
    IsMappingMaxValueParam = 1u << 8,
    IsMacroNameParam = 1u << 9,
};

// Values of ParamDescriptor::mVstFlags: the host's parameter flags plus two of our own.
namespace VstFlags {
inline constexpr uint32_t kNone = 0x0;
inline constexpr uint32_t kCanAutomate = 0x1;
inline constexpr uint32_t kIsReadOnly = 0x2;
inline constexpr uint32_t IsMidiCCHelper = 0x400;
inline constexpr uint32_t IsMeterValue = 0x800;
inline constexpr uint32_t kIsProgramChange = 0x8000;
inline constexpr uint32_t kIsBypass = 0x10000;
} // namespace VstFlags

struct ParamDescriptor
{
    std::string mMidiPrefixName;
    uint32_t mMappingFlags = 0;
    std::string mMappingParam;
    uint64_t mNbMapping = 1;
    int32_t mMappedSlot = -1;
    int32_t mMappingIndex = -1;
    std::string mMappableParam;
    int32_t mLinkedParamId = -1;
    bool mIsDiscrete = false;
    bool mIsMidiChannelVariant = false;
    float mRpnScaleFactor = 1.0f;
    ItemList* mItemList = nullptr; // not owned
    std::vector<VersionedValueInfo> mVersionedInfos;
    ParamValue mDefaultValue{0.5f};
    bool mIsResetable = false;
    float mResetValueNorm = 0.5f;
    uint32_t mVstFlags = VstFlags::kCanAutomate;
    std::string mName;
    std::string mDisplayName;
    std::string mShortDisplayName;
    std::string mUnit;
    std::string mTextDesc;
    // The number under which the instrument explains the parameter in a
    // tooltip text (-1: none).
    int32_t mTooltipNumber = -1;
    std::string mParentGroupName;
    std::string mGroupName;
    MappingTools::MappingHolder mMapping = MakeDefaultMapping();
    int32_t mSingleId = -1;
    uint32_t mFlags = SavedInState | SavedInPreset | MidiAssignable;
    bool mEngineListener = false;
    bool mCanLoseMessageFromProcessor = false;
    bool mIsStream = false;
    int32_t mStreamId = -1;
    int32_t mProcessorId = -1;
    std::string mProcessorParamName;
    int32_t mProcessorParamIndex = -1;
    std::optional<int32_t> mPreProcessorParamIndex;
    ProcessorBinding mProcessorBinding = ProcessorBinding::Processor;
    bool mSendToPreproDuringTransition = false;
    bool mTriggerTransition = false;
    bool mUpdatePresetChangeFromEngine = false;

    bool HasFlag(uint32_t flag) const noexcept { return (mFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) noexcept { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool HasMappingFlag(uint32_t flag) const noexcept { return (mMappingFlags & flag) != 0; }
    void SetMappingFlag(uint32_t flag, bool on) noexcept
    {
        mMappingFlags = on ? (mMappingFlags | flag) : (mMappingFlags & ~flag);
    }
    bool IsAutomatable() const noexcept { return (mVstFlags & VstFlags::kCanAutomate) != 0; }
    bool IsDataParameter() const noexcept { return mDefaultValue.IsData(); }
    // The item list, or the shared empty list.
    const ItemList& GetItemList() const noexcept { return mItemList != nullptr ? *mItemList : GetEmptyItemList(); }
    // Attaches a new empty list that the descriptor set `set` owns.
    ItemList& CreateItemList(InstrumentParamDesc& set);
};

// Normalized value of item `index` in a list of `count` items: index / (count - 1), 0 for one item.
float ItemIndexToNormalized(uint64_t index, uint64_t count) noexcept;

} // namespace Korvane::WrapperLib
