// Every slider class, nine views by the 46 combinations: built from an
// element that gives every feature what it requires, named, cloned by its
// names into the same class, described, and destroyed; the features of each
// combination as the combination list gives them. Then the parameter lists of
// elements without a main parameter, the descriptions under concurrent first
// use, and what a failed creation leaves behind.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <typeinfo>

#include "Sliders2TestSupport.h"
#include "basictools/CException.h"
#include "testsupport/Artefacts.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/sliders/SliderComposer.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/sliders/features/FeaturesII.h"
#include "jucekorvanelib/widgets/sliders/features/FeaturesIII.h"
#include "jucekorvanelib/widgets/sliders/features/WithCustomResetValue.h"
#include "jucekorvanelib/widgets/sliders/features/WithDiscretization.h"
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"
#include "jucekorvanelib/widgets/sliders/features/WithFaderRandom.h"
#include "jucekorvanelib/widgets/sliders/features/WithFaderRandomAndTooltip.h"
#include "jucekorvanelib/widgets/sliders/features/WithFeedback.h"
#include "jucekorvanelib/widgets/sliders/features/WithHideOnDefaultValue.h"
#include "jucekorvanelib/widgets/sliders/features/WithHighlightedRegion.h"
#include "jucekorvanelib/widgets/sliders/features/WithMagnetism.h"
#include "jucekorvanelib/widgets/sliders/features/WithMappedSensitivity.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"
#include "jucekorvanelib/widgets/sliders/features/WithMouseDownParam.h"
#include "jucekorvanelib/widgets/sliders/features/WithNotifyOnMouseUp.h"
#include "jucekorvanelib/widgets/sliders/features/WithParamConstrainer.h"
#include "jucekorvanelib/widgets/sliders/features/WithParamSum.h"
#include "jucekorvanelib/widgets/sliders/features/WithSwitch.h"
#include "jucekorvanelib/widgets/sliders/features/WithVaryingColor.h"

namespace SliderTest {
namespace {

// The combination list: type text and features in template order.
struct Combination
{
    const char* type;
    std::vector<const char*> features;
};
const std::vector<Combination>& Combinations()
{
    static const std::vector<Combination> list = {
        {"fader", {"WithFader"}},
        {"double", {"WithSecondaryParam"}},
        {"modulation", {"WithModulationDisplay"}},
        {"feedback", {"WithFeedback"}},
        {"faderfeedback", {"WithFeedback", "WithFader"}},
        {"ghost", {"WithGhost"}},
        {"ghostfader", {"WithGhost", "WithFader", "WithDiscretization"}},
        {"magnetic", {"WithMagnetism"}},
        {"doublemagnetic", {"WithSecondaryParam", "WithMagnetism"}},
        {"magneticfader", {"WithMagnetism", "WithFader"}},
        {"magneticmodulation", {"WithMagnetism", "WithModulationDisplay"}},
        {"magneticmodfader", {"WithMagnetism", "WithModulationDisplay", "WithFader"}},
        {"hiddenandvarying", {"WithHideOnDefaultValue", "WithVaryingColor"}},
        {"magnetichiddenandvarying", {"WithMagnetism", "WithHideOnDefaultValue", "WithVaryingColor"}},
        {"mapped_sensitivity", {"WithMappedSensitivity"}},
        {"doubleandmod", {"WithModulationDisplay", "WithSecondaryParam"}},
        {"modfader", {"WithModulationDisplay", "WithFader"}},
        {"doublemodfader", {"WithModulationDisplay", "WithFader", "WithSecondaryParam"}},
        {"constrained", {"WithParamConstrainer"}},
        {"customreset", {"WithCustomResetValue"}},
        {"customresetfader", {"WithCustomResetValue", "WithFader"}},
        {"switch", {"WithSwitch"}},
        {"discretized", {"WithDiscretization"}},
        {"discretizedmappedsensitivity", {"WithDiscretization", "WithMappedSensitivity"}},
        {"highlight", {"WithHighlightedRegion"}},
        {"modulationhighlight", {"WithModulationDisplay", "WithHighlightedRegion"}},
        {"modulationhighlightdiscretized", {"WithModulationDisplay", "WithHighlightedRegion", "WithDiscretization"}},
        {"magneticmodulationhighlightdiscretized",
         {"WithModulationDisplay", "WithHighlightedRegion", "WithDiscretization", "WithMagnetism"}},
        {"magneticmodulationhighlight", {"WithMagnetism", "WithModulationDisplay", "WithHighlightedRegion"}},
        {"mouseupnotifier", {"WithNotifyOnMouseUp"}},
        {"magneticswitch", {"WithMagnetism", "WithSwitch"}},
        {"magneticfaderswitch", {"WithMagnetism", "WithFader", "WithSwitch"}},
        {"modulationdiscretized", {"WithModulationDisplay", "WithDiscretization"}},
        {"mousedownparam", {"WithMouseDownParam"}},
        {"randomfader", {"WithFaderRandom"}},
        {"magneticrandomfader", {"WithMagnetism", "WithFaderRandom"}},
        {"radomfaderandtooltip", {"WithFaderRandomAndTooltip"}},
        {"parametersum", {"WithParamSum"}},
        {"magneticdiscretized", {"WithMagnetism", "WithDiscretization"}},
        {"magneticfeedback", {"WithMagnetism", "WithFeedback"}},
        {"magnetichiddenandvaryingfeedback",
         {"WithMagnetism", "WithHideOnDefaultValue", "WithVaryingColor", "WithFeedback"}},
        {"constrainedfader", {"WithParamConstrainer", "WithFader"}},
        {"magneticconstrainedfader", {"WithMagnetism", "WithParamConstrainer", "WithFader"}},
        {"autofade", {"WithAutoFade"}},
        {"autofold", {"WithAutoFoldFader"}},
    };
    return list;
}

// Whether the slider carries a feature, by the feature's name.
bool HasFeature(ISlider* s, const std::string& f)
{
    static const std::map<std::string, bool (*)(ISlider*)> casts = {
        {"WithFader", [](ISlider* x) { return dynamic_cast<WithFader*>(x) != nullptr; }},
        {"WithSecondaryParam", [](ISlider* x) { return dynamic_cast<WithSecondaryParam*>(x) != nullptr; }},
        {"WithModulationDisplay", [](ISlider* x) { return dynamic_cast<WithModulationDisplay*>(x) != nullptr; }},
        {"WithFeedback", [](ISlider* x) { return dynamic_cast<WithFeedback*>(x) != nullptr; }},
        {"WithGhost", [](ISlider* x) { return dynamic_cast<WithGhost*>(x) != nullptr; }},
        {"WithDiscretization", [](ISlider* x) { return dynamic_cast<WithDiscretization*>(x) != nullptr; }},
        {"WithMagnetism", [](ISlider* x) { return dynamic_cast<WithMagnetism*>(x) != nullptr; }},
        {"WithHideOnDefaultValue", [](ISlider* x) { return dynamic_cast<WithHideOnDefaultValue*>(x) != nullptr; }},
        {"WithVaryingColor", [](ISlider* x) { return dynamic_cast<WithVaryingColor*>(x) != nullptr; }},
        {"WithMappedSensitivity", [](ISlider* x) { return dynamic_cast<WithMappedSensitivity*>(x) != nullptr; }},
        {"WithParamConstrainer", [](ISlider* x) { return dynamic_cast<WithParamConstrainer*>(x) != nullptr; }},
        {"WithCustomResetValue", [](ISlider* x) { return dynamic_cast<WithCustomResetValue*>(x) != nullptr; }},
        {"WithSwitch", [](ISlider* x) { return dynamic_cast<WithSwitch*>(x) != nullptr; }},
        {"WithHighlightedRegion", [](ISlider* x) { return dynamic_cast<WithHighlightedRegion*>(x) != nullptr; }},
        {"WithNotifyOnMouseUp", [](ISlider* x) { return dynamic_cast<WithNotifyOnMouseUp*>(x) != nullptr; }},
        {"WithMouseDownParam", [](ISlider* x) { return dynamic_cast<WithMouseDownParam*>(x) != nullptr; }},
        {"WithFaderRandom", [](ISlider* x) { return dynamic_cast<WithFaderRandom*>(x) != nullptr; }},
        {"WithFaderRandomAndTooltip",
         [](ISlider* x) { return dynamic_cast<WithFaderRandomAndTooltip*>(x) != nullptr; }},
        {"WithParamSum", [](ISlider* x) { return dynamic_cast<WithParamSum*>(x) != nullptr; }},
        {"WithAutoFade", [](ISlider* x) { return dynamic_cast<WithAutoFade*>(x) != nullptr; }},
        {"WithAutoFoldFader", [](ISlider* x) { return dynamic_cast<WithAutoFoldFader*>(x) != nullptr; }},
    };
    const auto it = casts.find(f);
    return it != casts.end() && it->second(s);
}

// The combination whose description shows a feature's own entries.
const char* SingleCombinationOf(const std::string& feature)
{
    static const std::map<std::string, const char*> single = {
        {"WithFader", "fader"},
        {"WithSecondaryParam", "double"},
        {"WithModulationDisplay", "modulation"},
        {"WithFeedback", "feedback"},
        {"WithGhost", "ghost"},
        {"WithDiscretization", "discretized"},
        {"WithMagnetism", "magnetic"},
        {"WithHideOnDefaultValue", "hiddenandvarying"},
        {"WithVaryingColor", "hiddenandvarying"},
        {"WithMappedSensitivity", "mapped_sensitivity"},
        {"WithParamConstrainer", "constrained"},
        {"WithCustomResetValue", "customreset"},
        {"WithSwitch", "switch"},
        {"WithHighlightedRegion", "highlight"},
        {"WithNotifyOnMouseUp", "mouseupnotifier"},
        {"WithMouseDownParam", "mousedownparam"},
        {"WithFaderRandom", "randomfader"},
        {"WithFaderRandomAndTooltip", "radomfaderandtooltip"},
        {"WithParamSum", "parametersum"},
        {"WithAutoFade", "autofade"},
        {"WithAutoFoldFader", "autofold"},
    };
    return single.at(feature);
}

std::set<std::string> Keys(const ISlider& s)
{
    std::set<std::string> keys;
    for (const auto& [key, description] : s.GetAttributeDescriptions().descriptions)
        keys.insert(key);
    return keys;
}

class SliderClassTable : public Sliders2Fixture
{
protected:
    SliderClassTable()
    {
        strip = images.Write("table_4.png", juce::Colours::red);
        for (int i = 1; i <= 4; ++i)
            images.Write("table_4" + std::to_string(i) + ".png", juce::Colours::red);
        centre = images.Write("table_centre.png", juce::Colours::grey);
        Block(9).assign(8, 0);  // the highlighted region: two floats
    }

