/*
 * Turns a semitone offset into a frequency ratio by multiplying two table entries, one for whole
 * semitones and one for 256ths: 7.5 becomes 135.5, hence coarse[135] * fine[128].
 */
#include "oscmodelled/ModeledEngine.h"

namespace Korvane::modeled {

float SemitoneRatio(float semitones) noexcept
{
    float x = semitones;
    if (!(x >= -128.0f))
        x = -128.0f;  // also a value that is not a number
    if (x > 127.0f)
        x = 127.0f;
    x += 128.0f;
    const int i = static_cast<int>(x);
    int j = static_cast<int>((x - static_cast<float>(i)) * 256.0f);
    if (j > 255)
        j = 255;
    const EnginePitchTables& t = GetEnginePitchTables();
    return t.coarse[static_cast<std::size_t>(i > 255 ? 255 : i)] * t.fine[static_cast<std::size_t>(j)];
}

}  // namespace Korvane::modeled
