#include "jucekorvanelib/graphics/ShadowImage.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Korvane::JuceKorvaneLib {

namespace {

// A byte plane whose rows are padded to whole blocks of 16: the averaging
// works block by block, a shape the compiler turns into vector code.
struct Plane
{
    static constexpr int kBlock = 16;
    Plane(int w, int h) : width(w), height(h), stride((w + kBlock - 1) / kBlock * kBlock),
                          data(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) + kBlock, 0)
    {
    }
    uint8_t* Row(int y) { return data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride); }
    int width, height, stride;
    std::vector<uint8_t> data;
};

// One block of a pass down the columns: each sample becomes the rounded
// average of itself and the samples above and below it.
void AverageBlock(uint8_t* __restrict out, const uint8_t* __restrict above, const uint8_t* __restrict here,
                  const uint8_t* __restrict below)
{
    for (int i = 0; i < Plane::kBlock; ++i)
        out[i] = static_cast<uint8_t>((static_cast<uint16_t>(above[i] + here[i] + below[i]) + 1u) / 3u);
}

// `passes` passes down every column of the plane at once, a row at a time,
// the samples beyond the top and bottom counting as 0.
void AverageColumns(Plane& p, int passes)
{
    const auto stride = static_cast<std::size_t>(p.stride);
    std::vector<uint8_t> above(stride), here(stride);
    const std::vector<uint8_t> zeros(stride, 0);
    for (int pass = 0; pass < passes; ++pass) {
        std::fill(above.begin(), above.end(), uint8_t{0});
        for (int y = 0; y < p.height; ++y) {
            uint8_t* line = p.Row(y);
            const uint8_t* below = y + 1 < p.height ? p.Row(y + 1) : zeros.data();
            std::copy(line, line + stride, here.begin());
            for (std::size_t x = 0; x < stride; x += Plane::kBlock)
                AverageBlock(line + x, above.data() + x, here.data() + x, below + x);
            above.swap(here);
        }
    }
}

// The shadow colour scaled by k / 256 as the renderer's pixel blending scales
// it (premultiplied, each channel rounded down).
uint32_t Scaled(uint32_t even, uint32_t odd, uint32_t k)
{
    return (((k * even) >> 8) & 0x00ff00ffu) | ((k * odd) & 0xff00ff00u);
}

juce::PixelARGB FromNative(uint32_t v)
{
    return juce::PixelARGB(static_cast<juce::uint8>(v >> 24), static_cast<juce::uint8>(v >> 16),
                           static_cast<juce::uint8>(v >> 8), static_cast<juce::uint8>(v));
}

// The coloured pixels of a blurred mask. The renderer fills a colour through
// an 8-bit mask run by run: the first pixel of each run of equal levels
// blends the colour scaled by level / 256 (the full colour at 255), the rest
// of the run the colour scaled by (level + 1) / 256. These pixels, blended
// as an image, give the same results.
juce::Image Colourise(const juce::Image& mask, juce::Colour colour)
{
    const juce::Image::BitmapData src(mask, juce::Image::BitmapData::readOnly);
    juce::Image out(juce::Image::ARGB, src.width, src.height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData dst(out, juce::Image::BitmapData::writeOnly);
    const juce::PixelARGB c = colour.getPixelARGB();
    const uint32_t even = c.getEvenBytes();
    const uint32_t odd = c.getOddBytes();
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* m = src.getLinePointer(y);
        auto* px = reinterpret_cast<juce::PixelARGB*>(dst.getLinePointer(y));
        int x = 0;
        while (x < src.width) {
            const uint32_t level = m[x];
            int end = x + 1;
            while (end < src.width && m[end] == level)
                ++end;
            if (level != 0) {
                px[x] = FromNative(Scaled(even, odd, level >= 255u ? 256u : level));
                if (end > x + 1) {
                    const juce::PixelARGB rest = FromNative(Scaled(even, odd, level + 1u));
                    std::fill(px + x + 1, px + end, rest);
                }
            }
            x = end;
        }
    }
    return out;
}

std::atomic<long> gBlurCount{0};

}  // namespace

long GetShadowBlurCount()
{
    return gBlurCount.load();
}