    // An element of the view with every parameter, attribute and child a
    // feature of any combination requires.
    std::unique_ptr<ISlider> BuildFull(const std::string& view, const std::string& type, const std::string& extra = "")
    {
        std::string attributes = extra +
            " fader-size=\"4\" hittest-radius=\"0.9\" min-sensitivity=\"0.002\" max-sensitivity=\"0.006\"";
        if (view == "imageslider" || view == "imagetextslider")
            attributes += " image=\"" + strip + "\"";
        if (view == "softimageknob")
            attributes += " center-image=\"" + centre + "\"";
        if (!type.empty())
            attributes += " type=\"" + type + "\"";
        const std::string children =
            "<multiple_params param=\"p1\" title=\"secondary\"/><multiple_params param=\"p2\" title=\"mod-amount\"/>"
            "<multiple_params param=\"p3\" title=\"Switch\"/><multiple_params param=\"p4\" title=\"constrain-upper\"/>"
            "<multiple_params param=\"p5\" title=\"mouse-down-param\"/>"
            "<multiple_params param=\"p6\" title=\"sum-base\"/><multiple_params param=\"p7\" title=\"sum-offset\"/>"
            "<multiple_params param=\"p9\" title=\"highlighted-region\"/><zone val-to=\"1\"/>";
        return Build("<" + view + " param=\"p0\"" + attributes + ">" + children + "</" + view + ">");
    }

