// Every slider class, nine views by the 46 combinations: built from an
// element that gives every feature what it requires, named, cloned by its
// names into the same class, described, and destroyed; the features of each
// combination as the combination list gives them. Then the parameter lists of
// elements without a main parameter, the descriptions under concurrent first
// use, and what a failed creation leaves behind.
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <typeinfo>

#include "Sliders2TestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/SliderComposer.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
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
    std::unique_ptr<ISlider> BuildFull(const std::string& view, const std::string& type)
    {
        std::string attributes = " fader-size=\"4\"";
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
        EXPECT_NE(typeid(*bare), typeid(*plain)) << view;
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
                CreateSliderFromNames(view, std::string(slider->GetComboName()), "clone", ISliderAttribute(), &data, {0}));
            ASSERT_NE(clone, nullptr);
            EXPECT_EQ(typeid(*clone), typeid(*slider));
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

// An absent idle time is the default, not the fade-in time.
TEST_F(SliderClassTable, AutoFadeIdleTimeDefaultsOnItsOwn)
{
    auto slider = Build("<slider param=\"p0\" type=\"autofade\" fade-in-time-ms=\"300\"/>");
    auto* fade = dynamic_cast<WithAutoFade*>(slider.get());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->mFadeInTimeMs, 300u);
    EXPECT_EQ(fade->mIdleTimeMs, 100u);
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
    std::unique_ptr<ISlider> built(AttributeProbeSlider::CreateFromXML(node, "probe", nullptr, shared));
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

        auto fade = make(view, "autofade");
        auto* f = dynamic_cast<WithAutoFade*>(fade.get());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->mLastParamId, -1);
        EXPECT_EQ(f->mLastValue, std::numeric_limits<float>::infinity());
        EXPECT_EQ(f->GetFadeTimer(), nullptr);
    }
}

}  // namespace
}  // namespace SliderTest
