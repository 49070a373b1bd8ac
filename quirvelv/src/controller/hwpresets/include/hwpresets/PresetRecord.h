#pragma once
// The unit's preset record: 3,424 bytes, a 128-byte header with the preset's
// metadata followed by the stored hardware parameters in seven groups. The
// same bytes are uploaded into a preset slot, downloaded from one and held by
// a ".qrvdump" file. All multi-byte values are little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::Quirvel::Preset {

inline constexpr std::size_t kRecordSize = 3424;
inline constexpr std::size_t kHeaderSize = 128;
inline constexpr uint8_t kCurrentVersion = 23;
inline constexpr uint8_t kPresetMarker = 0x41; // 'A': the slot holds a preset

// Header fields.
inline constexpr std::size_t kVersionOffset = 2;
inline constexpr std::size_t kMarkerOffset = 3;
inline constexpr std::size_t kInfoWordOffset = 4; // check byte, factory bit 8, size in bits 9-31
inline constexpr std::size_t kNameOffset = 8;
inline constexpr std::size_t kAuthorOffset = 22;
inline constexpr std::size_t kTextFieldSize = 14; // 13 characters and a NUL
inline constexpr std::size_t kCategoryOffset = 36;
inline constexpr std::size_t kNewRecordByte37 = 37;
inline constexpr std::size_t kPackOffset = 38;
inline constexpr std::size_t kPackSize = 21;
inline constexpr std::size_t kContentPathOffset = 59;
inline constexpr std::size_t kContentPathSize = 18;

// One group of consecutive hardware ids in the parameter area.
struct ParamGroup
{
    uint32_t baseId;
    uint16_t count;
    uint16_t offset;
    bool isByte; // 8-bit elements (else signed 16-bit)
};

// The groups in record order.
inline constexpr std::array<ParamGroup, 7> kParamGroups{{{0x1000, 224, 128, false},
                                                         {0x2000, 31, 576, false},
                                                         {0x4000, 54, 638, false},
                                                         {0x5000, 35, 746, false},
                                                         {0x6000, 1536, 816, true},
                                                         {0x8000, 384, 2352, false},
                                                         {0x3000, 132, 3120, false}}};

// The group that holds a hardware id, or null (groups 0x7000 and 0x9000 and
// ids past a group's count are not stored).
const ParamGroup* FindParamGroup(uint32_t hardwareId);

struct Data
{
    // A new record: all zero, name "Init", author "User", byte 37 = 0xFF.
    Data();

    std::array<uint8_t, kRecordSize> bytes{};

    uint8_t Version() const { return bytes[kVersionOffset]; }
    bool HoldsPreset() const { return bytes[kMarkerOffset] == kPresetMarker; }
    bool IsFactory() const { return (bytes[kInfoWordOffset + 1] & 1u) != 0; }
    uint8_t Category() const { return bytes[kCategoryOffset]; }

    int16_t GetInt16(std::size_t offset) const;
    void SetInt16(std::size_t offset, int16_t value);
    uint32_t GetUInt32(std::size_t offset) const;
    void SetUInt32(std::size_t offset, uint32_t value);

    // A text field read up to its first NUL, never past the field.
    std::string GetText(std::size_t offset, std::size_t size) const;
    // Clears the field and copies at most `size` bytes of the text into it
    // (a text of `size` bytes or more leaves no terminator).
    void SetText(std::size_t offset, std::size_t size, std::string_view text);

    // The stored value of a hardware id (0x6000 group: the unsigned byte).
    int32_t GetParam(uint32_t hardwareId) const;
    // Stores the low 16 bits (or low 8 bits for the 0x6000 group); ids that a
    // record does not hold are ignored.
    void SetParam(uint32_t hardwareId, int32_t value);

    bool operator==(const Data& other) const { return bytes == other.bytes; }
};

// 0x9F XOR the XOR of all bytes, byte 4 taken as zero.
uint8_t ComputePresetChecksum(const Data& record);

// Validates the name and author fields (a field without terminator becomes
// "Error") and upgrades the record in place to the current format version.
// The version byte is left as stored, so a record must be upgraded once
// only. False, with only the validation applied, for versions 0, 16 to 19
// and above 23.
bool UpgradePresetData(Data& record);

// Category code from a preset type text (exact match; unknown types give 0)
// and the text of a code.
uint8_t CategoryCodeFromType(std::string_view type);
std::string CategoryTextFromCode(uint8_t code);

// The discrete encoding: index of a value among n+1 positions and the value
// of an index (position 0 is 0, position n is 32767).
int32_t IndexOfValue(int32_t value, int32_t n);
int32_t ValueOfIndex(int32_t index, int32_t n);
// 2 * v limited to -32768..32767.
int16_t DoubleSaturated(int16_t value);

} // namespace Korvane::Quirvel::Preset