    TempImages images;
    std::string strip, centre;
};

TEST_F(SliderClassTable, EveryClassIsBuiltNamedClonedDescribedAndDestroyed)
{
    int classes = 0;
    for (const std::string& view : GetSliderViewNames()) {
        std::unique_ptr<ISlider> plain;
        ASSERT_NO_THROW(plain = BuildFull(view, "")) << view;
        const std::set<std::string> viewKeys = Keys(*plain);
        // A plain element is the combination without features; cloned, the
        // bare view class.
        EXPECT_EQ(plain->GetViewName(), view);
        EXPECT_EQ(plain->GetComboName(), "");
        EXPECT_EQ(viewKeys.count("type"), 1u) << view;
        std::unique_ptr<ISlider> bare(
            CreateSliderFromNames(view, "", "clone", ISliderAttribute(), &data, {0}));
        ASSERT_NE(bare, nullptr) << view;
        EXPECT_EQ(bare->GetComboName(), "");
        const ISlider& bareSlider = *bare;
        const ISlider& plainSlider = *plain;
        EXPECT_NE(typeid(bareSlider), typeid(plainSlider)) << view;
        ++classes;

        for (const Combination& c : Combinations()) {
            SCOPED_TRACE(view + " / " + c.type);
            std::unique_ptr<ISlider> slider;
            try {
                slider = BuildFull(view, c.type);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            ++classes;
            EXPECT_EQ(slider->GetViewName(), view);
            EXPECT_EQ(slider->GetComboName(), c.type);
            for (const char* f : c.features)
                EXPECT_TRUE(HasFeature(slider.get(), f)) << f;

            std::unique_ptr<ISlider> clone(
                CreateSliderFromNames(view, slider->GetComboName(), "clone", ISliderAttribute(), &data, {0}));
            ASSERT_NE(clone, nullptr);
            // Both names are the class's own constants, handed out uncopied.
            EXPECT_EQ(clone->GetComboName().data(), slider->GetComboName().data());
            EXPECT_EQ(clone->GetViewName().data(), slider->GetViewName().data());
            const ISlider& cloneSlider = *clone;
            const ISlider& builtSlider = *slider;
            EXPECT_EQ(typeid(cloneSlider), typeid(builtSlider));
            // Both answer a view of the combination's one constant, not a copy.
            EXPECT_EQ(clone->GetComboName().data(), slider->GetComboName().data());
            EXPECT_EQ(clone->getName(), "clone");

            // The view's entries, "type", then the entries of each feature.
            // (A combination whose features show only in itself is checked
            // against its view's entries alone.)
            std::set<std::string> expected = viewKeys;
            bool composed = true;
            for (const char* f : c.features) {
                const std::string single = SingleCombinationOf(f);
                if (single == c.type) {
                    composed = false;
                    continue;
                }
                std::unique_ptr<ISlider> alone = BuildFull(view, single);
                for (const std::string& key : Keys(*alone))
                    expected.insert(key);
            }
            if (composed) {
                const std::set<std::string> got = Keys(*slider);
                for (const std::string& key : expected)
                    EXPECT_EQ(got.count(key), 1u) << "missing " << key;
                for (const std::string& key : got)
                    EXPECT_EQ(expected.count(key), 1u) << "not expected " << key;
            }
            else
                for (const std::string& key : viewKeys)
                    EXPECT_EQ(Keys(*slider).count(key), 1u) << key;
            EXPECT_EQ(slider->GetAttributeDescriptions().name, view);
        }
    }
    EXPECT_EQ(classes, 9 * 46);
}

bool HasAny(const Combination& c, std::initializer_list<const char*> features)
{
    for (const char* f : c.features)
        for (const char* g : features)
            if (std::string(f) == g)
                return true;
    return false;
}

// A slider bound to no parameter has no value text: every class, with or
// without a feature that could answer, lets the binding's error through
// instead of giving an empty text.
TEST_F(SliderClassTable, ValueTextOfAnUnboundSliderThrows)
{
    std::vector<Combination> all = Combinations();
    all.push_back({"", {}});
    int classes = 0;
    for (const std::string& view : GetSliderViewNames())
        for (const Combination& c : all) {
            std::unique_ptr<ISlider> slider(
                CreateSliderFromNames(view, c.type, "unbound", ISliderAttribute(), &data, {}));
            if (slider == nullptr)
                continue;
            SCOPED_TRACE(view + " / " + c.type);
            ++classes;
            for (const float value : {0.0f, 0.5f, 1.5f})
                EXPECT_EQ(WidgetTest::ErrorOf([&] { (void)slider->GetValueText(value); }),
                          "An IViewControlled does not have its IParameterController param_id -1");
        }
    EXPECT_GT(classes, static_cast<int>(GetSliderViewNames().size()));
}

// Every class idle (no zone text, no modifier, the pointer on the main
// parameter at 0.9): the controller's text; sensitivity 1000 but for the
// mapped sensitivity (and, on a stepped parameter, the faders of vertical
// sliders); a drag of 0.3 gives 1.2 unclamped unless the constrainer holds
// it under the constraining parameter; no popup position (with tracking,
// the fader's handle); the centre hits, the corner only outside the knob
// views' hit radius.
TEST_F(SliderClassTable, EveryClassIdle)
{
    const std::set<std::string> knobs = {"softknob", "softimageknob", "slidingknob"};
    std::vector<Combination> all = Combinations();
    all.push_back({"", {}});  // the plain element
    int classes = 0;
    for (const std::string& view : GetSliderViewNames())
        for (const Combination& c : all) {
            SCOPED_TRACE(view + " / " + c.type);
            P(0) = Param();
            P(0).value = 0.9f;
            P(4).value = 0.8f;
            std::unique_ptr<ISlider> slider = BuildFull(view, c.type);
            slider->setBounds(0, 0, 40, 40);
            slider->UpdateViewFromModel(4);
            ++classes;

            // Values in the slider's direction ("reverse" is on by default
            // on some views).
            const bool reverse = slider->mReverse;
            EXPECT_EQ(slider->GetValueText(0.25f), std::to_string(0.9f));
            const juce::MouseEvent e = Mouse(*slider, 20, 20);
            const bool mapped = HasAny(c, {"WithMappedSensitivity"});
            const float mappedSensitivity = 0.002f + 0.004f * (reverse ? 0.1f : 0.9f);
            EXPECT_FLOAT_EQ(slider->GetDragSensitivity(e, 0), mapped ? mappedSensitivity : 1000.0f);
            const auto [value, restart] = slider->ComputeNewValue(0.9f, 0.3f, 0);
            const bool constrained = HasAny(c, {"WithParamConstrainer"}) && !HasAny(c, {"WithMagnetism"});
            EXPECT_FLOAT_EQ(value, constrained ? (reverse ? 0.2f : 0.8f) : 1.2f);
            EXPECT_FALSE(restart);
            EXPECT_EQ(slider->GetPopupPosition(), juce::Point<int>(INT_MAX, INT_MAX));
            EXPECT_TRUE(slider->hitTest(20, 20));
            EXPECT_EQ(slider->hitTest(0, 0), knobs.count(view) == 0);

            // Mouse events at the centre: a press is taken only by a fader
            // jumping to the pointer, a double click only by a custom reset
            // (in use by default), a release only by the release notifier;
            // nothing else is taken and no feature points the id elsewhere.
            const bool customReset = HasAny(c, {"WithCustomResetValue"});
            const bool fader = HasAny(c, {"WithFader", "WithFaderRandom", "WithFaderRandomAndTooltip",
                                          "WithAutoFoldFader"});
            struct Event
            {
                int kind;
                bool taken;
            };
            for (const Event& ev : {Event{ISlider::kMouseMove, false}, Event{ISlider::kMouseDown, fader},
                                    Event{ISlider::kMouseDoubleClick, customReset},
                                    Event{ISlider::kMouseUp, HasAny(c, {"WithNotifyOnMouseUp"})}}) {
                int id = 0;
                EXPECT_EQ(slider->HandleMouseEvent(ev.kind, e, id), ev.taken) << ev.kind;
                EXPECT_EQ(id, 0) << ev.kind;
            }
            EXPECT_EQ(P(0).writes.empty(), !fader && !customReset);  // the jump, the reset

            // The wheel: declined inside a magnet zone; at the zone's end,
            // with no zone beyond, a magnet takes it without a move.
            juce::MouseWheelDetails wheel{};
            wheel.deltaY = 0.5f;
            const bool magnet = HasAny(c, {"WithMagnetism"});
            P(0).value = reverse ? 0.1f : 0.9f;
            int wheelId = 0;
            EXPECT_FALSE(slider->HandleMouseWheel(e, wheel, wheelId));
            P(0).value = reverse ? 0.0f : 1.0f;
            EXPECT_EQ(slider->HandleMouseWheel(e, wheel, wheelId), magnet);
            EXPECT_EQ(wheelId, 0);
            P(0).value = 0.9f;

            // A stepped parameter: the fader's own sensitivity on a vertical slider.
            P(0).nbValues = 16;
            P(0).value = 0.9f;
            const float expected = mapped                                  ? mappedSensitivity
                                   : fader && slider->mHorizontal == 0 ? 0.5f / 40.0f
                                                                       : 1000.0f;
            EXPECT_FLOAT_EQ(slider->GetDragSensitivity(e, 0), expected);

            // A tracking fader's handle point wins over the element's own
            // position; without a fader the element's position stands.
            P(0).nbValues = 0;
            auto tracking = BuildFull(view, c.type, "fader-tooltip-tracking=\"1\"");
            tracking->setBounds(0, 0, 40, 40);
            tracking->SetPopupPosition("12,40", "tracking");
            const juce::Point<int> position = tracking->GetPopupPosition();
            if (fader) {
                EXPECT_NE(position, juce::Point<int>(12, 40));
                EXPECT_NE(position, juce::Point<int>(INT_MAX, INT_MAX));
            }
            else {
                EXPECT_EQ(position, juce::Point<int>(12, 40));
            }
        }
    EXPECT_EQ(classes, 414);
}

juce::Image PaintContentOf(ISlider& slider)
{
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics g(image);
    slider.PaintContent(g);
    return image;
}

bool SamePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

bool Empty(const juce::Image& a)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

// A switch that turns on leaves the view out and shows only its image;
// turned off, the view comes back as it was. On every view.
TEST_F(SliderClassTable, SwitchOnDrawsOnlyItsImage)
{
    const std::string green = images.Write("switch_on.png", juce::Colours::green);
    for (const std::string& view : GetSliderViewNames()) {
        SCOPED_TRACE(view);
        P(0) = Param();
        P(3).value = 0.0f;
        std::string extra;
        if (view == "imageslider" || view == "imagetextslider")
            extra = " image=\"" + strip + "\"";
        if (view == "softimageknob")
            extra = " center-image=\"" + centre + "\"";
        auto slider = Build("<" + view + " param=\"p0\" type=\"switch\" switch-img=\"" + green + "\"" + extra +
                            "><multiple_params param=\"p3\" title=\"Switch\"/></" + view + ">");
        slider->setBounds(0, 0, 48, 48);
        KorvaneImageManager::GetInstance().ReloadImage(slider->GetImagePath("switch-img"));
        const float on = slider->mReverse ? 0.0f : 1.0f;
        P(3).value = 1.0f - on;
        slider->UpdateViewFromModel(3);
        const juce::Image off = PaintContentOf(*slider);
        P(3).value = on;
        slider->UpdateViewFromModel(3);
        EXPECT_EQ(slider->mDisplayState, 1);
        const juce::Image shown = PaintContentOf(*slider);
        for (auto [x, y] : {std::pair{0, 0}, {24, 24}, {47, 47}, {5, 40}}) {
            // Green only (the stretched image's edges may lose a little alpha).
            const juce::Colour pixel = shown.getPixelAt(x, y);
            EXPECT_GE(pixel.getAlpha(), 240) << x << "," << y;
            EXPECT_EQ(pixel.getRed(), 0) << x << "," << y;
            EXPECT_EQ(pixel.getBlue(), 0) << x << "," << y;
            EXPECT_GE(pixel.getGreen(), 120) << x << "," << y;
        }
        EXPECT_EQ(shown.getPixelAt(24, 24).getARGB(), juce::Colours::green.getARGB());
        P(3).value = 1.0f - on;
        slider->UpdateViewFromModel(3);
        EXPECT_EQ(slider->mDisplayState, 0);
        EXPECT_TRUE(SamePixels(PaintContentOf(*slider), off));
        Korvane::TestSupport::SaveArtefactPng(shown, "widgets/slider_switch_on_" + view + ".png");
        Korvane::TestSupport::SaveArtefactPng(off, "widgets/slider_switch_off_" + view + ".png");
    }
}

// Drawing mode 2 leaves out the value span of the ring and bar views only;
// mode 1 leaves out the whole view; a feature draws over the view in every
// mode (its opaque pixels are the same with or without the view below).
TEST_F(SliderClassTable, DrawingModesPerView)
{
    const std::set<std::string> spanViews = {"softknob", "softimageknob", "softbar"};
    for (const std::string& view : GetSliderViewNames()) {
        SCOPED_TRACE(view);
        P(0) = Param();
        P(0).value = 0.7f;
        auto plain = BuildFull(view, "mapped_sensitivity");
        plain->setBounds(0, 0, 64, 64);
        plain->GetForeground().SetColour(juce::Colours::orange);
        const juce::Image mode0 = PaintContentOf(*plain);
        plain->mDisplayState = 2;
        const juce::Image mode2 = PaintContentOf(*plain);
        EXPECT_EQ(SamePixels(mode0, mode2), spanViews.count(view) == 0);
        plain->mDisplayState = 1;
        EXPECT_TRUE(Empty(PaintContentOf(*plain)));
        Korvane::TestSupport::SaveArtefactPng(mode0, "widgets/slider_mode0_" + view + ".png");
        Korvane::TestSupport::SaveArtefactPng(mode2, "widgets/slider_mode2_" + view + ".png");

        auto fader = Build("<" + view + " param=\"p0\" type=\"fader\" fader-size=\"8\" fader-color=\"ffff00ff\"" +
                           (view == "imageslider" || view == "imagetextslider" ? " image=\"" + strip + "\"" : "") +
                           (view == "softimageknob" ? " center-image=\"" + centre + "\"" : "") + "/>");
        fader->setBounds(0, 0, 64, 64);
        const juce::Image over = PaintContentOf(*fader);
        fader->mDisplayState = 1;
        const juce::Image alone = PaintContentOf(*fader);
        fader->mDisplayState = 2;
        const juce::Image overSpanless = PaintContentOf(*fader);
        int opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (alone.getPixelAt(x, y).getAlpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(over.getPixelAt(x, y), alone.getPixelAt(x, y)) << x << "," << y;
                    EXPECT_EQ(overSpanless.getPixelAt(x, y), alone.getPixelAt(x, y)) << x << "," << y;
                }
        EXPECT_GT(opaque, 0);
        Korvane::TestSupport::SaveArtefactPng(over, "widgets/slider_fader_over_" + view + ".png");
    }
}

// The hit test is the view's and the fader handle's together: a transparent
// image pixel misses unless the alpha test is off; with "enable-hit-test" a
// fader takes its handle only, and on a knob only inside the hit radius.
TEST_F(SliderClassTable, HitTestsAtPoints)
{
    const std::string clear = images.Write("clear_4.png", juce::Colours::transparentBlack, 64, 64);
    for (int i = 1; i <= 4; ++i)
        images.Write("clear_4" + std::to_string(i) + ".png", juce::Colours::transparentBlack, 64, 64);
    P(0) = Param();
    P(0).value = 0.5f;
    auto image = Build("<imageslider param=\"p0\" type=\"mapped_sensitivity\" image=\"" + clear + "\"/>");
    image->setBounds(0, 0, 64, 64);
    EXPECT_FALSE(image->hitTest(32, 32));
    image->mNoAlphaHitTest = true;
    EXPECT_TRUE(image->hitTest(32, 32));

    auto bar = Build("<softbar param=\"p0\" type=\"fader\" fader-size=\"8\" fader-color=\"ffff00ff\""
                     " enable-hit-test=\"1\"/>");
    bar->setBounds(0, 0, 20, 100);
    const juce::Point<int> handle = bar->GetValueRect(0.5f, 8.0f).getCentre().roundToInt();
    EXPECT_TRUE(bar->hitTest(handle.x, handle.y)) << handle.toString();
    EXPECT_FALSE(bar->hitTest(handle.x, 2));
    bar->mNoAlphaHitTest = true;
    EXPECT_TRUE(bar->hitTest(handle.x, 2));

    auto knob = Build("<softknob param=\"p0\" type=\"magneticfader\" fader-size=\"8\" fader-color=\"ffff00ff\""
                      " enable-hit-test=\"1\" hittest-radius=\"0.5\"><zone val-to=\"1\"/></softknob>");
    knob->setBounds(0, 0, 64, 64);
    const juce::Rectangle<float> thumb = knob->GetValueRect(0.5f, 8.0f);
    // The hit circle through the handle's centre.
    const float through = std::floor(thumb.getCentre().getDistanceFrom({32.0f, 32.0f}));
    dynamic_cast<SoftKnob&>(*knob).mHittestRadius = through / 32.0f;
    int inside = 0, radiusOnly = 0, handleOnly = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inRadius = std::floor(std::hypot(x - 32.0f, y - 32.0f)) <= through;
            const bool onHandle = thumb.contains(static_cast<float>(x), static_cast<float>(y));
            EXPECT_EQ(knob->hitTest(x, y), inRadius && onHandle) << x << "," << y;
            inside += inRadius && onHandle;
            radiusOnly += inRadius && !onHandle;
            handleOnly += onHandle && !inRadius;
        }
    // The fixture covers all three regions.
    EXPECT_GT(inside, 0);
    EXPECT_GT(radiusOnly, 0);
    EXPECT_GT(handleOnly, 0) << thumb.toString();
}

// The popup position: the last feature that names one, else the
// component's own; tracking follows the fader handle; a point with one
// sentinel coordinate is a position.
TEST_F(SliderClassTable, PopupPositions)
{
    P(0) = Param();
    P(0).value = 0.25f;
    auto fixed = Build("<softbar param=\"p0\" type=\"fader\" fader-size=\"4\"/>");
    fixed->setBounds(0, 0, 20, 100);
    EXPECT_EQ(fixed->GetPopupPosition(), juce::Point<int>(INT_MAX, INT_MAX));
    fixed->SetPopupPosition("12,40", "fixed");
    EXPECT_EQ(fixed->GetPopupPosition(), juce::Point<int>(12, 40));

    auto tracking = Build("<softbar param=\"p0\" type=\"fader\" fader-size=\"4\" fader-tooltip-tracking=\"1\"/>");
    tracking->setBounds(0, 0, 20, 100);
    tracking->SetPopupPosition("12,40", "tracking");
    const juce::Point<int> first = tracking->GetPopupPosition();
    EXPECT_NE(first, juce::Point<int>(12, 40));
    P(0).value = 0.75f;
    tracking->UpdateViewFromModel(0);
    const juce::Point<int> second = tracking->GetPopupPosition();
    EXPECT_LT(second.y, first.y);  // the handle went up with the value
    EXPECT_EQ(second.x, first.x);
}
// A knob with a centre, pointer over the centre: the features are asked
// only with "features-intercept-center", and whatever they point the id at,
// the view brings it back to the main parameter; without a centre the
// amount redirection stands.
TEST_F(SliderClassTable, CentredKnobAndItsFeatures)
{
    struct Case
    {
        const char* label;
        bool centre, intercept, assignAtPress, jump;
        bool handled;
        int id;  // -1: taken by a feature, the id does not matter
    };
    const std::vector<Case> cases = {
        {"centre, features not asked: no jump", true, false, false, true, false, 0},
        {"centre, intercepting: the fader jumps", true, true, false, true, true, -1},
        {"centre, intercepting: the amount redirection undone", true, true, true, false, false, 0},
        {"centre, not intercepting: no amount redirection", true, false, true, false, false, 0},
        {"no centre: the amount redirection stands", false, false, true, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        P(0) = Param();
        P(0).value = 0.2f;
        P(2).value = 0.5f;
        std::string attributes = " fader-size=\"4\"";
        if (c.centre)
            attributes += " center-color=\"ff303030\"";
        if (c.intercept)
            attributes += " features-intercept-center=\"1\"";
        if (c.jump)
            attributes += " jump-to-mouse=\"1\"";
        auto slider = Build("<softknob param=\"p0\" type=\"magneticmodfader\"" + attributes +
                            "><multiple_params param=\"p2\" title=\"mod-amount\"/><zone val-to=\"1\"/></softknob>");
        slider->setBounds(0, 0, 64, 64);
        auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get());
        ASSERT_NE(mod, nullptr);
        mod->SetAssignMode(true);
        slider->mouseMove(Mouse(*slider, 32, 32));
        if (c.centre) {
            EXPECT_EQ(dynamic_cast<SoftKnob&>(*slider).GetHoverZone(), 0);
        }
        mod->SetAssignMode(c.assignAtPress);
        int id = 0;
        EXPECT_EQ(slider->HandleMouseEvent(ISlider::kMouseDown, Mouse(*slider, 32, 32), id), c.handled);
        if (c.id != -1) {
            EXPECT_EQ(id, c.id);
        }
        EXPECT_EQ(P(0).writes.empty(), !c.handled);
    }
}

// A knob with a centre whose features name no other parameter under the
// pointer has no zones: it is hovered as a whole wherever the pointer is, with
// the normal cursor; its features get the press without
// "features-intercept-center", and the hover ring and border show.
TEST_F(SliderClassTable, AKnobWhoseFeaturesClaimNothingHasNoZones)
{
    P(0) = Param();
    P(0).value = 0.0f;
    auto slider =
        Build("<softknob param=\"p0\" type=\"fader\" fader-size=\"4\" jump-to-mouse=\"1\" center-color=\"ff303030\"/>");
    slider->setBounds(0, 0, 64, 64);
    // The track and the hover fill ("bg-color", "hover-bg-color").
    slider->SetBackgroundColour(juce::Colour(0xff000000u));
    slider->GetHoverDrawable().SetBackgroundColour(juce::Colour(0xffff0000u));
    auto& knob = dynamic_cast<SoftKnob&>(*slider);
    for (const auto& [x, y] : {std::pair{32, 32}, std::pair{60, 32}, std::pair{32, 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        slider->mouseMove(Mouse(*slider, x, y));
        EXPECT_EQ(knob.GetHoverZone(), 2);
        EXPECT_TRUE(slider->IsViewInteractive());
        EXPECT_TRUE(slider->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    }
    // The overlay ring takes the hover fill over the whole ring (a point at
    // the top of the track, where no value arc is drawn at value 0).
    slider->mWasDragged = true;
    EXPECT_EQ(PaintContentOf(*slider).getPixelAt(32, 6).getARGB(), 0xffff0000u);
    slider->mWasDragged = false;
    EXPECT_EQ(PaintContentOf(*slider).getPixelAt(32, 6).getARGB(), 0xff000000u);
    // A press in the middle reaches the fader, which jumps to the pointer.
    slider->mouseMove(Mouse(*slider, 32, 32));
    int id = 0;
    EXPECT_TRUE(slider->HandleMouseEvent(ISlider::kMouseDown, Mouse(*slider, 32, 32), id));
    EXPECT_FALSE(P(0).writes.empty());
}

// The border takes "border-hover-color" while the knob without zones is
// hovered.
TEST_F(SliderClassTable, AKnobWithoutZonesShowsItsBorderHoverColour)
{
    P(0) = Param();
    P(0).value = 0.0f;
    auto slider = Build("<softknob param=\"p0\" center-color=\"ff303030\" border-hover-color=\"ff00ff00\"/>");
    slider->setBounds(0, 0, 64, 64);
    // "border", "border-color" and "border-thickness" of the component.
    slider->SetBorderEnabled(true);
    slider->SetBorderColour(juce::Colour(0xff0000ffu));
    slider->GetBorder().SetScaledThickness(3.0f);
    slider->mouseMove(Mouse(*slider, 32, 32));
    const auto count = [](const juce::Image& image, juce::uint32 argb) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt(x, y).getARGB() == argb ? 1 : 0;
        return n;
    };
    slider->mWasDragged = true;
    const juce::Image hovered = PaintContentOf(*slider);
    EXPECT_GT(count(hovered, 0xff00ff00u), 0);
    EXPECT_EQ(count(hovered, 0xff0000ffu), 0);
    slider->mWasDragged = false;
    const juce::Image plain = PaintContentOf(*slider);
    EXPECT_EQ(count(plain, 0xff00ff00u), 0);
    EXPECT_GT(count(plain, 0xff0000ffu), 0);
}

// A double slider with a modulation display: the amount modifiers point the
// drag at the amount, shift at the secondary parameter, and base-click
// modifiers at least as many as the amount's leave the amount alone.
TEST_F(SliderClassTable, DoubleAndModulationModifiers)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* label;
        int mods;
        int moved;
    };
    const std::vector<Case> cases = {
        {"plain drag: the main parameter", 0, 0},
        {"alt: the amount", M::altModifier, 2},
        {"shift: the secondary parameter", M::shiftModifier, 1},
        {"alt and shift: the secondary parameter", M::altModifier | M::shiftModifier, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int id : {0, 1, 2}) {
            P(id) = Param();
            P(id).value = 0.5f;
        }
        auto slider = Build("<softbar param=\"p0\" type=\"doubleandmod\" mod-amount-click=\"alt\">"
                            "<multiple_params param=\"p1\" title=\"secondary\"/>"
                            "<multiple_params param=\"p2\" title=\"mod-amount\"/></softbar>");
        slider->setBounds(0, 0, 20, 100);
        dynamic_cast<WithModulationDisplay&>(*slider).SetAssignMode(true);
        const M mods(c.mods);
        slider->mouseDown(Mouse(*slider, 10, 50, mods));
        slider->mouseDrag(Mouse(*slider, 10, 35, mods));
        slider->mouseUp(Mouse(*slider, 10, 35, mods));
        for (int id : {0, 1, 2}) {
            if (id == c.moved) {
                EXPECT_GT(P(id).value, 0.5f) << id;
            }
            else {
                EXPECT_EQ(P(id).value, 0.5f) << id;
            }
        }
        if (c.moved == 2) {
            EXPECT_NEAR(P(2).value, 0.5f + 15.0f / 375.0f, 1e-5f);
        }
    }
}

// Sensitivities of real combinations, asked in order: a fader on a stepped
// parameter before the secondary parameter's, the amount's 1/375 and its
// reversed fine mode (-1000, which the drag turns into its own fine
// sensitivity reversed).
TEST_F(SliderClassTable, SensitivityChains)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* label;
        const char* type;
        int id;
        int mods;
        float expected;
        float effective;
    };
    const std::vector<Case> cases = {
        {"stepped main: the fader's half height", "doublemodfader", 0, 0, 0.005f, 0.005f},
        // Fine mode on eight steps keeps at least 0.005 over the seven gaps.
        {"stepped main, fine: no answer", "doublemodfader", 0, M::ctrlModifier, 1000.0f, 0.005f / 7.0f},
        {"secondary: its own sensitivity", "doublemodfader", 1, 0, 0.002f, 0.002f},
        {"amount: 1/375", "doublemodfader", 2, 0, 1.0f / 375.0f, 1.0f / 375.0f},
        {"reversed amount", "modulation", 2, 0, -1.0f / 375.0f, -1.0f / 375.0f},
        {"reversed amount, fine", "modulation", 2, M::ctrlModifier, -1000.0f, -0.0002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        P(0) = Param();
        P(0).nbValues = 8;
        const std::string reverse = std::string(c.type) == "modulation" ? " mod-reverse=\"1\"" : "";
        auto slider = Build(std::string("<softbar param=\"p0\" type=\"") + c.type +
                            "\" fader-size=\"4\" sensitivity=\"0.002\" fine-sensitivity=\"0.0002\"" + reverse +
                            "><multiple_params param=\"p1\" title=\"secondary\"/>"
                            "<multiple_params param=\"p2\" title=\"mod-amount\"/></softbar>");
        slider->setBounds(0, 0, 20, 100);
        dynamic_cast<WithModulationDisplay&>(*slider).SetAssignMode(true);
        const juce::MouseEvent e = Mouse(*slider, 10, 50, M(c.mods));
        EXPECT_FLOAT_EQ(slider->GetDragSensitivity(e, c.id), c.expected);
        EXPECT_FLOAT_EQ(slider->GetEffectiveSensitivity(e, c.id), c.effective);
    }
}

// New values of real combinations: the magnet passes the amount parameter
// to the modulation display's detents; a ghost fader's discretization keeps
// a zero move and snaps the others; the constrainer leaves its own
// parameters to the plain sum.
TEST_F(SliderClassTable, NewValueChains)
{
    struct Case
    {
        const char* label;
        const char* xml;
        int id;
        float base, delta;
        float expected;
        bool restart;
    };
    const std::string amount = "<multiple_params param=\"p2\" title=\"mod-amount\"/><zone val-to=\"1\"/>";
    const std::vector<Case> cases = {
        {"amount across the detent", "type=\"magneticmodulation\" mod-dead-zone=\"0.05\"", 2, 0.6f, -0.2f, 0.45f,
         true},
        {"amount without a dead zone", "type=\"magneticmodulation\" mod-dead-zone=\"0\"", 2, 0.6f, -0.2f, 0.4f, false},
        {"main through the magnet", "type=\"magneticmodulation\" mod-dead-zone=\"0.05\"", 0, 0.9f, 0.3f, 1.2f,
         false},
        {"ghost fader, no move", "type=\"ghostfader\" steps=\"4\"", 0, 0.37f, 0.0f, 0.37f, false},
        {"ghost fader, same step", "type=\"ghostfader\" steps=\"4\"", 0, 0.37f, 0.01f, 1.0f / 3.0f, false},
        {"ghost fader, next step", "type=\"ghostfader\" steps=\"4\"", 0, 0.37f, 0.3f, 2.0f / 3.0f, true},
        {"constrained main", "type=\"constrained\"", 0, 0.9f, 0.3f, 0.8f, false},
        {"constrained upper bound itself", "type=\"constrained\"", 4, 0.9f, 0.3f, 1.2f, false},
        {"constrained fader, upper bound", "type=\"constrainedfader\"", 4, 0.9f, 0.3f, 1.2f, false},
        {"constrained fader, main", "type=\"constrainedfader\"", 0, 0.5f, 0.1f, 0.6f, false},
        {"constrained fader, main held", "type=\"constrainedfader\"", 0, 0.7f, 0.3f, 0.8f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        P(0) = Param();
        P(4).value = 0.8f;
        auto slider = Build(std::string("<slidingknob param=\"p0\" fader-size=\"4\" ") + c.xml + ">" + amount +
                            "<multiple_params param=\"p4\" title=\"constrain-upper\"/></slidingknob>");
        slider->UpdateViewFromModel(4);
        const auto [value, restart] = slider->ComputeNewValue(c.base, c.delta, c.id);
        EXPECT_FLOAT_EQ(value, c.expected);
        EXPECT_EQ(restart, c.restart);
    }
}

// Value texts: the active parameter's controller text; magnet zone texts
// with the display value and its unit, the nearest zone between two (a tie
// goes to the zone below), a zone without text leaving the controller's
// text; "reverse" does not mirror the value asked for.
TEST_F(SliderClassTable, ValueTexts)
{
    P(0) = Param();
    P(0).value = 0.1f;
    P(1).value = 0.6f;
    auto two = Build("<slider param=\"p0\"><multiple_params param=\"p1\" title=\"other\"/></slider>");
    EXPECT_EQ(two->GetValueText(0.3f), std::to_string(0.1f));
    two->SwitchParam(1);
    EXPECT_EQ(two->GetValueText(0.3f), std::to_string(0.6f));
    two->SwitchParam(0);
    EXPECT_EQ(two->GetValueText(0.3f), std::to_string(0.1f));

    P(0).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(-10.0f, 10.0f, 1, 1.0f);
    const std::string zones = "<zone val-from=\"0\" val-to=\"0.3\" tooltip=\"low {mval:1} dB\"/>"
                              "<zone val-from=\"0.5\" val-to=\"0.7\" tooltip=\"mid\"/>"
                              "<zone val-from=\"0.7\" val-to=\"1\"/>";
    struct Case
    {
        const char* attributes;
        float value;
        std::string expected;
    };
    const std::string controller = std::to_string(0.1f);
    const std::vector<Case> cases = {
        {"", 0.25f, "low -5.0 dB"},       {"", 0.35f, "low -3.0 dB"}, {"", 0.4f, "low -2.0 dB"},
        {"", 0.45f, "mid"},               {"", 0.6f, "mid"},          {"", 0.9f, controller},
        {"reverse=\"1\"", 0.6f, "mid"},  {"reverse=\"1\"", 0.9f, controller},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " at " + std::to_string(c.value));
        P(0).value = 0.5f;
        auto slider = Build(std::string("<slider param=\"p0\" type=\"magnetic\" ") + c.attributes + ">" + zones +
                            "</slider>");
        P(0).value = 0.1f;
        EXPECT_EQ(slider->GetValueText(c.value), c.expected);
    }
}

// A slider switched to another of its parameters describes that parameter
// in its tooltip record: its id, its name and its value text together.
TEST_F(SliderClassTable, TheTooltipRecordFollowsTheSwitchedParameter)
{
    P(0).name = "first";
    P(0).value = 0.1f;
    P(1).name = "other";
    P(1).value = 0.6f;
    auto two = Build("<slider param=\"p0\"><multiple_params param=\"p1\" title=\"other\"/></slider>");
    for (const int index : {1, 0}) {
        SCOPED_TRACE(index);
        two->SwitchParam(index);
        IParameterController* shown = two->GetParameterControllerAt(static_cast<std::size_t>(index));
        std::vector<TooltipContent> list;
        two->GetParamDisplayInfos(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].paramId, shown->GetParamId());
        EXPECT_EQ(list[0].paramName, shown->GetName());
        EXPECT_EQ(list[0].displayName, shown->GetDisplayName());
        EXPECT_EQ(list[0].valueText, two->GetParamValueText(shown->GetParamId()));
    }
}

