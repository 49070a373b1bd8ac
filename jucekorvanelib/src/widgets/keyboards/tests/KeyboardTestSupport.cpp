/*
 * Supplies the keyboard tests with image files on disk, keyboards ready to play and a builder with
 * recording parameters. Note number, state and horizontal bounds travel in each image's file name,
 * so the writer here and the keyboard that reads the folder must agree on that pattern. The
 * fixture takes one element through creation and its loading steps by hand, while the builder
 * subclass lets a whole GUI load do it.
 */
#include "KeyboardTestSupport.h"

#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"
#include "jucekorvanelib/widgets/keyboards/KeyImageFolder.h"
#include "jucekorvanelib/widgets/keyboards/Keyboard.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardRegistration.h"

namespace KeyboardTest {

// createTempFile only picks an unused name, so the directory has to be made separately.
KeyFolder::KeyFolder() : mDir(juce::File::createTempFile("keyimages"))
{
    mDir.createDirectory();
}

KeyFolder::~KeyFolder()
{
    mDir.deleteRecursively();
}

std::string KeyFolder::Write(const std::string& name, int w, int h, juce::Colour colour,
                             const std::vector<juce::Rectangle<int>>& holes, const std::string& sub, bool outline)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    if (outline) {
        // A grey edge on each side, so that abutting keys show apart.
        image.clear({0, 0, 1, h}, juce::Colours::grey);
        image.clear({w - 1, 0, 1, h}, juce::Colours::grey);
    }
    // Cut after the edges are drawn, so a hole also removes the grey line it crosses.
    for (const auto& r : holes)
        image.clear(r, juce::Colours::transparentBlack);
    juce::File dir = sub.empty() ? mDir : mDir.getChildFile(juce::String(sub));
    // Also makes missing parents, as a nested sub such as "200p/piano" needs.
    dir.createDirectory();
    const juce::File file = dir.getChildFile(juce::String(name));
    // FileOutputStream appends to an existing file, so a second write under the same name would
    // otherwise leave the old PNG in front.
    file.deleteFile();
    {
        // The inner scope closes the stream, so the file is complete before its path is returned.
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    return file.getFullPathName().toStdString();
}

void KeyFolder::WriteText(const std::string& name, const std::string& text)
{
    mDir.getChildFile(juce::String(name)).replaceWithText(juce::String(text));
}

void WritePianoKeys(KeyFolder& folder, int first, int count, int downWiden)
{
    using Korvane::JuceKorvaneLib::IKeyboard;
    int whiteX = 0;
    for (int note = first; note < first + count; ++note) {
        if (IKeyboard::IsBlackNote(note)) {
            // whiteX is already the right edge of the white key before. From note 60, C takes 0 to
            // 20, so C sharp gets 14 to 26 and D starts at 20.
            const int x = whiteX - 6;
            for (const char* state : {"up", "down"})
                folder.Write(std::string("key_") + state + "_" + std::to_string(note) + "_bounds_" +
                                 std::to_string(x) + "_" + std::to_string(x + 12) + ".png",
                             12, 100, std::string(state) == "up" ? juce::Colours::black : juce::Colours::darkred,
                             {juce::Rectangle<int>(0, 60, 12, 40)});
            continue;
        }
        std::vector<juce::Rectangle<int>> holes;
        // The outermost keys get no hole towards a black note outside the range, since no image
        // would cover it.
        if (note > first && IKeyboard::IsBlackNote(note - 1))
            holes.emplace_back(0, 0, 6, 60);
        if (note < first + count - 1 && IKeyboard::IsBlackNote(note + 1))
            holes.emplace_back(14, 0, 6, 60);
        const std::string bounds = "_bounds_" + std::to_string(whiteX) + "_" + std::to_string(whiteX + 20) + ".png";
        folder.Write("key_up_" + std::to_string(note) + bounds, 20, 100, juce::Colours::white, holes, {}, true);
        // Only the bitmap widens; the bounds in the name stay 20 apart.
        folder.Write("key_down_" + std::to_string(note) + bounds, 20 + downWiden, 100, juce::Colours::lightblue,
                     holes, {}, true);
        whiteX += 20;
    }
}

std::unique_ptr<SmartComponent> KeyboardFixture::MakeKeyboard(const std::string& xml, int w, int h)
{
    std::string text = xml;
    if (text.find(" x=\"") == std::string::npos) {
        // Finds the end of the tag name: for "<keyboard param=" that is index 9, where the bounds
        // go in ahead of the other attributes.
        const std::size_t end = text.find_first_of(" />", 1);
        text.insert(end, " x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\"");
    }
    const XmlNode* node = nodes.Node(text);
    std::unique_ptr<SmartComponent> c(Korvane::JuceKorvaneLib::Keyboard::Create(node, "kbd", shared));
    c->setBounds(0, 0, w, h);
    SmartComponent::GetSmartComponentAttribute(node, c.get(), shared);
    c->UpdateAfterChildrenLoading();
    c->InitAfterAllGUILoaded();
    // The keys exist only after this step, so it must precede any GetKey call.
    c->InitAsynchronouslyAtTheEnd();
    c->setVisible(true);
    return c;
}

void KeyboardFixture::NameParams(int n)
{
    for (int id = 0; id < n; ++id)
        Q(id).name = "n" + std::to_string(id);
}

KeyboardBuilder::KeyboardBuilder(BuilderTest::MemoryMacros* macros, SmartComponent* root)
    : TestBuilder(macros, root, 0)
{
    Korvane::JuceKorvaneLib::RegisterKeyboardElements(GetElementRegistry());
}

IParameterController* KeyboardBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    if (paramId < kFirstId)
        return nullptr;
    // Creates the entry on first use; std::map keeps this reference valid while later ids are
    // added.
    SliderTest::Param& p = values[paramId];
    p.name = "k" + std::to_string(paramId - kFirstId);
    return new SliderTest::RecordingController(paramId, p, view);
}

std::pair<int32_t, bool> KeyboardBuilder::FindParamId(const std::string& name)
{
    // "k48" gives id 1048; "k" alone, "k200" or a non-number falls through to the base lookup.
    if (name.size() > 1 && name[0] == 'k')
        if (const auto n = Korvane::JuceKorvaneLib::ParseKeyImageInt(name.substr(1)); n && *n >= 0 && *n < 200)
            return {kFirstId + *n, true};
    return TestBuilder::FindParamId(name);
}

}  // namespace KeyboardTest
