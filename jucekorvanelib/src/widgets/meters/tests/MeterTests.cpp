// The meters: the meter curve as a table; the ballistics of the image-strip
// meter and of the meter family ticked on the action clock; the peak text;
// the clip light and the peak display's resets; the circular bands' curve;
// the voice modulator's lights; the live clock's angles; built from XML over
// the slider tests' recording controllers and by the real builder, painted
// into images (kept as artefacts).
#include <cmath>
#include <cstdlib>
#include <memory>

#include "BuilderTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/meters/CircularBandsViewer.h"
#include "jucekorvanelib/widgets/meters/IVuMeter.h"
#include "jucekorvanelib/widgets/meters/LiveClock.h"
#include "jucekorvanelib/widgets/meters/MeterRegistration.h"
#include "jucekorvanelib/widgets/meters/VoiceModulator.h"
#include "jucekorvanelib/widgets/meters/VuMeter.h"
#include "testsupport/Artefacts.h"

namespace MeterTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using Korvane::MappingTools::MappingHolder;
using Korvane::TestSupport::PaintAndSave;
using WidgetTest::ErrorOf;

class MeterFixture : public SliderTest::SliderFixture
{
protected:
    void SetUp() override
    {
        SliderTest::SliderFixture::SetUp();
        DeclarativeUI::ActionClock::SetSource([this] { return now; });
    }
    void TearDown() override { DeclarativeUI::ActionClock::Reset(); }
    // Moves the clock on by one period of the timer and lets it tick.
    void Tick(DeclarativeUI::ClockedTimer& timer)
    {
        now += int64_t{timer.GetTickPeriodMs()} * 1000000;
        timer.timerCallback();
    }
    void Set(DeclarativeUI::IViewControlled& view, int id, float value)
    {
        P(id).value = value;
        view.UpdateViewFromModel(id);
    }
    template <class T>
    std::unique_ptr<T> Make(T* (*create)(const XmlNode*, const std::string&, DeclarativeUI::SShared&),
                            const std::string& xml, int w = 20, int h = 100)
    {
        // The position every component needs, in front of the element's own attributes.
        std::string placed = xml;
        placed.insert(placed.find_first_of(" />", 1),
                      " x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\"");
        const XmlNode* node = nodes.Node(placed);
        std::unique_ptr<T> made(create(node, "m", shared));
        // The look the builder reads for every component ("fg-color", ...).
        DeclarativeUI::SmartComponent::GetSmartComponentAttribute(node, made.get(), shared);
        made->setBounds(0, 0, w, h);
        made->UpdateChildrenBounds();
        made->UpdateAfterChildrenLoading();
        return made;
    }
    int64_t now = 1'000'000'000;
};

TEST(MeterCurveTable, DecibelsToMeterPositions)
{
    const std::pair<float, float> cases[] = {{-70, 0.0f}, {-60, 0.05f}, {-50, 0.075f}, {-40, 0.15f}, {-30, 0.3f},
                                             {-20, 0.5f}, {-10, 0.75f}, {0, 1.0f},       {6, 1.15f}};
    for (const auto& [db, position] : cases)
        EXPECT_NEAR(MeterCurve(std::pow(10.0f, db / 20.0f)), position, 1e-4f) << db;
    EXPECT_EQ(MeterCurve(0.0003f), 0.0f);
    EXPECT_EQ(MeterCurve(0.0f), 0.0f);
    EXPECT_EQ(MeterCurve(-1.0f), 0.0f);
}