// A switch with both tooltips: its record replaces the slider's, with the
// text of its state.
TEST_F(SliderClassTable, SwitchWithBothTooltips)
{
    for (const float state : {0.0f, 1.0f}) {
        P(0) = Param();
        P(3).value = state;
        auto slider = Build("<slider param=\"p0\" type=\"switch\" tooltip-on=\"engaged\" tooltip-off=\"free\">"
                            "<multiple_params param=\"p3\" title=\"Switch\"/></slider>");
        std::vector<TooltipContent> list;
        slider->GetParamDisplayInfos(list);
        ASSERT_EQ(list.size(), 1u) << state;
        EXPECT_EQ(list[0].paramId, 3);
        EXPECT_EQ(list[0].valueText, state == 0.0f ? "free" : "engaged");
    }
}

// A drag on every view, end to end: one gesture, the value moved by the
// slider's own sensitivity along its axis and in its direction, and the
// fader handle drawn at the new value.
TEST_F(SliderClassTable, DragOnEveryView)
{
    for (const std::string& view : GetSliderViewNames()) {
        SCOPED_TRACE(view);
        P(0) = Param();
        P(0).value = 0.2f;
        auto slider = BuildFull(view, "fader", "jump-to-mouse=\"0\" fader-color=\"ffff00ff\"");
        slider->setBounds(0, 0, 64, 64);
        const juce::Image before = PaintContentOf(*slider);
        const bool horizontal = slider->mHorizontal == 1;
        slider->mouseDown(Mouse(*slider, 32, 32));
        slider->mouseDrag(Mouse(*slider, horizontal ? 57.0f : 32.0f, horizontal ? 32.0f : 7.0f));
        slider->mouseUp(Mouse(*slider, horizontal ? 57.0f : 32.0f, horizontal ? 32.0f : 7.0f));
        EXPECT_NEAR(P(0).value, slider->mReverse ? 0.1f : 0.3f, 1e-5f);
        ASSERT_GE(P(0).journal.size(), 3u);
        EXPECT_EQ(P(0).journal.front(), "begin");
        EXPECT_EQ(P(0).journal.back(), "end");
        EXPECT_EQ(std::count(P(0).journal.begin(), P(0).journal.end(), "begin"), 1);
        const juce::Image after = PaintContentOf(*slider);
        EXPECT_FALSE(SamePixels(before, after));
        Korvane::TestSupport::SaveArtefactPng(after, "widgets/slider_dragged_" + view + ".png");
    }
}

