#include "jucekorvanelib/graphics/AFont.h"

#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kLoadFontSource = "Korvane::JuceKorvaneLib::AFont::LoadFont";

// The toolkit's FreeType typeface reads the face without checking it and
// crashes on bytes that are no font, or on a face without character map:
// such files are refused here first.
bool IsUsableFontData(const void* data, std::size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool usable = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0,
                                           &face) == 0 &&
                        face->num_charmaps > 0 && face->family_name != nullptr;
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return usable;
}

// The font folders of the system's packages that the lookup falls back to
// (the icon font of the fader arrows ships with Debian's fonts-font-awesome).
// Only a plain file name is looked for there.
std::string SystemFontPath(const std::string& name)
{
#ifdef QV_SYSTEM_FONT_DIR
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return {};
    const std::string path = std::string(QV_SYSTEM_FONT_DIR) + name;
    std::ifstream probe(path, std::ios::binary);
    return probe ? path : std::string();
#else
    (void)name;
    return {};
#endif
}

}  // namespace

AFont::AFont()
{
    mSystemNames = juce::Font::findAllTypefaceNames();
    mSystemNames.add(juce::Font::getDefaultSansSerifFontName());
    mSystemNames.add(juce::Font::getDefaultSerifFontName());
    mSystemNames.add(juce::Font::getDefaultMonospacedFontName());
}

juce::Font AFont::GetFont(const std::string& name)
{
    if (auto it = mFonts.find(name); it != mFonts.end())
        return it->second;

    juce::Font font;
    if (mSystemNames.contains(juce::String(name), false)) {
        font.setTypefaceName(juce::String(name));
    } else {
        KLOG("gui", kLogInfo, "Font " + name + " not available on the system");
        juce::Typeface::Ptr typeface = LoadFont(name);
        if (typeface == nullptr) {
            KLOG("gui", kLogError, "Font " + name + " could not be loaded.");
            return juce::Font();
        }
        font = juce::Font(typeface);
        font.setHeight(14.0f);
        font.setHorizontalScale(1.0f);
        font.setExtraKerningFactor(0.0f);
        font.setUnderline(false);
    }
    mTypefaceOrigins.try_emplace(font.getTypefaceName().toStdString(), name);
    mFonts.emplace(name, font);
    return font;
}

juce::Typeface::Ptr AFont::LoadFont(const std::string& name)
{
    const std::string relative = "fonts/" + name;
    std::string folder;
    std::string path;
    if (Korvane::Resources::GetInstance().FindFile(relative, folder, true))
        path = folder + relative;
    else
        path = SystemFontPath(name);
    if (path.empty())
        throw CException("Font " + name + " not existing on folder fonts/", kLoadFontSource, __LINE__);
    if (IsEnabled())
        CheckPathCase(path);

    std::ifstream file(Korvane::Platform::ToNativePath(path), std::ios::binary);
    if (!file)
        throw CException("Failed to open file " + path, kLoadFontSource, __LINE__);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0)
        throw CException("Failed to open file " + path, kLoadFontSource, __LINE__);
    // An empty or oversized file is no font: no typeface.
    if (size == 0 || static_cast<unsigned long long>(size) > kMaxFontFileSize)
        return nullptr;
    juce::MemoryBlock data(static_cast<std::size_t>(size));
    file.seekg(0, std::ios::beg);
    if (!file.read(static_cast<char*>(data.getData()), size))
        throw CException("Failed to open file " + path, kLoadFontSource, __LINE__);
    file.close();

    // Bytes the toolkit's font reader would crash on are not handed to it.
    if (!IsUsableFontData(data.getData(), data.getSize()))
        return nullptr;
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

std::string AFont::GetFontName(const juce::Font& font) const
{
    const std::string typefaceName = font.getTypefaceName().toStdString();
    if (auto it = mTypefaceOrigins.find(typefaceName); it != mTypefaceOrigins.end())
        return it->second;
    return typefaceName;
}

}  // namespace Korvane::JuceKorvaneLib
