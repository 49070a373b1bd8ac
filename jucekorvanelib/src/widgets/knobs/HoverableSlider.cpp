/*
 * Builds a slider from two film strips and uses mKey, the name of the current strip, to choose
 * what is drawn. Create loads both strips and sizes the component to the one with the wider frame.
 * Mouse enter and exit then only change mKey, which PaintContent reads for the frame and
 * GetImageBox for the rectangle. Both strips are read at the same frameNumber, so the value shown
 * stays the same when the strip changes.
 */
#include "jucekorvanelib/widgets/knobs/HoverableSlider.h"

#include <cstdlib>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kHoverableSliderSource = "jucekorvanelib/src/widgets/HoverableSlider";

}  // namespace

Slider* HoverableSlider::Create(const XmlNode* node, const std::string& title,
                                DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    const SSliderAttribute attributes = InitFromXML(node, shared);
    const std::vector<int32_t> ids = params.List();
    // Without a bound parameter the id passed on is -1. Until release() the unique_ptr owns the
    // slider, so each throw below frees it.
    auto slider = std::make_unique<HoverableSlider>(title, attributes, shared.mControllerGenerator,
                                                    ids.empty() ? -1 : ids.front());
    if (!slider->ReloadImage("image", attributes.image))
        throw CException("Can't find image strip " + attributes.image + " for slider " + title, kHoverableSliderSource,
                         97);
    DeclarativeUI::ApplyParameterNames(node, title, shared, params, *slider, ids.size() > 1);
    slider->InitMidiAssignables(midiManager, slider.get());
    DeclarativeUI::RegisterParamTooltip(slider.get(), *slider, shared.mParamTooltipManager, params);
    const XmlAttribute* hover = FindAttribute("hover-image", node, style);
    if (hover == nullptr)
        throw CException("Attribute (hover-image) required not defined", kHoverableSliderSource, 110);
    slider->ReloadImage("hover-image", shared.ResolveText(std::string(hover->value(), hover->value_size()),
                                                          shared.mStringConstants));
    if (const XmlAttribute* radius = FindAttribute("hit-radius", node, style)) {
        // atof gives 0 for text that is not a number, so such text, zero and negative values all
        // leave the default of 1.
        const float r = static_cast<float>(std::atof(std::string(radius->value(), radius->value_size()).c_str()));
        if (r > 0.0f)
            slider->mHitRadius = r;
    }
    int nw = 0, nh = 0, hw = 0, hh = 0;
    // Both strips must be loaded by now, since their frame sizes decide the component's size. On
    // equal widths the hover strip is used.
    slider->GetFrameSize("image", 1, nw, nh);
    slider->GetFrameSize("hover-image", 1, hw, hh);
    slider->FitSizeToImage(hw < nw ? "image" : "hover-image");
    return slider.release();
}

HoverableSlider::HoverableSlider(const std::string& title, const SSliderAttribute& attributes,
                                 DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : Slider(title, attributes, generator, paramId)
{
}

HoverableSlider::~HoverableSlider() = default;

void HoverableSlider::mouseEnter(const juce::MouseEvent&)
{
    mKey = "hover-image";
}

void HoverableSlider::mouseExit(const juce::MouseEvent&)
{
    mKey = "image";
}

juce::Rectangle<int> HoverableSlider::GetImageBox() const
{
    const int W = getWidth(), H = getHeight();
    if (mKey != "image")
        return {0, 0, W, H};
    const juce::Image normal = GetImageFromStrip("image", frameNumber);
    const juce::Image hover = GetImageFromStrip("hover-image", frameNumber);
    if (!normal.isValid() || !hover.isValid() || hover.getWidth() <= 0)
        return {0, 0, W, H};
    // The width ratio scales both sides, and the box is centred and cut to whole pixels. With a
    // normal frame 32 wide, a hover frame 64 wide and a component of 65 x 65, the ratio is 0.5, w
    // is 32.5 and the box is (16, 16, 32, 32).
    const double ratio = static_cast<double>(normal.getWidth()) / static_cast<double>(hover.getWidth());
    const double w = W * ratio, h = H * ratio;
    return {static_cast<int>((W - w) / 2.0), static_cast<int>((H - h) / 2.0), static_cast<int>(w), static_cast<int>(h)};
}

void HoverableSlider::PaintContent(juce::Graphics& g)
{
    const juce::Image image = GetImageFromStrip(mKey, frameNumber);
    if (!image.isValid())
        return;
    const juce::Rectangle<float> box = GetImageBox().toFloat();
    // Resets any opacity left in the graphics context, which would otherwise fade the frame. The
    // overlay and the tint come after the image because they go on top of it, in the same box.
    g.setOpacity(1.0f);
    g.drawImage(image, box, juce::RectanglePlacement::stretchToFit, false);
    DrawMidiOverlay(g, image, box);
    TintImage(g, image, box, GetForeground().GetColour());
}

bool HoverableSlider::hitTest(int x, int y)
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float dx = static_cast<float>(x) - W / 2.0f, dy = static_cast<float>(y) - H / 2.0f;
    // Compares squared distances, so mHitRadius scales the square of the radius. At a width of 100
    // the limit is 2500 for a value of 1, a reach of just under 50 pixels, while 0.25 gives 625
    // and a reach of 25. The height moves the centre but not the reach.
    if (dx * dx + dy * dy >= W * W * mHitRadius * 0.25f)
        return false;
    if (mNoAlphaHitTest || (style != kRotaryKnob && style != kVerticalFader))
        return true;
    const juce::Image frame = GetImageFromStrip("image", frameNumber);
    // With no frame to look at, the circle alone decides.
    if (!frame.isValid() || W <= 0.0f || H <= 0.0f)
        return true;
    // Scales component coordinates to frame pixels: with a frame 128 wide on a component 64 wide,
    // x = 10 reads column 20.
    const int px = static_cast<int>(static_cast<double>(frame.getWidth()) / W * x);
    const int py = static_cast<int>(static_cast<double>(frame.getHeight()) / H * y);
    if (px < 0 || py < 0 || px >= frame.getWidth() || py >= frame.getHeight())
        return false;
    // An alpha of 64 or more counts as a hit, so faint edges and shadows let the mouse through.
    return frame.getPixelAt(px, py).getAlpha() > 63;
}

}  // namespace Korvane::JuceKorvaneLib
