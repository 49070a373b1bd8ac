// The image keyboard: keys read from a folder of key images the tests write,
// played by synthesised mouse events against recording parameter
// controllers, lit by their parameters, built by the real builder and
// painted.
#include <algorithm>

#include "KeyboardTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/keyboards/Keyboard.h"
#include "testsupport/Artefacts.h"

namespace KeyboardTest {
namespace {

using Korvane::JuceKorvaneLib::Keyboard;
using Korvane::JuceKorvaneLib::KeyboardKey;

class ImageKeyboard : public KeyboardFixture
{
protected:
    // The one-part keyboard of C4 .. E4 (60 .. 64) on the parameters p0 ..
    std::unique_ptr<Keyboard> Five(int downWiden = 0, const std::string& extra = {})
    {
        WritePianoKeys(keys, 60, 5, downWiden);
        auto c = MakeKeyboard("<keyboard param=\"p0\" img-path=\"" + keys.Path() +
                                  "\" midi-first=\"60\" nb-keys=\"5\"" + extra + "/>",
                              60, 100);
        return std::unique_ptr<Keyboard>(static_cast<Keyboard*>(c.release()));
    }
    // The velocities written to a parameter, as velocity numbers.
    static std::vector<int> Velocities(const SliderTest::Param& p)
    {
        std::vector<int> v;
        for (float w : p.writes)
            v.push_back(static_cast<int>(std::lround(w * 127.0f)));
        return v;
    }
    // The "key clicked" log lines, as "<param>:<velocity>".
    static std::vector<std::string> Played(const WidgetTest::LogCapture& log)
    {
        std::vector<std::string> out;
        const std::string head = "Keyboard key clicked, param:";
        for (const std::string& line : log.lines)
            if (const auto at = line.find(head); at != std::string::npos) {
                const std::string rest = line.substr(at + head.size());
                const auto v = rest.find(" velocity:");
                const float value = std::stof(rest.substr(v + 10));
                out.push_back(rest.substr(0, v) + ":" + std::to_string(std::lround(value * 127.0f)));
            }
        return out;
    }
};

TEST_F(ImageKeyboard, KeysComeFromTheFolderInNoteOrderOnConsecutiveParameters)
{
    auto kbd = Five();
    ASSERT_EQ(kbd->GetKeyInfos().size(), 5u);
    EXPECT_FALSE(kbd->IsTwoPart());
    for (int note = 60; note < 65; ++note) {
        SCOPED_TRACE(note);
        KeyboardKey* key = kbd->GetKey(note);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetName(), "kbd_" + std::to_string(note));
        EXPECT_EQ(key->GetParamIdFromIdx(0), note - 60);
        EXPECT_EQ(key->getParentComponent(), kbd.get());
        EXPECT_NE(key->GetImagePath("img-on").find("key_down_" + std::to_string(note) + "_bounds_"),
                  std::string::npos);
        EXPECT_NE(key->GetImagePath("img-off").find("key_up_" + std::to_string(note) + "_bounds_"),
                  std::string::npos);
    }
    // White keys abut, black keys sit across their borders.
    EXPECT_EQ(kbd->GetKey(60)->getBounds(), juce::Rectangle<int>(0, 0, 20, 100));
    EXPECT_EQ(kbd->GetKey(61)->getBounds(), juce::Rectangle<int>(14, 0, 12, 100));
    EXPECT_EQ(kbd->GetKey(62)->getBounds(), juce::Rectangle<int>(20, 0, 20, 100));
    EXPECT_EQ(kbd->GetKey(64)->getBounds(), juce::Rectangle<int>(40, 0, 20, 100));
    // At half the height every key is half as large.
    kbd->setSize(60, 50);
    EXPECT_EQ(kbd->GetKey(62)->getBounds(), juce::Rectangle<int>(20, 0, 10, 50));
    EXPECT_EQ(kbd->GetKey(63)->getBounds(), juce::Rectangle<int>(34, 0, 6, 50));
}

// A press writes velocity / 127 in one gesture; the release writes 0.
TEST_F(ImageKeyboard, VelocityComesFromTheStruckHeight)
{
    auto kbd = Five();
    struct Case
    {
        int note;
        int y;
        int velocity;
    };
    const Case cases[] = {
        {60, 0, 1},     // the very top of a white key: 1, never 0
        {60, 50, 63},   // halfway down a white key
        {60, 99, 125},  // its bottom
        {61, 50, 127},  // halfway down a black key: already full
        {61, 25, 63},   // a quarter down a black key
        {61, 0, 2},     // the top of a black key: the least velocity, doubled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.note) + " y " + std::to_string(c.y));
        SliderTest::Param& p = Q(c.note - 60);
        p.writes.clear();
        p.journal.clear();
        KeyboardKey* key = kbd->GetKey(c.note);
        Press(*key, 5, c.y);
        EXPECT_TRUE(key->GetToggleState());
        Release(*key, 5, c.y);
        EXPECT_EQ(Velocities(p), (std::vector<int>{c.velocity, 0}));
        EXPECT_FLOAT_EQ(p.writes.front(), static_cast<float>(c.velocity) * 0.007874016f);
        EXPECT_EQ(p.journal, (std::vector<std::string>{"begin", "set", "end", "begin", "set", "end"}));
        EXPECT_FALSE(key->GetToggleState());
    }
    EXPECT_TRUE(kbd->GetGestures().empty());
}

TEST_F(ImageKeyboard, DraggingReleasesEachNoteBeforeTheNextSounds)
{
    auto kbd = Five();
    NameParams(5);
    WidgetTest::LogCapture log({"gui_event"});
    KeyboardKey& c = *kbd->GetKey(60);
    Press(c, 5, 80);
    Drag(c, 8, 80);    // still on C: nothing
    Drag(c, 25, 80);   // onto D
    Drag(c, 27, 50);   // still D
    Drag(c, 20, 30);   // onto C sharp, over D's cut-out
    Drag(c, 10, 40);   // back onto C
    Drag(c, 90, 40);   // off the keyboard: nothing
    Release(c, 90, 40);
    EXPECT_EQ(Played(log), (std::vector<std::string>{"n0:101", "n0:0", "n2:101", "n2:0", "n1:38", "n1:0",
                                                     "n0:50", "n0:0"}));
    for (int id = 0; id < 5; ++id)
        EXPECT_FLOAT_EQ(Q(id).value, 0.0f) << id;
    EXPECT_TRUE(kbd->GetGestures().empty());
}

TEST_F(ImageKeyboard, AHostValueLightsTheKeyInItsPressedGeometry)
{
    auto kbd = Five(4);
    KeyboardKey& d = *kbd->GetKey(62);
    ASSERT_EQ(d.getBounds(), juce::Rectangle<int>(20, 0, 20, 100));
    Q(2).value = 0.5f;
    d.NotifyViewFromModel(2);
    EXPECT_TRUE(d.GetToggleState());
    EXPECT_EQ(d.getBounds(), juce::Rectangle<int>(20, 0, 24, 100));
    EXPECT_TRUE(Q(2).writes.empty());  // lighting writes nothing back
    Q(2).value = 0.0f;
    d.NotifyViewFromModel(2);
    EXPECT_FALSE(d.GetToggleState());
    EXPECT_EQ(d.getBounds(), juce::Rectangle<int>(20, 0, 20, 100));
}

TEST_F(ImageKeyboard, KeyXFromTheFileNameIsScaled)
{
    keys.Write("key_up_60_bounds_120_160.png", 20, 100, juce::Colours::white);
    keys.Write("key_down_60_bounds_121_160.png", 20, 100, juce::Colours::white);
    keys.Write("key_up_61_bounds_160_200.png", 20, 100, juce::Colours::white);
    const XmlNode* node = nodes.Node("<keyboard param=\"p0\" img-path=\"" + keys.Path() +
                                     "\" midi-first=\"60\" nb-keys=\"2\" scale-keys-pos-x=\"0.5\"/>");
    std::unique_ptr<Keyboard> kbd(Keyboard::Create(node, "kbd", shared));
    EXPECT_EQ(kbd->GetKeyInfos().at(60).upX, 60);
    EXPECT_EQ(kbd->GetKeyInfos().at(60).downX, 60);  // trunc(60.5)
    EXPECT_EQ(kbd->GetKeyInfos().at(61).upX, 80);
    kbd->setBounds(0, 0, 100, 100);
    kbd->InitAsynchronouslyAtTheEnd();
    EXPECT_EQ(kbd->GetFirstKeyOffset(), 60);
    EXPECT_EQ(kbd->GetKey(60)->getX(), 0);
    EXPECT_EQ(kbd->GetKey(61)->getX(), 20);
}

// What the folder may hold besides key images, and what stops the creation.
TEST_F(ImageKeyboard, BadFoldersAndElementsStopTheCreation)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;  // besides the keys of notes 60 and 62
        int keyCount;
        const char* error;  // null: created
    };
    const Case cases[] = {
        {"a text file and a stem of four tokens are ignored", {"readme.txt", "key_up_60_bounds.png"}, 2, nullptr},
        {"notes outside the range are ignored", {"key_up_30_bounds_0_10.png", "key_up_90_bounds_0_10.png"}, 2,
         nullptr},
        {"bound for bounds", {"key_up_64_bound_40_60.png"}, 3,
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {"a state that is neither up nor down", {"key_held_64_bounds_40_60.png"}, 3,
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {"a part that is neither top nor bottom", {"key_up_61_bounds_14_26_middle.png"}, 2,
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top "},
        {"more keys than notes", {}, 3, "Nb keys in xml (3) is different of nb resources files (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFolder folder;
        folder.Write("key_up_60_bounds_0_20.png", 20, 100, juce::Colours::white);
        folder.Write("key_up_61_bounds_14_26.png", 12, 100, juce::Colours::black);
        for (const std::string& f : c.files)
            f.size() > 4 && f.substr(f.size() - 4) == ".txt" ? folder.WriteText(f, "notes")
                                                              : (void)folder.Write(f, 20, 100, juce::Colours::white);
        const XmlNode* node = nodes.Node("<keyboard param=\"p0\" img-path=\"" + folder.Path() +
                                         "\" midi-first=\"60\" nb-keys=\"" + std::to_string(c.keyCount) + "\"/>");
        const std::string error = WidgetTest::ErrorOf([&] { delete Keyboard::Create(node, "kbd", shared); });
        if (c.error == nullptr)
            EXPECT_EQ(error, "no error");
        else
            EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
    // 24 notes in the range and 25 asked for; one note fewer in the range
    // when it starts below them.
    KeyFolder folder;
    for (int note = 48; note < 72; ++note)
        folder.Write("key_up_" + std::to_string(note) + "_bounds_0_10.png", 10, 50, juce::Colours::white);
    const auto make = [&](int first, int count) {
        const XmlNode* node = nodes.Node("<keyboard param=\"p0\" img-path=\"" + folder.Path() + "\" midi-first=\"" +
                                         std::to_string(first) + "\" nb-keys=\"" + std::to_string(count) + "\"/>");
        return WidgetTest::ErrorOf([&] { delete Keyboard::Create(node, "kbd", shared); });
    };
    EXPECT_EQ(make(48, 25), "Nb keys in xml (25) is different of nb resources files (24)");
    EXPECT_EQ(make(47, 24), "Nb keys in xml (24) is different of nb resources files (23)");
    EXPECT_EQ(make(48, 24), "no error");
    for (const char* missing : {"img-path", "midi-first", "nb-keys"}) {
        std::string xml = "<keyboard param=\"p0\"";
        if (std::string(missing) != "img-path")
            xml += " img-path=\"" + folder.Path() + "\"";
        if (std::string(missing) != "midi-first")
            xml += " midi-first=\"48\"";
        if (std::string(missing) != "nb-keys")
            xml += " nb-keys=\"24\"";
        const XmlNode* node = nodes.Node(xml + "/>");
        EXPECT_EQ(WidgetTest::ErrorOf([&] { delete Keyboard::Create(node, "kbd", shared); }),
                  std::string("Attribute (") + missing + ") required not defined");
    }
}

// A folder found through the resources search list with the image
// manager's size in place of "__SIZE__": the stored paths keep the
// constant unless the keyboard takes its images from the sized folder
// itself; a folder named with another case than on disk is not found.
TEST_F(ImageKeyboard, TheFolderIsFoundThroughTheResourcesWithTheCurrentSize)
{
    auto& images = Korvane::JuceKorvaneLib::KorvaneImageManager::GetInstance();
    const std::string size = images.GetCurrentSize();
    images.SetSize("200p");
    keys.Write("key_up_60_bounds_0_20.png", 20, 100, juce::Colours::white, {}, "200p/piano");
    keys.Write("key_up_61_bounds_14_26.png", 12, 100, juce::Colours::black, {}, "200p/piano");
    Korvane::Resources::GetInstance().AddNewResourcesPath(keys.Path() + "/");
    const auto make = [&](const std::string& path, const std::string& extra) {
        const XmlNode* node = nodes.Node("<keyboard param=\"p0\" img-path=\"" + path +
                                         "\" midi-first=\"60\" nb-keys=\"2\" " + extra + "/>");
        return std::unique_ptr<Keyboard>(Keyboard::Create(node, "kbd", shared));
    };
    auto kept = make("__SIZE__/piano", "only-200p-images=\"0\"");
    EXPECT_NE(kept->GetKeyInfos().at(60).upPath.find("__SIZE__/piano/key_up_60_bounds_0_20.png"), std::string::npos)
        << kept->GetKeyInfos().at(60).upPath;
    kept->setBounds(0, 0, 20, 100);
    kept->InitAsynchronouslyAtTheEnd();
    EXPECT_TRUE(kept->GetKey(60)->GetImage("img-off").isValid());
    auto sized = make("__SIZE__/piano", "");
    EXPECT_NE(sized->GetKeyInfos().at(61).upPath.find("200p/piano/key_up_61"), std::string::npos)
        << sized->GetKeyInfos().at(61).upPath;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { make("__SIZE__/Piano", ""); }),
              "Nb keys in xml (2) is different of nb resources files (0)");
    images.SetSize(size);
}

// "adjust-spacing" evens the gaps between white keys to the smallest one,
// or to "minimal-spacing" when that is larger, by widening the white key
// left of each gap.
TEST_F(ImageKeyboard, AdjustedSpacingEvensTheGapsBetweenWhiteKeys)
{
    for (const char* state : {"up", "down"}) {
        const std::string key = std::string("key_") + state + "_";
        keys.Write(key + "60_bounds_0_20.png", 20, 100, juce::Colours::white);
        keys.Write(key + "61_bounds_14_26.png", 12, 100, juce::Colours::black, {{0, 60, 12, 40}});
        keys.Write(key + "62_bounds_24_44.png", 20, 100, juce::Colours::white);
        keys.Write(key + "63_bounds_38_50.png", 12, 100, juce::Colours::black, {{0, 60, 12, 40}});
        keys.Write(key + "64_bounds_50_70.png", 20, 100, juce::Colours::white);
    }
    struct Case
    {
        const char* extra;
        int c, d, e;  // the widths of the white keys
    };
    const Case cases[] = {
        {"", 20, 20, 20},
        {" adjust-spacing=\"1\"", 20, 22, 20},
        {" adjust-spacing=\"1\" minimal-spacing=\"5\"", 19, 21, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        auto made = MakeKeyboard("<keyboard param=\"p0\" img-path=\"" + keys.Path() +
                                     "\" midi-first=\"60\" nb-keys=\"5\"" + c.extra + "/>",
                                 70, 100);
        auto* kbd = static_cast<Keyboard*>(made.get());
        EXPECT_EQ(kbd->GetKey(60)->getWidth(), c.c);
        EXPECT_EQ(kbd->GetKey(62)->getWidth(), c.d);
        EXPECT_EQ(kbd->GetKey(64)->getWidth(), c.e);
        EXPECT_EQ(kbd->GetKey(62)->getX(), 24);
        EXPECT_EQ(kbd->GetKey(61)->getWidth(), 12);
    }
}

TEST_F(ImageKeyboard, ADiscreteKeyParameterIsRefused)
{
    WritePianoKeys(keys, 60, 5);
    Q(3).nbValues = 2;
    const XmlNode* node = nodes.Node("<keyboard param=\"p0\" img-path=\"" + keys.Path() +
                                     "\" midi-first=\"60\" nb-keys=\"5\"/>");
    std::unique_ptr<Keyboard> kbd(Keyboard::Create(node, "kbd", shared));
    EXPECT_EQ(WidgetTest::ErrorOf([&] { kbd->InitAsynchronouslyAtTheEnd(); }),
              "Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys inactive due "
              "to a velocity < 0.5");
}

// Two-part keys: a top and a bottom image per white key, both on the key's
// parameter; a small jitter across the border of a black key and the white
// key's top part does not play again.
TEST_F(ImageKeyboard, TwoPartKeysAndTheirGlissandoMargin)
{
    // C (0..20) with a top part and a bottom part, C sharp (14..26) over it,
    // D (20..40) likewise.
    for (int note : {60, 62}) {
        const int x = note == 60 ? 0 : 20;
        const std::string b = "_bounds_" + std::to_string(x) + "_" + std::to_string(x + 20);
        const std::vector<juce::Rectangle<int>> tophole = {note == 60 ? juce::Rectangle<int>(14, 0, 6, 60)
                                                                      : juce::Rectangle<int>(0, 0, 6, 60)};
        for (const char* s : {"up", "down"}) {
            keys.Write(std::string("key_") + s + "_" + std::to_string(note) + b + "_top.png", 20, 100,
                       juce::Colours::white, {tophole[0], juce::Rectangle<int>(0, 60, 20, 40)});
            keys.Write(std::string("key_") + s + "_" + std::to_string(note) + b + "_bottom.png", 20, 100,
                       juce::Colours::grey, {juce::Rectangle<int>(0, 0, 20, 60)});
        }
    }
    for (const char* s : {"up", "down"})
        keys.Write(std::string("key_") + s + "_61_bounds_14_26.png", 12, 100, juce::Colours::black,
                   {juce::Rectangle<int>(0, 60, 12, 40)});
    auto made = MakeKeyboard("<keyboard param=\"p0\" img-path=\"" + keys.Path() +
                                 "\" midi-first=\"60\" nb-keys=\"3\" drag-margin=\"4\"/>",
                             40, 100);
    auto* kbd = static_cast<Keyboard*>(made.get());
    NameParams(3);
    ASSERT_TRUE(kbd->IsTwoPart());
    ASSERT_NE(kbd->GetBottomKey(60), nullptr);
    EXPECT_EQ(kbd->GetBottomKey(61), nullptr);
    EXPECT_EQ(kbd->GetBottomKey(60)->GetName(), "kbd_60_Bottom");
    EXPECT_EQ(kbd->GetBottomKey(60)->GetParamIdFromIdx(0), 0);

    WidgetTest::LogCapture log({"gui_event"});
    KeyboardKey& c = *kbd->GetKey(60);
    Press(c, 10, 50);        // C's top part, at keyboard (10, 50)
    Drag(c, 16, 50);         // onto C sharp, 6 px right: more than the margin of 4
    Drag(c, 13, 50);         // back onto C, 3 px left: within the margin
    Drag(c, 13, 57);         // C sharp to C, 7 px lower than where it switched: switches
    Release(c, 13, 57);
    EXPECT_EQ(Played(log), (std::vector<std::string>{"n0:63", "n0:0", "n1:63", "n1:0", "n0:72", "n0:0"}));
    EXPECT_TRUE(kbd->GetGestures().empty());
}

// Through the real builder under the editor's root: the keys exist after
// the last loading pass; a painted picture of a held note is kept.
class BuiltKeyboard : public BuilderTest::BuilderFixture
{
};

TEST_F(BuiltKeyboard, TheBuilderMakesAPlayableKeyboardAndItIsPainted)
{
    KeyFolder images;
    WritePianoKeys(images, 48, 25, 0);
    builder.reset();
    KeyboardBuilder kb(&macros, root.get());
    folder->Write("main_gui.xml", BuilderTest::Placed("<rootnode><components><keyboard title=\"kbd\" param=\"k48\" img-path=\"" +
                                            images.Path() +
                                            "\" midi-first=\"48\" nb-keys=\"25\" x=\"0\" y=\"0\" w=\"300\""
                                            " h=\"100\"/></components></rootnode>"));
    ASSERT_TRUE(kb.BuildUI(mainPath, "", "", false, nullptr)) << kb.GetLastError();
    auto* kbd = dynamic_cast<Keyboard*>(kb.GetShared().mComponents.at("kbd"));
    ASSERT_NE(kbd, nullptr);
    ASSERT_EQ(kbd->GetKeyInfos().size(), 25u);
    KeyboardKey* e = kbd->GetKey(52);
    ASSERT_NE(e, nullptr);
    const int id = KeyboardBuilder::kFirstId + 48 + 4;
    EXPECT_EQ(e->GetParamIdFromIdx(0), id);
    e->mouseDown(SliderTest::Mouse(*e, 10.0f, 90.0f));
    EXPECT_NEAR(kb.values.at(id).value, 114.0f / 127.0f, 1e-6);
    kb.values.at(KeyboardBuilder::kFirstId + 48 + 6).value = 1.0f;  // F sharp held by the host
    kbd->GetKey(54)->NotifyViewFromModel(KeyboardBuilder::kFirstId + 54);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*kbd, "widgets/keyboard-two-octaves.png");
    // The pressed E and F sharp are drawn in their pressed colours.
    EXPECT_EQ(WidgetTest::Pixel(image, kbd->GetKey(52)->getX() + 10, 80), juce::Colours::lightblue.getARGB());
    EXPECT_EQ(WidgetTest::Pixel(image, kbd->GetKey(54)->getX() + 6, 30), juce::Colours::darkred.getARGB());
    EXPECT_EQ(WidgetTest::Pixel(image, kbd->GetKey(53)->getX() + 10, 80), juce::Colours::white.getARGB());
    e->mouseUp(SliderTest::Mouse(*e, 10.0f, 90.0f));
    EXPECT_FLOAT_EQ(kb.values.at(id).value, 0.0f);
}

}  // namespace
}  // namespace KeyboardTest