// The sum and the fade take no mouse event: on every view, every kind is
// declined and the id left as it was.
TEST_F(SliderClassTable, SumAndFadeTakeNoEvent)
{
    for (const std::string& view : GetSliderViewNames())
        for (const char* type : {"parametersum", "autofade"}) {
            SCOPED_TRACE(view + " / " + type);
            auto slider = BuildFull(view, type);
            slider->setBounds(0, 0, 64, 64);
            const juce::MouseEvent e = Mouse(*slider, 32, 32);
            for (int kind = ISlider::kMouseDown; kind <= ISlider::kMouseMove; ++kind) {
                int id = 0;
                EXPECT_FALSE(slider->HandleMouseEvent(kind, e, id)) << kind;
                EXPECT_EQ(id, 0) << kind;
            }
        }
}

// The views' own rules over the features' redirection of a press to the
// amount: a bar whose pointer last moved over the main parameter's zone
// takes the press back, one in a feature's zone lets the redirection stand;
// a text slider pressed on its text asks no feature until a press lands
// elsewhere.
TEST_F(SliderClassTable, ViewsOverruleRedirections)
{
    const std::string children = "<multiple_params param=\"p2\" title=\"mod-amount\"/>";
    struct Case
    {
        bool assignAtMove;
        int zone;
        int id;
    };
    for (const Case& c : {Case{false, 1, 0}, Case{true, 2, 2}}) {
        SCOPED_TRACE(c.zone);
        auto bar = Build("<softbar param=\"p0\" type=\"modulation\">" + children + "</softbar>");
        bar->setBounds(0, 0, 20, 100);
        auto& mod = dynamic_cast<WithModulationDisplay&>(*bar);
        mod.SetAssignMode(c.assignAtMove);
        bar->mouseMove(Mouse(*bar, 10, 50));
        EXPECT_EQ(dynamic_cast<SoftBar&>(*bar).GetHoverState(), c.zone);
        mod.SetAssignMode(true);
        int id = 0;
        EXPECT_FALSE(bar->HandleMouseEvent(ISlider::kMouseDown, Mouse(*bar, 10, 50), id));
        EXPECT_EQ(id, c.id);
    }

    P(0) = Param();
    P(0).value = 0.5f;
    auto text = Build("<textslider param=\"p0\" type=\"modulation\">" + children + "</textslider>");
    text->setBounds(0, 0, 200, 40);
    dynamic_cast<WithModulationDisplay&>(*text).SetAssignMode(true);
    struct Press
    {
        int x;
        int id;  // of a drag after the press
    };
    for (const Press& p : {Press{100, 0}, Press{2, 2}, Press{100, 0}}) {
        SCOPED_TRACE(p.x);
        text->mouseDown(Mouse(*text, static_cast<float>(p.x), 20));
        int id = 0;
        EXPECT_FALSE(text->HandleMouseEvent(ISlider::kMouseDrag, Mouse(*text, static_cast<float>(p.x), 10), id));
        EXPECT_EQ(id, p.id);
        text->mouseUp(Mouse(*text, static_cast<float>(p.x), 10));
    }
}

// The selection is exact: other spellings select nothing, on every view.
TEST_F(SliderClassTable, OtherSpellingsSelectNothing)
{
    for (const std::string& view : GetSliderViewNames())
        for (const char* type : {"Fader", "fader ", "modulationfader", "doubleandmodulation", "doublemodulationfader",
                                 "mappedsensitivity", "randomfaderandtooltip"}) {
            const std::string error = WidgetTest::ErrorOf([&] { BuildFull(view, type); });
            EXPECT_EQ(error, "ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
        }
}

// One description object per class, shared by its instances and built once
// when ten threads ask for it at the same time; "type" is read only.
TEST_F(SliderClassTable, DescriptionsAreOnePerClassAndSafeAtFirstUse)
{
    std::unique_ptr<ISlider> a(CreateSliderFromNames("textslider", "magneticfeedback", "a", ISliderAttribute(), &data, {0}));
    std::unique_ptr<ISlider> b(CreateSliderFromNames("textslider", "magneticfeedback", "b", ISliderAttribute(), &data, {0}));
    std::unique_ptr<ISlider> other(CreateSliderFromNames("textslider", "feedback", "c", ISliderAttribute(), &data, {0}));
    ASSERT_TRUE(a && b && other);
    std::vector<const AttributeDescriptionMap*> seen(10, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &a->GetAttributeDescriptions(); });
    for (std::thread& t : threads)
        t.join();
    for (const AttributeDescriptionMap* d : seen)
        EXPECT_EQ(d, seen.front());
    EXPECT_EQ(&b->GetAttributeDescriptions(), seen.front());
    EXPECT_NE(&other->GetAttributeDescriptions(), seen.front());
    EXPECT_GT(seen.front()->descriptions.size(), 1u);
    const auto type = seen.front()->descriptions.find("type");
    ASSERT_NE(type, seen.front()->descriptions.end());
    EXPECT_EQ(type->second.flags, AttributeDescription::ReadOnly | AttributeDescription::NotCopied);
    EXPECT_EQ(type->second.getter(*a).operator const std::string&(), "magneticfeedback");
}

// A creation that fails once the slider is registered with the tooltip
// manager leaves no entry there; a registered slider deleted normally leaves
// none either.
TEST_F(SliderClassTable, FailedCreationLeavesNoRegistration)
{
    ParamTooltipManager tooltips(nullptr);
    shared.mParamTooltipManager = &tooltips;
    const std::size_t before = tooltips.GetRegisteredCount();
    const std::string error = WidgetTest::ErrorOf([&] { Build("<slider param=\"p0\" type=\"mouseupnotifier\"/>"); });
    EXPECT_NE(error.find("WithNotifyOnMouseUp requires"), std::string::npos) << error;
    EXPECT_EQ(tooltips.GetRegisteredCount(), before);
    {
        auto slider = Build("<slider param=\"p0\" type=\"fader\" fader-size=\"4\"/>");
        EXPECT_EQ(tooltips.GetRegisteredCount(), before + 1);
    }
    EXPECT_EQ(tooltips.GetRegisteredCount(), before);
    shared.mParamTooltipManager = nullptr;
}

