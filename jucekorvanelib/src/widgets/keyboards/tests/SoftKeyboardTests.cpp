// The template keyboard, built by the real builder from its two template
// buttons: where the keys go with and without stretching, playing and
// gliding over a window of parameters, lighting, and a painted picture.
#include "KeyboardTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/keyboards/SoftKeyboard.h"
#include "testsupport/Artefacts.h"

namespace KeyboardTest {
namespace {

using Korvane::JuceKorvaneLib::IButton;
using Korvane::JuceKorvaneLib::SoftKeyboard;

class Soft : public BuilderTest::BuilderFixture
{
protected:
    SoftKeyboard* Build(const std::string& attributes, int width = 151, const std::string& whiteLook = "")
    {
        builder.reset();
        kb = std::make_unique<KeyboardBuilder>(&macros, root.get());
        folder->Write("main_gui.xml", BuilderTest::Placed(
                      "<rootnode><components><soft-keyboard title=\"sk\" param=\"k60\" x=\"0\" y=\"0\" w=\"" +
                          std::to_string(width) + "\" h=\"100\" " + attributes +
                          "><ibutton title=\"sk White Key Template\" x=\"0\" y=\"0\" w=\"20\" h=\"100\""
                          " bg-color=\"FFFFFFFF\" fx1=\"inner-shadow\" " + whiteLook + "/><ibutton title=\"sk Black Key Template\" x=\"0\" y=\"0\" w=\"12\""
                          " h=\"60\" bg-color=\"FF202020\"/></soft-keyboard></components></rootnode>"));
        EXPECT_TRUE(kb->BuildUI(mainPath, "", "", false, nullptr)) << kb->GetLastError();
        const auto& all = kb->GetShared().mComponents;
        const auto it = all.find("sk");
        return it == all.end() ? nullptr : dynamic_cast<SoftKeyboard*>(it->second);
    }
    std::vector<int> Xs(SoftKeyboard& k, bool black)
    {
        std::vector<int> xs;
        for (int j = 0; j < k.GetKeyCount(); ++j)
            if (Korvane::JuceKorvaneLib::IKeyboard::IsBlackNote(k.GetFirstMidiNote() + j) == black)
                xs.push_back(k.GetKey(j)->getX());
        return xs;
    }
    float& Value(int note) { return kb->values[KeyboardBuilder::kFirstId + note].value; }
    std::unique_ptr<KeyboardBuilder> kb;
};

// 12 keys from C on 151 pixels with a 20-pixel white template: 7 white
// keys, a spacing of 1.83 (step 21); stretched, a white key is one pixel
// wider, and moves the next ones right, whenever the fractions add up to 1.
TEST_F(Soft, WhiteKeysSpreadOverTheWidth)
{
    SoftKeyboard* k = Build("nb-keys=\"12\" first-midi-note=\"60\"");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(Xs(*k, false), (std::vector<int>{0, 21, 42, 64, 86, 108, 130}));
    EXPECT_EQ(Xs(*k, true), (std::vector<int>{15, 36, 80, 102, 124}));
    EXPECT_EQ(k->GetKey(0)->getWidth(), 20);
    EXPECT_EQ(k->GetKey(4)->getWidth(), 21);
    EXPECT_EQ(k->GetKey(11)->getRight(), 151);
    EXPECT_EQ(k->GetKey(1)->getWidth(), 12);
    EXPECT_EQ(k->GetKey(0)->GetName(), "sk_Key0");
    EXPECT_FALSE(k->GetChild("sk White Key Template", false)->isVisible());
    // The white keys carry the white template's effects, the black ones none.
    ASSERT_NE(k->GetKey(0)->GetEffectsStack(), nullptr);
    EXPECT_EQ(k->GetKey(0)->GetEffectsStack()->GetSize(), 1u);
    EXPECT_EQ(k->GetKey(1)->GetEffectsStack(), nullptr);
}

// A key takes every drawable attribute of its template, not only its
// colours and images, and draws without a root rendering context of its own.
TEST_F(Soft, KeysTakeTheWholeLookOfTheirTemplate)
{
    SoftKeyboard* k = Build("nb-keys=\"12\" first-midi-note=\"60\"", 151,
                            "rounded-corners-size=\"4\" border-thickness=\"3\" border-color=\"FF0000FF\""
                            " text-color=\"FF00FF00\" active-bg-color=\"FFFF8000\" bg-image-margin-x=\"2\"");
    ASSERT_NE(k, nullptr);
    SmartComponent* white = k->GetChild("sk White Key Template", false);
    ASSERT_NE(white, nullptr);
    for (int key : {0, 2, 4}) {
        IButton& w = *k->GetKey(key);
        for (const char* name : {"rounded-corners-size", "border-thickness", "border-color", "text-color",
                                 "active-bg-color", "bg-image-margin-x", "bg-color"})
            EXPECT_TRUE(w.GetAttribute(name) == white->GetAttribute(name))
                << "key " << key << ": " << name << " " << w.GetAttribute(name).ValueText() << " vs "
                << white->GetAttribute(name).ValueText();
        EXPECT_EQ(w.GetRootContext(), nullptr) << key;
    }
    EXPECT_FLOAT_EQ(k->GetKey(0)->GetAttribute("border-thickness").ToFloat(), 3.0f);
    // A black key takes its own template's look, not the white one's.
    EXPECT_TRUE(k->GetKey(1)->GetAttribute("border-thickness") != white->GetAttribute("border-thickness"));
}

// Without stretching the row is centred: the first white key at
// trunc(6 x 0.833 x 0.5) = 2, every step 21.
TEST_F(Soft, UnstretchedKeysStartAtTheHalfOfTheSpareFractions)
{
    SoftKeyboard* plain = Build("nb-keys=\"12\" first-midi-note=\"60\" stretch=\"0\"");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Xs(*plain, false), (std::vector<int>{2, 23, 44, 65, 86, 107, 128}));
    EXPECT_EQ(plain->GetKey(11)->getWidth(), 20);
}

TEST_F(Soft, ABlackFirstKeyStartsTheRow)
{
    SoftKeyboard* blackFirst = Build("nb-keys=\"12\" first-midi-note=\"61\"");
    ASSERT_NE(blackFirst, nullptr);
    EXPECT_EQ(blackFirst->GetKey(0)->getX(), 0);
    EXPECT_EQ(blackFirst->GetKey(0)->getWidth(), 12);
}

TEST_F(Soft, PlayingAndGlidingOverTheParameterWindow)
{
    SoftKeyboard* k = Build("nb-keys=\"12\" nb-keys-handled=\"24\" first-midi-note=\"60\"");
    ASSERT_NE(k, nullptr);
    IButton& c = *k->GetKey(0);
    c.mouseDown(SliderTest::Mouse(c, 5.0f, 50.0f));
    EXPECT_FLOAT_EQ(Value(60), 63.0f * 0.007874016f);
    EXPECT_TRUE(c.GetToggleState());
    // Onto the black key over the white one: C goes before C sharp sounds.
    c.mouseDrag(SliderTest::Mouse(c, 17.0f, 30.0f));
    EXPECT_FLOAT_EQ(Value(60), 0.0f);
    EXPECT_FLOAT_EQ(Value(61), 63.0f * 0.007874016f);  // 30 / the black key's 60 pixels
    // Out of every key: the sounding note stops; back on a key, it sounds.
    c.mouseDrag(SliderTest::Mouse(c, 5.0f, 130.0f));
    EXPECT_FLOAT_EQ(Value(61), 0.0f);
    c.mouseDrag(SliderTest::Mouse(c, 30.0f, 80.0f));
    EXPECT_FLOAT_EQ(Value(62), 101.0f * 0.007874016f);
    c.mouseUp(SliderTest::Mouse(c, 30.0f, 80.0f));
    EXPECT_FLOAT_EQ(Value(62), 0.0f);
    EXPECT_FALSE(k->GetKey(2)->GetToggleState());

    // The window moves: key 0 plays the parameter of the offset.
    EXPECT_TRUE(k->Invoke<void(int)>("SetStartNoteOffset", 12));
    c.mouseDown(SliderTest::Mouse(c, 5.0f, 99.0f));
    EXPECT_GT(Value(72), 0.9f);
    c.mouseUp(SliderTest::Mouse(c, 5.0f, 99.0f));
    // A host change inside the window lights its key, outside nothing.
    Value(76) = 1.0f;
    k->NotifyViewFromModel(KeyboardBuilder::kFirstId + 76);
    EXPECT_TRUE(k->GetKey(4)->GetToggleState());
    Value(61) = 1.0f;
    k->NotifyViewFromModel(KeyboardBuilder::kFirstId + 61);
    EXPECT_FALSE(k->GetKey(1)->GetToggleState());
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*k, "widgets/soft-keyboard.png");
    EXPECT_EQ(image.getWidth(), 151);
}

