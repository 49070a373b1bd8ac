#include "hwpresets/PresetRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace Korvane::Quirvel::Preset {

namespace {

// Offsets of the parameters that the upgrade edits (current layout).
constexpr std::size_t kOsc1Type = 134;
constexpr std::size_t kOsc2Type = 154;
constexpr std::size_t kVcfEnvAmount = 182;
constexpr std::size_t kEnvRelease = 192;
constexpr std::size_t kCycEnvMode = 204;
constexpr std::size_t kCycEnvRise = 206;
constexpr std::size_t kCycEnvHold = 210;
constexpr std::size_t kCycEnvStageOrder = 216;
constexpr std::size_t kCycEnvTempoSync = 218;
constexpr std::size_t kLfoRateSync[] = {226, 240};
constexpr std::size_t kLfoRetrig[] = {234, 248};
constexpr std::size_t kMacroDest = 254;   // eight entries: Macro1 0-3, Macro2 0-3
constexpr std::size_t kMacroAmount = 270; // eight entries, same order
constexpr std::size_t kMatrixColId = 302;
constexpr std::size_t kMatrixAssignDot = 376;
constexpr std::size_t kVibratoRate = 532;
constexpr std::size_t kOscFreerun = 538;
constexpr std::size_t kVcfFmAmount = 542;
constexpr std::size_t kFxType[] = {578, 596, 614};
constexpr std::size_t kFxOpt1[] = {586, 604, 622};
constexpr std::size_t kPresetVolume = 630;

constexpr uint16_t kVcfEnvAmountId = 0x101B;
constexpr uint16_t kPitch1ModOnId = 0x10C4;
constexpr uint16_t kPitch2ModOnId = 0x10C5;
constexpr uint16_t kOsc1CoarseTuneId = 0x1001;
constexpr uint16_t kOsc2CoarseTuneId = 0x100B;

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Writes a 32-bit result into a 16-bit element (its low 16 bits).
void Put(Data& r, std::size_t offset, int32_t v) { r.SetInt16(offset, static_cast<int16_t>(v)); }

void Double(Data& r, std::size_t offset) { r.SetInt16(offset, DoubleSaturated(r.GetInt16(offset))); }

// Re-encodes a discrete value: index among `from` steps, value among `to`.
void Recode(Data& r, std::size_t offset, int32_t from, int32_t to)
{
    Put(r, offset, ValueOfIndex(IndexOfValue(r.GetInt16(offset), from), to));
}

bool AmountIsSmall(int16_t amount) { return amount >= -325 && amount <= 326; }

void ValidateText(Data& r, std::size_t offset)
{
    if (r.bytes[offset + kTextFieldSize - 1] != 0)
        r.SetText(offset, kTextFieldSize, "Error");
}

// Moves `count` bytes from `from` to `to` as a whole and zeroes `clearCount`
// bytes at `clearAt`.
void Move(Data& r, std::size_t from, std::size_t to, std::size_t count, std::size_t clearAt, std::size_t clearCount)
{
    std::memmove(r.bytes.data() + to, r.bytes.data() + from, count);
    std::memset(r.bytes.data() + clearAt, 0, clearCount);
}

// The defaults that negative values of old records take, per group: runs
// of indices with their default; kKeep marks indices whose negative values stay.
constexpr int32_t kKeep = INT32_MIN;
struct DefaultRun
{
    uint16_t first;
    uint16_t last;
    int32_t value;
};
struct GroupDefaults
{
    std::size_t offset;
    uint16_t count;
    std::initializer_list<DefaultRun> runs;
};

const GroupDefaults kNegativeDefaults[] = {
    {128,
     224,
     {{1, 2, kKeep},       {11, 12, kKeep},      {27, 27, kKeep},      {71, 78, kKeep},     {96, 186, kKeep},
      {196, 197, kKeep},   {207, 208, kKeep},    {219, 223, kKeep},    {4, 4, 16383},       {14, 14, 16383},
      {30, 31, 16383},     {40, 40, 16383},      {42, 43, 16383},      {10, 10, 32767},     {25, 25, 32767},
      {57, 57, 32767},     {80, 80, 32767},      {83, 83, 32767},      {188, 188, 32767},   {199, 201, 32767},
      {205, 205, 32767},   {23, 23, 2981},       {48, 48, 9830},       {55, 55, 9830},      {49, 49, 20630},
      {56, 56, 20630},     {53, 53, 8191},       {191, 191, 8191},     {79, 79, 24575},     {82, 82, 1367},
      {86, 86, 2477},      {202, 202, 19254}}},
    {576,
     31,
     {{13, 13, 16383}, {21, 22, 16383}, {8, 8, 32767},  {17, 17, 32767}, {26, 26, 32767},
      {2, 2, 1477},    {3, 3, 20322},   {4, 4, 6553},   {10, 10, 13106}, {11, 11, 19660},
      {12, 12, 7267},  {19, 19, 9830},  {20, 20, 12287}, {27, 27, 14688}}},
    {638,
     54,
     {{1, 1, kKeep},   {20, 20, kKeep},  {35, 39, kKeep},  {45, 49, kKeep},  {2, 2, 16383},
      {6, 17, 32767},  {4, 4, 3643},     {19, 19, 5462},   {22, 22, 1032},   {23, 23, 1806}}},
    {746,
     35,
     {{18, 21, kKeep}, {3, 3, 16383}, {10, 17, 32767}, {1, 1, 14042}, {2, 2, 24029}, {5, 5, 8191}, {24, 24, 8191}}},
    {3120, 132, {{32, 63, kKeep}, {97, 128, kKeep}, {64, 64, 32767}, {129, 129, 32767}}},
};

int32_t DefaultFor(const GroupDefaults& group, uint16_t index)
{
    for (const DefaultRun& run : group.runs)
        if (index >= run.first && index <= run.last)
            return run.value;
    return 0;
}

void ReplaceNegativeValues(Data& r)
{
    for (const GroupDefaults& group : kNegativeDefaults)
        for (uint16_t i = 0; i < group.count; ++i)
        {
            const std::size_t offset = group.offset + 2u * i;
            if (r.GetInt16(offset) >= 0)
                continue;
            const int32_t value = DefaultFor(group, i);
            if (value != kKeep)
                Put(r, offset, value);
        }
}

void CleanUpMacro(Data& r, std::size_t destBase, std::size_t amountBase)
{
    const auto dest = [&](int j) { return destBase + 2u * static_cast<std::size_t>(j); };
    const auto amount = [&](int j) { return amountBase + 2u * static_cast<std::size_t>(j); };
    for (int j = 0; j < 4; ++j)
        if (r.GetInt16(dest(j)) != 0 && AmountIsSmall(r.GetInt16(amount(j))))
            r.SetInt16(dest(j), 0);
    for (int j = 0; j < 4; ++j)
    {
        if (r.GetInt16(dest(j)) != 0)
            continue;
        for (int k = j + 1; k < 4; ++k)
        {
            if (r.GetInt16(dest(k)) == 0 || AmountIsSmall(r.GetInt16(amount(k))))
                continue;
            r.SetInt16(dest(j), r.GetInt16(dest(k)));
            r.SetInt16(amount(j), r.GetInt16(amount(k)));
            r.SetInt16(dest(k), 0);
            r.SetInt16(amount(k), 0);
            break;
        }
    }
}

// An effect type of the first formats: positions 3 to 8 (of 10) take the
// values of the types that replaced them.
void RemapFxType(Data& r, std::size_t offset)
{
    static constexpr int32_t kFxRemap[] = {21845, 25485, 29126, 14563, 10922, 18204}; // positions 3-8
    const int32_t k = IndexOfValue(r.GetInt16(offset), 10);
    if (k >= 3 && k <= 8)
        Put(r, offset, kFxRemap[k - 3]);
}

// An LFO's synchronised rate of the first formats: its position (of 17)
// takes the value of the same rate in the current list.
void RemapLfoRateSync(Data& r, std::size_t offset)
{
    static constexpr int32_t kRateSync[] = {1260,  5041,  8822,  12603, 16384, 17644, 18904, 20164, 21425,
                                            22685, 23945, 25205, 26466, 27726, 28986, 30246, 31507};
    const int32_t k = IndexOfValue(r.GetInt16(offset), 17);
    if (k >= 0 && k <= 16)
        Put(r, offset, kRateSync[k]);
}

uint16_t MacroDest(const Data& r, int j) { return static_cast<uint16_t>(r.GetInt16(kMacroDest + 2u * static_cast<std::size_t>(j))); }

} // namespace