// The release attributes of the description read the element's texts.
TEST_F(SliderClassTable, TheReleaseAttributesOfTheDescriptionReadTheirTexts)
{
    auto slider = Build("<slider param=\"p0\"/>");
    const auto& table = slider->GetAttributeDescriptions().descriptions;
    const struct {
        const char* attribute;
        const char* text;
        int value;
    } cases[] = {
        {"drag-release-pos", "click", 0},           {"drag-release-pos", "middle", 1},
        {"drag-release-pos", "value", 2},           {"drag-release-pos", "clip-to-bounds", 3},
        {"drag-release-norm-pos", "clip-to-bounds", 0}, {"drag-release-norm-pos", "middle", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.text);
        const auto entry = table.find(c.attribute);
        ASSERT_NE(entry, table.end());
        ASSERT_TRUE(entry->second.parser);
        EXPECT_EQ(entry->second.parser(c.text, "knob").ToInt(), c.value);
    }
    EXPECT_EQ(WidgetTest::ErrorOf([&] { table.at("drag-release-pos").parser("top", "knob"); }),
              "knob: unknown drag-release-pos : 'top'");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { table.at("drag-release-norm-pos").parser("value", "knob"); }),
              "knob: unknown drag-release-norm-pos : 'value'");
}

// An absent idle time is the fade-in time just read.
TEST_F(SliderClassTable, AutoFadeIdleTimeDefaultsToTheFadeInTime)
{
    const struct {
        const char* attributes;
        unsigned idle;
    } cases[] = {
        {"fade-in-time-ms=\"300\"", 300u},
        {"fade-in-time-ms=\"300\" idle-time-ms=\"40\"", 40u},
        {"", 100u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto slider = Build(std::string("<slider param=\"p0\" type=\"autofade\" ") + c.attributes + "/>");
        auto* fade = dynamic_cast<WithAutoFade*>(slider.get());
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->mIdleTimeMs, c.idle);
        ASSERT_NE(fade->GetFadeTimer(), nullptr);
        EXPECT_EQ(fade->GetFadeTimer()->mIdleMs, static_cast<int64_t>(c.idle));
    }
}


// A fresh switch composer, on any view, is off, engages at the minimum,
// writes 1 on and 0 off, has no texts, no sensitivity and no parameter yet.
TEST_F(SliderClassTable, FreshSwitchState)
{
    for (const std::string& view : GetSliderViewNames()) {
        std::unique_ptr<ISlider> s(CreateSliderFromNames(view, "switch", "fresh", ISliderAttribute(), &data, {0}));
        auto* sw = dynamic_cast<WithSwitch*>(s.get());
        ASSERT_NE(sw, nullptr) << view;
        EXPECT_FALSE(sw->mSwitchActive);
        EXPECT_TRUE(sw->mSwitchOnMin);
        EXPECT_EQ(sw->mOnState, 1.0f);
        EXPECT_EQ(sw->mOffState, 0.0f);
        EXPECT_EQ(sw->mSwitchSensitivity, 0.0f);
        EXPECT_EQ(sw->mSwitchParamIdx, -1);
    }
}

// Features of the template are built after the view, in their order, and
// torn down in reverse; one that throws in its constructor leaves the ones
// before it destroyed.
std::vector<std::string> gProbeJournal;
bool gProbeThrows = false;
struct ProbeCombo
{
    static constexpr std::string_view kTypeName = "probe";
};
class FirstProbe : public SliderFeature
{
public:
    FirstProbe() { gProbeJournal.push_back("first"); }
    ~FirstProbe() override { gProbeJournal.push_back("~first"); }
};
class SecondProbe : public SliderFeature
{
public:
    SecondProbe()
    {
        if (gProbeThrows)
            throw Korvane::CException("probe refused", "SliderClassTableTests", __LINE__);
        gProbeJournal.push_back("second");
    }
    ~SecondProbe() override { gProbeJournal.push_back("~second"); }
};
using ProbeSlider = SliderComposer<SoftBar, ProbeCombo, FirstProbe, SecondProbe>;

TEST_F(SliderClassTable, FeaturesAreBuiltInOrderAndTornDownInReverse)
{
    gProbeJournal.clear();
    gProbeThrows = false;
    {
        std::unique_ptr<ISlider> s(ProbeSlider::Construct("probe", ISliderAttribute(), &data, {0}));
        EXPECT_EQ(gProbeJournal, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(s->GetViewName(), "softbar");
        // Deleted through another of its interfaces: once, whole.
        IViewControlled* asView = s.release();
        delete asView;
    }
    EXPECT_EQ(gProbeJournal, (std::vector<std::string>{"first", "second", "~second", "~first"}));

    gProbeJournal.clear();
    gProbeThrows = true;
    EXPECT_THROW(ProbeSlider::Construct("probe", ISliderAttribute(), &data, {0}), Korvane::CException);
    EXPECT_EQ(gProbeJournal, (std::vector<std::string>{"first", "~first"}));
    gProbeThrows = false;
}


// A feature whose attributes throw stops the features after it and the
// first display; without the throw, every feature's attributes come before
// the first display, which reaches the features in their order.
bool gAttributesThrow = false;
class AttributeProbeA : public SliderFeature
{
public:
    void SetAttributes(const XmlNode*, const std::string&, SShared&)
    {
        gProbeJournal.push_back("attributes A");
        if (gAttributesThrow)
            throw Korvane::CException("(probe) refused", "SliderClassTableTests", __LINE__);
    }
    void UpdateViewFromModel(int) { gProbeJournal.push_back("update A"); }
};
class AttributeProbeB : public SliderFeature
{
public:
    void SetAttributes(const XmlNode*, const std::string&, SShared&) { gProbeJournal.push_back("attributes B"); }
    void UpdateViewFromModel(int) { gProbeJournal.push_back("update B"); }
};
using AttributeProbeSlider = SliderComposer<SoftBar, ProbeCombo, AttributeProbeA, AttributeProbeB>;

TEST_F(SliderClassTable, AFeatureRefusingItsAttributesStopsTheCreation)
{
    const XmlNode* node = nodes.Node("<softbar param=\"p0\"/>");
    gProbeJournal.clear();
    gAttributesThrow = false;
    // The creation hands out the composer as its own class.
    std::unique_ptr<AttributeProbeSlider> built(AttributeProbeSlider::CreateFromXML(node, "probe", nullptr, shared));
    ASSERT_NE(built, nullptr);
    const std::vector<std::string> expected = {"attributes A", "attributes B", "update A", "update B"};
    ASSERT_GE(gProbeJournal.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(gProbeJournal.begin(), gProbeJournal.begin() + 4), expected);

    gProbeJournal.clear();
    gAttributesThrow = true;
    EXPECT_EQ(WidgetTest::ErrorOf([&] { AttributeProbeSlider::CreateFromXML(node, "probe", nullptr, shared); }),
              "(probe) refused");
    EXPECT_EQ(gProbeJournal, (std::vector<std::string>{"attributes A"}));
    gAttributesThrow = false;
}


// Fresh composers, on every view, hold their features' initial state.
TEST_F(SliderClassTable, FreshFeatureStates)
{
    const auto make = [&](const std::string& view, const char* combo) {
        return std::unique_ptr<ISlider>(CreateSliderFromNames(view, combo, "fresh", ISliderAttribute(), &data, {0}));
    };
    for (const std::string& view : GetSliderViewNames()) {
        SCOPED_TRACE(view);
        auto highlight = make(view, "highlight");
        auto* h = dynamic_cast<WithHighlightedRegion*>(highlight.get());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->mHighlightColour.getARGB(), 0xFFFFFF00u);
        EXPECT_FALSE(h->mRegion.Exists());
        EXPECT_EQ(h->mRegionParamIdx, -1);
        EXPECT_EQ(h->mOnParamIdx, -1);
        EXPECT_EQ(h->mEditParamIdx, -1);
        EXPECT_EQ(h->mHoverParamIdx, -1);
        EXPECT_TRUE(h->mEditRange);
        EXPECT_TRUE(h->mDisplayExtremities);

        auto discretized = make(view, "discretized");
        auto* d = dynamic_cast<WithDiscretization*>(discretized.get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mNbSteps, -1);
        EXPECT_EQ(d->mOnlyOnModifiers, 0);

        auto constrained = make(view, "constrained");
        auto* c = dynamic_cast<WithParamConstrainer*>(constrained.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->mLowerLimit, 0.0f);
        EXPECT_EQ(c->mUpperLimit, 1.0f);
        EXPECT_EQ(c->mUpperParamIdx, -1);
        EXPECT_EQ(c->mLowerParamIdx, -1);

        auto random = make(view, "magneticrandomfader");
        auto* m = dynamic_cast<WithMagnetism*>(random.get());
        auto* r = dynamic_cast<WithFaderRandom*>(random.get());
        ASSERT_TRUE(m != nullptr && r != nullptr);
        EXPECT_TRUE(m->mZones.empty());
        EXPECT_FALSE(m->mAtDragStart);
        EXPECT_FALSE(m->mJustLeftDragStart);
        EXPECT_EQ(m->mValueAtPress, -1.0f);
        EXPECT_EQ(r->mRandAmountParamIdx, -1);
        EXPECT_EQ(r->mDeviationParamIdx, -1);
        EXPECT_EQ(r->mRandLockParamIdx, -1);
        EXPECT_EQ(r->mRandAmount, 0.0f);
        EXPECT_EQ(r->mDeviation, 0.0f);
        EXPECT_FALSE(r->mRandLocked);
        EXPECT_FALSE(r->mTriangleRandom);
        EXPECT_TRUE(r->mShowRandomBackground);
        EXPECT_TRUE(r->mScaledRandAmount);
        EXPECT_EQ(r->mRandColour.getARGB(), 0u);
        EXPECT_EQ(r->mRandFaderColour.getARGB(), 0u);

        auto tooltip = make(view, "radomfaderandtooltip");
        auto* t = dynamic_cast<WithFaderRandomAndTooltip*>(tooltip.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mOffColour.getARGB(), 0x00FFFFFFu);
        EXPECT_TRUE(t->mDiscreteColours.empty());
        EXPECT_FALSE(t->mIsOctave);
        EXPECT_FALSE(t->mOff);

        auto sum = make(view, "parametersum");
        auto* p = dynamic_cast<WithParamSum*>(sum.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mBaseParamIdx, -1);
        EXPECT_EQ(p->mOffsetParamIdx, -1);
        EXPECT_EQ(p->mResultParamIdx, 0);
        EXPECT_EQ(p->mOffsetType, WithParamSum::kBipolar);

        // The feedback part, alone and under the modulation display: nothing
        // bound, shown, and its five statistics zero until attributes are read.
        for (const char* combo : {"feedback", "modulation"}) {
            SCOPED_TRACE(combo);
            auto fed = make(view, combo);
            auto* fb = dynamic_cast<WithFeedback*>(fed.get());
            ASSERT_NE(fb, nullptr);
            EXPECT_EQ(fb->mFeedbackParamIdx, -1);
            EXPECT_EQ(fb->mAssignedParamIdx, -1);
            EXPECT_TRUE(fb->mAssigned);
            EXPECT_EQ(fb->mFeedbackColor.getARGB(), 0xFFFF0000u);
            EXPECT_TRUE(fb->mHistory.empty());
            EXPECT_EQ(fb->mBand.min, 0.0f);
            EXPECT_EQ(fb->mBand.max, 0.0f);
            EXPECT_EQ(fb->mBand.value, 0.0f);
            EXPECT_EQ(fb->mBand.minRecency, 0.0f);
            EXPECT_EQ(fb->mBand.maxRecency, 0.0f);
        }

        auto fade = make(view, "autofade");
        auto* f = dynamic_cast<WithAutoFade*>(fade.get());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->mLastParamId, -1);
        EXPECT_EQ(f->mLastValue, std::numeric_limits<float>::infinity());
        EXPECT_EQ(f->GetFadeTimer(), nullptr);
    }
}