// An instant rise, then a linear fall to zero over "time-to-zero".
TEST_F(MeterFixture, TheImageStripMeterFallsToZeroInTimeToZero)
{
    struct Case
    {
        const char* time;
        std::vector<float> levels;  // after each tick
    };
    const Case cases[] = {{"400", {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f, 0.0f}},
                          {"30", {0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        P(0).value = 0.0f;
        auto meter = Make<VuMeter>(&VuMeter::Create, std::string("<vumeter param=\"p0\" time-to-zero=\"") + c.time + "\"/>");
        ASSERT_EQ(meter->GetTickPeriodMs(), 40);
        Set(*meter, 0, 1.0f);
        EXPECT_FLOAT_EQ(meter->GetLevel(), 1.0f);
        P(0).value = 0.0f;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            Tick(*meter);
            EXPECT_NEAR(meter->GetLevel(), c.levels[i], 1e-5f) << i;
        }
    }
}

// Silence at the floor slows the timer to a check of the parameter; a level
// shows at the next check, or at once when the parameter notifies it, and
// brings the full rate back for the fall.
TEST_F(MeterFixture, AMeterAtRestOnlyChecksItsParameterUntilALevelArrives)
{
    for (const char* peak : {"0", "1"}) {
        SCOPED_TRACE(peak);
        P(0).value = 0.0f;
        auto meter = Make<VuMeter>(&VuMeter::Create, std::string("<vumeter param=\"p0\" show-peak=\"") + peak + "\"/>");
        Set(*meter, 0, 0.5f);
        Set(*meter, 0, 0.0f);
        for (int i = 0; i < 300 && !meter->IsResting(); ++i)
            Tick(*meter);
        ASSERT_TRUE(meter->IsResting());
        EXPECT_LT(meter->GetLevel(), 1e-3f);
        EXPECT_LT(meter->GetPeak(), 1e-3f);
        EXPECT_EQ(meter->GetTickPeriodMs(), VuMeter::kRestCheckMs);
        Tick(*meter);
        EXPECT_TRUE(meter->IsResting()) << "silence keeps it resting";

        // A level written without a notification: the next check shows it.
        P(0).value = 0.25f;
        Tick(*meter);
        EXPECT_GT(meter->GetLevel(), 0.0f);
        EXPECT_FALSE(meter->IsResting());
        EXPECT_EQ(meter->GetTickPeriodMs(), VuMeter::kTickMs);

        // Back to rest, then a notified level shows before any tick.
        P(0).value = 0.0f;
        for (int i = 0; i < 300 && !meter->IsResting(); ++i)
            Tick(*meter);
        ASSERT_TRUE(meter->IsResting());
        Set(*meter, 0, 1.0f);
        EXPECT_FLOAT_EQ(meter->GetLevel(), 1.0f);
        EXPECT_EQ(meter->GetTickPeriodMs(), VuMeter::kTickMs);
    }
}

TEST_F(MeterFixture, TheImageStripMeterShowsMinusTwentyDecibelsAtHalfHeightAndFrameSixAtPointFiveFive)
{
    auto meter = Make<VuMeter>(&VuMeter::Create, "<vumeter param=\"p0\" fg-color=\"ff40ff40\"/>", 20, 100);
    Set(*meter, 0, 0.1f);
    // Half of the height, to the rounding of log10(0.1f).
    EXPECT_EQ(meter->BarRectangle().getBottom(), 100);
    EXPECT_NEAR(meter->BarRectangle().getHeight(), 50, 1);
    const juce::Image image = PaintAndSave(*meter, "widgets/vumeter_minus20dB.png");
    EXPECT_EQ(image.getPixelAt(10, 75).getGreen(), 0xff);
    EXPECT_EQ(image.getPixelAt(10, 25).getAlpha(), 0);
    P(2).value = 0.0f;
    auto quiet = Make<VuMeter>(&VuMeter::Create, "<vumeter param=\"p2\"/>", 20, 100);
    Set(*quiet, 2, 0.0003f);
    EXPECT_TRUE(quiet->BarRectangle().isEmpty());

    // A strip of ten frames on the parameter's own linear mapping.
    P(1).mapping = std::make_unique<MappingHolder>(0.0f, 1.0f, 1, 0.0f);
    auto strip = Make<VuMeter>(&VuMeter::Create, "<vumeter param=\"p1\" image-nb=\"10\" use-param-mapping=\"1\"/>");
    Set(*strip, 1, 0.55f);
    // The frame follows the level at the next tick.
    Tick(*strip);
    EXPECT_EQ(strip->GetImageIndex(), 6);
    EXPECT_EQ(strip->BarRectangle(), strip->getLocalBounds());
}

// A meter read from its timer while its window shows it; once it has left
// the window (its editor closed, the parameters it reads about to go) the
// timer stops and a late tick reads nothing, until it is on screen again.
TEST_F(MeterFixture, TheImageStripMeterReadsItsParameterOnlyWhileItsWindowShowsIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "the window tests need an X display: run them under xvfb-run";
    P(0).value = 0.0f;
    auto meter = Make<VuMeter>(&VuMeter::Create, "<vumeter param=\"p0\" time-to-zero=\"400\"/>");
    juce::Component window, editor;
    window.setBounds(0, 0, 40, 120);
    editor.setBounds(0, 0, 40, 120);
    editor.addAndMakeVisible(meter.get());
    // Moves the parameter without telling the meter: only a tick that reads
    // it sees the new value.
    const auto levelAfterTickAt = [&](float value) {
        P(0).value = value;
        now += 40 * 1000000;
        meter->timerCallback();
        return meter->GetLevel();
    };

    window.addToDesktop(0);
    window.setVisible(true);
    window.addAndMakeVisible(editor);
    ASSERT_TRUE(meter->isShowing());
    EXPECT_TRUE(meter->HasBeenShown());
    EXPECT_TRUE(meter->IsTicking());
    EXPECT_FLOAT_EQ(levelAfterTickAt(1.0f), 1.0f);

    // The editor taken out of its window, as a host closing it does.
    window.removeChildComponent(&editor);
    EXPECT_FALSE(meter->IsTicking()) << "the meter ticks on with its window gone";
    EXPECT_FLOAT_EQ(levelAfterTickAt(0.0f), 1.0f) << "a late tick read the parameter";

    // Shown again; then hidden inside the window: no reading either.
    window.addAndMakeVisible(editor);
    ASSERT_TRUE(meter->IsTicking());
    EXPECT_LT(levelAfterTickAt(0.0f), 1.0f) << "the meter shown again does not read";
    const float level = meter->GetLevel();
    meter->setVisible(false);
    EXPECT_FALSE(meter->IsTicking());
    meter->setVisible(true);
    EXPECT_TRUE(meter->IsTicking());

    // The window gone from the desktop with no word to the meter: its next
    // tick stops it without reading.
    window.removeFromDesktop();
    P(0).value = 1.0f;
    now += 40 * 1000000;
    meter->timerCallback();
    EXPECT_FALSE(meter->IsTicking());
    EXPECT_LE(meter->GetLevel(), level) << "a tick off screen read the parameter";
    window.removeChildComponent(&editor);
    editor.removeChildComponent(meter.get());
}

TEST(PeakSlices, FramesFromTheLastDownOverlappingTheNext)
{
    // Frames 1 .. 3 of a strip of N = 4, along the meter 10, 20 and 30 pixels,
    // overlapping by 2: frame 3 at 0, frame 2 at 28, frame 1 at 46, of 56.
    const auto slices = MakePeakSlices({0, 10, 20, 30}, 4, 2);
    ASSERT_EQ(slices.size(), 3u);
    const int frames[] = {3, 2, 1};
    const float offsets[] = {0.0f, 28.0f, 46.0f}, sizes[] = {30.0f, 20.0f, 10.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slices[i].frame, frames[i]) << i;
        EXPECT_FLOAT_EQ(slices[i].offset, offsets[i] / 56.0f) << i;
        EXPECT_FLOAT_EQ(slices[i].size, sizes[i] / 56.0f) << i;
    }
    EXPECT_TRUE(MakePeakSlices({0}, 1, 0).empty());
    // Frames of no size: no division by zero.
    const auto empty = MakePeakSlices({0, 0, 0}, 3, 0);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1].offset, 0.0f);
}

