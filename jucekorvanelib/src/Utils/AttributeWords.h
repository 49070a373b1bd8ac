#pragma once
// Attributes whose value is one word out of a widget's fixed list, read as
// the word's position in that list.
#include <cstddef>
#include <span>
#include <string_view>

namespace Korvane::JuceKorvaneLib {

// The position of `word` in `words`, compared exactly (case included); -1
// for a word outside the list.
inline int WordPosition(std::string_view word, std::span<const char* const> words)
{
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == words[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace Korvane::JuceKorvaneLib