// A knob built by its names reads no attributes: its centre sizes keep their
// initial 0 (plain view and composers alike). Built from an element without
// them, the size rule gives the centre 0.94 less the ring thickness.
TEST_F(SliderClassTable, KnobCentreSizesBeforeAndAfterTheAttributes)
{
    for (const char* view : {"softknob", "softimageknob", "slidingknob"}) {
        for (const char* combo : {"", "fader", "magneticmodfader"}) {
            SCOPED_TRACE(std::string(view) + " '" + combo + "'");
            std::unique_ptr<ISlider> named(CreateSliderFromNames(view, combo, "n", ISliderAttribute(), &data, {0}));
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(named->GetAttribute("center-size").ToFloat(), 0.0f);
            EXPECT_EQ(named->GetAttribute("hover-center-size").ToFloat(), 0.0f);
            EXPECT_FLOAT_EQ(named->GetAttribute("ring-thickness").ToFloat(), 0.4f);

            auto built = BuildFull(view, combo);
            EXPECT_FLOAT_EQ(built->GetAttribute("center-size").ToFloat(), 0.54f);
            EXPECT_FLOAT_EQ(built->GetAttribute("hover-center-size").ToFloat(), 0.54f);
        }
    }
}

// What some descriptions hold: a random fader describes no fader entry; the
// fold fader every fader entry and its own three; the modulation display the
// feedback entries too; a bare view no "type"; an image-and-text view the
// entries of the image view.
TEST_F(SliderClassTable, DescriptionsOfChosenClasses)
{
    const auto keys = [&](const std::string& view, const std::string& combo) {
        std::unique_ptr<ISlider> s(CreateSliderFromNames(view, combo, "d", ISliderAttribute(), &data, {0}));
        return Keys(*s);
    };
    const auto plus = [](std::set<std::string> a, const std::set<std::string>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const auto minus = [](std::set<std::string> a, const std::set<std::string>& b) {
        for (const std::string& k : b)
            a.erase(k);
        return a;
    };
    for (const std::string& view : GetSliderViewNames()) {
        SCOPED_TRACE(view);
        const std::set<std::string> bare = keys(view, "");
        EXPECT_EQ(bare.count("type"), 0u);
        const std::set<std::string> none = plus(bare, {"type"});
        EXPECT_EQ(keys(view, "magneticrandomfader"), none);
        const std::set<std::string> fader = minus(keys(view, "fader"), none);
        const std::set<std::string> fold = minus(keys(view, "autofold"), none);
        for (const std::string& k : fader)
            EXPECT_EQ(fold.count(k), 1u) << k;
        EXPECT_EQ(minus(fold, fader).size(), 3u);
        const std::set<std::string> feedback = minus(keys(view, "feedback"), none);
        const std::set<std::string> modulationDiscretized = keys(view, "modulationdiscretized");
        for (const std::string& k : plus(feedback, plus(keys(view, "modulation"), keys(view, "discretized"))))
            EXPECT_EQ(modulationDiscretized.count(k), 1u) << k;
    }
    EXPECT_EQ(minus(keys("imagetextslider", "fader"), {"type"}), minus(keys("imageslider", "fader"), {"type"}));
}

// A feature's description entries reach the feature by a reference cast:
// asked of an object without that feature they throw, where they answered an
// empty value and wrote nothing.
TEST_F(SliderClassTable, FeatureEntriesRefuseAnObjectWithoutTheirFeature)
{
    struct Case
    {
        const char* combo;
        const char* entry;
    };
    std::unique_ptr<ISlider> bare(CreateSliderFromNames("softbar", "", "bare", ISliderAttribute(), &data, {0}));
    for (const Case& c : {Case{"fader", "fader-size"}, Case{"fader", "fader-image"}, Case{"fader", "fader-shape"},
                          Case{"feedback", "feedback-data-type"}, Case{"feedback", "feedback-color"},
                          Case{"ghost", "ghost-color"}, Case{"discretized", "steps"}}) {
        SCOPED_TRACE(std::string(c.combo) + " " + c.entry);
        std::unique_ptr<ISlider> own(CreateSliderFromNames("softbar", c.combo, "own", ISliderAttribute(), &data, {0}));
        const AttributeDescription& d = own->GetAttributeDescriptions().descriptions.at(c.entry);
        const AttributeValue value = d.getter(*own);
        EXPECT_NO_THROW(d.setter(*own, value));
        EXPECT_THROW(d.getter(*bare), std::bad_cast);
        EXPECT_THROW(d.setter(*bare, value), std::bad_cast);
    }
}

// The idle time set beyond what an unsigned number holds fails and keeps
// the time; the fold duration reads back as it is.
TEST_F(SliderClassTable, FadeAndFoldTimesThroughTheDescription)
{
    std::unique_ptr<ISlider> fade(CreateSliderFromNames("softbar", "autofade", "f", ISliderAttribute(), &data, {0}));
    auto* f = dynamic_cast<WithAutoFade*>(fade.get());
    ASSERT_NE(f, nullptr);
    fade->SetAttribute("idle-time-ms", AttributeValue(static_cast<uint64_t>(250)));
    EXPECT_EQ(f->mIdleTimeMs, 250u);
    EXPECT_ANY_THROW(fade->SetAttribute("idle-time-ms", AttributeValue(static_cast<uint64_t>(4294967296ull))));
    EXPECT_EQ(f->mIdleTimeMs, 250u);

    std::unique_ptr<ISlider> fold(CreateSliderFromNames("softbar", "autofold", "g", ISliderAttribute(), &data, {0}));
    auto* g = dynamic_cast<WithAutoFoldFader*>(fold.get());
    ASSERT_NE(g, nullptr);
    g->mFoldAnimationDurationMs = 123;
    EXPECT_EQ(fold->GetAttribute("fold-animation-duration-ms").operator uint64_t(), 123u);
}


// A feature's real-valued entry writes nothing over a stored value that is no
// number (a NaN counts as equal to any value; one never comes through an
// attribute value, which refuses it).
TEST_F(SliderClassTable, ANaNThroughAFeaturesEntryCountsAsEqual)
{
    std::unique_ptr<ISlider> slider(CreateSliderFromNames("softbar", "fader", "n", ISliderAttribute(), &data, {0}));
    auto* fader = dynamic_cast<WithFader*>(slider.get());
    ASSERT_NE(fader, nullptr);
    slider->SetAttribute("fader-size", AttributeValue(0.25f));
    EXPECT_FLOAT_EQ(fader->mFaderSize, 0.25f);
    fader->mFaderSize = std::numeric_limits<float>::quiet_NaN();
    slider->SetAttribute("fader-size", AttributeValue(0.5f));
    EXPECT_TRUE(std::isnan(fader->mFaderSize));
}

// Two features of the template whose answers each case sets: a sensitivity,
// a new value, and what a mouse event does (points the id elsewhere, or
// throws).
struct ProbeAnswers
{
    float sensitivity = ISlider::kUseDefaultSensitivity;
    SliderNewValue value{-1.0f, false};
    int redirectTo = -2;  // another id for every event when >= -1
    int throwOn = -1;     // the event kind that throws
    std::pair<int, int> position{INT_MAX, INT_MAX};
    int recordId = -2;  // a display record of that id when >= -1
};
ProbeAnswers gAnswers[2];
std::vector<std::string> gAsked;

template <int N>
class AnsweringProbe : public SliderFeature
{
public:
    bool HandleMouseEvent(int kind, const juce::MouseEvent&, int& paramId)
    {
        if (gAnswers[N].throwOn == kind)
            throw Korvane::CException("probe refused", "SliderClassTableTests", __LINE__);
        if (gAnswers[N].redirectTo != -2)
            paramId = gAnswers[N].redirectTo;
        return false;
    }
    float GetDragSensitivity(const juce::MouseEvent&, int)
    {
        gAsked.push_back("s" + std::to_string(N));
        return gAnswers[N].sensitivity;
    }
    SliderNewValue ComputeNewValue(float, float, int)
    {
        gAsked.push_back("v" + std::to_string(N));
        return gAnswers[N].value;
    }
    void UpdateViewFromModel(int paramId)
    {
        gAsked.push_back("u" + std::to_string(N) + ":" + std::to_string(paramId));
    }
    void NotifyParamValue(int paramId, float)
    {
        gAsked.push_back("n" + std::to_string(N) + ":" + std::to_string(paramId));
    }
    std::pair<int, int> GetTooltipPosition() override { return gAnswers[N].position; }
    void GetParamDisplayInfos(std::vector<TooltipContent>& list)
    {
        if (gAnswers[N].recordId == -2)
            return;
        TooltipContent record;
        record.paramId = gAnswers[N].recordId;
        record.valueText = "probe " + std::to_string(N);
        list.push_back(record);
    }
};
// A bar that records its own model updates and value notifications.
class JournalBar : public SoftBar
{
public:
    using SoftBar::SoftBar;
    void UpdateViewFromModel(int paramId) override
    {
        gAsked.push_back("view:" + std::to_string(paramId));
        SoftBar::UpdateViewFromModel(paramId);
    }
    void OnParamValueChanged(int paramId, float value) override
    {
        gAsked.push_back("viewvalue:" + std::to_string(paramId));
        SoftBar::OnParamValueChanged(paramId, value);
    }
};
using AnsweringSlider = SliderComposer<JournalBar, ProbeCombo, AnsweringProbe<0>, AnsweringProbe<1>>;

class ProbeChain : public SliderClassTable
{
protected:
    ProbeChain()
    {
        gAnswers[0] = gAnswers[1] = ProbeAnswers();
        gAsked.clear();
        slider.reset(AnsweringSlider::Construct("probe", ISliderAttribute(), &data, {0}));
        slider->setBounds(0, 0, 20, 100);
        slider->mUseWheel = true;
    }
    // A wheel event of its own time (the slider ignores a repeated one).
    juce::MouseEvent WheelEvent(juce::Component& c)
    {
        const juce::Time t(1000 + ++wheelEvents);
        const juce::Point<float> p(10.0f, 50.0f);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &c, &c, t, p, t, 1, false);
    }
    static juce::MouseWheelDetails Wheel()
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = 0.5f;
        return wheel;
    }
    int wheelEvents = 0;
    ~ProbeChain() override { gAnswers[0] = gAnswers[1] = ProbeAnswers(); }
    std::unique_ptr<ISlider> slider;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The first sensitivity that is neither 1000 nor NaN ends the chain,
