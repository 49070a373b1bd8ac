#pragma once
// Blurred shadows of paths, drawn from ready-coloured images.
//
// juce::DropShadow::drawForPath blurs a mask of the path and then fills the
// shadow colour through that mask used as a clip. With the software renderer
// that fill turns the whole clip region into an edge table with one edge per
// pixel, so every shadow costs about as much as the repainted area (a window
// repaint of many knobs spent most of its time there). Here the blurred mask
// becomes a premultiplied ARGB image of the shadow colour, with the very
// pixel values that fill would blend, and is drawn as a plain image; a
// ShadowCache keeps that image until the path or the shadow's look changes.
#include <cstddef>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace Korvane::JuceKorvaneLib {

// The look of a shadow in the coordinates it is drawn in (already scaled).
struct ShadowLook
{
    juce::Colour colour;
    int radius = 0;  // blur radius in pixels (0: unblurred); nothing is drawn below 0
    juce::Point<int> offset;
    bool inner = false;  // inside the shape (the shadow of what surrounds it)

    bool operator==(const ShadowLook& o) const
    {
        return colour == o.colour && radius == o.radius && offset == o.offset && inner == o.inner;
    }
    bool operator!=(const ShadowLook& o) const { return !(*this == o); }
    bool IsVisible() const { return radius >= 0 && colour.getAlpha() != 0; }
};

// A shadow's pixels (premultiplied ARGB) and the position of their top-left
// corner; an invalid image when the shadow has nothing to draw.
struct ShadowImage
{
    juce::Image image;
    juce::Point<int> origin;
};

// Blurs an 8-bit mask in place as juce::DropShadow does: 2 * radius passes
// of a rounded three-sample average along each row, then as many down each
// column, with zeros beyond the edges. Needs width and height of at least 3.
void BlurShadowMask(juce::Image& mask, int radius);
// How many masks BlurShadowMask has blurred in the process (for measuring
// what the caches save).
long GetShadowBlurCount();

// The shadow of `path`: for a drop shadow, the pixels juce::DropShadow
// blends wherever the clip covers the whole shadow; for an inner shadow, the
// drop shadow of what surrounds the path, to be drawn clipped to the path.
ShadowImage RenderShadow(const juce::Path& path, const ShadowLook& look);
// The same shadow for a paint that covers only `clip`: the blurred area is
// cut to the clip grown by the radius and one pixel, as juce::DropShadow cuts
// it, so a small repaint of a large shadow blurs only what it shows.
ShadowImage RenderShadow(const juce::Path& path, const ShadowLook& look, juce::Rectangle<int> clip);

// Draws a rendered shadow (clipped to `path` for an inner one); a drop shadow
// leaves its colour as the current colour, as juce::DropShadow does.
void DrawShadowImage(juce::Graphics& g, const ShadowImage& shadow, const juce::Path& path, const ShadowLook& look);

// Renders (cut to the context's clip) and draws in one go, without keeping
// the image.
void DrawShadow(juce::Graphics& g, const juce::Path& path, const ShadowLook& look);

// The shadows of a widget kept between paints: a shadow whose path and look
// match a kept one is drawn from its image, any other is rendered and kept.
// DropUnused, called once per paint, forgets the shadows not drawn since its
// previous call, so the cache holds what the last paint drew (a value arc's
// shadow of an earlier value goes; the still ones stay).
class ShadowCache
{
public:
    void Draw(juce::Graphics& g, const juce::Path& path, const ShadowLook& look);
    void DropUnused();
    void Clear() { mEntries.clear(); }
    std::size_t GetEntryCount() const { return mEntries.size(); }
    // How many shadows have been rendered.
    int GetRenderCount() const { return mRenders; }
    // The image kept for this path and look; null when none is.
    const ShadowImage* Find(const juce::Path& path, const ShadowLook& look) const;

    // A bound for a widget that never calls DropUnused.
    static constexpr std::size_t kMaxEntries = 16;

private:
    struct Entry
    {
        juce::Path path;
        ShadowLook look;
        ShadowImage image;
        bool used = true;
    };
    std::vector<Entry> mEntries;
    int mRenders = 0;
};

}  // namespace Korvane::JuceKorvaneLib
