#pragma once
// One named MIDI-learn configuration: for every controller of every channel
// (control changes 0..127, channel aftertouch 128, pitch bend 129) the
// parameter it drives, the part of the parameter's range it covers, whether
// it sends relative steps and how it takes over; the same for RPN and NRPN
// numbers. A value record: it keeps its tables consistent (a parameter has at
// most one exclusive controller) and tests no ranges; the configuration
// manager checks what comes from outside before it gets here.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib {

// Takeover behaviour of a controller; the keywords are those of the files.
enum TakeoverMode : int32_t
{
    kTakeoverNone = 0,
    kTakeoverHook = 1,
    kTakeoverScale = 2,
    kTakeoverLegacyRelative = 3,
    kTakeoverKnob = 4,
    kTakeoverGlobal = 5,
};

// The answer about one controller's assignment. A controller without entry
// answers all zero or false but `max`, which is 1.
// The 24-byte record of one assignment change that the controller's
// assignment parameter carries: parameter id, controller number (-1:
// removed), channel, min, max (all 32-bit), then the relative and fallback
// bytes.
using MidiAssignmentRecord = std::array<uint8_t, 24>;
inline MidiAssignmentRecord MakeMidiAssignmentRecord(int32_t paramId, int32_t cc, int32_t channel, float min,
                                                     float max, bool relative, bool fallback)
{
    MidiAssignmentRecord bytes{};
    std::memcpy(bytes.data() + 0, &paramId, 4);
    std::memcpy(bytes.data() + 4, &cc, 4);
    std::memcpy(bytes.data() + 8, &channel, 4);
    std::memcpy(bytes.data() + 12, &min, 4);
    std::memcpy(bytes.data() + 16, &max, 4);
    bytes[20] = relative ? 1 : 0;
    bytes[21] = fallback ? 1 : 0;
    return bytes;
}

struct MidiAssignmentInfo
{
    int32_t paramId = 0;
    bool assigned = false;
    float min = 0.0f;
    float max = 1.0f;
    int32_t takeover = 0;
    bool isRelative = false;
    bool ignore = false;
    bool onlyIfChanged = false;
};

// The identity of a configuration: a user and a factory configuration may
// share a name.
struct ConfigId
{
    std::string name;
    bool factory = false;
    bool operator==(const ConfigId&) const = default;
};

class MidiAssignmentConfig
{
public:
    static constexpr int32_t kNbControllersPerChannel = 130;
    static constexpr int32_t kNbChannels = 16;
    static constexpr int32_t kNbAssignableControllers = kNbControllersPerChannel * kNbChannels;
    static constexpr int32_t kNbRpnNumbers = 16384;
    static constexpr std::size_t kNameCapacity = 128; // 127 characters and the NUL

    struct CcAssignment
    {
        int32_t paramId = -1; // -1: kept only for its settings
        int32_t isRelative = 0;
        uint8_t min = 0;   // 1/127 steps
        uint8_t max = 127; // 1/127 steps
        int32_t takeover = kTakeoverNone;
        bool ignore = false;
        bool editable = false;
        bool onlyIfChanged = false;
        bool nonExclusive = false;
        bool operator==(const CcAssignment&) const = default;
    };

    struct RpnAssignment
    {
        bool sendByAction = false;
        int32_t paramId = -1;
        uint16_t min = 0;     // 1/16383 steps
        uint16_t max = 16383; // 1/16383 steps
        int32_t reserved = 0;
        bool editable = false;
        bool nonExclusive = false;
        bool operator==(const RpnAssignment&) const = default;
    };

    enum ControllerKind : int32_t
    {
        kKindCc = 0,
        kKindRpn = 1,
        kKindNrpn = 2,
    };

    // One controller driving a parameter (the parameter index's values).
    struct MidiControllerRef
    {
        int32_t number = -1;
        int32_t channel = 0;
        int32_t kind = kKindCc;
        int64_t Key() const
        {
            return kind == kKindCc ? number + static_cast<int64_t>(channel) * kNbControllersPerChannel
                                   : number + static_cast<int64_t>(channel) * kNbRpnNumbers;
        }
        bool operator==(const MidiControllerRef&) const = default;
    };

    using CcTable = std::unordered_map<uint32_t, CcAssignment>;
    using RpnTable = std::unordered_map<uint32_t, RpnAssignment>;
    using ParamIndex = std::unordered_multimap<int32_t, MidiControllerRef>;

