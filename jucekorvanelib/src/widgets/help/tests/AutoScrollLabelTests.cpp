// The scrolling label: its attributes as the builder reads them, the measure
// of its text, and the scroll driven tick by tick on the ActionClock: the
// rest, one pixel per tick, the rest at the end, the way back, and the jump
// back to the start when the mouse leaves.
#include <cmath>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/help/AutoScrollLabel.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using Korvane::JuceKorvaneLib::AutoScrollLabel;
using Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock;

class AutoScrollLabelTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        ActionClock::SetSource([this] { return nowNs; });
    }
    void TearDown() override
    {
        ActionClock::Reset();
        BuilderFixture::TearDown();
    }
    AutoScrollLabel* BuildLabel(const std::string& attributes, int width = 60)
    {
        const std::string text = "<rootnode><components><autoscroll-label title='label' w='" + std::to_string(width) +
                                 "' h='16' text='A rather long description of the sound' text-color='ff202020' " + attributes +
                                 "/></components></rootnode>";
        if (!Build(text))
        {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        return dynamic_cast<AutoScrollLabel*>(Comp("label"));
    }
    // One due tick: the clock moves by the period and the timer fires.
    void Tick(AutoScrollLabel& label)
    {
        nowNs += static_cast<int64_t>(label.GetScrollPeriod()) * 1000000;
        label.timerCallback();
    }

    int64_t nowNs = 1'000'000'000;
};

TEST_F(AutoScrollLabelTest, AttributesOutOfRangeKeepTheirDefaultsWithAWarning)
{
    struct Case
    {
        const char* attributes;
        float period, delay;
        bool reverse;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"", 60.0f, 500.0f, true, ""},
        {"scroll-period='10' scroll-delay='0' reverse-scroll='false'", 10.0f, 0.0f, false, ""},
        {"scroll-period='1000' scroll-delay='2000'", 1000.0f, 2000.0f, true, ""},
        {"scroll-period='9'", 60.0f, 500.0f, true,
         "Scroll Period for component : label is out of range. Using default value of 60"},
        {"scroll-period='1001'", 60.0f, 500.0f, true,
         "Scroll Period for component : label is out of range. Using default value of 60"},
        {"scroll-delay='-1'", 60.0f, 500.0f, true,
         "Scroll Delay for component : label is out of range. Using default value of 500"},
        {"scroll-delay='2001'", 60.0f, 500.0f, true,
         "Scroll Delay for component : label is out of range. Using default value of 500"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        WidgetTest::LogCapture log({"GUI"});
        NewBuilder();
        AutoScrollLabel* label = BuildLabel(c.attributes);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetScrollPeriod(), c.period);
        EXPECT_EQ(label->GetScrollDelay(), c.delay);
        EXPECT_EQ(label->GetReverseScroll(), c.reverse);
        if (*c.warning != '\0')
            EXPECT_TRUE(log.Contains(c.warning));
        else
            EXPECT_FALSE(log.Contains("out of range"));
    }
}

TEST_F(AutoScrollLabelTest, TheTextOverflowsWhenItsPaddedWidthExceedsTheWidget)
{
    AutoScrollLabel* label = BuildLabel("");
    ASSERT_NE(label, nullptr);
    const juce::Font font = label->GetTextDrawable().GetFont();
    for (const std::string text : {"Hi", "A rather long description of the sound"})
    {
        SCOPED_TRACE(text);
        label->SetText(text);
        const float padded = font.getStringWidthFloat(" " + juce::String(text) + " ");
        EXPECT_FLOAT_EQ(label->GetTextWidth(), padded);
        EXPECT_EQ(label->Overflows(), padded > 60.0f);
    }
    // A short text does not scroll on entry.
    label->SetText("Hi");
    label->mouseEnter(WidgetTest::MouseAt(*label, 5, 5));
    EXPECT_FALSE(label->IsTicking());
    label->mouseExit(WidgetTest::MouseAt(*label, 5, 5));
    // Widening re-measures.
    label->SetText("A rather long description of the sound");
    ASSERT_TRUE(label->Overflows());
    label->setSize(2000, 16);
    label->UpdateChildrenBounds();
    EXPECT_FALSE(label->Overflows());
}

