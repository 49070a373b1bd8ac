/*
 * Tests pitches against scales as single bits of twelve-bit masks, and moves notes to and from
 * bytes with shifts, so the layout doesn't depend on the host's byte order. SnapPitch searches
 * outwards from a pitch through IsInScale, which first brings both the pitch class and the scale
 * index into range. The record functions rest on the count functions, since a float travels as the
 * four bytes of a 32-bit word.
 */
#include "jucekorvanelib/widgets/rolls/FreeRezirRollNotes.h"

#include <cstring>

namespace Korvane::JuceKorvaneLib::FreeRezirRollData {

namespace {

constexpr uint16_t Mask(std::initializer_list<int> classes)
{
    uint16_t m = 0;
    for (int c : classes)
        m = static_cast<uint16_t>(m | (1u << c));
    return m;
}

}  // namespace

// The row is the scale index. Mask({0, 7}) gives 1 | 128 = 129. Class 0 is in each row, so
// SnapPitch's walk down ends on a scale pitch even at 0.
const std::array<uint16_t, kScaleCount> kScaleMasks = {
    Mask({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
    Mask({0, 2, 4, 5, 7, 9, 11}),
    Mask({0, 2, 3, 5, 7, 8, 10}),
    Mask({0, 2, 3, 5, 7, 8, 11}),
    Mask({0, 2, 3, 5, 7, 9, 11}),
    Mask({0, 2, 4, 6, 7, 9, 11}),
    Mask({0, 2, 4, 5, 7, 9, 10}),
    Mask({0, 2, 3, 5, 7, 9, 10}),
    Mask({0, 1, 3, 5, 7, 8, 10}),
    Mask({0, 1, 3, 5, 6, 8, 10}),
    Mask({0, 2, 4, 7, 9}),
    Mask({0, 3, 5, 7, 10}),
    Mask({0, 3, 5, 6, 7, 10}),
    Mask({0, 7}),
    Mask({0, 2, 3, 7, 8}),
    Mask({0, 2, 3, 6, 7, 8, 11}),
    Mask({0, 1, 4, 5, 7, 8, 11}),
    Mask({0, 1, 4, 5, 7, 8, 10}),
};

int ClampScaleIndex(int index)
{
    return index < 0 ? 0 : (index >= kScaleCount ? kScaleCount - 1 : index);
}

bool IsBlackKey(int pitch)
{
    // The remainder of a negative pitch is negative in C++, hence the added 12: -1 gives 11.
    const int c = ((pitch % 12) + 12) % 12;
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}

bool IsInScale(int pitch, int scaleIndex)
{
    const int c = ((pitch % 12) + 12) % 12;
    return (kScaleMasks[static_cast<std::size_t>(ClampScaleIndex(scaleIndex))] & (1u << c)) != 0;
}

// Both walks start at the clamped pitch, so one already on the scale stays put in each mode. On
// scale index 1, pitch 61 finds 60 below and 62 above: mode 1 takes 60, mode 2 takes 62.
uint8_t SnapPitch(int unsnapped, int scaleIndex, int mode)
{
    const int p = unsnapped < 0 ? 0 : (unsnapped > 127 ? 127 : unsnapped);
    int down = p;
    while (down > 0 && !IsInScale(down, scaleIndex))
        --down;
    int up = p;
    while (up < 127 && !IsInScale(up, scaleIndex))
        ++up;
    int result = down;
    switch (mode) {
    case 3:
        result = up;
        break;
    case 1:
        result = (p - down) <= (up - p) ? down : up;
        break;
    case 2:
        result = (p - down) < (up - p) ? down : up;
        break;
    default:
        result = down;
        break;
    }
    return static_cast<uint8_t>(result);
}

void WriteCount(uint8_t* block, uint32_t count)
{
    block[0] = static_cast<uint8_t>(count & 0xff);
    block[1] = static_cast<uint8_t>((count >> 8) & 0xff);
    block[2] = static_cast<uint8_t>((count >> 16) & 0xff);
    block[3] = static_cast<uint8_t>((count >> 24) & 0xff);
}

int32_t ReadCount(const uint8_t* block)
{
    const uint32_t v = static_cast<uint32_t>(block[0]) | (static_cast<uint32_t>(block[1]) << 8) |
                       (static_cast<uint32_t>(block[2]) << 16) | (static_cast<uint32_t>(block[3]) << 24);
    // The bits are copied as they are: a word with its top bit set reads as negative, which Unpack
    // turns into 0 notes.
    int32_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
}

namespace {

void WriteFloat(uint8_t* at, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    WriteCount(at, v);
}

float ReadFloat(const uint8_t* at)
{
    const int32_t s = ReadCount(at);
    float f;
    std::memcpy(&f, &s, sizeof f);
    return f;
}

}  // namespace

// Record 2 starts at byte 4 + 12 * 2 = 28. The caller keeps the index within the block, as Pack
// and Unpack do. The unsnapped pitch isn't stored.
void WriteRecord(uint8_t* block, std::size_t index, const FreeRezirRollNote& note)
{
    uint8_t* r = block + 4 + kRecordSize * index;
    WriteFloat(r, note.start);
    WriteFloat(r + 4, note.length);
    r[8] = note.pitch;
    r[9] = note.velocity;
    r[10] = note.channel;
    r[11] = note.flags;
}

FreeRezirRollNote ReadRecord(const uint8_t* block, std::size_t index)
{
    const uint8_t* r = block + 4 + kRecordSize * index;
    FreeRezirRollNote n;
    n.start = ReadFloat(r);
    n.length = ReadFloat(r + 4);
    n.pitch = r[8];
    n.velocity = r[9];
    n.channel = r[10];
    n.flags = r[11];
    n.unsnappedPitch = r[8];
    return n;
}

}  // namespace Korvane::JuceKorvaneLib::FreeRezirRollData