TEST_F(MeterFixture, TheImageStripMeterPeakHoldsThenFallsToTheLevel)
{
    auto meter = Make<VuMeter>(&VuMeter::Create,
                               "<vumeter param=\"p0\" show-peak=\"1\" time-show-peak=\"400\" time-to-zero=\"400\" "
                               "go-back-to-zero=\"0\"/>");
    Set(*meter, 0, std::pow(10.0f, -0.4f));  // position 0.8
    EXPECT_NEAR(meter->GetPeak(), 0.8f, 1e-4f);
    P(0).value = 0.0f;
    meter->UpdateViewFromModel(0);
    std::vector<float> peaks;
    for (int i = 0; i < 22; ++i) {
        Tick(*meter);
        peaks.push_back(meter->GetPeak());
    }
    // Held for the ten ticks of "time-show-peak", then down to the level.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(peaks[static_cast<std::size_t>(i)], 0.8f, 1e-4f) << i;
    EXPECT_LT(peaks[12], 0.8f);
    EXPECT_NEAR(peaks.back(), 0.0f, 1e-4f);
    for (std::size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LE(peaks[i], peaks[i - 1] + 1e-6f) << i;
}

// The family's release, peak hold, peak release and infinite peak.
TEST_F(MeterFixture, TheMeterFamilyReleasesAndHoldsItsPeak)
{
    auto meter = Make<SoftVuMeter>(&SoftVuMeter::Create,
                                   "<softvumeter param=\"p0\" vu-mapping=\"param\" release-time=\"400\" "
                                   "peak-hold-time=\"400\" peak-release-time=\"800\" peak-cursor-size=\"2\"/>");
    ASSERT_TRUE(meter->ShowsPeak());
    Set(*meter, 0, 1.0f);
    Tick(*meter);
    EXPECT_FLOAT_EQ(meter->GetLevel(), 1.0f);
    Set(*meter, 0, 0.0f);
    std::vector<float> levels, peaks;
    for (int i = 0; i < 31; ++i) {
        Tick(*meter);
        levels.push_back(meter->GetLevel());
        peaks.push_back(meter->GetPeak());
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(levels[static_cast<std::size_t>(i)], 0.9f - 0.1f * static_cast<float>(i), 1e-5f) << i;
    EXPECT_EQ(levels[9], 0.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(peaks[static_cast<std::size_t>(i)], 1.0f) << i;
    for (int i = 10; i < 30; ++i)
        EXPECT_NEAR(peaks[static_cast<std::size_t>(i)], 1.0f - 0.05f * static_cast<float>(i - 9), 1e-5f) << i;
    EXPECT_EQ(peaks[30], 0.0f);

    // "release-time" 0 follows the parameter at once.
    auto instant = Make<SoftVuMeter>(&SoftVuMeter::Create, "<softvumeter param=\"p1\" vu-mapping=\"param\" release-time=\"0\"/>");
    Set(*instant, 1, 0.7f);
    EXPECT_FLOAT_EQ(instant->GetLevel(), 0.7f);
    Set(*instant, 1, 0.2f);
    EXPECT_FLOAT_EQ(instant->GetLevel(), 0.2f);

    auto infinite = Make<SoftVuMeter>(&SoftVuMeter::Create,
                                      "<softvumeter param=\"p2\" vu-mapping=\"param\" infinite-peak=\"1\" "
                                      "peak-cursor-size=\"2\"/>");
    Set(*infinite, 2, 0.6f);
    Tick(*infinite);
    Set(*infinite, 2, 0.1f);
    for (int i = 0; i < 50; ++i)
        Tick(*infinite);
    EXPECT_FLOAT_EQ(infinite->GetPeak(), 0.6f);
    Set(*infinite, 2, 0.9f);
    Tick(*infinite);
    EXPECT_FLOAT_EQ(infinite->GetPeak(), 0.9f);
}

TEST_F(MeterFixture, TheImageMeterOfTheFamilyShowsTheFrameOfItsLevel)
{
    P(3).value = 0.0f;
    auto meter = Make<ImageVuMeter>(&ImageVuMeter::Create,
                                    "<imagevumeter param=\"p3\" vu-mapping=\"param\" image-nb=\"10\" release-time=\"400\"/>");
    // The frame follows the level as it rises at once and falls by 0.1 a tick.
    Set(*meter, 3, 0.55f);
    Tick(*meter);
    EXPECT_EQ(meter->GetImageIndex(), 6);
    P(3).value = 0.0f;
    meter->UpdateViewFromModel(3);
    const int frames[] = {5, 4, 3, 2, 1, 1};
    for (const int frame : frames) {
        Tick(*meter);
        EXPECT_EQ(meter->GetImageIndex(), frame) << meter->GetLevel();
    }
    PaintAndSave(*meter, "widgets/imagevumeter_plain.png");
}

TEST_F(MeterFixture, AnUnknownMappingIsRefused)
{
    // the words are compared exactly: "PPM" is not "ppm"
    for (const std::string word : {"linear", "PPM"}) {
        SCOPED_TRACE(word);
        const std::string error = ErrorOf([&] {
            std::unique_ptr<SoftVuMeter>(SoftVuMeter::Create(
                nodes.Node("<softvumeter param=\"p0\" vu-mapping=\"" + word + "\"/>"), "meter", shared));
        });
        EXPECT_NE(error.find("is not a valid vu-meter mapping."), std::string::npos) << error;
        EXPECT_NE(error.find("meter"), std::string::npos) << error;
    }
}

TEST(PeakText, ClipMinusInfAndDecibels)
{
    const std::pair<float, std::string> cases[] = {
        {1.0f, "CLIP"}, {0.0f, "-inf"}, {0.5f, "-6.0 dB\n"}, {0.1f, "-20.0 dB\n"}, {0.999f, "-0.0 dB\n"}};
    for (const auto& [peak, text] : cases)
        EXPECT_EQ(VuMeterPeakDisplay::PeakText(peak, true), text) << peak;
    EXPECT_EQ(VuMeterPeakDisplay::PeakText(0.5f, false), "-6.0\n");
}

TEST_F(MeterFixture, ThePeakDisplayShowsTheLargestLevelAfterItsResetTime)
{
    auto display = Make<VuMeterPeakDisplay>(&VuMeterPeakDisplay::Create,
                                            "<vumeterpeak><multiple_params param=\"p0\"/><multiple_params param=\"p1\"/>"
                                            "</vumeterpeak>", 80, 20);
    Set(*display, 1, 0.5f);
    ASSERT_EQ(display->GetTickPeriodMs(), 1500);
    P(0).value = 0.25f;
    Tick(*display);
    EXPECT_FLOAT_EQ(display->GetPeakValue(), 0.5f);
    EXPECT_EQ(display->GetText(), "-6.0 dB\n");
    EXPECT_FALSE(display->IsTicking());
    Set(*display, 0, 1.0f);
    EXPECT_EQ(display->GetText(), "CLIP");
}

TEST_F(MeterFixture, TheClipLightGoesOnAtFullScaleAndOffAfterItsResetTime)
{
    auto clip = Make<VuMeterClip>(&VuMeterClip::Create, "<vumeterclip param=\"p0\" reset-time=\"500\"/>", 20, 20);
    Set(*clip, 0, 0.5f);
    EXPECT_FALSE(clip->IsClipped());
    Set(*clip, 0, 1.0f);
    EXPECT_TRUE(clip->IsClipped());
    EXPECT_TRUE(clip->GetToggleState());
    EXPECT_FALSE(clip->IsTicking());
    Set(*clip, 0, 0.2f);
    ASSERT_EQ(clip->GetTickPeriodMs(), 500);
    Tick(*clip);
    EXPECT_FALSE(clip->IsClipped());
    EXPECT_FALSE(clip->GetToggleState());
    // The slot resets it too.
    Set(*clip, 0, 1.0f);
    ASSERT_TRUE(clip->Invoke<void()>("ResetClip"));
    EXPECT_FALSE(clip->IsClipped());

    // A light inside a glow margin of a quarter on each side.
    auto glowing = Make<VuMeterClip>(&VuMeterClip::Create,
                                     "<vumeterclip param=\"p1\" bg-color=\"ffff0000\" glow-margin-vertical=\"0.25\"/>",
                                     40, 20);
    const juce::Image image = PaintAndSave(*glowing, "widgets/vumeterclip_glow.png");
    EXPECT_EQ(image.getPixelAt(20, 10).getRed(), 0xff);
    EXPECT_EQ(image.getPixelAt(4, 10).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(36, 10).getAlpha(), 0);
}

// The reset mode is the step index of its four-valued parameter,
// clamp(int(4 x value), 0, 3), also for host values between the steps.
TEST_F(MeterFixture, TheClipLightAndThePeakDisplayTakeTheResetModesStepIndex)
{
    P(1).nbValues = 4;
    struct Case
    {
        float value;
        int resetMs;  // 0: no timed reset
    };
    const Case cases[] = {{0.0f, 200}, {0.2f, 200}, {0.3f, 0}, {1.0f / 3.0f, 0}, {0.5f, 1500},
                          {2.0f / 3.0f, 1500}, {0.7f, 1500}, {0.8f, 3000}, {1.0f, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        VuMeterClip clip("clip", &generator, {0, 1}, 0, 1);
        Set(clip, 1, c.value);
        EXPECT_EQ(clip.GetResetTime(), c.resetMs);
        EXPECT_EQ(clip.IsAutoReset(), c.resetMs > 0);

        // The peak display has no timed reset in modes 0 and 1.
        VuMeterPeakDisplay display("peak", &generator, {0}, 1);
        Set(display, 1, c.value);
        Set(display, 0, 0.5f);
        const int displayMs = c.resetMs == 200 ? 0 : c.resetMs;
        EXPECT_EQ(display.IsAutoReset(), displayMs > 0);
        EXPECT_EQ(display.GetTickPeriodMs(), displayMs);
    }
}

TEST_F(MeterFixture, ASoftMeterIsPaintedInItsZones)
{
    auto meter = Make<SoftVuMeter>(&SoftVuMeter::Create,
                                   "<softvumeter param=\"p0\" fg-color=\"ff20c020\" bg-color=\"ff202020\" "
                                   "peak-cursor-size=\"3\" separation-thickness=\"2\">"
                                   "<optionalcolor color=\"ffe0e020\" threshold=\"-12\"/>"
                                   "<optionalcolor color=\"ffe02020\" threshold=\"-3\"/></softvumeter>",
                                   24, 160);
    ASSERT_EQ(meter->GetZones().size(), 2u);
    EXPECT_NEAR(meter->GetZones()[0].threshold, MeterCurve(std::pow(10.0f, -0.6f)), 1e-5f);
    Set(*meter, 0, 0.9f);
    Tick(*meter);
    const juce::Image image = PaintAndSave(*meter, "widgets/softvumeter.png");
    const float V = meter->GetLevel();
    // green at the bottom, yellow above -12 dB, red in the top zone, the
    // background above the level
    EXPECT_EQ(image.getPixelAt(12, 155).getARGB(), 0xff20c020u);
    const int yellow = static_cast<int>(160 * (1.0f - (meter->GetZones()[0].threshold + meter->GetZones()[1].threshold) / 2));
    EXPECT_EQ(image.getPixelAt(12, yellow).getARGB(), 0xffe0e020u);
    EXPECT_EQ(image.getPixelAt(12, static_cast<int>(160 * (1.0f - V)) + 3).getARGB(), 0xffe02020u);
    EXPECT_EQ(image.getPixelAt(12, 2).getARGB(), 0xff202020u);
}

// The zone slots move a threshold given as a meter position or in dB (the
// clipping zone after the others); the foreground's gradient switch fades the
// base zone to the background colour; with a backlight the peak cursor is
// lighter in its middle than at its sides.
TEST_F(MeterFixture, ASoftMeterMovesItsZonesBySlotAndShadesItsBaseAndPeak)
{
    auto meter = Make<SoftVuMeter>(&SoftVuMeter::Create,
                                   "<softvumeter param=\"p0\" vu-mapping=\"param\" fg-color=\"ff20c020\" "
                                   "fg-gradient=\"1\" bg-color=\"ff000080\" peak-cursor-size=\"8\">"
                                   "<optionalcolor color=\"ffe0e020\" threshold=\"0.8\"/>"
                                   "<optionalclippingcolor color=\"ffff0000\" threshold=\"1\"/></softvumeter>",
                                   24, 160);
    ASSERT_EQ(meter->GetZones().size(), 1u);
    auto slot = [&](const char* name) {
        DeclarativeUI::SignalSlotEntry entry;
        EXPECT_TRUE(meter->GetSlot(name, entry)) << name;
        return boost::any_cast<std::function<void(int, float)>>(entry.mValue);
    };
    slot("SetOptionalColorThreshold")(0, 0.5f);
    EXPECT_FLOAT_EQ(meter->GetZones()[0].threshold, 0.5f);
    slot("SetOptionalColorThresholdDB")(1, 0.75f);
    ASSERT_NE(meter->GetClippingZone(), nullptr);
    EXPECT_FLOAT_EQ(meter->GetClippingZone()->threshold, 0.75f);
    slot("SetOptionalColorThreshold")(2, 0.1f);  // no such zone
    EXPECT_FLOAT_EQ(meter->GetZones()[0].threshold, 0.5f);

    // Level 0.6, the peak held above it at 0.7, under the clipping threshold.
    auto hold = [&](SoftVuMeter& m) {
        Set(m, 0, 0.7f);
        Tick(m);
        Set(m, 0, 0.6f);
        Tick(m);
        ASSERT_GT(m.GetPeak(), m.GetLevel());
    };
    hold(*meter);
    const juce::Image image = PaintAndSave(*meter, "widgets/softvumeter_shaded.png");
    // Base zone 0 .. 0.5 (y 80 .. 160): green at its top, the background at the bottom.
    const juce::Colour top = image.getPixelAt(12, 81), bottom = image.getPixelAt(12, 159);
    EXPECT_GT(top.getGreen(), 0xb0);
    EXPECT_LT(bottom.getGreen(), 0x10);
    EXPECT_GT(bottom.getBlue(), 0x70);
    // Zone 0 from the slot's threshold: yellow at 0.55 (y 72).
    EXPECT_EQ(image.getPixelAt(12, 72).getARGB(), 0xffe0e020u);
    const int y = static_cast<int>(160 * (1.0f - meter->GetPeak()));
    EXPECT_EQ(image.getPixelAt(12, y).getARGB(), 0xffe0e020u);

    // With a backlight the peak cursor in the zone's yellow is lightened in its middle.
    auto lit = Make<SoftVuMeter>(&SoftVuMeter::Create,
                                 "<softvumeter param=\"p0\" vu-mapping=\"param\" bg-color=\"ff000080\" "
                                 "peak-cursor-size=\"8\" backlight=\"3\">"
                                 "<optionalcolor color=\"ffe0e020\" threshold=\"0.5\"/></softvumeter>",
                                 24, 160);
    hold(*lit);
    const juce::Image litImage = PaintAndSave(*lit, "widgets/softvumeter_backlight.png");
    const juce::Colour side = litImage.getPixelAt(0, y), middle = litImage.getPixelAt(12, y);
    EXPECT_NEAR(side.getRed(), 0xe0, 16);
    EXPECT_NEAR(side.getBlue(), 0x20, 16);
    // 255 - (255 - 0x20) / 4
    EXPECT_NEAR(middle.getBlue(), 0xc8, 8);
}

TEST_F(MeterFixture, ASoftMeterGlowWidensItsPaintArea)
{
    auto meter = Make<SoftVuMeter>(&SoftVuMeter::Create, "<softvumeter param=\"p0\" glow=\"0.5\"/>", 20, 100);
    meter->setTopLeftPosition(100, 0);
    // e = ceil(20 x 2), centred on the meter.
    EXPECT_EQ(meter->GetExtraPaintBounds(), juce::Rectangle<int>(90, 0, 40, 100));
    auto horizontal = Make<SoftVuMeter>(&SoftVuMeter::Create, "<softvumeter param=\"p0\" horizontal=\"1\" glow=\"0.25\"/>",
                                        100, 20);
    EXPECT_EQ(horizontal->GetExtraPaintBounds(), juce::Rectangle<int>(0, -5, 100, 30));
    auto plain = Make<SoftVuMeter>(&SoftVuMeter::Create, "<softvumeter param=\"p0\"/>", 20, 100);
    EXPECT_TRUE(plain->GetExtraPaintBounds().isEmpty());
}

// ---------------------------------------------------------------- circular bands

TEST(CircularBandsGeometry, EqualBandsMakeACircleAndTheLevelSetsTheAlpha)
{
    struct Case
    {
        std::vector<float> values;
        float radius;  // times min(w, h)
        float level;
        int alpha;
    };
    const Case cases[] = {{{0.5f, 0.5f, 0.5f, 0.5f}, 0.2475f, 0.875f, 223},
                          {{0.0f, 0.0f, 0.0f, 0.0f}, 0.035f, 0.0f, 0},
                          {std::vector<float>(8, 1.0f), 0.46f, 1.0f, 255}};
    const float w = 300.0f, h = 200.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        const auto g = CircularBandsViewer::BuildGeometry(c.values, w, h, 1.0f);
        ASSERT_EQ(g.curve.size(), 20 * c.values.size() + 1);
        EXPECT_EQ(g.curve.front(), g.curve.back());
        for (const auto& p : g.curve)
            EXPECT_NEAR(p.getDistanceFrom({w / 2, h / 2}) / 200.0f, c.radius, 0.003f);
        EXPECT_NEAR(g.level, c.level, 1e-5f);
        EXPECT_EQ(CircularBandsViewer::AlphaByte(g.level), c.alpha);
        EXPECT_FALSE(g.outline.empty());
    }
    // One band at 1: the curve reaches 0.46 min(w, h) in its direction only,
    // pi / n counter-clockwise from straight down (y grows upwards).
    const auto g = CircularBandsViewer::BuildGeometry({1.0f, 0.0f, 0.0f, 0.0f}, w, h, 1.0f);
    const float t = juce::MathConstants<float>::pi / 4;
    EXPECT_NEAR(g.curve.front().x, w / 2 + 0.46f * 200 * std::sin(t), 0.01f);
    EXPECT_NEAR(g.curve.front().y, h / 2 - 0.46f * 200 * std::cos(t), 0.01f);
    float farthest = 0;
    for (const auto& p : g.curve)
        farthest = std::max(farthest, p.getDistanceFrom({w / 2, h / 2}));
    EXPECT_NEAR(farthest, 0.46f * 200, 0.5f);
}

TEST_F(MeterFixture, CircularBandsNeedFourBandsAndAtLeastOneBound)
{
    struct Case
    {
        std::string xml;
        std::string error;  // empty: built
    };
    const Case cases[] = {
        {"<circular-bands-view nb-bands=\"3\"><multiple_params param=\"p0\" title=\"Band0\"/></circular-bands-view>",
         "cb: You must have at least 4 bands"},
        {"<circular-bands-view/>", "cb: You must have at least 4 bands"},
        {"<circular-bands-view nb-bands=\"4\"/>", "cb: You must bind at least one band"},
        {"<circular-bands-view nb-bands=\"4\"><multiple_params param=\"p2\" title=\"Band2\"/></circular-bands-view>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string error = ErrorOf([&] {
            std::unique_ptr<CircularBandsViewer> v(CircularBandsViewer::Create(nodes.Node(c.xml), "cb", shared));
            // A band the node leaves out reads the first bound band.
            P(2).value = 0.75f;
            v->setBounds(0, 0, 100, 100);
            v->UpdateViewFromModel(2);
            EXPECT_EQ(v->GetBandValues(), std::vector<float>(4, 0.75f));
            EXPECT_TRUE(v->IsGeometryDirty());
        });
        if (c.error.empty())
            EXPECT_EQ(error, "no error");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------- voice modulator

class VoiceModulatorTest : public MeterFixture
{
protected:
    // A modulator with `children` markers, shown in a window.
    std::unique_ptr<VoiceModulator> Show(const std::string& xml, int children)
    {
        std::unique_ptr<VoiceModulator> m(VoiceModulator::Create(nodes.Node(xml), "vm", shared));
        m->setBounds(0, 0, 20 * std::max(children, 1), 20);
        for (int i = 0; i < children; ++i) {
            auto* child = new DeclarativeUI::SmartComponent("v" + std::to_string(i));
            child->GetForeground().SetColour(juce::Colour(0xff202020));
            child->setBounds(20 * i, 0, 20, 20);
            m->addAndMakeVisible(child);
            m->AddSmartChild(child);
        }
        m->UpdateAfterChildrenLoading();
        if (!window) {
            window = std::make_unique<juce::Component>("voices");
            window->setBounds(0, 0, 200, 40);
            window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            window->setVisible(true);
        }
        window->addAndMakeVisible(*m);
        return m;
    }
    juce::Colour Colour(VoiceModulator& m, std::size_t i) { return m.GetChildAt(i)->GetForeground().GetColour(); }
    void TearDown() override
    {
        window.reset();
        MeterFixture::TearDown();
    }
    std::unique_ptr<juce::Component> window;
};

TEST_F(VoiceModulatorTest, ASingleParameterLightsTheRoundedChild)
{
    auto m = Show("<voicemodulator param=\"p0\" active-color=\"ffff0000\"/>", 6);
    ASSERT_TRUE(m->isShowing());
    Set(*m, 0, 0.5f);
    EXPECT_EQ(m->GetCurrentChild(), 3);
    EXPECT_EQ(Colour(*m, 3), juce::Colour(0xffff0000));
    Set(*m, 0, 1.0f);
    EXPECT_EQ(m->GetCurrentChild(), 5);
    EXPECT_FALSE(m->IsLit(3));
    EXPECT_EQ(Colour(*m, 3), juce::Colour(0xff202020));
}

TEST_F(VoiceModulatorTest, AChildOfAListGoesOut300MillisecondsAfterItsLastUpdate)
{
    auto m = Show("<voicemodulator active-color=\"ffff0000\"><multiple_params param=\"p0\"/><multiple_params "
                  "param=\"p1\"/><multiple_params param=\"p2\"/></voicemodulator>",
                  3);
    Set(*m, 2, 1.0f);
    EXPECT_TRUE(m->IsLit(2));
    ASSERT_EQ(m->GetTickPeriodMs(), 300);
    now += 200'000'000;
    Set(*m, 2, 0.0f);  // the current child: only the timer restarts
    EXPECT_TRUE(m->IsLit(2));
    now += 200'000'000;
    m->timerCallback();  // not yet due: 300 ms after the restart
    EXPECT_TRUE(m->IsLit(2));
    now += 100'000'000;
    m->timerCallback();
    EXPECT_FALSE(m->IsLit(2));
    EXPECT_EQ(Colour(*m, 2), juce::Colour(0xff202020));
}

TEST_F(VoiceModulatorTest, NothingHappensWithoutChildrenOrWhileHidden)
{
    auto empty = Show("<voicemodulator param=\"p0\" active-color=\"ffff0000\"/>", 0);
    Set(*empty, 0, 0.5f);
    EXPECT_EQ(empty->GetCurrentChild(), -1);
    EXPECT_FALSE(empty->IsTicking());
    auto list = Show("<voicemodulator active-color=\"ffff0000\"><multiple_params param=\"p0\"/></voicemodulator>", 0);
    Set(*list, 0, 1.0f);
    EXPECT_EQ(list->GetCurrentChild(), -1);

    auto hidden = Show("<voicemodulator param=\"p1\" active-color=\"ffff0000\"/>", 4);
    hidden->setVisible(false);
    Set(*hidden, 1, 1.0f);
    EXPECT_EQ(hidden->GetCurrentChild(), -1);
}

// ---------------------------------------------------------------- live clock

TEST_F(MeterFixture, TheLiveClockKeepsTheSixteenNewestAnglesAndWrapsAtTwelve)
{
    auto clock = Make<LiveClock>(&LiveClock::Create, "<liveclock param=\"p0\"/>", 100, 100);
    for (int i = 0; i < 20; ++i)
        Set(*clock, 0, 0.01f * static_cast<float>(i));
    ASSERT_EQ(clock->GetAngles().size(), 16u);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_NEAR(clock->GetAngles()[k], 0.01f * static_cast<float>(19 - k) * 6.2831855f, 1e-5f) << k;

    auto wrap = Make<LiveClock>(&LiveClock::Create, "<liveclock param=\"p1\"/>", 100, 100);
    Set(*wrap, 1, 0.95f);
    Set(*wrap, 1, 0.05f);
    // the older angle moves one turn back: a short segment across twelve
    EXPECT_NEAR(wrap->GetAngles()[0] - wrap->GetAngles()[1], 0.1f * 6.2831855f, 1e-4f);

    // Its description is the component's, under its own name.
    const auto& table = clock->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "liveclock");
    EXPECT_EQ(table.descriptions.size(),
              static_cast<const DeclarativeUI::SmartComponent&>(*clock).SmartComponent::GetAttributeDescriptions()
                  .descriptions.size());
}

TEST_F(MeterFixture, TheLiveClockHandPointsAtThreeAndSixOClock)
{
    struct Case
    {
        float value;
        int x, y;        // a point on the hand
        int ox, oy;      // the opposite point, not on the hand
        const char* png;
    };
    const Case cases[] = {{0.25f, 80, 50, 20, 50, "widgets/liveclock_three.png"},
                          {0.5f, 50, 80, 50, 20, "widgets/liveclock_six.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        P(0).value = 0.0f;
        auto clock = Make<LiveClock>(&LiveClock::Create, "<liveclock param=\"p0\" fg-color=\"ffff8000\" bg-color=\"ff303030\"/>",
                                     100, 100);
        Set(*clock, 0, c.value);
        const juce::Image image = PaintAndSave(*clock, c.png);
        EXPECT_EQ(image.getPixelAt(c.x, c.y).getARGB(), 0xffff8000u);
        EXPECT_NE(image.getPixelAt(c.ox, c.oy).getARGB(), 0xffff8000u);
    }
    // A sweep of faint segments after several updates.
    auto sweep = Make<LiveClock>(&LiveClock::Create, "<liveclock param=\"p2\" fg-color=\"ffff8000\" bg-color=\"ff303030\"/>",
                                 100, 100);
    for (int i = 0; i <= 8; ++i)
        Set(*sweep, 2, 0.05f * static_cast<float>(i));
    PaintAndSave(*sweep, "widgets/liveclock_sweep.png");
}

// ---------------------------------------------------------------- the real builder

class MeterBuilderTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderTest::BuilderFixture::SetUp();
        RegisterMeterElements(builder->GetElementRegistry());
        builder->AddParam(4, "Level", {}, 0.0f);
    }
};

TEST_F(MeterBuilderTest, TheMeterElementsBuildTheirWidgets)
{
    ASSERT_TRUE(Build("<rootnode><components>"
                      "<vumeter title=\"vu\" x=\"0\" y=\"0\" w=\"20\" h=\"100\" param=\"Level\"/>"
                      "<softvumeter title=\"soft\" x=\"30\" y=\"0\" w=\"20\" h=\"100\" param=\"Level\"/>"
                      "<imagevumeter title=\"image\" x=\"150\" y=\"0\" w=\"20\" h=\"100\" param=\"Level\"/>"
                      "<vumeterclip title=\"clip\" x=\"60\" y=\"0\" w=\"20\" h=\"20\" param=\"Level\"/>"
                      "<vumeterpeak title=\"peak\" x=\"90\" y=\"0\" w=\"60\" h=\"20\" param=\"Level\"/>"
                      "<circular-bands-view title=\"bands\" x=\"0\" y=\"100\" w=\"100\" h=\"100\" nb-bands=\"4\">"
                      "<multiple_params param=\"Level\" title=\"Band0\"/></circular-bands-view>"
                      "<voicemodulator title=\"voices\" x=\"0\" y=\"200\" w=\"100\" h=\"20\" param=\"Level\">"
                      "<smartcomponent title=\"v0\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></voicemodulator>"
                      "<liveclock title=\"clock\" x=\"100\" y=\"200\" w=\"40\" h=\"40\" param=\"Level\"/>"
                      "</components></rootnode>"))
        << Error();
    EXPECT_NE(dynamic_cast<VuMeter*>(Comp("vu")), nullptr);
    EXPECT_NE(dynamic_cast<SoftVuMeter*>(Comp("soft")), nullptr);
    EXPECT_NE(dynamic_cast<ImageVuMeter*>(Comp("image")), nullptr);
    EXPECT_NE(dynamic_cast<VuMeterClip*>(Comp("clip")), nullptr);
    EXPECT_NE(dynamic_cast<VuMeterPeakDisplay*>(Comp("peak")), nullptr);
    EXPECT_NE(dynamic_cast<CircularBandsViewer*>(Comp("bands")), nullptr);
    auto* voices = dynamic_cast<VoiceModulator*>(Comp("voices"));
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices->GetChildCount(), 1u);
    EXPECT_NE(dynamic_cast<LiveClock*>(Comp("clock")), nullptr);
    const auto standIns = builder->StandInElementNames();
    for (const char* name : {"vumeter", "softvumeter", "imagevumeter", "vumeterclip", "vumeterpeak", "circular-bands-view",
                             "voicemodulator", "liveclock"})
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
}

// A plain bar's peak cursor: the "peak-image" when one is named (a missing
// one fails the build), the fill colour when none is.
TEST_F(MeterBuilderTest, APlainMeterDrawsItsPeakWithTheNamedPeakImage)
{
    juce::Image red(juce::Image::ARGB, 20, 100, true);
    red.clear(red.getBounds(), juce::Colour(0xffff0000));
    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(red, png));
    folder->Write("vumeter_peak_red.png", std::string(static_cast<const char*>(png.getData()), png.getDataSize()));
    struct Case
    {
        std::string peakImage;
        uint32_t cursor;    // 0: the build fails
    };
    const Case cases[] = {
        {"peak-image=\"vumeter_peak_red.png\"", 0xffff0000u},
        {"", 0xff40ff40u},
        {"peak-image=\"vumeter_peak_missing.png\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peakImage);
        NewBuilder();
        RegisterMeterElements(builder->GetElementRegistry());
        builder->AddParam(4, "Level", {}, 0.0f);
        const bool built = Build("<rootnode><components><vumeter title=\"vu\" x=\"0\" y=\"0\" w=\"20\" h=\"100\" "
                                 "param=\"Level\" fg-color=\"ff40ff40\" show-peak=\"1\" go-back-to-zero=\"0\" " +
                                 c.peakImage + "/></components></rootnode>");
        if (c.cursor == 0) {
            EXPECT_FALSE(built);
            EXPECT_NE(Error().find("Can't find image vumeter_peak_missing.png for vumeter vu"), std::string::npos)
                << Error();
            continue;
        }
        ASSERT_TRUE(built) << Error();
        auto* meter = dynamic_cast<VuMeter*>(Comp("vu"));
        ASSERT_NE(meter, nullptr);
        // A peak at 0.8, then silence: the cursor stays 20 pixels from the top.
        builder->params[4].value = std::pow(10.0f, -0.4f);
        meter->UpdateViewFromModel(4);
        builder->params[4].value = 0.0f;
        meter->UpdateViewFromModel(4);
        const juce::Image image = PaintAndSave(*meter, "widgets/vumeter_peak.png");
        EXPECT_EQ(image.getPixelAt(10, 21).getARGB(), c.cursor);
        EXPECT_EQ(image.getPixelAt(10, 60).getAlpha(), 0);
    }
}

TEST_F(MeterBuilderTest, AMeterFaultFailsTheBuild)
{
    EXPECT_FALSE(Build("<rootnode><components><circular-bands-view title=\"bands\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" "
                       "nb-bands=\"4\"/></components></rootnode>"));
    EXPECT_NE(Error().find("You must bind at least one band"), std::string::npos) << Error();
}

}  // namespace
}  // namespace MeterTest
