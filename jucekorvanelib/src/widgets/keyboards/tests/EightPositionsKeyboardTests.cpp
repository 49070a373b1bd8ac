// The perspective keyboard: key folders with up to eight position images per
// key, written by the tests; which position a key shows as it and its left
// neighbours go down; velocity over the visible height of black keys; and
// the folders and image names that are refused.
#include "KeyboardTestSupport.h"
#include "jucekorvanelib/widgets/keyboards/EightPositionsKeyboard.h"
#include "testsupport/Artefacts.h"

namespace KeyboardTest {
namespace {

using Korvane::JuceKorvaneLib::EightPositionsKeyboard;
using Korvane::JuceKorvaneLib::EightPositionsKeyboardKey;

class EightPositions : public ButtonFixture
{
protected:
    // C (60, upper and lower parts), C sharp (61) and D (62): white keys 20
    // pixels wide, the black one 12, positions 1 to `dPositions` for D.
    void WriteKeys(int dPositions = 8)
    {
        folder->WriteText("info.txt", "keys");
        for (int p = 1; p <= 8; ++p) {
            const juce::Colour c = juce::Colour::fromHSV(static_cast<float>(p) / 9.0f, 0.8f, 0.9f, 1.0f);
            folder->Write("pos_" + std::to_string(p) + "_x_0.png", 20, 60, c, {{14, 0, 6, 60}}, "key_60");
            folder->Write("lower_pos_" + std::to_string(p) + "_x_0.png", 20, 100, c.darker(), {{0, 0, 20, 60}},
                       "key_60");
            folder->Write("pos_" + std::to_string(p) + "_x_14.png", 12, 100, juce::Colours::black, {{0, 60, 12, 40}},
                       "key_61");
            if (p <= dPositions)
                folder->Write("upper_pos_" + std::to_string(p) + "_x_20.png", 20, 100, c, {{0, 0, 6, 60}}, "key_62");
        }
    }
    std::unique_ptr<EightPositionsKeyboard> Make(const std::string& extra = {}, int count = 3)
    {
        const XmlNode* node = nodes.Node("<eight-positions-keyboard x=\"0\" y=\"0\" w=\"80\" h=\"200\" param=\"p0\""
                                         " img-path=\"" + folder->Path() + "\" midi-first=\"60\" nb-keys=\"" +
                                         std::to_string(count) + "\" " + extra + "/>");
        std::unique_ptr<EightPositionsKeyboard> k(EightPositionsKeyboard::Create(node, "epk", shared));
        k->setBounds(0, 0, 80, 200);
        k->UpdateAfterChildrenLoading();
        k->InitAsynchronouslyAtTheEnd();
        k->setVisible(true);
        return k;
    }
    std::string Error(const std::string& extra = {}, int count = 3)
    {
        return WidgetTest::ErrorOf([&] { Make(extra, count); });
    }
    // A new, empty key folder.
    void Fresh() { folder = std::make_unique<KeyFolder>(); }
    std::unique_ptr<KeyFolder> folder = std::make_unique<KeyFolder>();

};

TEST_F(EightPositions, KeysComeFromTheirFoldersAndTheContainerScalesToTheWidth)
{
    WriteKeys();
    auto k = Make();
    ASSERT_EQ(k->GetKeyInfos().size(), 3u);
    EightPositionsKeyboardKey* c = k->GetUpperKey(60);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), "epk_60_Upper");
    ASSERT_NE(k->GetLowerKey(60), nullptr);
    EXPECT_EQ(k->GetLowerKey(60)->GetName(), "epk_60_Lower");
    EXPECT_EQ(k->GetLowerKey(61), nullptr);
    EXPECT_EQ(k->GetLowerKey(62), nullptr);  // "upper_" names an upper image
    EXPECT_EQ(k->GetLowerKey(60)->GetParamIdFromIdx(0), 0);
    EXPECT_EQ(k->GetUpperKey(62)->GetParamIdFromIdx(0), 2);
    EXPECT_EQ(c->mPositionPaths.size(), 8u);
    EXPECT_EQ(k->GetContentWidth(), 40);
    EXPECT_FLOAT_EQ(k->GetContentScale(), 2.0f);
    EXPECT_EQ(k->GetUpperKey(61)->getBounds(), juce::Rectangle<int>(14, 0, 12, 100));
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(0, 0, 20, 60));
    EXPECT_EQ(k->GetLowerKey(60)->getBounds(), juce::Rectangle<int>(0, 0, 20, 100));
}

