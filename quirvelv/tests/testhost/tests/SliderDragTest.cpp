// A knob of the plug-in's editor driven end to end, as a DAW built on JUCE
// sees it: a copy of the stub bundle whose GUI file shows one knob for the
// filter cutoff is opened in a host window on a private Xvfb; the pointer is
// pressed on the knob, dragged and released through the X server's test
// extension, so the events reach the plug-in's own toolkit as a user's would.
// The host must see one begin of edit, the edits, and one end; automation
// sent by the host must move the knob on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "EditorDriveSupport.h"
#include "testsupport/Artefacts.h"

namespace {

using testhost::EditorWindow;

// The test's own X server, even when a display is set: the suites share the
// display of the run, where the windows of tests running at the same time
// lie on top of this one (there is no window manager, every window opens at
// the same place) and take its pointer events, and their drags move the one
// pointer of the display under this test's drag.
const auto* const displayEnvironment =
    Korvane::TestSupport::AddDisplayEnvironment(
        Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The knob: 100 x 100 at (100, 100), its track dark grey and its value arc
// red, on a black editor.
constexpr int kKnobX = 100;
constexpr int kKnobY = 100;
constexpr int kKnobSize = 100;
constexpr uint32_t kTrack = 0x404040;
constexpr uint32_t kArc = 0xFF0000;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <softknob title="CutoffKnob" param="Vcf_Cutoff" x="100" y="100" w="100" h="100"
              bg-color="FF404040" fg-color="FFFF0000"/>
  </components>
</rootnode>
)";

class SliderDrag : public testhost::EditorDrive {
protected:
    // The windows under the knob's middle are woken while the loop waits.
    SliderDrag()
        : EditorDrive({"sliderdrag", kGui, "Vcf Cutoff", {kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2}})
    {
    }

    // Presses the button on `at` until the plug-in has begun an edit. A
    // press that brought no begin within a few seconds is released (its
    // gesture, should it arrive late, is waited for and forgotten) and made
    // again.
    bool PressUntilEditBegins(juce::Point<int> at)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            x.Button(true);
            if (PumpUntil([&] { return Has("begin"); }, 3000))
                return true;
            x.Button(false);
            PumpUntil([&] { return Has("end"); }, 3000);
            recorder.journal.clear();
            recorder.values.clear();
        }
        return false;
    }

    // The value arc's colour at an angle (degrees clockwise from 12 o'clock)
    // on the middle of the ring, once the screen shows `expected` there (a
    // few seconds at most); answers the last colour read.
    uint32_t RingAt(float degrees, uint32_t expected)
    {
        const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
        const float centre = static_cast<float>(kKnobSize) * 0.5f;
        const int px = kKnobX + juce::roundToInt(centre + 40.0f * std::sin(a));
        const int py = kKnobY + juce::roundToInt(centre - 40.0f * std::cos(a));
        return ColourAt(px, py, expected);
    }

    // The filter cutoff, the parameter behind the knob.
    juce::AudioProcessorParameter*& cutoff = parameter;
};

// 100 pixels up from 0.1 move the cutoff by 0.4 (0.004 per pixel) inside one
// edit gesture; the host then moves the knob both ways. Each step waits for
// what the plug-in does with the event before the next one is sent.
TEST_F(SliderDrag, DragIsOneGestureAndAutomationMovesTheKnob)
{
    cutoff->setValueNotifyingHost(0.1f);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();  // opening the editor started the plug-in's toolkit
    // The knob is on the screen once its ring shows: at 0.1 the arc stops
    // short of 9 o'clock (0.206).
    ASSERT_EQ(RingAt(-90.0f, kTrack), kTrack);
    ASSERT_EQ(RingAt(90.0f, kTrack), kTrack);
    cutoff->addListener(&recorder);

    const juce::Point<int> press =
        x.ToScreen(window->GetWindow(), kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2);
    ASSERT_TRUE(PressUntilEditBegins(press)) << "no press reached the knob";
    for (int dy = 10; dy <= 100; dy += 10) {
        x.MoveTo({press.x, press.y - dy});
        const float target = 0.1f + 0.004f * static_cast<float>(dy);
        ASSERT_TRUE(PumpUntil([&] { return cutoff->getValue() >= target - 0.01f; }))
            << "the drag stopped at " << cutoff->getValue() << " on the way to " << target;
    }
    x.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return Has("end"); })) << "the release did not end the edit";

    ASSERT_GE(recorder.journal.size(), 3u);
    EXPECT_EQ(recorder.journal.front(), "begin");
    EXPECT_EQ(recorder.journal.back(), "end");
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    ASSERT_FALSE(recorder.values.empty());
    // Every edit moves up, and the drag ends 0.4 higher.
    for (std::size_t i = 1; i < recorder.values.size(); ++i)
        EXPECT_GE(recorder.values[i], recorder.values[i - 1]);
    EXPECT_NEAR(recorder.values.back(), 0.5f, 0.02f);
    EXPECT_NEAR(cutoff->getValue(), 0.5f, 0.02f);
    // The knob shows the dragged value: past 9 o'clock, short of 3 o'clock.
    EXPECT_EQ(RingAt(-90.0f, kArc), kArc);
    EXPECT_EQ(RingAt(90.0f, kTrack), kTrack);

    // Automation from the host: up to 0.95, then down to 0.05.
    cutoff->removeListener(&recorder);
    cutoff->setValueNotifyingHost(0.95f);
    EXPECT_EQ(RingAt(90.0f, kArc), kArc);
    EXPECT_EQ(RingAt(-90.0f, kArc), kArc);
    cutoff->setValueNotifyingHost(0.05f);
    EXPECT_EQ(RingAt(-90.0f, kTrack), kTrack);
    EXPECT_EQ(RingAt(90.0f, kTrack), kTrack);
}


