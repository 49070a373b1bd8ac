#pragma once
// Images, image strips and SVG drawables by name. Names may hold the path
// constants "__SIZE__" (current GUI size) and "__SHARED__" (shared images
// folder), a 1-based frame index in square brackets ("knob.vara[3]"), and name
// ".vara" strip files or sets of separate frame files (knob1.png, knob2.png...).
// Decoded images are cached per key; failures are logged and give the null
// image. Image sides read from file headers must lie in 1..kMaxImageSide.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Singleton.h"
#include "jucekorvanelib/graphics/CaseChecker.h"

namespace Korvane::JuceKorvaneLib {

class KorvaneImageManager : public CSingleton<KorvaneImageManager>, public CaseChecker
{
public:
    static constexpr int kMaxImageSide = 16384;

    KorvaneImageManager() = default;
    ~KorvaneImageManager() override = default;

    std::string ResolveImagePath(const std::string& name);
    bool LoadImage(const std::string& name, std::string& key, bool strip, bool logMissing);
    juce::Image LoadImageFromFile(const std::string& name);
    juce::Image LoadImageFromStripFile(const std::string& stripFile, uint32_t index);
    juce::Image ReadStripImage(const std::string& path, uint32_t index);
    const juce::Image& GetImageFromStrip(const std::string& stripKey, uint32_t index);
    std::string GetStripFilePath(const std::string& name) const;
    const juce::Image& GetCachedImage(const std::string& key) const;
    void ReloadImage(const std::string& key);
    void ReloadImageStrip(const std::string& key);
    bool GetImageSize(const std::string& path, int& width, int& height, bool useCache);
    bool GetStripFrameSize(const std::string& name, uint32_t index, int& width, int& height);
    // Width and height from the first bytes of a PNG, JPEG, GIF or strip file;
    // nothing for SVG files, unknown or short headers and sides outside 1..kMaxImageSide.
    static std::optional<std::pair<int, int>> ReadImageFileSize(const std::string& path);
    juce::Drawable* GetDrawable(const std::string& name);
    static bool IsImageEmpty(const juce::Image& image);
    void SetSize(const std::string& size);
    void InitSharedFolder();
    void RefreshSizeDependentImages();
    void RefreshImagesUnderPath(const std::string& path);
    void ClearImageCaches();
    const std::string& GetCurrentSize() const { return mCurrentSize; }
    const std::string& GetSharedFolder() const { return mSharedFolder; }
    int32_t GetLoadTime() const { return mLoadTimeUs; }
    void Reset() override;

private:
    struct ImageEntry
    {
        juce::Image image;
        int width = 0;
        int height = 0;
    };
    struct StripEntry
    {
        std::string path;
        std::map<uint32_t, juce::Image> frames;
    };

    std::string ReplaceConstants(const std::string& text) const;
    void AddLoadTime(int64_t microseconds);

    int32_t mLoadTimeUs = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::unordered_map<std::string, ImageEntry> mImages;
    std::unordered_map<std::string, StripEntry> mStrips;
    std::string mCurrentSize;
    std::string mSharedFolder;
    std::map<std::string, std::string> mConstants;
};

}  // namespace Korvane::JuceKorvaneLib
