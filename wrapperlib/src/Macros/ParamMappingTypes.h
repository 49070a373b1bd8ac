#pragma once
// The records of the mapping layer: the default destinations read from the
// mapping description, and the live mapping state of one slot (families of
// mapping parameters with their companions, mappable parameters, the
// mappings that drive one target).
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvane::WrapperLib {

class ParamSelector;

// ---- mapping description ------------------------------------------------------

// The response of a mapping; every text is a formula evaluated when the
// mapping is loaded.
struct MappingEnvelope
{
    std::string mMin;
    std::string mMax;
    std::string mEnvYMin;
    std::string mEnvXMid;
    std::string mEnvYMid;
    std::string mEnvYMax;
    std::vector<std::string> mSteps; // at most 31
};

// An alternative target of a destination. A float of -1.0 means "not set".
struct DestCondition
{
    std::string mIf;
    float mValue = -1.0f;
    float mGreaterThan = -1.0f;
    float mLessThan = -1.0f;
    float mDiscreteValue = -1.0f;
    float mNotDiscreteValue = -1.0f;
    bool mSampleActive = false;
    std::string mParam;
    std::string mDisplayName;
    std::string mAndIf;
    float mAndDiscreteValue = -1.0f;
    float mAndNotDiscreteValue = -1.0f;
    float mAndValue = -1.0f;
    float mAndNotValue = -1.0f;
    float mAndGreaterThan = -1.0f;
    float mAndLessThan = -1.0f;
    std::string mAnd2If;
    float mAnd2Value = -1.0f;
    float mAnd2NotValue = -1.0f;
    float mAnd2DiscreteValue = -1.0f;
    float mAnd2NotDiscreteValue = -1.0f;
    std::string mElseParam;
    std::string mElseDisplayName;
    MappingEnvelope mEnvelope;
};

// The parameter a destination drives with one MIDI controller.
struct DefaultParamLayout
{
    std::string mName;
    std::string mParam;
};

// One default destination (element "dest").
struct DefaultParam
{
    std::string mName;
    std::string mDisplayName;
    std::string mDisplayParamName;
    bool mSelectable = true;
    MappingEnvelope mEnvelope;
    std::vector<DestCondition> mConditions;
    std::vector<DefaultParamLayout> mLayouts;
};

// One default macro (element "macro").
struct DefaultMacro
{
    std::vector<DefaultParam> mDests;
    std::string mName;
    std::string mDisplayParamName;
};

// Setting parameter `mName` also sets the linked parameters (element "link").
struct ParamLink
{
    std::string mName;
    std::string mLinkedParam;
    float mLinkedValue = 1.0f;
    float mLinkedIfValue = -1.0f;
    std::string mLinkedParam2;
    float mLinkedValue2 = 1.0f;
    float mLinkedIfValue2 = -1.0f;
};

// The shown name of `mName` is the value text of `mDisplayParamName` (element "names").
struct ParamDisplayName
{
    std::string mName;
    std::string mDisplayParamName;
};

// The shown name of `mParam`, possibly under a condition (element "display").
struct ParamDisplay
{
    std::string mParam;
    std::string mDisplayName;
    std::string mCondParam;
    int32_t mCondDiscreteValue = 0;
};

using DefaultParamList = std::vector<DefaultParam>;

// How the pages of default destinations of a mapped parameter are indexed.
enum ParamMappingType : int32_t
{
    Single = 0,       // one page
    ByInstrument = 1, // page = product id of the slot's instrument
    BySlot = 2,       // page = slot number
};

// One mapped parameter (mapping family) of the mapping description.
struct MappedParamDesc
{
    std::string mName;
    int32_t mMappingType = Single;
    std::vector<DefaultParamList> mPages;
    bool mDefaultMapping = true;
    std::array<std::string, 3> mSlotPrefixes;
    int32_t mBlockIndex = 0;
    int32_t mDestSlot = -1; // -1 "current", -2 "any"
};

// ---- live mapping state ---------------------------------------------------------

inline constexpr std::size_t kMaxEnvelopePoints = 32;

// The parameters of one mapping's envelope: the point-count parameter, then
// the x and the y parameters of its points. Only the first mPointXCount and
// mPointYCount ids are meaningful (the rest is left uninitialised, so that a
// list of mappings built on the stack costs no clearing).
struct MappingEnvelopeParams
{
    int32_t mPointCountParamId = -1;
    std::array<int32_t, kMaxEnvelopePoints> mPointXParamIds;
    uint32_t mPointXCount = 0;
    std::array<int32_t, kMaxEnvelopePoints> mPointYParamIds;
    uint32_t mPointYCount = 0;
    uint32_t mCollectedParamCount = 0;
    uint32_t mPointCount = 0;

    bool IsComplete() const noexcept { return mCollectedParamCount >= 2 * mPointCount + 1; }
};

// All mapping parameters of one slot with the same name stem, with their
// companions; element i of every list belongs to mapping i. A list without
// an element for a mapping reads as -1.
struct MappingFamily
{
    std::vector<int32_t> mMappingParamIds;
    std::vector<int32_t> mTargetParamIds;
    std::vector<int32_t> mSourceParamIds;
    std::vector<int32_t> mAmountParamIds;
    std::vector<int32_t> mBaseValueParamIds;
    std::vector<int32_t> mTotalValueParamIds;
    std::vector<int32_t> mMinValueParamIds;
    std::vector<int32_t> mMaxValueParamIds;
    std::vector<MappingEnvelopeParams> mEnvelopes;
    std::size_t mEnvelopePointCount = 0;
    std::set<std::string> mCustomTargetNames;
    int32_t mKind = 0;
};

// Where a listened mapping parameter sits.
struct MappingParamRef
{
    std::string mFamilyName;
    uint32_t mIndex = 0;
    uint32_t mSlot = 0;
    int32_t mTargetSlot = -1;
};

// One mappable parameter (macro or control) of a slot.
struct MappableParamInfo
{
    std::size_t mDescIndex = 0; // position in the manager's mapped-parameter list
    std::string mName;
    std::string mMappingParam;
    uint64_t mNbMapping = 1;
    int32_t mTargetSlot = -1;
};

struct SlotMappings
{
    SlotMappings();

    int32_t mSlot = 3;
    int32_t mInstrumentId = 0;
    bool mPartButtonHeld = false;
    std::map<std::string, MappingFamily> mFamilies;
    std::vector<int32_t> mMacroParamIds;
    std::vector<int32_t> mMacroNameParamIds;
    std::vector<std::string> mMacroNames;
    std::unordered_map<int32_t, MappableParamInfo> mMappableParams;
    std::map<int32_t, std::vector<ParamSelector*>> mParamSelectors;
    std::set<int32_t> mListenedParamIds;
    std::unordered_map<int32_t, MappingParamRef> mMappingParamIndex;
};

// One mapping that drives a target, as the propagation reads it.
struct DrivingMapping
{
    int32_t mSourceId = -1;
    float mCachedSourceValue = -1.0f; // -1.0: read the source parameter
    int32_t mBaseValueParamId = -1;
    int32_t mTotalValueParamId = -1;
    int32_t mMinValueParamId = -1;
    int32_t mMaxValueParamId = -1;
    int32_t mAmountParamId = -1;
    MappingEnvelopeParams mEnvelope;
};

inline constexpr std::size_t kMaxDrivingMappings = 36;

// The mappings that drive one target, in a fixed-capacity list built on the stack.
struct DrivingMappingList
{
    std::array<DrivingMapping, kMaxDrivingMappings> mEntries;
    std::size_t mCount = 0;

    const DrivingMapping* begin() const noexcept { return mEntries.data(); }
    const DrivingMapping* end() const noexcept { return mEntries.data() + mCount; }
};

// Name of a mapping family: the name without its trailing decimal digits (the
// whole name when it is made of digits only).
std::string MappingFamilyName(const std::string& name);

} // namespace Korvane::WrapperLib