// The older form: the templates come from four images, the white keys as
// wide as the width allows (less the margin), the black keys scaled alike.
TEST_F(Soft, TheOlderFormMakesItsTemplatesFromFourImages)
{
    SliderTest::TempImages images;
    const std::string wp = images.Write("wp.png", juce::Colours::lightblue, 20, 100);
    const std::string wr = images.Write("wr.png", juce::Colours::white, 20, 100);
    const std::string bp = images.Write("bp.png", juce::Colours::darkred, 12, 60);
    const std::string br = images.Write("br.png", juce::Colours::black, 12, 60);
    SoftKeyboard* k = Build("nb-keys=\"12\" first-midi-note=\"60\" white-margin=\"2\" white-pressed=\"" + wp +
                                "\" white-released=\"" + wr + "\" black-pressed=\"" + bp + "\" black-released=\"" +
                                br + "\"",
                            154);
    ASSERT_NE(k, nullptr);
    EXPECT_NE(dynamic_cast<Korvane::JuceKorvaneLib::SoftKeyboardWithImages*>(k), nullptr);
    SmartComponent* white = k->GetChild("sk White Key Template", false);
    SmartComponent* black = k->GetChild("sk Black Key Template", false);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(white->getWidth(), 20);   // 154 / 7 - 2
    EXPECT_EQ(black->getWidth(), 12);   // 12 x 20 / 20
    EXPECT_EQ(black->getHeight(), 60);  // 100 x 60 / 100
    EXPECT_EQ(k->GetKey(1)->getWidth(), 12);
    EXPECT_EQ(k->GetKey(0)->GetImagePath("bg-image"), white->GetImagePath("bg-image"));
}

}  // namespace
}  // namespace KeyboardTest
