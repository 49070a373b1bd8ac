// The factory: elements to composed classes, names and messages.
#include "SliderTestSupport.h"
#include "jucekorvanelib/widgets/sliders/views/ImageSlider.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace SliderTest {
namespace {

// The element name or the "view" attribute picks the view. With type absent, empty or "slider",
// the combination name is "" in each of these cases.
TEST_F(SliderFixture, ElementsGiveViewAndCombination)
{
    struct Case
    {
        const char* xml;
        const char* view;
        const char* combo;
    };
    for (const Case& c : {Case{"<slider param=\"p0\"/>", "slider", ""},
                          Case{"<softknob param=\"p0\"/>", "softknob", ""},
                          Case{"<slider view=\"softknob\" param=\"p0\"/>", "softknob", ""},
                          Case{"<softknob type=\"slider\" param=\"p0\"/>", "softknob", ""},
                          Case{"<softknob type=\"\" param=\"p0\"/>", "softknob", ""}}) {
        std::unique_ptr<ISlider> slider;
        // An ASSERT leaves the test at once when the build throws. An EXPECT would go on and
        // dereference the empty pointer on the lines below.
        ASSERT_NO_THROW(slider = Build(c.xml)) << c.xml;
        EXPECT_EQ(slider->GetViewName(), c.view) << c.xml;
        EXPECT_EQ(slider->GetComboName(), c.combo) << c.xml;
        // Reads "type" back through the attribute table, as a caller that knows just the
        // attribute's name would. The written text is not kept: type="slider" reads back as "",
        // the same as no type. at() throws if no attribute "type" is registered.
        EXPECT_EQ(static_cast<std::string>(slider->GetAttributeDescriptions().descriptions.at("type").getter(*slider)),
                  "")
            << c.xml;
    }
}

// Without a type, an unknown view gives the short message. Once a type is written, the message
// names the pair, even when the view is the unknown half. A view left out is reported as 'slider',
// the element's own name.
TEST_F(SliderFixture, UnknownNamesGiveExactMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    for (const Case& c :
         {Case{"<slider view=\"knob\" param=\"p0\"/>", "ISlider: view unknown:'knob'"},
          Case{"<slider view=\"knob\" type=\"fader\" param=\"p0\"/>", "ISlider: slider unknown. view:'knob', type='fader'"},
          Case{"<slider type=\"Fader\" param=\"p0\"/>", "ISlider: slider unknown. view:'slider', type='Fader'"},
          Case{"<softknob type=\"randomfaderandtooltip\" param=\"p0\"/>",
               "ISlider: slider unknown. view:'softknob', type='randomfaderandtooltip'"},
          // The key of a view's own class has no XML factory.
          Case{"<softknob type=\"#plain\" param=\"p0\"/>", "ISlider: slider unknown. view:'softknob', type='#plain'"}}) {
        const std::string error = WidgetTest::ErrorOf([&] { Build(c.xml); });
        // rfind with start position 0 can match at the very beginning and nowhere else, so 0 means
        // "starts with". Text after the expected message is allowed; a message found further in
        // gives npos and fails.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(SliderFixture, CombinationNamesAreTheTable)
{
    const auto& names = GetSliderComboTypeNames();
    // An exact count, so adding or removing a combination fails here until the number is changed
    // with it.
    EXPECT_EQ(names.size(), 45u);
    // These spellings are what XML files have to write in "type", so correcting one in the table
    // would stop existing layouts from loading.
    for (const char* n : {"radomfaderandtooltip", "modfader", "doubleandmod", "doublemodfader", "mapped_sensitivity"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    EXPECT_EQ(GetSliderViewNames().size(), 9u);
}

// The direct call reports an unknown name by returning nullptr, where Build throws with a message.
// It hands back a raw pointer that the caller owns, hence the unique_ptr around the result.
TEST_F(SliderFixture, CreateSliderFromNames)
{
    ISliderAttribute a;
    std::unique_ptr<ISlider> plain(CreateSliderFromNames("softknob", "", "k", a, &generator, {0}));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(dynamic_cast<SoftKnob*>(plain.get()), nullptr);
    EXPECT_EQ(plain->GetComboName(), "");
    // Each half of the pair is tried alone: a known view with an unknown combination, then an
    // unknown view with the empty combination. Neither falls back to a plain slider.
    EXPECT_EQ(CreateSliderFromNames("softknob", "nothing", "k", a, &generator, {0}), nullptr);
    EXPECT_EQ(CreateSliderFromNames("knob", "", "k", a, &generator, {0}), nullptr);
}

// The element name gives the view; only "slider" reads a "view" attribute;
// an empty type and "slider" give the view's plain composer; the odd
// spellings are the type names and their plain spellings are not.
TEST_F(SliderFixture, DispatchByElementViewAndType)
{
    struct Case
    {
        const char* xml;
        const char* view;  // nullptr: the build fails
        const char* combo;
    };
    // The third case writes view="softbar" on a softknob element and still gets a softknob. The
    // modfader case names two parameters through child elements, told apart by their titles "main"
    // and "mod-amount", in place of the single param attribute.
    for (const Case& c :
         {Case{"<slider type=\"fader\" param=\"p0\" fader-size=\"8\"/>", "slider", "fader"},
          Case{"<slider view=\"softknob\" type=\"fader\" param=\"p0\" fader-size=\"8\"/>", "softknob", "fader"},
          Case{"<softknob view=\"softbar\" type=\"fader\" param=\"p0\" fader-size=\"8\"/>", "softknob", "fader"},
          Case{"<softbar param=\"p0\" fader-size=\"8\"/>", "softbar", ""},
          Case{"<softbar type=\"slider\" param=\"p0\" fader-size=\"8\"/>", "softbar", ""},
          Case{"<softbar type=\"radomfaderandtooltip\" param=\"p0\" fader-size=\"8\"/>", "softbar", "radomfaderandtooltip"},
          Case{"<softbar type=\"mapped_sensitivity\" param=\"p0\" fader-size=\"8\"/>", "softbar", "mapped_sensitivity"},
          Case{"<softbar type=\"modfader\" fader-size=\"8\"><multiple_params param=\"p0\" title=\"main\"/>"
               "<multiple_params param=\"p1\" title=\"mod-amount\"/></softbar>",
               "softbar", "modfader"},
          Case{"<softbar type=\"randomfaderandtooltip\" param=\"p0\" fader-size=\"8\"/>", nullptr, nullptr},
          Case{"<softbar type=\"modulationfader\" param=\"p0\" fader-size=\"8\"/>", nullptr, nullptr},
          Case{"<softbar type=\"Fader\" param=\"p0\" fader-size=\"8\"/>", nullptr, nullptr}}) {
        SCOPED_TRACE(c.xml);
        // A null view marks a case that has to fail. The expected text stops right after the
        // opening quote of the type, so one prefix serves the three wrong spellings.
        if (c.view == nullptr) {
            const std::string error = WidgetTest::ErrorOf([&] { Build(c.xml); });
            EXPECT_EQ(error.rfind("ISlider: slider unknown. view:'softbar', type='", 0), 0u) << error;
            // Nothing was built and the expected names are null, so the checks below must not run
            // for this case.
            continue;
        }
        std::unique_ptr<ISlider> slider;
        ASSERT_NO_THROW(slider = Build(c.xml));
        EXPECT_EQ(slider->GetViewName(), c.view);
        EXPECT_EQ(slider->GetComboName(), c.combo);
    }
}

// A slider without features duplicated by its own names is the view's own
// class, not a composer around it.
TEST_F(SliderFixture, DuplicatingAPlainSliderGivesTheViewClass)
{
    // Built from XML, this object reports the names "softknob" and "", which are exactly what the
    // copy is made from.
    const std::unique_ptr<ISlider> original = Build("<softknob param=\"p0\"/>");
    ISliderAttribute a;
    std::unique_ptr<ISlider> copy(
        CreateSliderFromNames(original->GetViewName(), original->GetComboName(), "k", a, &generator, {0}));
    ASSERT_NE(copy, nullptr);
    // typeid on a reference to a polymorphic object gives its run-time class, and it has to be
    // equal, not derived. A dynamic_cast would also accept a composer that inherits from SoftKnob
    // and so could not tell the two objects apart.
    const ISlider& copySlider = *copy;
    const ISlider& originalSlider = *original;
    EXPECT_EQ(typeid(copySlider), typeid(SoftKnob));
    EXPECT_NE(typeid(originalSlider), typeid(SoftKnob));
}

// "slider" and "softbar" can be built as views, yet this function answers false for them. The
// match is exact: other capitals, a trailing space, a plural or an empty text are refused.
TEST(SliderViewNames, OnlyTheViewElementNames)
{
    for (const char* name :
         {"softknob", "softimageknob", "slidingknob", "imageslider", "textslider", "imagetextslider", "curveslopeslider"})
        EXPECT_TRUE(IsSliderViewName(name)) << name;
    for (const char* name : {"slider", "softbar", "SoftKnob", "", "softknob ", "knob", "softknobs"})
        EXPECT_FALSE(IsSliderViewName(name)) << name;
}

// Every view is composed with every combination: each pair builds a slider
// that names its view and combination.
TEST_F(SliderFixture, EveryViewTakesEveryCombination)
{
    // One default attribute object serves all pairs. With 9 views and 45 combinations, 405 sliders
    // are built, each destroyed before the next.
    ISliderAttribute a;
    for (const std::string& view : GetSliderViewNames())
        for (const std::string& combo : GetSliderComboTypeNames()) {
            std::unique_ptr<ISlider> slider(CreateSliderFromNames(view, combo, "k", a, &generator, {0}));
            // Stops at the first pair without a class, because the next lines use the pointer. The
            // message names that pair.
            ASSERT_NE(slider, nullptr) << view << " " << combo;
            EXPECT_EQ(slider->GetViewName(), view);
            EXPECT_EQ(slider->GetComboName(), combo);
        }
}

TEST_F(SliderFixture, ImageSliderFrames)
{
    ISliderAttribute a;
    std::unique_ptr<ISlider> base(CreateSliderFromNames("imageslider", "", "strip", a, &generator, {0}));
    auto* slider = dynamic_cast<ImageSlider*>(base.get());
    ASSERT_NE(slider, nullptr);
    // The frame count is set by hand, so the frame arithmetic is tested without depending on a
    // picture.
    slider->mFrameCount = 4;
    // With 4 frames each covers a quarter of the range, counted from 1: 0.24 * 4 = 0.96 is still
    // frame 1, and 0.25 * 4 = 1 starts frame 2. The value 1 would give 5 and is held at 4.
    const std::pair<float, int> cases[] = {{0.0f, 1}, {0.24f, 1}, {0.25f, 2}, {0.99f, 4}, {1.0f, 4}};
    for (const auto& [value, frame] : cases) {
        P(0).value = value;
        EXPECT_EQ(slider->ComputeFrame(), frame) << value;
    }
    // Reversed, the top value shows the first frame. The flag is cleared again afterwards because
    // the same slider is used for the rest of the test.
    slider->mReverse = true;
    P(0).value = 1.0f;
    EXPECT_EQ(slider->ComputeFrame(), 1);
    slider->mReverse = false;
    // A 64-frame strip: the first frame up to just below 1/64, the last at 1.
    slider->mFrameCount = 64;
    // 1/64 - 0.0001 times 64 is about 0.994, just short of the second frame.
    for (const auto& [value, frame] : {std::pair<float, int>{0.0f, 1}, {1.0f / 64.0f - 1e-4f, 1}, {1.0f, 64}}) {
        P(0).value = value;
        EXPECT_EQ(slider->ComputeFrame(), frame) << value;
    }
    // The table 0, 0.5, 1 is the linear relation.
    slider->mFrameCount = 4;
    // The table's entries are spread evenly over the value range and read with interpolation, so
    // this one must repeat the results of the run without a table.
    slider->mMappingTable.emplace(std::vector<float>{0.0f, 0.5f, 1.0f});
    for (const auto& [value, frame] : cases) {
        P(0).value = value;
        EXPECT_EQ(slider->ComputeFrame(), frame) << "table " << value;
    }
    // Mapping table 0, 0.9, 1 with 2 frames.
    slider->mFrameCount = 2;
    // Replaces the earlier table. 0.27 lies 0.54 of the way to the middle entry: 0.54 * 0.9 =
    // 0.486, below half, so frame 1. 0.3 gives 0.6 * 0.9 = 0.54 and frame 2; without the table it
    // would still be frame 1.
    slider->mMappingTable.emplace(std::vector<float>{0.0f, 0.9f, 1.0f});
    P(0).value = 0.27f;
    EXPECT_EQ(slider->ComputeFrame(), 1);
    P(0).value = 0.3f;
    EXPECT_EQ(slider->ComputeFrame(), 2);
    // Values outside 0..1 are clamped before the table is read.
    P(0).value = 1.7f;
    // The table is still set here: 1.7 is read as 1 and gives the last frame, and -0.5 below is
    // read as 0 and gives the first.
    EXPECT_EQ(slider->ComputeFrame(), 2);
    P(0).value = -0.5f;
    EXPECT_EQ(slider->ComputeFrame(), 1);
}

}  // namespace
}  // namespace SliderTest
