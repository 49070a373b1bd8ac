#pragma once
// The controller output configuration in memory: one record per declared
// controller, with the actions that say what is sent to it and when.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvane::WrapperLib {

// The message kinds of an action; the position is MidiControllerAction::mType.
inline constexpr std::array<std::string_view, 12> kMidiActionTypeNames = {
    "set_value", "set_led", "set_led_color", "lcd", "send_current_values", "rpn",
    "nrpn", "set_value_wide", "set_led_color_string", "connect", "set_property", "soft_connect"};

enum MidiActionType : size_t
{
    kActionSetValue = 0,
    kActionSetLed = 1,
    kActionSetLedColor = 2,
    kActionLcd = 3,
    kActionSendCurrentValues = 4,
    kActionRpn = 5,
    kActionNrpn = 6,
    kActionSetValueWide = 7,
    kActionSetLedColorString = 8,
    kActionConnect = 9,
    kActionSetProperty = 10,
    kActionSoftConnect = 11,
};

struct MidiControllerAction
{
    size_t mType = 0;
    int32_t mVersion = 0;
    int32_t mParamId = -1;
    int32_t mCc = -1;
    int32_t mSubCommandId = -1;
    int32_t mItemId = -1;
    std::vector<uint32_t> mItems;   // 0: every item of the group off
    std::vector<std::string> mValues;
    int32_t mOnValue = -1;
    int32_t mDiscreteValueCount = 0;
    bool mTransmitFromCc = false;
    bool mTransmitFromRpn = false;
    bool mTransmitFromOther = true;
    int64_t mLastCcChangeTime = 0;  // steady clock, nanoseconds
    bool mOnlyIfChanged = false;
    bool mAsync = false;
    uint8_t mIndex = 0;
    bool mMultipleItems = false;
};

// Behaviour switches of a controller (its flags element).
enum MidiControllerFlag : uint32_t
{
    kFlagDisplayValues = 0x001,
    kFlagCanSelectFilteringMode = 0x002,
    kFlagFixBrowsingParams = 0x004,
    kFlagLockInCategory = 0x008,
    kFlagAddBackButtonInCategory = 0x010,
    kFlagSelectFirstPresetOnCategoryChange = 0x020,
    kFlagDontDisplayLikeAnimation = 0x040,
    kFlagIncludeAllTypeSubtype = 0x080,
    kFlagIncludeAllTypeSubtypeOnlyOnController = 0x100,
    kFlagSingleInstanceLink = 0x200,
};

struct MidiControllerDesc
{
    std::string mName;
    std::vector<std::string> mOutputNames;
    std::vector<std::string> mInputNames;
    std::unordered_map<int32_t, MidiControllerAction> mParamActions;
    std::unordered_map<int32_t, MidiControllerAction> mControlActions;
    std::vector<MidiControllerAction> mInitActions;
    std::vector<MidiControllerAction> mOnCloseActions;
    bool mOpenOutput = true;
    bool mSynth = false;
    int32_t mMidiForward = 0;  // 0 off, 1 notes, 2 per part
    bool mSubstr = false;
    int32_t mPatchIdSetValues = 0;
    int32_t mPatchIdGlobal = 0;
    uint32_t mFlags = 0;
    bool mSleepBetweenMessages = true;
};

} // namespace Korvane::WrapperLib