const ParamGroup* FindParamGroup(uint32_t hardwareId)
{
    for (const ParamGroup& g : kParamGroups)
        if (hardwareId >= g.baseId && hardwareId < g.baseId + g.count)
            return &g;
    return nullptr;
}

Data::Data()
{
    SetText(kNameOffset, kTextFieldSize, "Init");
    SetText(kAuthorOffset, kTextFieldSize, "User");
    bytes[kNewRecordByte37] = 0xFF;
}

int16_t Data::GetInt16(std::size_t offset) const
{
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

void Data::SetInt16(std::size_t offset, int16_t value)
{
    const auto u = static_cast<uint16_t>(value);
    bytes[offset] = static_cast<uint8_t>(u & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(u >> 8);
}

uint32_t Data::GetUInt32(std::size_t offset) const
{
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

void Data::SetUInt32(std::size_t offset, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

std::string Data::GetText(std::size_t offset, std::size_t size) const
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(begin, strnlen(begin, size));
}

void Data::SetText(std::size_t offset, std::size_t size, std::string_view text)
{
    std::memset(bytes.data() + offset, 0, size);
    std::memcpy(bytes.data() + offset, text.data(), std::min(size, text.size()));
}

int32_t Data::GetParam(uint32_t hardwareId) const
{
    const ParamGroup* g = FindParamGroup(hardwareId);
    if (g == nullptr)
        return 0;
    const std::size_t index = hardwareId - g->baseId;
    return g->isByte ? bytes[g->offset + index] : GetInt16(g->offset + 2 * index);
}

void Data::SetParam(uint32_t hardwareId, int32_t value)
{
    const ParamGroup* g = FindParamGroup(hardwareId);
    if (g == nullptr)
        return;
    const std::size_t index = hardwareId - g->baseId;
    if (g->isByte)
        bytes[g->offset + index] = static_cast<uint8_t>(value & 0xFF);
    else
        SetInt16(g->offset + 2 * index, static_cast<int16_t>(value));
}

uint8_t ComputePresetChecksum(const Data& record)
{
    uint8_t sum = 0x9F;
    for (std::size_t i = 0; i < kRecordSize; ++i)
        if (i != kInfoWordOffset)
            sum ^= record.bytes[i];
    return sum;
}

int32_t IndexOfValue(int32_t value, int32_t n)
{
    const int32_t s = value >= 0 ? 1 : -1;
    return (value * n + s * ((n - 1) / 2)) / 32768;
}

int32_t ValueOfIndex(int32_t index, int32_t n)
{
    const int32_t s = index >= 0 ? 1 : -1;
    return (index * 32767 + s * (n / 2)) / n;
}

int16_t DoubleSaturated(int16_t value) { return Clamp16(2 * static_cast<int32_t>(value)); }

bool UpgradePresetData(Data& r)
{
    ValidateText(r, kNameOffset);
    ValidateText(r, kAuthorOffset);

    const uint8_t version = r.Version();
    if (version == 0 || (version >= 16 && version <= 19) || version > kCurrentVersion)
        return false;

    if (version <= 2)
        Put(r, kOsc1Type, ValueOfIndex(IndexOfValue(r.GetInt16(kOsc2Type), 20), 20));
    if (version <= 3)
    {
        for (const std::size_t offset : kFxType)
            RemapFxType(r, offset);
    }
    if (version <= 4)
    {
        for (const std::size_t offset : kLfoRateSync)
            RemapLfoRateSync(r, offset);
        Double(r, kVcfEnvAmount);
        if (r.bytes[kCategoryOffset] == 11)
            r.bytes[kCategoryOffset] = 0;
        else if (r.bytes[kCategoryOffset] == 12)
            r.bytes[kCategoryOffset] = 11;
        if (r.GetInt16(kCycEnvTempoSync) != 0 && r.GetInt16(kCycEnvMode) != 0)
            for (const std::size_t offset : {kCycEnvRise, kCycEnvHold})
                Put(r, offset, ValueOfIndex(IndexOfValue(r.GetInt16(offset), 64) + 1, 64));
    }
    if (version <= 6)
    {
        for (std::size_t slot = 0; slot < 3; ++slot)
        {
            const int32_t t = IndexOfValue(r.GetInt16(kFxType[slot]), 10);
            const std::size_t opt = kFxOpt1[slot];
            if (t == 4)
                Put(r, opt, ValueOfIndex(IndexOfValue(r.GetInt16(opt), 10) + 2, 11));
            else if (t == 0)
                Recode(r, opt, 4, 4);
            else if (t == 3)
                Recode(r, opt, 5, 5);
        }
        for (const std::size_t offset : kLfoRetrig)
        {
            int32_t k = IndexOfValue(r.GetInt16(offset), 8);
            if (k == 2)
                k = 3;
            else if (k == 3)
                k = 2;
            Put(r, offset, ValueOfIndex(k, 7));
        }
    }
    if (version <= 7)
    {
        for (std::size_t slot = 0; slot < 3; ++slot)
        {
            const int32_t t = IndexOfValue(r.GetInt16(kFxType[slot]), 10);
            if (t == 1)
                Recode(r, kFxOpt1[slot], 2, 5);
            else if (t == 2)
                Recode(r, kFxOpt1[slot], 2, 3);
        }
        const int16_t vibrato = r.GetInt16(kVibratoRate);
        r.SetInt16(kVibratoRate, vibrato >= 0 && vibrato <= 16383 ? static_cast<int16_t>(2 * vibrato) : int16_t{32767});
        CleanUpMacro(r, kMacroDest, kMacroAmount);
        CleanUpMacro(r, kMacroDest + 8, kMacroAmount + 8);
    }
    if (version <= 8)
    {
        r.SetInt16(kOscFreerun, 32767);
        Recode(r, kCycEnvStageOrder, 2, 2);
    }
    if (version <= 9)
    {
        ReplaceNegativeValues(r);
        const int32_t release = r.GetInt16(kEnvRelease);
        Put(r, kEnvRelease, release < 2621 ? 0 : (release - 2621) * 32767 / 30146);
        for (std::size_t c = 0; c < 9; ++c)
            if (static_cast<uint16_t>(r.GetInt16(kMatrixColId + 2 * c)) == kVcfEnvAmountId)
                for (std::size_t row = 0; row < 7; ++row)
                    Double(r, kMatrixAssignDot + 2 * (c + 9 * row));
        for (int j = 0; j < 8; ++j)
        {
            const uint16_t dest = MacroDest(r, j);
            if (dest == kPitch1ModOnId || dest == kPitch2ModOnId || dest == kVcfEnvAmountId)
                Double(r, kMacroAmount + 2u * static_cast<std::size_t>(j));
        }
    }
    if (version <= 10)
    {
        for (int j = 0; j < 8; ++j)
        {
            const uint16_t dest = MacroDest(r, j);
            if (dest != kOsc1CoarseTuneId && dest != kOsc2CoarseTuneId)
                continue;
            const std::size_t amount = kMacroAmount + 2u * static_cast<std::size_t>(j);
            r.SetInt16(kMacroDest + 2u * static_cast<std::size_t>(j),
                       static_cast<int16_t>(dest == kOsc1CoarseTuneId ? kPitch1ModOnId : kPitch2ModOnId));
            // A full-scale amount would pass the element's range: it saturates.
            r.SetInt16(amount, Clamp16(r.GetInt16(amount) * 16667 / 10000));
        }
    }
    if (version <= 11)
    {
        std::memset(r.bytes.data() + 3380, 0, 4);
        for (const std::size_t offset : kFxType)
            Recode(r, offset, 10, 10);
        Recode(r, kOsc1Type, 15, 15);
        Recode(r, kOsc2Type, 21, 21);
        std::memset(r.bytes.data() + kContentPathOffset, 0, kContentPathSize);
    }
    if (version <= 12)
    {
        Recode(r, kOsc1Type, 16, 23);
        Recode(r, kOsc2Type, 22, 29);
    }
    if (version <= 13)
    {
        const int32_t o = r.GetInt16(kOsc1Type);
        for (const std::size_t offset : kFxType)
            Recode(r, offset, 11, 12);
        if (IndexOfValue(o, 24) == 14)
            Put(r, kOsc1Type, o / 2 + 16383);
    }
    if (version <= 14)
        Recode(r, kPresetVolume, 19, 28);
    if (version <= 15)
        r.SetInt16(kVcfFmAmount, 0);
    if (version <= 20)
        Move(r, 560, 576, 2768, 560, 16);
    if (version <= 21)
        Move(r, 576, 616, 2760, 576, 40);
    if (version <= 22)
    {
        Move(r, 746, 786, 2630, 746, 40);
        Move(r, 616, 576, 2800, 3376, 40);
    }
    // The version byte keeps the format the record was stored in; whoever
    // builds a current record writes the current version itself.
    return true;
}

uint8_t CategoryCodeFromType(std::string_view type)
{
    static constexpr std::pair<std::string_view, uint8_t> kCodes[] = {
        {"Bass", 0},          {"Brass & Winds", 1},   {"Brass", 1},   {"Keys", 2},     {"Lead", 3},
        {"Organ", 4},         {"Pad", 5},             {"Drums", 6},   {"Sequence", 7}, {"Sound Effects", 8},
        {"Strings", 9},       {"Template", 10},       {"Vocal", 11},  {"Rezir", 12},   {"Electric Rezir", 13}};
    for (const auto& [text, code] : kCodes)
        if (text == type)
            return code;
    return 0;
}

std::string CategoryTextFromCode(uint8_t code)
{
    static constexpr const char* kTexts[] = {"Bass",     "Brass & Winds", "Keys",          "Lead",    "Organ",
                                             "Pad",      "Drums",         "Sequence",      "Sound Effects",
                                             "Strings",  "Template",      "Vocal",         "Rezir",   "Electric Rezir"};
    return code < std::size(kTexts) ? kTexts[code] : "Template";
}

} // namespace Korvane::Quirvel::Preset
