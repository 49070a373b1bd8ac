/*
 * Turns description text into the bytes a parameter starts with, and packs an audio sample path
 * with its index into a serialised record. The caller fixes the block's size beforehand; filling
 * overwrites it in place and does not resize it. Unsuitable input throws, with the parameter name
 * in front of the message. The two functions share no state.
 */
#include "wrapperlib/KorvaneProcessor/Description/ParamDataInit.h"

#include "jucekorvanelib/Midi/ISamplesManager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::WrapperLib {

void FillInitialData(std::string& bytes, const std::string& type, const std::string& text,
                     const std::string& paramName)
{
    auto fail = [&paramName](const std::string& message) { KORVANE_THROW(paramName + message); };
    const std::size_t size = bytes.size();
    if (type == "float")
    {
        if (size % 4 != 0)
            fail(": When using datainitval, the datasize should be a multiple of 4");
        const float value = static_cast<float>(std::atof(text.c_str()));
        // A size of 8 with the text "0.5" stores the same four bytes twice, in the machine's byte
        // order. Text that is not a number gives 0.
        for (std::size_t i = 0; i + 4 <= size; i += 4)
            std::memcpy(&bytes[i], &value, 4);
    }
    else if (type == "byte")
    {
        const int value = std::atoi(text.c_str());
        // Needed because memset keeps the low byte alone: 256 would be stored as 0.
        if (value < 0 || value > 255)
            fail(": byte datainitval must be between 0 and 255.");
        std::memset(bytes.data(), value, size);
    }
    else if (type == "bytes")
    {
        std::vector<std::string> pieces;
        SplitString(text, pieces, ",", false);
        if (pieces.size() != size)
            fail(": you need to provide as many values as there are bytes in the data. Expected `" +
                 std::to_string(size) + "` but found `" + std::to_string(pieces.size()) + "`");
        for (std::size_t i = 0; i < size; ++i)
        {
            const int value = std::atoi(pieces[i].c_str());
            // Checked value by value, so a refusal at the third one leaves the first two already
            // written.
            if (value < 0 || value > 255)
                fail(": bytes datainitval must be between 0 and 255.");
            bytes[i] = static_cast<char>(value);
        }
    }
    else if (type == "color")
    {
        if (size != 4)
            fail(": you need to put datasize at 4 if you want a color, " + std::to_string(size) + " provided");
        const std::optional<juce::Colour> colour = JuceKorvaneLib::AColour::StringToColour(text);
        if (!colour)
            fail(": byte datainitval must be between 0 and 255.");
        // Copied as a native integer: on a little-endian machine opaque red, 0xFFFF0000, is stored
        // as 00 00 FF FF.
        const uint32_t argb = colour->getARGB();
        std::memcpy(bytes.data(), &argb, 4);
    }
    else
    {
        fail(": unknown value `" + type + "` for attribute `datainittype`");
    }
}

std::string SerializeAudioSampleReference(const std::string& path, int32_t index)
{
    JuceKorvaneLib::ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    sample.mKind = index;
    sample.mRootIndex = -1;
    return JuceKorvaneLib::ISamplesManager::SerializeAudioSample(sample);
}

} // namespace Korvane::WrapperLib
