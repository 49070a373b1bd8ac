#pragma once
// Envelope editors built from GUI descriptions through the real UI builder,
// over the test builder's parameters: point x and level of point i at the
// ids 100 + 2i and 101 + 2i, curve j at 300 + j, the point count at 400 and
// the named extra roles from 500 on.
#include <string>
#include <utility>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

namespace EnvelopeTest {

using namespace BuilderTest;

// Events on a component at (x, y), pressed at (downX, downY).
juce::MouseEvent Event(juce::Component& c, float x, float y, float downX, float downY,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));

inline const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

struct EnvelopeSetup
{
    std::string element = "multisegment";
    std::string title = "env";
    int maxPoints = 4;
    int count = 4;
    std::vector<float> xs;      // default: evenly spread
    std::vector<float> ys;      // default: 0.5
    std::vector<float> curves;  // default: 0.5 (straight)
    int width = 400;
    int height = 200;
    std::string attributes;
    std::string beforeComponents;  // root elements ahead of the components (constants)
    // Extra parameters: name, number of steps (0: continuous), value.
    struct Extra
    {
        std::string name;
        int steps;
        float value;
    };
    std::vector<Extra> extras;
};

class EnvelopeFixture : public CutParamFixture
{
protected:
    static constexpr int kCountId = 400;
    static constexpr int kExtraId = 500;
    static int XId(int i) { return 100 + 2 * i; }
    static int YId(int i) { return 101 + 2 * i; }
    static int CurveId(int j) { return 300 + j; }
    // The value that gives a discrete index on a parameter of `steps` values.
    static float IndexValue(int index, int steps) { return (static_cast<float>(index) + 0.5f) / static_cast<float>(steps); }

    // Builds the editor; null (with the failure recorded) when the build fails.
    template <class T = BasicMultiPointEnvelopEditor>
    T* Make(const EnvelopeSetup& setup)
    {
        if (!BuildEnvelope(setup))
            return nullptr;
        auto* editor = dynamic_cast<T*>(Comp(setup.title));
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    bool BuildEnvelope(const EnvelopeSetup& setup);
    // The id of an extra parameter by its name.
    int ExtraId(const std::string& name) const;
    // Sets a parameter in the model and tells the editor.
    void SetParam(IViewControlled& view, int id, float value);
    float Param(int id) { return builder->params[id].value; }
    std::vector<std::string> extraNames;
};

}  // namespace EnvelopeTest
