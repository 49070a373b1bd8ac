// Shadows drawn from ready-coloured images against the toolkit's DropShadow,
// and the cache that keeps them.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "jucekorvanelib/graphics/ShadowImage.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// A background that every blend changes visibly: opaque stripes of varied
// colours (or, for an ARGB target, half-transparent ones).
juce::Image Canvas(juce::Image::PixelFormat format, bool translucent)
{
    // A software image is asked for explicitly, so the pixel comparisons do not depend on the
    // platform's native image type.
    juce::Image image(format, 90, 70, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    for (int x = 0; x < 90; x += 6) {
        // x stops at 84, so the red value peaks at 40 + 168 = 208 and the green one falls to 116;
        // both fit in a byte.
        const auto v = static_cast<juce::uint8>(40 + x * 2);
        g.setColour(juce::Colour(v, static_cast<juce::uint8>(200 - x), static_cast<juce::uint8>(x), translucent ? 0.5f : 1.0f));
        g.fillRect(x, 0, 6, 70);
    }
    return image;
}

// The largest difference of one channel between two images of equal size.
int MaxShadowDifference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            const juce::Colour p = a.getPixelAt(x, y);
            const juce::Colour q = b.getPixelAt(x, y);
            // The channel getters return bytes, which are widened to int before the subtraction,
            // so a negative difference does not wrap.
            worst = std::max({worst, std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()),
                              std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())});
        }
    return worst;
}

bool SamePixels(const juce::Image& a, const juce::Image& b)
{
    return MaxShadowDifference(a, b) == 0;
}

juce::Path Arc(float from, float to, float width)
{
    // Angles are in radians, clockwise from the top, around the middle of the canvas. Stroking
    // turns the open arc into an outline reaching width / 2 to either side of radius 22, so a
    // width of 14 covers radii 15 to 29.
    juce::Path centre;
    centre.addCentredArc(45.0f, 35.0f, 22.0f, 22.0f, 0.0f, from, to, true);
    juce::Path outline;
    juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath(outline, centre);
    return outline;
}