// A layout loads every key's image again (the size folder may have changed),
// not only those whose position changed.
TEST_F(EightPositions, ALayoutLoadsTheImageOfEveryKeyAgain)
{
    WriteKeys();
    auto k = Make();
    for (int note : {60, 61, 62}) {
        EightPositionsKeyboardKey* key = k->GetUpperKey(note);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->mCurrentImage.isValid()) << note;
        key->mCurrentImage = juce::Image(juce::Image::ARGB, 1, 1, true);
    }
    k->GetLowerKey(60)->mCurrentImage = juce::Image(juce::Image::ARGB, 1, 1, true);
    k->setBounds(0, 0, 160, 400);
    for (int note : {60, 61, 62})
        EXPECT_GT(k->GetUpperKey(note)->mCurrentImage.getWidth(), 1) << note;
    EXPECT_GT(k->GetLowerKey(60)->mCurrentImage.getWidth(), 1);
}

// Position index = 1 (the key down) + 2 (the black key left of it down) + 4
// (the white key left of it down).
TEST_F(EightPositions, PressingAKeyMovesItsRightNeighbourToAnotherPosition)
{
    WriteKeys();
    auto k = Make();
    EightPositionsKeyboardKey& c = *k->GetUpperKey(60);
    EightPositionsKeyboardKey& cs = *k->GetUpperKey(61);
    EightPositionsKeyboardKey& d = *k->GetUpperKey(62);
    struct Step
    {
        const char* what;
        EightPositionsKeyboardKey* key;
        bool press;
        int c, cs, d;
    };
    const Step steps[] = {
        {"C down", &c, true, 1, 0, 4},     {"C sharp down", &cs, true, 1, 1, 6},
        {"C up", &c, false, 0, 1, 2},      {"C sharp up", &cs, false, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.press)
            Press(*s.key, 5, 30);
        else
            Release(*s.key, 5, 30);
        EXPECT_EQ(c.mPositionIndex, s.c);
        EXPECT_EQ(cs.mPositionIndex, s.cs);
        EXPECT_EQ(d.mPositionIndex, s.d);
        EXPECT_TRUE(d.mHasImage);
        // Both parts of C follow its parameter, as the editor tells every
        // view of a parameter.
        k->GetLowerKey(60)->NotifyViewFromModel(0);
        EXPECT_EQ(k->GetLowerKey(60)->mPositionIndex, s.c);
    }
    EXPECT_EQ(d.GetKeyPositionImagePath(2).find("upper_pos_3_x_20.png") != std::string::npos, true);
}

TEST_F(EightPositions, AKeyWithFourPositionsShowsNothingBeyondThem)
{
    WriteKeys(4);
    auto k = Make();
    EightPositionsKeyboardKey& d = *k->GetUpperKey(62);
    EXPECT_EQ(d.mPositionPaths.size(), 4u);
    WidgetTest::LogCapture log({"internal"});
    Press(*k->GetUpperKey(60), 5, 30);
    EXPECT_EQ(d.mPositionIndex, 4);
    EXPECT_FALSE(d.mHasImage);
    EXPECT_TRUE(log.Contains("[EightPositionsKeyboard] Trying to access an element at an invalid position, "
                             "mPositionPaths size : 4 , position : 4"));
    Release(*k->GetUpperKey(60), 5, 30);
    EXPECT_TRUE(d.mHasImage);
}