// Every view of the slider family on one editor, each a 60 x 60 control of
// the filter cutoff in a grid; the image views read small strips written into
// the copy's resources. One drag of each, through the X server as a user's,
// is one gesture for the host and moves the value.
constexpr int kCell = 100;
constexpr int kViewSize = 60;
struct ViewCase {
    const char* view;
    int column, row;
};
const ViewCase kViews[] = {
    {"slider", 0, 0},      {"softbar", 1, 0},     {"softknob", 2, 0},
    {"softimageknob", 0, 1}, {"slidingknob", 1, 1}, {"imageslider", 2, 1},
    {"textslider", 0, 2},  {"imagetextslider", 1, 2}, {"curveslopeslider", 2, 2},
};

std::string ViewsGui()
{
    std::string components;
    for (const ViewCase& v : kViews) {
        const std::string name = v.view;
        std::string extra;
        if (name == "softimageknob")
            extra = R"( center-image="views_centre.png")";
        else if (name == "imageslider")
            extra = R"( image="views_strip_4.png")";
        else if (name == "imagetextslider")
            extra = R"( image="views_glyph.png")";
        components += "    <" + name + " title=\"View_" + name + "\" param=\"Vcf_Cutoff\" x=\"" +
                      std::to_string(20 + v.column * kCell) + "\" y=\"" + std::to_string(20 + v.row * kCell) +
                      "\" w=\"" + std::to_string(kViewSize) + "\" h=\"" + std::to_string(kViewSize) +
                      "\" bg-color=\"FF404040\" fg-color=\"FFFF0000\"" + extra + "/>\n";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="320" h="320"/>
  </resolutions>
  <components x="0" y="0" w="320" h="320" bg-color="FF000000">
)" + components + R"(  </components>
</rootnode>
)";
}

// Opaque plain images: a strip of four frames, a glyph strip of 13 and a
// centre image.
void WriteViewImages(const std::filesystem::path& resources)
{
    const auto write = [&](const std::string& name, juce::Colour colour) {
        juce::Image image(juce::Image::ARGB, kViewSize, kViewSize, true);
        image.clear(image.getBounds(), colour);
        juce::File file(juce::String((resources / name).string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    };
    write("views_strip_4.png", juce::Colours::red);
    for (int i = 1; i <= 4; ++i)
        write("views_strip_4" + std::to_string(i) + ".png", juce::Colours::red.withBrightness(0.25f * i));
    write("views_glyph.png", juce::Colours::white);
    for (int i = 1; i <= 13; ++i)
        write("views_glyph" + std::to_string(i) + ".png", juce::Colours::white);
    write("views_centre.png", juce::Colours::grey);
}

const std::string& ViewsGuiText()
{
    static const std::string text = ViewsGui();
    return text;
}

juce::Point<int> ViewCentre(const ViewCase& v)
{
    return {20 + v.column * kCell + kViewSize / 2, 20 + v.row * kCell + kViewSize / 2};
}

class SliderViewDrag : public testhost::EditorDrive, public ::testing::WithParamInterface<ViewCase> {
protected:
    SliderViewDrag()
        : EditorDrive({"sliderviews", ViewsGuiText().c_str(), "Vcf Cutoff", ViewCentre(GetParam()), nullptr,
                       WriteViewImages})
    {
    }
};

TEST_P(SliderViewDrag, OneDragIsOneGesture)
{
    parameter->setValueNotifyingHost(0.5f);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    parameter->addListener(&recorder);
    const juce::Point<int> centre = ViewCentre(GetParam());
    const juce::Point<int> press = x.ToScreen(window->GetWindow(), centre.x, centre.y);
    bool began = false;
    for (int attempt = 0; attempt < 5 && !began; ++attempt) {
        x.MoveTo(press);
        x.Button(true);
        began = PumpUntil([&] { return Has("begin"); }, 3000);
        if (!began) {
            x.Button(false);
            PumpUntil([&] { return Has("end"); }, 3000);
            recorder.journal.clear();
            recorder.values.clear();
        }
    }
    ASSERT_TRUE(began) << "no press reached the " << GetParam().view;
    for (int d = 5; d <= 30; d += 5) {
        x.MoveTo({press.x + d, press.y - d});
        PumpUntil([&] { return std::abs(parameter->getValue() - 0.5f) > 0.001f; }, 1000);
    }
    EXPECT_GT(std::abs(parameter->getValue() - 0.5f), 0.001f) << GetParam().view << " did not move";
    x.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return Has("end"); })) << "the release did not end the edit";
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    EXPECT_EQ(recorder.journal.front(), "begin");
    EXPECT_EQ(recorder.journal.back(), "end");
    const juce::Image shot =
        x.Snapshot(window->GetWindow(), window->GetWindow().getWidth(), window->GetWindow().getHeight());
    Korvane::TestSupport::SaveArtefactPng(shot, std::string("screens/testhost_slider_views_") + GetParam().view + ".png");
    // The strip view shows one of its red frames, read from the resources.
    if (std::string(GetParam().view) == "imageslider") {
        // The frame of the new value is painted asynchronously after the
        // release: a busy machine may show the window before it comes.
        uint32_t seen = 0;
        PumpUntil([&] {
            seen = x.PixelAt(window->GetWindow(), centre.x, centre.y);
            return ((seen >> 16) & 0xFF) > 0u;
        }, 3000);
        EXPECT_GT((seen >> 16) & 0xFF, 0u) << std::hex << seen;
        EXPECT_EQ(seen & 0xFFFF, 0u) << std::hex << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, SliderViewDrag, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.view); });

}  // namespace