juce::Path Disc(float radius)
{
    juce::Path p;
    p.addEllipse(45.0f - radius, 35.0f - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

TEST(ShadowImage, DropShadowGivesTheToolkitsPixels)
{
    struct Case
    {
        const char* name;
        juce::Path path;
        ShadowLook look;
    };
    const Case cases[] = {
        {"disc, soft black", Disc(15.3f), {juce::Colour(0x90000000), 4, {3, 3}, false}},
        {"arc, opaque colour", Arc(-2.6f, 1.1f, 9.5f), {juce::Colour(0xFF3060A0), 4, {0, 2}, false}},
        {"arc, radius 1", Arc(-1.0f, 2.4f, 4.0f), {juce::Colour(0x40FF8000), 1, {-2, 1}, false}},
        {"disc, wide blur", Disc(8.0f), {juce::Colour(0xC0102030), 9, {0, 0}, false}},
        {"triangle", juce::Path(), {juce::Colour(0x80000000), 3, {1, -2}, false}},
    };
    for (const auto& c : cases) {
        juce::Path path = c.path;
        // The triangle's table entry holds an empty path as a marker, because addTriangle needs an
        // existing path to work on; it is filled in here, on the copy.
        if (path.isEmpty())
            path.addTriangle(10.3f, 10.0f, 70.0f, 20.7f, 30.0f, 60.0f);
        for (const auto format : {juce::Image::ARGB, juce::Image::RGB}) {
            for (const bool translucent : {false, true}) {
                // An RGB image stores no alpha, so the translucent background is tried on ARGB
                // alone.
                if (translucent && format == juce::Image::RGB)
                    continue;
                juce::Image expected = Canvas(format, translucent);
                {
                    juce::Graphics g(expected);
                    juce::DropShadow(c.look.colour, c.look.radius, c.look.offset).drawForPath(g, path);
                }
                juce::Image drawn = Canvas(format, translucent);
                {
                    juce::Graphics g(drawn);
                    DrawShadow(g, path, c.look);
                }
                EXPECT_TRUE(SamePixels(expected, drawn))
                    << c.name << (format == juce::Image::RGB ? " on RGB" : " on ARGB")
                    << ", max difference " << MaxShadowDifference(expected, drawn);
            }
        }
    }
}

// A repaint of part of the canvas: the shadow inside the clip is the
// toolkit's for that clip (juce::DropShadow cuts its blur to the clip grown
// by the radius and one pixel), and only that cut area is blurred.
TEST(ShadowImage, APartialPaintBlursOnlyTheClipGrownByTheRadius)
{
    struct Case
    {
        const char* name;
        juce::Path path;
        ShadowLook look;
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        {"disc, right half", Disc(20.0f), {juce::Colour(0x90000000), 4, {3, 3}, false}, {50, 0, 40, 70}},
        {"arc, small inner window", Arc(-2.6f, 1.1f, 9.5f), {juce::Colour(0xFF3060A0), 5, {0, 2}, false},
         {38, 8, 12, 10}},
        {"disc, radius 1, corner", Disc(18.0f), {juce::Colour(0x40FF8000), 1, {-2, 1}, false}, {0, 0, 40, 30}},
        {"wide blur, strip", Disc(12.0f), {juce::Colour(0xC0102030), 9, {0, 0}, false}, {20, 30, 50, 6}},
    };
    for (const auto& c : cases) {
        juce::Image expected = Canvas(juce::Image::RGB, false);
        {
            juce::Graphics g(expected);
            g.reduceClipRegion(c.clip);
            juce::DropShadow(c.look.colour, c.look.radius, c.look.offset).drawForPath(g, c.path);
        }
        juce::Image drawn = Canvas(juce::Image::RGB, false);
        {
            juce::Graphics g(drawn);
            g.reduceClipRegion(c.clip);
            DrawShadow(g, c.path, c.look);
        }
        // The toolkit's mask fill starts a run of equal levels afresh at the
        // clip's edge, which rounds that pixel one step apart.
        EXPECT_LE(MaxShadowDifference(expected, drawn), 1) << c.name;

        const ShadowImage whole = RenderShadow(c.path, c.look);
        const ShadowImage cut = RenderShadow(c.path, c.look, c.clip);
        ASSERT_TRUE(cut.image.isValid()) << c.name;
        // An image's bounds start at (0, 0); adding the origin places them on the canvas, so whole
        // and cut can be compared.
        const auto wholeArea = whole.image.getBounds() + whole.origin;
        const auto cutArea = cut.image.getBounds() + cut.origin;
        // In the first case the clip from x 50 to 90 grows by 4 + 1 to 45 to 95, so the cut starts
        // at 45 and ends where the whole shadow does.
        EXPECT_EQ(cutArea, wholeArea.getIntersection(c.clip.expanded(c.look.radius + 1))) << c.name;
        // Each clip in the table has to cut something off, or the two areas would be equal and
        // this strict comparison would fail.
        EXPECT_LT(cutArea.getWidth() * cutArea.getHeight(), wholeArea.getWidth() * wholeArea.getHeight())
            << c.name;
    }
    // A clip that the shadow does not reach: nothing to blur.
    EXPECT_FALSE(RenderShadow(Disc(5.0f), {juce::Colour(0x90000000), 2, {}, false}, {0, 0, 10, 10}).image.isValid());
    // An inner shadow is cut the same way and still shades the clipped edge.
    const juce::Path ring = Arc(-2.0f, 2.0f, 14.0f);
    const ShadowLook inner{juce::Colour(0xA0000000), 3, {2, 3}, true};
    const juce::Rectangle<int> top(30, 0, 30, 12);
    const ShadowImage cut = RenderShadow(ring, inner, top);
    EXPECT_EQ(cut.image.getBounds() + cut.origin,
              (RenderShadow(ring, inner).image.getBounds() + RenderShadow(ring, inner).origin)
                  .getIntersection(top.expanded(inner.radius + 1)));
    juce::Image full = Canvas(juce::Image::RGB, false);
    {
        juce::Graphics g(full);
        DrawShadow(g, ring, inner);
    }
    juce::Image part = Canvas(juce::Image::RGB, false);
    {
        juce::Graphics g(part);
        g.reduceClipRegion(top);
        DrawShadow(g, ring, inner);
    }
    // At x 45 the ring spans y 6 to 20 and the clip ends at 12, so (45, 8) lies in both. It must
    // differ from the bare canvas, which shows that it is shaded, and equal the unclipped drawing.
    EXPECT_NE(part.getPixelAt(45, 8), Canvas(juce::Image::RGB, false).getPixelAt(45, 8));
    EXPECT_EQ(part.getPixelAt(45, 8), full.getPixelAt(45, 8));
}

TEST(ShadowImage, NothingForAnInvisibleShadowOrAnEmptyPath)
{
    const juce::Image blank = Canvas(juce::Image::ARGB, false);
    // One look has no alpha but a usable radius, the other a visible colour but a negative radius,
    // so each reason is tested on its own.
    for (const ShadowLook& look : {ShadowLook{juce::Colour(0x00000000), 4, {1, 1}, false},
                                   ShadowLook{juce::Colour(0x90000000), -1, {1, 1}, false}}) {
        EXPECT_FALSE(RenderShadow(Disc(10.0f), look).image.isValid());
        // juce::Image shares its pixels when copied, so a plain copy would let the drawing change
        // blank as well and the comparison would prove nothing.
        juce::Image image = blank.createCopy();
        juce::Graphics g(image);
        DrawShadow(g, Disc(10.0f), look);
        EXPECT_TRUE(SamePixels(image, blank));
    }
    EXPECT_FALSE(RenderShadow(juce::Path(), {juce::Colour(0x90000000), 4, {}, false}).image.isValid());
}

TEST(ShadowImage, DrawingKeepsTheShadowColourAndIgnoresTheCurrentOpacity)
{
    const ShadowLook look{juce::Colour(0x90000000), 3, {2, 2}, false};
    juce::Image expected = Canvas(juce::Image::RGB, false);
    {
        juce::Graphics g(expected);
        juce::DropShadow(look.colour, look.radius, look.offset).drawForPath(g, Disc(12.0f));
        g.fillRect(0, 0, 5, 5);  // with the colour the shadow left
    }
    juce::Image drawn = Canvas(juce::Image::RGB, false);
    {
        juce::Graphics g(drawn);
        // The nearly transparent red must neither fade the shadow nor colour the fill after it.
        // The 5 by 5 corner lies clear of the disc, which starts at x 33, so it shows just the
        // colour left behind.
        g.setColour(juce::Colours::red.withAlpha(0.2f));
        DrawShadow(g, Disc(12.0f), look);
        g.fillRect(0, 0, 5, 5);
    }
    EXPECT_TRUE(SamePixels(expected, drawn)) << MaxShadowDifference(expected, drawn);
}

TEST(ShadowImage, InnerShadowMatchesTheClippedDropShadowOfItsSurroundings)
{
    const juce::Path shape = Arc(-2.0f, 2.0f, 14.0f);
    const ShadowLook look{juce::Colour(0xA0000000), 3, {2, 3}, true};
    juce::Image expected = Canvas(juce::Image::RGB, false);
    {
        juce::Graphics g(expected);
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(shape);
        // Under the even-odd rule the shape becomes a hole in the rectangle, so the path covers
        // the surroundings alone. The margin is 2 * 3 + 5 = 11, more than the radius of 3 plus the
        // larger offset of 3, which keeps the rectangle's outer edge from lightening the shadow
        // inside the shape.
        juce::Path outside;
        outside.setUsingNonZeroWinding(false);
        outside.addRectangle(shape.getBounds().expanded(static_cast<float>(look.radius * 2 + 5)));
        outside.addPath(shape);
        juce::DropShadow(look.colour, look.radius, look.offset).drawForPath(g, outside);
    }
    juce::Image drawn = Canvas(juce::Image::RGB, false);
    {
        juce::Graphics g(drawn);
        DrawShadow(g, shape, look);
    }
    // Through a path clip the two round the edge levels differently.
    EXPECT_LE(MaxShadowDifference(expected, drawn), 2);
    // Inside the ring just under its outer top edge (y 6): the shadow of what
    // lies above it, moved down by 3.
    EXPECT_NE(drawn.getPixelAt(45, 8), Canvas(juce::Image::RGB, false).getPixelAt(45, 8));
}

TEST(ShadowCache, ReusesItsImageUntilThePathOrTheLookChanges)
{
    ShadowCache cache;
    const ShadowLook base{juce::Colour(0x90000000), 4, {0, 2}, false};
    // Draws once with the toolkit and once through the shared cache, and returns whether the
    // pixels agree. The cache is asked once per call, so the render count tells afterwards whether
    // a kept image was used.
    auto drawBoth = [&](const juce::Path& path, const ShadowLook& look) {
        juce::Image expected = Canvas(juce::Image::RGB, false);
        {
            juce::Graphics g(expected);
            juce::DropShadow(look.colour, look.radius, look.offset).drawForPath(g, path);
        }
        juce::Image drawn = Canvas(juce::Image::RGB, false);
        {
            juce::Graphics g(drawn);
            cache.Draw(g, path, look);
        }
        return SamePixels(expected, drawn);
    };
    EXPECT_TRUE(drawBoth(Disc(12.0f), base));
    EXPECT_EQ(cache.GetRenderCount(), 1);
    // Disc builds a new path here, so the cache recognises it by its contents and not by the
    // object.
    EXPECT_TRUE(drawBoth(Disc(12.0f), base));
    EXPECT_EQ(cache.GetRenderCount(), 1) << "same path and look: the kept image";

    struct Change
    {
        const char* what;
        juce::Path path;
        ShadowLook look;
    };
    // Each variant starts from base, so it differs from it in one field alone.
    ShadowLook colour = base;
    colour.colour = juce::Colour(0x60200000);
    ShadowLook radius = base;
    radius.radius = 6;
    ShadowLook offset = base;
    offset.offset = {3, -1};
    // The cache can hold several entries, so no row may repeat an earlier pair of path and look,
    // or its first draw might not render.
    const Change changes[] = {
        {"size", Disc(14.0f), base},
        {"colour", Disc(14.0f), colour},
        {"radius", Disc(14.0f), radius},
        {"offset", Disc(14.0f), offset},
        {"shape", Arc(-1.0f, 1.0f, 6.0f), offset},
    };
    int renders = cache.GetRenderCount();
    for (const auto& c : changes) {
        EXPECT_TRUE(drawBoth(c.path, c.look)) << c.what;
        // The first draw of a row adds one render and the second adds none: after the five rows
        // the count is 6.
        EXPECT_EQ(cache.GetRenderCount(), ++renders) << c.what << " renders again";
        EXPECT_TRUE(drawBoth(c.path, c.look)) << c.what;
        EXPECT_EQ(cache.GetRenderCount(), renders) << c.what << " then kept";
    }
}

TEST(ShadowCache, KeepsWhatThePaintDrewAndForgetsTheRest)
{
    ShadowCache cache;
    const ShadowLook look{juce::Colour(0x90000000), 4, {0, 2}, false};
    juce::Image image = Canvas(juce::Image::RGB, false);
    juce::Graphics g(image);
    // Two paints drawing a still disc and a moving arc.
    cache.DropUnused();
    cache.Draw(g, Disc(12.0f), look);
    cache.Draw(g, Arc(-2.0f, 0.5f, 6.0f), look);
    // Both shadows were drawn since the last DropUnused, so both survive this one. The disc is
    // then found again and just the new arc renders: 2 + 1 = 3 renders and 3 entries.
    cache.DropUnused();
    cache.Draw(g, Disc(12.0f), look);
    cache.Draw(g, Arc(-2.0f, 0.7f, 6.0f), look);
    EXPECT_EQ(cache.GetRenderCount(), 3);
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    // This call ends the second paint, in which the arc to 0.5 was not drawn, so it goes; the disc
    // and the arc to 0.7 stay.
    cache.DropUnused();
    EXPECT_EQ(cache.GetEntryCount(), 2u) << "the arc of the first paint is gone";
    EXPECT_EQ(cache.Find(Arc(-2.0f, 0.5f, 6.0f), look), nullptr);
    ASSERT_NE(cache.Find(Disc(12.0f), look), nullptr);
    EXPECT_TRUE(cache.Find(Disc(12.0f), look)->image.isValid());
    // A paint that draws nothing with a shadow leaves nothing behind.
    cache.DropUnused();
    // The disc was looked up with Find after the previous DropUnused and is dropped all the same,
    // so Find does not count as use.
    EXPECT_EQ(cache.GetEntryCount(), 0u);

    // Without DropUnused the cache stays bounded.
    for (int i = 0; i < 40; ++i)
        cache.Draw(g, Disc(5.0f + static_cast<float>(i) * 0.5f), look);
    EXPECT_EQ(cache.GetEntryCount(), ShadowCache::kMaxEntries);
    // Half steps are exact in a float, so 5 + 39 * 0.5 = 24.5 gives the same path as the last turn
    // of the loop.
    ASSERT_NE(cache.Find(Disc(5.0f + 39 * 0.5f), look), nullptr) << "the newest is kept";
}

}  // namespace
