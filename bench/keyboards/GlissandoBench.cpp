// An image keyboard of 88 keys (A0 to C8, 1,040 x 120 pixels, keys written
// as PNG files at start) played by one mouse gesture dragged from its lowest
// to its highest key across the black keys' height, so that every key is
// struck once. The keyboard's repaint requests are caught by a cached image
// on the keyboard, which sees every area that it or a key asks to repaint.
// Reported per note change: the repainted areas, those that lie within the
// released or the pressed key, the others (0 when only the keys that change
// are repainted) and the repainted share of the keyboard; with the time of
// one whole glissando.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"
#include "jucekorvanelib/widgets/keyboards/Keyboard.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

constexpr int kFirst = 21;
constexpr int kKeys = 88;
constexpr int kWhiteWidth = 20;
constexpr int kHeight = 120;

// A continuous parameter that tells its view of every change, as the
// editor's controllers do on the message thread.
class Controller : public IParameterController
{
public:
    Controller(int id, IViewControlled* view) : mId(id), mView(view) {}
    float GetValue() const override { return mValue; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float value, bool notify) override
    {
        mValue = value;
        if (notify && mView != nullptr)
            mView->NotifyViewFromModel(mId);
    }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    IViewControlled* mView;
    float mValue = 0.0f;
    std::string mName = "KeyboardNote";
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(id, view);
    }
    void RebindParameterController(IParameterController*, int) override {}
};

// Records the areas asked to repaint; lets them go on up.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back({});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>> areas;  // empty rectangle: the whole keyboard
};

void WriteKey(const juce::File& dir, const std::string& name, int w, int h, juce::Colour colour,
              const std::vector<juce::Rectangle<int>>& holes)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    for (const auto& r : holes)
        image.clear(r, juce::Colours::transparentBlack);
    juce::FileOutputStream out(dir.getChildFile(juce::String(name)));
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// White keys 20 pixels wide, black keys 12 pixels wide across their borders
// and transparent below 60 % of the height; white keys cut out under them.
void WriteKeys(const juce::File& dir)
{
    int x = 0;
    for (int note = kFirst; note < kFirst + kKeys; ++note) {
        const int black = static_cast<int>(kHeight * 0.6);
        if (IKeyboard::IsBlackNote(note)) {
            for (const char* s : {"up", "down"})
                WriteKey(dir, std::string("key_") + s + "_" + std::to_string(note) + "_bounds_" +
                                  std::to_string(x - 6) + "_" + std::to_string(x + 6) + ".png",
                         12, kHeight, std::string(s) == "up" ? juce::Colours::black : juce::Colours::darkred,
                         {{0, black, 12, kHeight - black}});
            continue;
        }
        std::vector<juce::Rectangle<int>> holes;
        if (note > kFirst && IKeyboard::IsBlackNote(note - 1))
            holes.emplace_back(0, 0, 6, black);
        if (note < kFirst + kKeys - 1 && IKeyboard::IsBlackNote(note + 1))
            holes.emplace_back(kWhiteWidth - 6, 0, 6, black);
        const std::string b = "_bounds_" + std::to_string(x) + "_" + std::to_string(x + kWhiteWidth) + ".png";
        WriteKey(dir, "key_up_" + std::to_string(note) + b, kWhiteWidth, kHeight, juce::Colours::white, holes);
        WriteKey(dir, "key_down_" + std::to_string(note) + b, kWhiteWidth, kHeight, juce::Colours::lightblue, holes);
        x += kWhiteWidth;
    }
}

juce::MouseEvent MouseOn(juce::Component& c, float x, float y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            now, p, now, 1, false);
}

void BM_GlissandoAcross88Keys(benchmark::State& state)
{
    const juce::File dir = juce::File::createTempFile("glissando");
    dir.createDirectory();
    WriteKeys(dir);
    Generator generator;
    Keyboard::Settings s;
    s.imagePath = dir.getFullPathName().toStdString();
    s.firstParamId = 0;
    s.firstNote = kFirst;
    s.keyCount = kKeys;
    Keyboard keyboard("piano", &generator, s);
    keyboard.setBounds(0, 0, 52 * kWhiteWidth, kHeight);
    keyboard.setVisible(true);
    keyboard.InitAsynchronouslyAtTheEnd();
    auto recorder = std::make_unique<RepaintRecorder>();
    RepaintRecorder* areas = recorder.get();
    keyboard.setCachedComponentImage(recorder.release());

    const float y = kHeight * 0.3f;  // across the black keys
    KeyboardKey& origin = *keyboard.GetKey(kFirst);
    double changes = 0, repainted = 0, touched = 0, foreign = 0, pixels = 0;
    for (auto _ : state) {
        origin.mouseDown(MouseOn(origin, 5.0f, y));
        int sounding = kFirst;
        for (int x = 0; x < keyboard.getWidth(); x += 2) {
            areas->areas.clear();
            origin.mouseDrag(MouseOn(origin, static_cast<float>(x - origin.getX()), y));
            const int now = keyboard.GetGestures().count(kFirst) != 0 ? keyboard.GetGestures().at(kFirst).sounding
                                                                      : sounding;
            if (now == sounding)
                continue;
            changes += 1;
            repainted += static_cast<double>(areas->areas.size());
            // Each area must lie within the bounds of the released or the
            // pressed key.
            const juce::Rectangle<int> released = keyboard.GetKey(sounding)->getBounds();
            const juce::Rectangle<int> pressed = keyboard.GetKey(now)->getBounds();
            for (const auto& area : areas->areas) {
                const juce::Rectangle<int> a = area.isEmpty() ? keyboard.getLocalBounds() : area;
                pixels += static_cast<double>(a.getWidth()) * a.getHeight();
                if (released.contains(a) || pressed.contains(a))
                    touched += 1;
                else
                    foreign += 1;
            }
            sounding = now;
        }
        origin.mouseUp(MouseOn(origin, static_cast<float>(keyboard.getWidth() - origin.getX() - 1), y));
    }
    const double perChange = changes > 0 ? 1.0 / changes : 0.0;
    state.counters["note_changes"] = changes / static_cast<double>(state.iterations());
    state.counters["areas_per_change"] = repainted * perChange;
    state.counters["areas_on_changed_keys_per_change"] = touched * perChange;
    state.counters["other_areas_per_change"] = foreign * perChange;
    state.counters["repainted_share_per_change"] =
        pixels * perChange / (static_cast<double>(keyboard.getWidth()) * keyboard.getHeight());
    keyboard.setCachedComponentImage(nullptr);
    dir.deleteRecursively();
}

}  // namespace

BENCHMARK(BM_GlissandoAcross88Keys)->Unit(benchmark::kMillisecond);
