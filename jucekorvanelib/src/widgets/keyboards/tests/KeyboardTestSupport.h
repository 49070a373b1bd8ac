#pragma once
// Helpers of the keyboard tests: key images written as small PNG files into
// a temporary folder, keyboards made by their element's creator from XML
// text over recording parameter controllers, mouse events on keys, and a
// builder whose parameters are continuous recording ones.
#include <memory>
#include <string>
#include <vector>

#include "../../buttons/tests/ButtonTestSupport.h"
#include "BuilderTestSupport.h"

namespace KeyboardTest {

using namespace ButtonTest;

// A folder of key images under the system's temporary folder.
class KeyFolder
{
public:
    KeyFolder();
    ~KeyFolder();
    KeyFolder(const KeyFolder&) = delete;
    KeyFolder& operator=(const KeyFolder&) = delete;
    // A w x h image in `colour`, transparent where `holes` lie, with grey
    // left and right edges when `outline`; in the sub-folder `sub` when
    // given. Answers the full path.
    std::string Write(const std::string& name, int w, int h, juce::Colour colour,
                      const std::vector<juce::Rectangle<int>>& holes = {}, const std::string& sub = {},
                      bool outline = false);
    void WriteText(const std::string& name, const std::string& text);
    std::string Path() const { return mDir.getFullPathName().toStdString(); }

private:
    juce::File mDir;
};

// Writes the images of a one-part keyboard of the notes first .. first +
// count - 1 laid out as a piano: white keys 20 x 100 pixels, abutting;
// black keys 12 x 60, centred on the border of their white neighbours; the
// white keys transparent where black keys cover them. Pressed images are
// `downWiden` pixels wider.
void WritePianoKeys(KeyFolder& folder, int first, int count, int downWiden = 0);

class KeyboardFixture : public ButtonFixture
{
protected:
    // The keyboard of the element text, given its generic attributes and
    // bounds, with its keys built.
    std::unique_ptr<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent> MakeKeyboard(const std::string& xml,
                                                                                          int w, int h);
    void Drag(juce::Component& c, int x, int y) { c.mouseDrag(Mouse(c, static_cast<float>(x), static_cast<float>(y))); }
    // Names the parameters 0 .. n - 1 "n<id>", continuous.
    void NameParams(int n);

    KeyFolder keys;
};

// A builder over continuous recording parameters named "k0" .. "k199"
// (ids 1000 ..), with the keyboards registered.
class KeyboardBuilder : public BuilderTest::TestBuilder
{
public:
    KeyboardBuilder(BuilderTest::MemoryMacros* macros, Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* root);
    Korvane::JuceKorvaneLib::DeclarativeUI::IParameterController* CreateParameterController(
        int paramId, Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*,
        Korvane::JuceKorvaneLib::DeclarativeUI::IViewControlled* view) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    static constexpr int kFirstId = 1000;
    std::map<int, SliderTest::Param> values;
};

}  // namespace KeyboardTest