    // cc + channel x 130, without a range test.
    static uint32_t ControllerIndex(int32_t cc, int32_t channel)
    {
        return static_cast<uint32_t>(cc + channel * kNbControllersPerChannel);
    }
    // The same after checking cc < 130, channel < 16 and the index < 2080
    // (reported under "internal"; the index is returned all the same).
    static int32_t GetControllerIndex(int32_t cc, int32_t channel);
    // number + channel x 16384.
    static uint32_t RpnKey(int32_t number, int32_t channel)
    {
        return static_cast<uint32_t>(number + channel * kNbRpnNumbers);
    }
    // round(value x steps), halves away from zero, wrapped as the fields do.
    static uint8_t ToCcStep(float value);
    static uint16_t ToRpnStep(float value);
    static float FromCcStep(uint8_t step) { return static_cast<float>(step) * 0.007874016f; }
    static float FromRpnStep(uint16_t step) { return static_cast<float>(step) * 0.000061038881f; }

    // ---- name ----
    // Cut to 127 bytes, before the character that would not fit whole.
    void SetName(std::string_view name, bool isFactory);
    // How many bytes of the name fit in `bytes` without cutting a character
    // of its UTF-8 text.
    static std::size_t FittingLength(std::string_view name, std::size_t bytes);
    std::string_view GetName() const { return std::string_view(mName.data()); }

    // ---- CC assignments ----
    void AssignCC(int32_t cc, int32_t channel, int32_t paramId, bool ignore, bool onlyIfChanged);
    void UnassignCC(int32_t cc, int32_t channel);
    bool HasCCEntry(int32_t cc, int32_t channel) const;
    int32_t GetParamId(int32_t cc, int32_t channel) const;
    float GetMin(int32_t cc, int32_t channel) const;
    float GetMax(int32_t cc, int32_t channel) const;
    void SetMinMax(int32_t cc, int32_t channel, float min, float max);
    void SetRelative(int32_t cc, int32_t channel, bool isRelative);
    bool IsRelative(int32_t cc, int32_t channel) const;
    void SetTakeoverMode(int32_t cc, int32_t channel, int32_t mode);
    bool SetEditable(int32_t cc, int32_t channel, bool editable);
    bool IsEditable(int32_t cc, int32_t channel) const;
    void SetNonExclusive(int32_t cc, int32_t channel, bool nonExclusive);
    bool IsNonExclusive(int32_t cc, int32_t channel) const;
    MidiAssignmentInfo GetCCAssignment(int32_t cc, int32_t channel) const;

    // ---- RPN and NRPN assignments ----
    void AssignRPN(int32_t number, int32_t channel, int32_t paramId, bool sendByAction, bool isNrpn);
    void UnassignRPN(int32_t number, int32_t channel, bool isNrpn);
    std::pair<float, float> GetRPNMinMax(int32_t number, int32_t channel, bool isNrpn) const;
    void SetRPNMinMax(int32_t number, int32_t channel, float min, float max, bool isNrpn);
    void SetRPNEditable(int32_t number, int32_t channel, bool editable, bool isNrpn);
    void SetRPNNonExclusive(int32_t number, int32_t channel, bool nonExclusive, bool isNrpn);
    bool IsRPNNonExclusive(int32_t number, int32_t channel, bool isNrpn) const;
    bool FindRPNParamId(int32_t number, int32_t channel, int32_t& paramId) const;
    bool FindNRPNParamId(int32_t number, int32_t channel, int32_t& paramId) const;

    // ---- whole record ----
    void UpdateEditableAssignmentsFrom(const MidiAssignmentConfig& source);

    const CcTable& GetCCAssignments() const { return mCC; }
    const RpnTable& GetRPNAssignments(bool isNrpn) const { return isNrpn ? mNRPN : mRPN; }
    const ParamIndex& GetParamIndex() const { return mParamIndex; }
    // Sizes the tables for that many entries (a file's assignment counts).
    void Reserve(std::size_t cc, std::size_t rpn, std::size_t nrpn);

private:
    RpnTable& Rpns(bool isNrpn) { return isNrpn ? mNRPN : mRPN; }
    void RemoveOtherAssignmentsOfParam(int32_t paramId, const MidiControllerRef& newController);
    void RemoveRef(int32_t paramId, int32_t kind, int64_t key);
    void Reindex(int32_t oldParamId, int32_t newParamId, const MidiControllerRef& ref);

    std::array<char, kNameCapacity> mName{};
    CcTable mCC;
    RpnTable mRPN;
    RpnTable mNRPN;
    ParamIndex mParamIndex;

public:
    // The record's flags, after its tables.
    bool modified = false;
    bool readOnly = true;
    bool factory = false;
    bool editable = false;
};

} // namespace Korvane::JuceKorvaneLib
