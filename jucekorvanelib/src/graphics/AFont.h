#pragma once
// The process-wide font table: fonts by name, either a typeface the system
// lists (through fontconfig on Linux) or a font file "fonts/<name>" of the
// resources folders. Each name is resolved once and kept.
#include <map>
#include <string>
#include <unordered_map>

#include <juce_graphics/juce_graphics.h>

#include "basictools/Singleton.h"
#include "jucekorvanelib/graphics/CaseChecker.h"

namespace Korvane::JuceKorvaneLib {

class AFont : public CSingleton<AFont>, public CaseChecker
{
public:
    // Largest font file read into memory.
    static constexpr std::size_t kMaxFontFileSize = 64u * 1024u * 1024u;

    AFont();
    ~AFont() override = default;

    // The font of that name; a missing or unreadable font file throws CException.
    juce::Font GetFont(const std::string& name);
    // Reads "fonts/<name>" into a typeface; throws when missing or not a font.
    juce::Typeface::Ptr LoadFont(const std::string& name);
    // The name under which the font's typeface was first requested.
    std::string GetFontName(const juce::Font& font) const;

private:
    std::map<std::string, juce::Font> mFonts;
    juce::StringArray mSystemNames;
    std::unordered_map<std::string, std::string> mTypefaceOrigins;
};

}  // namespace Korvane::JuceKorvaneLib