// uncapped; a NaN is passed on as 1000 would be.
TEST_F(ProbeChain, SensitivityChain)
{
    struct Case
    {
        float first, second, expected;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {1000.0f, 1000.0f, 1000.0f, {"s0", "s1"}}, {kNaN, 0.25f, 0.25f, {"s0", "s1"}},
        {kNaN, kNaN, 1000.0f, {"s0", "s1"}},       {1000.0f, kNaN, 1000.0f, {"s0", "s1"}},
        {0.25f, kNaN, 0.25f, {"s0"}},              {-1000.0f, 0.25f, -1000.0f, {"s0"}},
        {2500.0f, 0.25f, 2500.0f, {"s0"}},         {1000.0f, -0.5f, -0.5f, {"s0", "s1"}},
    };
    const juce::MouseEvent e = Mouse(*slider, 10, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        gAsked.clear();
        gAnswers[0].sensitivity = c.first;
        gAnswers[1].sensitivity = c.second;
        EXPECT_EQ(slider->GetDragSensitivity(e, 0), c.expected);
        EXPECT_EQ(gAsked, c.asked);
    }
}

// The first value that is neither -1 nor NaN ends the chain with its restart
// flag, uncapped; a NaN is no answer and its flag is dropped; with no answer
// the value moves by the delta, unclamped.
TEST_F(ProbeChain, NewValueChain)
{
    struct Case
    {
        SliderNewValue first, second, expected;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {{-1.0f, false}, {-1.0f, false}, {1.2f, false}, {"v0", "v1"}},
        {{-1.0f, true}, {-1.0f, false}, {1.2f, false}, {"v0", "v1"}},
        {{kNaN, true}, {-1.0f, false}, {1.2f, false}, {"v0", "v1"}},
        {{kNaN, true}, {kNaN, true}, {1.2f, false}, {"v0", "v1"}},
        {{kNaN, false}, {0.4f, true}, {0.4f, true}, {"v0", "v1"}},
        {{0.4f, true}, {kNaN, true}, {0.4f, true}, {"v0"}},
        {{1.7f, false}, {0.4f, true}, {1.7f, false}, {"v0"}},
        {{-0.3f, true}, {0.4f, false}, {-0.3f, true}, {"v0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first.value) + " then " + std::to_string(c.second.value));
        gAsked.clear();
        gAnswers[0].value = c.first;
        gAnswers[1].value = c.second;
        const SliderNewValue got = slider->ComputeNewValue(0.9f, 0.3f, 0);
        EXPECT_FLOAT_EQ(got.value, c.expected.value);
        EXPECT_EQ(got.restartDrag, c.expected.restartDrag);
        EXPECT_EQ(gAsked, c.asked);
    }
}

// Model updates and value notifications reach the view, then each feature
// in order, for whichever parameter they carry.
TEST_F(ProbeChain, ModelUpdatesReachTheViewThenTheFeatures)
{
    slider->UpdateViewFromModel(0);
    slider->UpdateViewFromModel(-1);
    slider->OnParamValueChanged(0, 0.5f);
    EXPECT_EQ(gAsked, (std::vector<std::string>{"view:0", "u0:0", "u1:0", "view:-1", "u0:-1", "u1:-1", "viewvalue:0",
                                                "n0:0", "n1:0"}));
}

// The last feature that names a position wins, one sentinel coordinate
// included; with none, the component's own position.
TEST_F(ProbeChain, PopupPositionChain)
{
    constexpr int X = INT_MAX;
    struct Case
    {
        std::pair<int, int> first, second;
        juce::Point<int> expected;
    };
    const std::vector<Case> cases = {
        {{X, X}, {X, X}, {3, 4}},   {{X, 5}, {X, X}, {X, 5}},    {{1, 2}, {X, 7}, {X, 7}},
        {{1, 2}, {X, X}, {1, 2}},   {{X, X}, {6, X}, {6, X}},    {{-1, -2}, {8, 9}, {8, 9}},
    };
    slider->SetPopupPosition("3,4", "probe");
    for (const Case& c : cases) {
        gAnswers[0].position = c.first;
        gAnswers[1].position = c.second;
        EXPECT_EQ(slider->GetPopupPosition(), c.expected) << c.first.first << "," << c.first.second;
    }
}

// The record of the parameter last acted on is highlighted: the first of
// two with its id, none while no parameter has been acted on.
TEST_F(ProbeChain, DisplayRecordOfTheActiveParameter)
{
    gAnswers[0].recordId = 0;
    gAnswers[1].recordId = 5;
    struct Case
    {
        int lastEventId;
        std::vector<bool> highlighted;
    };
    const std::vector<Case> cases = {{-1, {false, false, false}}, {0, {true, false, false}},
                                     {5, {false, false, true}},   {7, {false, false, false}}};
    for (const Case& c : cases) {
        slider->mLastEventParamId = c.lastEventId;
        std::vector<TooltipContent> list;
        slider->GetParamDisplayInfos(list);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].paramId, 0);
        EXPECT_EQ(list[1].valueText, "probe 0");
        std::vector<bool> got;
        for (const TooltipContent& r : list)
            got.push_back(r.highlighted);
        EXPECT_EQ(got, c.highlighted) << c.lastEventId;
    }
}

// A drag whose features answer NaN moves the parameter as a slider without
// features does: 100 px up at the slider's own sensitivity.
TEST_F(ProbeChain, NaNAnswersDragLikeNoAnswer)
{
    gAnswers[0].sensitivity = kNaN;
    gAnswers[1].value = {kNaN, true};
    P(0).value = 0.1f;
    slider->UpdateViewFromModel(0);
    slider->mouseDown(Mouse(*slider, 10, 80));
    slider->mouseDrag(Mouse(*slider, 10, 30));
    slider->mouseUp(Mouse(*slider, 10, 30));
    ASSERT_FALSE(P(0).writes.empty());
    EXPECT_NEAR(P(0).value, 0.1f + 50.0f * slider->mSensitivity, 1e-5);
    EXPECT_EQ(P(0).journal.front(), "begin");
    EXPECT_EQ(P(0).journal.back(), "end");
}

// A mouse handler whose features throw logs the failure on "gui" and
// returns; a gesture the press began is ended once, by the failure; the rest
// of the press writes nothing and its release ends no second gesture. The
// next press works again.
TEST_F(ProbeChain, FailingFeatureIsLoggedAndEndsTheGesture)
{
    struct Case
    {
        int throwOn;
        const char* where;
        int failures;
        std::vector<std::string> journal;  // of the main parameter, after the release
    };
    // A move fails twice on a bar: in the handler and in the bar's hover probe.
    const std::vector<Case> cases = {
        {ISlider::kMouseDown, "mouseDown failed : probe refused", 1, {}},
        {ISlider::kMouseDrag, "mouseDrag failed : probe refused", 1, {"begin", "end"}},
        {ISlider::kMouseUp, "mouseUp failed : probe refused", 1, {"begin", "set", "end"}},
        {ISlider::kMouseMove, "mouseMove failed : probe refused", 2, {"begin", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        P(0) = Param();
        slider->UpdateViewFromModel(0);
        gAnswers[1].throwOn = c.throwOn;
        WidgetTest::LogCapture log({"gui"});
        EXPECT_NO_THROW({
            slider->mouseDown(Mouse(*slider, 10, 80));
            slider->mouseMove(Mouse(*slider, 10, 70));
            slider->mouseDrag(Mouse(*slider, 10, 30));
            slider->mouseUp(Mouse(*slider, 10, 30));
        });
        EXPECT_EQ(log.Count(c.where), c.failures) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(P(0).journal, c.journal);
    }
    gAnswers[1].throwOn = -1;
    P(0) = Param();
    slider->mouseDown(Mouse(*slider, 10, 80));
    slider->mouseDrag(Mouse(*slider, 10, 30));
    slider->mouseUp(Mouse(*slider, 10, 30));
    EXPECT_EQ(P(0).journal, (std::vector<std::string>{"begin", "set", "end"}));
    // The events that begin no gesture.
    for (int kind : {static_cast<int>(ISlider::kMouseEnterExit), static_cast<int>(ISlider::kMouseDoubleClick),
                     static_cast<int>(ISlider::kMouseWheelDrag)}) {
        SCOPED_TRACE(kind);
        P(0) = Param();
        gAnswers[1].throwOn = kind;
        WidgetTest::LogCapture log({"gui"});
        EXPECT_NO_THROW({
            slider->mouseEnter(Mouse(*slider, 10, 50));
            slider->mouseDoubleClick(Mouse(*slider, 10, 50));
            slider->mouseWheelMove(WheelEvent(*slider), Wheel());
            slider->mouseExit(Mouse(*slider, 10, 50));
        });
        EXPECT_EQ(log.Count("failed : probe refused"), kind == ISlider::kMouseEnterExit ? 2 : 1)
            << ::testing::PrintToString(log.lines);
        EXPECT_EQ(std::count(P(0).journal.begin(), P(0).journal.end(), "begin"), 0);
    }
}

// A feature that points an event at a parameter the slider does not hold:
// the missing controller is logged from every handler, nothing escapes and
// the main parameter is not touched.
TEST_F(ProbeChain, UnboundParameterIdIsLogged)
{
    gAnswers[0].redirectTo = 7;
    WidgetTest::LogCapture log({"gui"});
    EXPECT_NO_THROW({
        slider->mouseDown(Mouse(*slider, 10, 80));
        slider->mouseDrag(Mouse(*slider, 10, 30));
        slider->mouseUp(Mouse(*slider, 10, 30));
        slider->mouseDoubleClick(Mouse(*slider, 10, 30));
        slider->mouseWheelMove(WheelEvent(*slider), Wheel());
    });
    // The drag of the failed press is not run; the wheel's drag is.
    for (const char* where : {"mouseDown", "mouseDoubleClick", "mouseDrag"})
        EXPECT_EQ(log.Count(std::string(where) + " failed : An IViewControlled does not have its "
                                                 "IParameterController param_id 7"),
                  1)
            << where << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(P(0).journal.empty()) << ::testing::PrintToString(P(0).journal);
}

}  // namespace
}  // namespace SliderTest