void BlurShadowMask(juce::Image& mask, int radius)
{
    ++gBlurCount;
    juce::Image::BitmapData bd(mask, juce::Image::BitmapData::readWrite);
    jassert(bd.pixelStride == 1 && bd.width > 2 && bd.height > 2);
    const int passes = 2 * radius;
    if (passes <= 0)
        return;
    // The passes along the rows run down the columns of the transposed mask.
    Plane turned(bd.height, bd.width);
    for (int y = 0; y < bd.height; ++y) {
        const uint8_t* line = bd.getLinePointer(y);
        for (int x = 0; x < bd.width; ++x)
            turned.Row(x)[y] = line[x];
    }
    AverageColumns(turned, passes);
    Plane plane(bd.width, bd.height);
    for (int x = 0; x < bd.width; ++x) {
        const uint8_t* column = turned.Row(x);
        for (int y = 0; y < bd.height; ++y)
            plane.Row(y)[x] = column[y];
    }
    AverageColumns(plane, passes);
    for (int y = 0; y < bd.height; ++y)
        std::copy(plane.Row(y), plane.Row(y) + bd.width, bd.getLinePointer(y));
}

namespace {

ShadowImage Render(const juce::Path& path, const ShadowLook& look, const juce::Rectangle<int>* clip)
{
    if (!look.IsVisible() || path.isEmpty())
        return {};
    const juce::Path* shape = &path;
    juce::Path outside;
    if (look.inner) {
        // Everything around the shape, far enough out that its own outer
        // edge casts nothing inside the shape.
        outside.setUsingNonZeroWinding(false);
        outside.addRectangle(path.getBounds().expanded(
            static_cast<float>(look.radius * 2 + std::abs(look.offset.x) + std::abs(look.offset.y))));
        outside.addPath(path);
        shape = &outside;
    }
    // The toolkit's area: the shape's pixels moved by the offset and grown by
    // the radius and one pixel.
    juce::Rectangle<int> area =
        (shape->getBounds().getSmallestIntegerContainer() + look.offset).expanded(look.radius + 1);
    if (clip != nullptr)
        area = area.getIntersection(clip->expanded(look.radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return {};
    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillPath(*shape, juce::AffineTransform::translation(static_cast<float>(look.offset.x - area.getX()),
                                                             static_cast<float>(look.offset.y - area.getY())));
    }
    BlurShadowMask(mask, look.radius);
    return {Colourise(mask, look.colour), area.getPosition()};
}

}  // namespace

ShadowImage RenderShadow(const juce::Path& path, const ShadowLook& look)
{
    return Render(path, look, nullptr);
}

ShadowImage RenderShadow(const juce::Path& path, const ShadowLook& look, juce::Rectangle<int> clip)
{
    return Render(path, look, &clip);
}

void DrawShadowImage(juce::Graphics& g, const ShadowImage& shadow, const juce::Path& path, const ShadowLook& look)
{
    if (!shadow.image.isValid())
        return;
    // Images are drawn with the alpha of the current colour: the shadow's own
    // pixels carry its opacity.
    if (look.inner) {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(path);
        g.setOpacity(1.0f);
        g.drawImageAt(shadow.image, shadow.origin.x, shadow.origin.y);
        return;
    }
    g.setOpacity(1.0f);
    g.drawImageAt(shadow.image, shadow.origin.x, shadow.origin.y);
    g.setColour(look.colour);
}

void DrawShadow(juce::Graphics& g, const juce::Path& path, const ShadowLook& look)
{
    if (!look.IsVisible())
        return;
    DrawShadowImage(g, RenderShadow(path, look, g.getClipBounds()), path, look);
}

const ShadowImage* ShadowCache::Find(const juce::Path& path, const ShadowLook& look) const
{
    for (const Entry& e : mEntries)
        if (e.look == look && e.path == path)
            return &e.image;
    return nullptr;
}

void ShadowCache::Draw(juce::Graphics& g, const juce::Path& path, const ShadowLook& look)
{
    if (!look.IsVisible())
        return;
    for (Entry& e : mEntries)
        if (e.look == look && e.path == path) {
            e.used = true;
            DrawShadowImage(g, e.image, path, look);
            return;
        }
    if (mEntries.size() >= kMaxEntries) {
        // Make room: the first shadow not drawn since DropUnused, else the oldest.
        auto stale = std::find_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return !e.used; });
        mEntries.erase(stale != mEntries.end() ? stale : mEntries.begin());
    }
    mEntries.push_back({path, look, RenderShadow(path, look), true});
    ++mRenders;
    DrawShadowImage(g, mEntries.back().image, path, look);
}

void ShadowCache::DropUnused()
{
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return !e.used; }),
                   mEntries.end());
    for (Entry& e : mEntries)
        e.used = false;
}

}  // namespace Korvane::JuceKorvaneLib