TEST_F(AutoScrollLabelTest, TheTextRestsMovesOnePixelPerTickRestsAndComesBack)
{
    for (const bool reverse : {true, false})
    {
        SCOPED_TRACE(reverse ? "reverse" : "once");
        NewBuilder();
        AutoScrollLabel* label = BuildLabel(reverse ? "" : "reverse-scroll='false'");
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->Overflows());
        label->mouseEnter(WidgetTest::MouseAt(*label, 5, 5));
        ASSERT_TRUE(label->IsTicking());
        EXPECT_EQ(label->GetTickPeriodMs(), 60);
        const float distance = label->GetScrollDistance();
        EXPECT_FLOAT_EQ(distance, 60.0f - label->GetTextWidth());

        // A tick that is not due yet moves nothing.
        label->timerCallback();
        EXPECT_EQ(label->GetOffset(), 0.0f);

        std::vector<float> offsets;
        const int passTicks = static_cast<int>(std::ceil(-distance));
        // Long enough for the pass, the rest at the end and the way back.
        for (int i = 0; i < 2 * passTicks + 20; ++i)
        {
            Tick(*label);
            offsets.push_back(label->GetOffset());
        }
        // The rest: 500 ms, nine ticks of 60 ms at offset 0.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(offsets[static_cast<std::size_t>(i)], 0.0f) << i;
        // Then one pixel per tick until the end.
        const int lastMoving = static_cast<int>(std::floor(-distance + 500.0f / 60.0f));
        for (int i = 10; i <= lastMoving; ++i)
            EXPECT_NEAR(offsets[static_cast<std::size_t>(i)] - offsets[static_cast<std::size_t>(i) - 1], -1.0f, 1e-3f)
                << i;
        const auto atEnd = [&](float o) { return std::abs(o - distance) < 1e-3f; };
        const std::size_t end = static_cast<std::size_t>(9 + passTicks);
        EXPECT_TRUE(atEnd(offsets[end])) << offsets[end];
        // The text drawable follows: at the offset, its right edge on the
        // widget's.
        const auto bounds = label->GetTextDrawable().GetLocalBounds();
        EXPECT_FLOAT_EQ(bounds.getX(), label->GetOffset());
        EXPECT_FLOAT_EQ(bounds.getRight(), 60.0f);
        if (reverse)
        {
            EXPECT_EQ(offsets.back(), 0.0f);  // came back and rests at the start
            EXPECT_TRUE(atEnd(offsets[end + 4]));  // the rest at the end
        }
        else
        {
            EXPECT_TRUE(atEnd(offsets.back()));  // stays at the end
        }

        // Leaving: back at the start, the timer stopped.
        label->mouseExit(WidgetTest::MouseAt(*label, 5, 5));
        EXPECT_FALSE(label->IsTicking());
        EXPECT_EQ(label->GetOffset(), 0.0f);
        EXPECT_FLOAT_EQ(label->GetTextDrawable().GetLocalBounds().getX(), 0.0f);
        // Entering again starts from the rest.
        label->mouseEnter(WidgetTest::MouseAt(*label, 5, 5));
        Tick(*label);
        EXPECT_EQ(label->GetOffset(), 0.0f);
        if (reverse)
        {
            for (int i = 0; i < 9 + passTicks / 2; ++i)
                Tick(*label);
            Korvane::TestSupport::PaintAndSave(*label, "widgets/autoscroll_label_midway.png");
        }
        label->mouseExit(WidgetTest::MouseAt(*label, 5, 5));
    }
}

}  // namespace
}  // namespace BuilderTest