// A black key image opaque down to row 60 of 100: full velocity at 60 % of
// its height; the same ratio when the element gives the visible height.
TEST_F(EightPositions, BlackKeyVelocityCountsOverTheVisibleHeight)
{
    WriteKeys();
    for (const char* extra : {"", "black-key-height=\"120\""}) {
        SCOPED_TRACE(extra);
        auto k = Make(extra);
        EightPositionsKeyboardKey& cs = *k->GetUpperKey(61);
        struct Case
        {
            int y;
            int velocity;
        };
        for (const Case& c : {Case{60, 127}, Case{30, 63}, Case{90, 127}}) {
            Q(1).writes.clear();
            Press(cs, 5, c.y);
            Release(cs, 5, c.y);
            ASSERT_EQ(Q(1).writes.size(), 2u);
            EXPECT_EQ(std::lround(Q(1).writes.front() * 127.0f), c.velocity) << c.y;
        }
        EXPECT_NEAR(k->GetBlackKeyHeightRatio(), 0.6f, 1e-6);
        // White keys count over their whole height.
        Q(0).writes.clear();
        Press(*k->GetUpperKey(60), 5, 30);
        EXPECT_EQ(std::lround(Q(0).writes.front() * 127.0f), 63);
        Release(*k->GetUpperKey(60), 5, 30);
    }
}

TEST_F(EightPositions, FoldersAndNamesOutsideTheFormAreRefused)
{
    const std::string form = "EightPositionsKeyboard bitmap name not well formed : "
                             "key_up_MIDI_bounds_POSXSTART_POSXEND ";
    struct Case
    {
        const char* name;
        const char* file;    // written into the folder `sub`
        const char* sub;
        bool bitmapError;
    };
    const Case cases[] = {
        {"position 9", "pos_9_x_20.png", "key_62", true},
        {"position 0", "pos_0_x_20.png", "key_62", true},
        {"a lower position 12", "lower_pos_12_x_0.png", "key_60", true},
        {"a name of neither form", "pos-1-x-20.png", "key_62", true},
        {"a key folder named key alone", "pos_1_x_0.png", "key", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        WriteKeys();
        const std::string path = folder->Write(c.file, 20, 100, juce::Colours::white, {}, c.sub);
        const std::string error = Error();
        if (c.bitmapError) {
            EXPECT_EQ(error.substr(0, form.size()), form) << error;
            // The path named is the offending file's, or the folder's.
            EXPECT_NE(error.find(std::string(c.sub)), std::string::npos) << error;
        }
    }
    // A folder that is no key stops the scan: the keys after it are missing.
    Fresh();
    WriteKeys();
    folder->Write("a.png", 4, 4, juce::Colours::white, {}, "key_5x");  // sorts before key_60: a note that is no number
    EXPECT_EQ(Error().substr(0, form.size()), form);
    Fresh();
    WriteKeys();
    folder->Write("a.png", 4, 4, juce::Colours::white, {}, "abc");
    WidgetTest::LogCapture log({"gui"});
    EXPECT_EQ(Error(), "Nb keys in xml (3) is different of nb resources files (0)");
    EXPECT_TRUE(log.Contains("Folder found in EightPositionsKeyboard path is not a key : abc"));
    // A discrete key parameter.
    Fresh();
    WriteKeys();
    Q(1).nbValues = 2;
    EXPECT_EQ(Error(), "Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of "
                       "the keys inactive due to a velocity < 0.5");
}

TEST_F(EightPositions, Painted)
{
    WriteKeys();
    auto k = Make();
    Press(*k->GetUpperKey(61), 5, 30);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*k, "widgets/eight-positions-keyboard.png");
    // C sharp down: D (40..80 at twice the size) shows its position 3.
    const juce::Colour third = juce::Colour::fromHSV(3.0f / 9.0f, 0.8f, 0.9f, 1.0f);
    EXPECT_EQ(WidgetTest::Pixel(image, 70, 60), third.getARGB());
    Release(*k->GetUpperKey(61), 5, 30);
}

}  // namespace
}  // namespace KeyboardTest
