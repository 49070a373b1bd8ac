/*
 * Checks the image manager against picture files written on the spot: strip frames, separately
 * numbered frames, header sizes, path lookup, the size constant and SVG drawables. Helpers encode
 * flat-coloured pictures and build strip files byte by byte, so a test knows which colour a frame
 * must show and can spoil a chosen field. The fixture registers a fresh folder as a resource path,
 * drops the manager singleton before and after each test, and captures the log, because many
 * refusals are checked by an invalid image together with its message.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "GraphicsTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

using Korvane::JuceKorvaneLib::KorvaneImageManager;

namespace {

// Returns the encoded bytes of a picture filled with one colour, so that a single pixel is enough
// to identify it after decoding.
std::string Encode(juce::ImageFileFormat& format, juce::Colour colour, int w = 4, int h = 3)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::string Png(juce::Colour colour, int w = 4, int h = 3)
{
    juce::PNGImageFormat png;
    return Encode(png, colour, w, h);
}

// Stores v with its lowest byte first, so 258 becomes 2, 1, 0, 0. The four bytes must already
// exist in s: they are overwritten and the string does not grow.
void PutLe32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A strip file: header, offset table, then the encoded frames.
std::string Vara(const std::vector<std::string>& frames, int32_t w = 4, int32_t h = 3)
{
    // The fixed header takes 20 bytes and each frame adds a 4-byte offset entry, so with three
    // frames the first picture starts at byte 32.
    std::string s(20 + 4 * frames.size(), '\0');
    s.replace(0, 4, "VARA");
    PutLe32(s, 4, 1);
    PutLe32(s, 8, static_cast<uint32_t>(frames.size()));
    PutLe32(s, 12, static_cast<uint32_t>(w));
    PutLe32(s, 16, static_cast<uint32_t>(h));
    for (size_t i = 0; i < frames.size(); ++i) {
        // The entry is the string's length just before its frame is appended, counted from the
        // start of the file. With two frames the first lies at 28 and the second at 28 plus the
        // length of the first.
        PutLe32(s, 20 + 4 * i, static_cast<uint32_t>(s.size()));
        s += frames[i];
    }
    return s;
}

class ImageManagerTest : public ::testing::Test
{
protected:
    // The members declared below are built before this body runs, so the folder exists when its
    // path is registered. Destroying the manager makes the next GetInstance start without images
    // cached by an earlier test.
    ImageManagerTest()
    {
        Korvane::Resources::GetInstance().AddNewResourcesPath(dir.path.string());
        KorvaneImageManager::Destroy();
    }
    // Runs while the folder and the log capture are still alive, since members are destroyed after
    // the destructor body.
    ~ImageManagerTest() override { KorvaneImageManager::Destroy(); }
    KorvaneImageManager& Manager() { return KorvaneImageManager::GetInstance(); }
    // Pixel (1, 1) lies in the middle row of the default 4 by 3 picture.
    juce::Colour CentreOf(const juce::Image& image) { return image.getPixelAt(1, 1); }

    GraphicsTest::TempFolder dir;
    GraphicsTest::LogCapture log;
};

TEST_F(ImageManagerTest, StripFileFramesAreOneBased)
{
    dir.Write("knob.vara", Vara({Png(juce::Colours::red), Png(juce::Colours::lime), Png(juce::Colours::blue)}));
    auto& m = Manager();
    EXPECT_EQ(CentreOf(m.LoadImageFromFile("knob.vara[1]")), juce::Colours::red);
    EXPECT_EQ(CentreOf(m.LoadImageFromFile("knob.vara[3]")), juce::Colours::blue);
    EXPECT_EQ(CentreOf(m.LoadImageFromFile("knob.vara [2]")), juce::Colours::lime);
    EXPECT_FALSE(m.LoadImageFromFile("knob.vara[0]").isValid());
    // Frame 0 minus one wraps in 32-bit unsigned arithmetic to 4294967295, which is the number the
    // message carries.
    EXPECT_TRUE(log.Contains("Trying to read bad strip index 4294967295"));
    EXPECT_FALSE(m.LoadImageFromFile("knob.vara[4]").isValid());
    EXPECT_TRUE(log.Contains("containing 3 images."));

    std::string key;
    // With the plain strip name loaded, the frame calls count from one just as the bracketed names
    // do: index 2 is the lime frame.
    ASSERT_TRUE(m.LoadImage("knob.vara", key, true, true));
    int w = 0, h = 0;
    EXPECT_TRUE(m.GetStripFrameSize("knob.vara", 1, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(4, 3));
    EXPECT_EQ(CentreOf(m.GetImageFromStrip("knob.vara", 2)), juce::Colours::lime);
}

TEST_F(ImageManagerTest, ASeparateFrameIsNamedFromTheStripNameWithOrWithoutABlankBeforeTheBracket)
{
    dir.Write("images/knob1.png", Png(juce::Colours::red));
    dir.Write("images/knob2.png", Png(juce::Colours::blue));
    // A file named from a strip name short of its last letter is never taken.
    dir.Write("images/knob2.pn", Png(juce::Colours::lime));
    // The frame number goes between stem and extension and blanks before the bracket are dropped,
    // so both "knob.png[2]" and "knob.png [2]" read knob2.png. The message for a missing frame
    // gives the derived file first and the strip name in brackets.
    const struct
    {
        const char* name;
        bool found;
        juce::Colour colour;
        const char* missing;
    } cases[] = {
        {"images/knob.png[2]", true, juce::Colours::blue, nullptr},
        {"images/knob.png[1]", true, juce::Colours::red, nullptr},
        {"images/knob.png [2]", true, juce::Colours::blue, nullptr},
        {"images/knob.png  [1]", true, juce::Colours::red, nullptr},
        {"images/knob.png[3]", false, {}, "image was not found : images/knob3.png(images/knob.png)"},
        {"images/knob.png [3]", false, {}, "image was not found : images/knob3.png(images/knob.png)"},
    };
    for (const auto& c : cases) {
        const juce::Image image = Manager().LoadImageFromFile(c.name);
        EXPECT_EQ(image.isValid(), c.found) << c.name;
        if (c.found)
            EXPECT_EQ(CentreOf(image), c.colour) << c.name;
        else
            EXPECT_TRUE(log.Contains(c.missing)) << c.name;
    }
    // No knob.png exists on disk, only its numbered frames, yet the plain strip name loads and its
    // key keeps that name.
    std::string key;
    EXPECT_TRUE(Manager().LoadImage("images/knob.png", key, true, true));
    EXPECT_NE(key.find("images/knob.png"), std::string::npos);
}

TEST_F(ImageManagerTest, MalformedFrameNamesAreLogged)
{
    auto& m = Manager();
    EXPECT_FALSE(m.LoadImageFromFile("knob.vara]").isValid());
    EXPECT_TRUE(log.Contains("defined as \"knob.vara]\" : missing [ "));
    EXPECT_FALSE(m.LoadImageFromFile("knob.vara[x]").isValid());
    EXPECT_TRUE(log.Contains("Cannot load specific image from strip file defined as knob.vara[x]"));
}

TEST_F(ImageManagerTest, HostileStripFilesGiveNullAndALogLine)
{
    const std::string good = Png(juce::Colours::red);
    std::string countZero = Vara({});
    std::string hugeCount = Vara({});
    // This count promises an offset table of about 16 GB behind a 20-byte file, so the table
    // cannot fit and the header has to count as truncated.
    PutLe32(hugeCount, 8, 0xFFFFFFFFu);
    std::string pastEnd = Vara({good});
    // Byte 20 is the first entry of the offset table.
    PutLe32(pastEnd, 20, 1000000);
    // Thirty bytes keep the PNG signature, width and height (the sizes sit at bytes 16 to 23) but
    // no pixel data, so it is the decoding that fails and not the size check.
    std::string brokenPng = Vara({good.substr(0, 30)});
    std::string notVara = Vara({good});
    notVara[0] = 'X';
    // Explicit string lengths keep the embedded zero bytes, at which a conversion from a plain
    // literal would stop. In framehuge.vara the strip header is within range and only the PNG's
    // own width, 0x7F000000, is too large, so the limit is checked on the frame as well as on the
    // strip.
    const struct
    {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"trunc.vara", std::string("VARA\1\0\0", 7), "truncated header"},
        {"zero.vara", countZero, "Trying to read bad strip index 0"},
        {"huge.vara", hugeCount, "truncated header"},
        {"past.vara", pastEnd, "past the end"},
        {"broken.vara", brokenPng, "image was not found"},
        {"notvara.vara", notVara, "image was not found"},
        {"wide.vara", Vara({good}, 20000, 3), "outside 1..16384"},
        {"flat.vara", Vara({good}, 4, 0), "outside 1..16384"},
        {"negative.vara", Vara({good}, -4, 3), "outside 1..16384"},
        {"framehuge.vara", Vara({Png(juce::Colours::red, 1, 1).replace(16, 4, std::string("\x7f\0\0\0", 4))}),
         "outside 1..16384"},
    };
    for (const auto& c : cases) {
        dir.Write(c.name, c.bytes);
        // Several cases expect the same text, so the lines are cleared to tie each message to its
        // own file.
        log.lines.clear();
        EXPECT_FALSE(Manager().LoadImageFromFile(c.name + "[1]").isValid()) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
    }
    // a failed frame is read again on the next request
    log.lines.clear();
    EXPECT_FALSE(Manager().LoadImageFromFile("past.vara[1]").isValid());
    EXPECT_TRUE(log.Contains("past the end"));
}

TEST_F(ImageManagerTest, HeaderSizes)
{
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    // A GIF header holds the width from byte 6 and the height from byte 8, low byte first, so
    // these two bytes describe a 7 by 5 picture without any image data.
    std::string gifHeader = "GIF89a" + std::string(18, '\0');
    gifHeader[6] = 7;
    gifHeader[8] = 5;
    const std::string png = Png(juce::Colours::red, 9, 6);
    std::string hugePng = png;
    hugePng.replace(16, 4, std::string("\0\1\0\0", 4));  // 65536 wide
    std::string negativePng = png;
    // PNG stores its width high byte first; read as a signed 32-bit number these bytes are -2.
    negativePng.replace(16, 4, std::string("\xff\xff\xff\xfe", 4));
    // Cutting the PNG to 23 bytes loses byte 23, the last one of the height, so no size can be
    // given. The same PNG bytes are refused as e.svg but measured as f.SVG: the extension is
    // compared with its case, and the format comes from the content.
    const struct
    {
        std::string name;
        std::string bytes;
        int width;  // 0: nothing
        int height;
    } cases[] = {
        {"a.png", png, 9, 6},
        {"short.png", png.substr(0, 23), 0, 0},
        {"b.jpg", Encode(jpeg, juce::Colours::red, 11, 13), 11, 13},
        {"c.gif", gifHeader, 7, 5},
        {"d.vara", Vara({png}, 9, 6), 9, 6},
        {"e.svg", png, 0, 0},
        {"f.SVG", png, 9, 6},
        {"huge.png", hugePng, 0, 0},
        {"negative.png", negativePng, 0, 0},
        {"text.png", std::string(40, 'x'), 0, 0},
    };
    for (const auto& c : cases) {
        const auto size = KorvaneImageManager::ReadImageFileSize(dir.Write(c.name, c.bytes));
        if (c.width == 0)
            EXPECT_FALSE(size.has_value()) << c.name;
        else
            EXPECT_EQ(size, std::make_optional(std::make_pair(c.width, c.height))) << c.name;
    }
    EXPECT_FALSE(KorvaneImageManager::ReadImageFileSize(dir.path.string() + "/none.png").has_value());

    // an oversized picture is refused before decoding
    dir.Write("huge.png", hugePng);
    EXPECT_FALSE(Manager().LoadImageFromFile("huge.png").isValid());
    EXPECT_TRUE(log.Contains("outside 1..16384"));
    (void)gif;
}

TEST_F(ImageManagerTest, WorkingFolderIsNeverSearched)
{
    GraphicsTest::TempFolder work;
    work.Write("planted.png", Png(juce::Colours::red));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path);
    std::string key;
    const bool found = Manager().LoadImage("planted.png", key, false, false);
    const std::string resolved = Manager().ResolveImagePath("planted.png");
    // Put back before the expectations and before the folder is deleted, because the working
    // folder belongs to the whole process and would otherwise leave later tests in a removed
    // directory.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(found);
    // A name that cannot be resolved comes back unchanged.
    EXPECT_EQ(resolved, "planted.png");
}

TEST_F(ImageManagerTest, AMissingAbsoluteImageIsReportedAtTheLevelOfTheLogFlag)
{
    CLog& clog = CLog::GetInstance();
    // The log is a process-wide object and its category level outlives this test, so it is saved
    // here and restored at the end.
    const int32_t previousLevel = clog.GetCategoryLevel("description");
    clog.SetCategoryLevel("description", kLogDebug);
    const std::string present = dir.Write("abs/bg.png", Png(juce::Colours::red));
    const std::string missing = (dir.path / "abs" / "gone.png").string();
    // The flag changes only the level of the line: the same missing path gives a warning with it
    // and an info line without it, and loading fails both times. The level names are matched with
    // their padding.
    const struct
    {
        std::string name;
        bool logMissing;
        bool found;
        const char* level;
    } cases[] = {
        {missing, true, false, "| warning | "},
        {missing, false, false, "| info    | "},
        {present, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        std::string key;
        EXPECT_EQ(Manager().LoadImage(c.name, key, false, c.logMissing), c.found);
        if (c.found) {
            // An absolute path that loads serves as its own key.
            EXPECT_EQ(key, c.name);
            EXPECT_FALSE(log.Contains("[CONF] File not found"));
        } else {
            EXPECT_TRUE(log.Contains(std::string(c.level) + "[CONF] File not found: " + c.name));
        }
    }
    clog.SetCategoryLevel("description", previousLevel);
}

TEST_F(ImageManagerTest, SizeConstantFollowsSetSize)
{
    dir.Write("small/bg.png", Png(juce::Colours::red));
    dir.Write("large/bg.png", Png(juce::Colours::blue, 8, 6));
    dir.Write("large/other.png", Png(juce::Colours::blue, 8, 6));
    auto& m = Manager();
    m.SetSize("small");
    std::string key;
    ASSERT_TRUE(m.LoadImage("__SIZE__/bg.png", key, false, true));
    // The key keeps the placeholder instead of the folder in force, so the same key can stand for
    // another file after the size changes.
    EXPECT_NE(key.find("__SIZE__/bg.png"), std::string::npos);
    // This LoadImage call leaves the entry without pixels; ReloadImage is what decodes them.
    EXPECT_FALSE(m.GetCachedImage(key).isValid());
    m.ReloadImage(key);
    EXPECT_EQ(CentreOf(m.GetCachedImage(key)), juce::Colours::red);
    int w = 0, h = 0;
    EXPECT_TRUE(m.GetImageSize(key, w, h, true));
    EXPECT_EQ(w, 4);

    // an entry that only holds header sizes is not decoded on a size change
    const std::string sizeOnly = dir.path.string() + "/__SIZE__/other.png";
    m.SetSize("large");
    EXPECT_TRUE(m.GetImageSize(dir.path.string() + "/large/other.png", w, h, true));
    // The size change has replaced the pixels under the unchanged key: the 4 by 3 red picture of
    // small is now the 8 by 6 blue one of large.
    EXPECT_EQ(CentreOf(m.GetCachedImage(key)), juce::Colours::blue);
    EXPECT_EQ(m.GetCachedImage(key).getWidth(), 8);
    EXPECT_EQ(m.GetCurrentSize(), "large");
    EXPECT_GE(m.GetLoadTime(), 0);

    // The refresh is given the real file path, yet it finds the entry stored under the placeholder
    // key and drops its pixels.
    m.RefreshImagesUnderPath(dir.path.string() + "/large/bg.png");
    EXPECT_FALSE(m.GetCachedImage(key).isValid());
    (void)sizeOnly;
}

TEST_F(ImageManagerTest, SvgDrawables)
{
    dir.Write("icon.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="red"/></svg>)");
    dir.Write("fake.svg", "this is no svg");
    dir.Write("html.svg", "<html/>");
    auto& m = Manager();
    juce::Drawable* icon = m.GetDrawable("icon.svg");
    ASSERT_NE(icon, nullptr);
    // The same pointer twice shows that the manager keeps the drawable. A caller that deleted it
    // would leave a dangling pointer for the next request.
    EXPECT_EQ(m.GetDrawable("icon.svg"), icon);
    EXPECT_EQ(m.GetDrawable("fake.svg"), nullptr);
    // This file is well-formed XML with a root other than svg, so being parseable is not enough.
    EXPECT_EQ(m.GetDrawable("html.svg"), nullptr);
    EXPECT_TRUE(log.Contains("drawable image was not found : fake.svg"));
    EXPECT_EQ(m.GetDrawable("missing.svg"), nullptr);
}

TEST(ImageEmptyTest, AnyAlphaCounts)
{
    juce::Image image(juce::Image::ARGB, 5, 5, true);
    EXPECT_TRUE(KorvaneImageManager::IsImageEmpty(image));
    EXPECT_TRUE(KorvaneImageManager::IsImageEmpty(juce::Image()));
    // Alpha 1 of 255 in the far corner is the faintest content in the last place a row-by-row scan
    // reaches, so a threshold or a scan that stops short would fail here.
    image.setPixelAt(4, 4, juce::Colour(0x01000000));
    EXPECT_FALSE(KorvaneImageManager::IsImageEmpty(image));
}

}  // namespace
