/*
 * Extends SoftKnob with images for the background, the hovered ring and the centre.
 * SetViewAttributes loads the centre and ring images and reads the centre rectangle,
 * UpdateAfterChildrenLoading brings that rectangle to pixels, and PaintCenter scales it with the
 * knob's height. The hover zone selects which images are painted, so mouse entry and exit force a
 * repaint. Colours are applied by using an image's alpha channel as a mask.
 */
#include "jucekorvanelib/widgets/sliders/views/SoftImageKnob.h"

#include <limits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

// Out of line, so that the composed slider classes do not inline it.
SoftImageKnob::~SoftImageKnob() = default;

namespace {
constexpr const char* kSoftImageKnobSource = "jucekorvanelib/src/widgets/sliders/views/SoftImageKnob";
// Marks a tint as not given. PaintBackground treats this exact value differently from other
// transparent colours.
constexpr uint32_t kSoftImageKnobUnset = 0x00FFFFFF;
}

// Repaints after the base class has handled the event, since the ring and centre images depend on
// hovering.
void SoftImageKnob::mouseEnter(const juce::MouseEvent& e)
{
    SoftKnob::mouseEnter(e);
    repaint();
}

void SoftImageKnob::mouseExit(const juce::MouseEvent& e)
{
    SoftKnob::mouseExit(e);
    repaint();
}

// Converts the centre rectangle to pixels in place, so it relies on running once per
// SetViewAttributes: a relative rectangle would be multiplied again on a second run. Without a
// valid centre image the rectangle stays as read.
void SoftImageKnob::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    const juce::Image image = GetImage("center-image");
    if (!image.isValid())
        return;
    if (mCenterImageRelative) {
        // On a 200 by 100 component, a relative x of 0.25 becomes 50 and a relative height of 0.5
        // also becomes 50.
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        mCenterImageRect = {mCenterImageRect.getX() * w, mCenterImageRect.getY() * h, mCenterImageRect.getWidth() * w,
                            mCenterImageRect.getHeight() * h};
    } else {
        // A negative size, the default of -1 included, means the image's own size. Width and
        // height are tested separately, so one can be fixed and the other left to the image.
        if (mCenterImageRect.getWidth() < 0.0f)
            mCenterImageRect.setWidth(static_cast<float>(image.getWidth()));
        if (mCenterImageRect.getHeight() < 0.0f)
            mCenterImageRect.setHeight(static_cast<float>(image.getHeight()));
    }
}

void SoftImageKnob::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    SoftKnob::SetViewAttributes(node, shared);
    // A colour slot given a text that is not a colour logs and keeps the colour.
    auto colourSlot = [this](const char* slot, juce::Colour SoftImageKnob::*member, bool onlyRingHover) {
        // The second callback is true for the background colour at any time, but for the ring
        // colour only in hover zone 1, the zone in which PaintBackground uses that colour.
        RegisterColourSlot(
            slot, [this, member](juce::Colour c) { this->*member = c; },
            [this, onlyRingHover] { return !onlyRingHover || mHoverZone == 1; });
    };
    colourSlot("SetBgImageColor", &SoftImageKnob::mBgImageColour, false);
    colourSlot("SetSpanHoverImageColor", &SoftImageKnob::mSpanHoverImageColour, true);

    const SliderAttributeReader r(node, shared);
    const std::string name = GetComponentName();
    mBgImageColour = r.Colour("bg-image-color", mBgImageColour);
    const std::string centre = r.Text("center-image");
    if (!centre.empty() && !SetImage("center-image", centre))
        throw CException("Can't find center-image " + centre + " for component " + name, kSoftImageKnobSource, __LINE__);
    const std::string hover = r.Text("center-hover-image");
    if (!hover.empty() || centre.empty()) {
        if (!SetImage("center-hover-image", hover))
            throw CException("Can't find center-hover-image " + hover + " for component " + name, kSoftImageKnobSource, __LINE__);
    } else {
        // Without a hover image of its own the centre image is used for both keys, so the centre
        // does not vanish when PaintCenter switches to the hover key.
        SetImage("center-hover-image", centre);
    }
    const std::string span = r.Text("span-hover-image");
    if (!span.empty() && !SetImage("span-hover-image", span))
        throw CException("Can't find span-hover-image " + span + " for component " + name, kSoftImageKnobSource, __LINE__);
    // A single attribute with this prefix switches the whole rectangle to relative units, and the
    // pixel attributes are then not read. Giving just a relative width of 0.5 results in 0, 0,
    // 0.5, 1.
    mCenterImageRelative = HasAttributeWithPrefix("center-image-relative-", node, r.style);
    if (mCenterImageRelative)
        mCenterImageRect = {r.Real("center-image-relative-x", 0.0f), r.Real("center-image-relative-y", 0.0f),
                            r.Real("center-image-relative-w", 1.0f), r.Real("center-image-relative-h", 1.0f)};
    else
        mCenterImageRect = {r.Real("center-image-x", 0.0f), r.Real("center-image-y", 0.0f), r.Real("center-image-w", -1.0f),
                            r.Real("center-image-h", -1.0f)};
    mSpanHoverImageColour = r.Colour("span-hover-image-color", mSpanHoverImageColour);
}

void SoftImageKnob::PaintBackground(juce::Graphics& g)
{
    const juce::Rectangle<float> all = getLocalBounds().toFloat();
    const juce::Image bg = GetImage("bg-image");
    if (bg.isValid()) {
        // JUCE draws images with the opacity of the current colour, so an opaque one has to be set
        // first.
        g.setColour(juce::Colours::white);
        g.drawImage(bg, all);
        // The last argument of drawImage fills the image's shape with the current colour, which
        // lays the tint over the picture without touching its transparent areas.
        if (mBgImageColour.getAlpha() != 0) {
            g.setColour(mBgImageColour);
            g.drawImage(bg, all, juce::RectanglePlacement::stretchToFit, true);
        }
    }
    const juce::Image span = GetImage("span-hover-image");
    if (mHoverZone == 1 && span.isValid()) {
        // Three cases: an unset colour shows the image as it is, a visible colour fills its shape
        // instead of the picture, and any other fully transparent colour, such as 0x00000000,
        // draws nothing.
        if (mSpanHoverImageColour.getARGB() == kSoftImageKnobUnset) {
            g.setColour(juce::Colours::white);
            g.drawImage(span, all);
        } else if (mSpanHoverImageColour.getAlpha() != 0) {
            g.setColour(mSpanHoverImageColour);
            g.drawImage(span, all, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}

// Draws the image, its tint, then text and value on top. The overlay colour tints the image and is
// also handed to the value.
void SoftImageKnob::PaintCenter(juce::Graphics& g, bool centreHovered)
{
    const juce::Colour m = OverlayColour();
    const juce::Image image = GetImage(centreHovered ? "center-hover-image" : "center-image");
    if (image.isValid()) {
        // The rectangle is in pixels of the initial size. If the height grew from 100 to 150, the
        // factor is 1.5 and an x of 10 becomes 15. The height drives both axes, which keeps the
        // rectangle's proportions; without an initial height nothing is scaled.
        const float s = mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
        const juce::Rectangle<float> r(mCenterImageRect.getX() * s, mCenterImageRect.getY() * s,
                                       mCenterImageRect.getWidth() * s, mCenterImageRect.getHeight() * s);
        g.setColour(juce::Colours::white);
        g.drawImage(image, r, juce::RectanglePlacement::stretchToFit);
        if (m.getAlpha() != 0) {
            g.setColour(m);
            g.drawImage(image, r, juce::RectanglePlacement::stretchToFit, true);
        }
    }
    PaintCenterText(g);
    PaintCenterValue(g, m);
}

// Copies SoftKnob's descriptions and adds its own, once for all knobs. The accessors receive the
// holder as an argument and cast it, so the map must be used with SoftImageKnob objects only.
const AttributeDescriptionMap& SoftImageKnob::GetAttributeDescriptions() const
{
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SoftKnob::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        using K = SoftImageKnob;
        // The three images, bound to the component's image keys of the same names.
        for (const char* key : {"center-image", "center-hover-image", "span-hover-image"}) {
            // Copied into a string because the accessors below keep it beyond this loop.
            const std::string k = key;
            AttributeDescription image;
            image.type = AttributeType::String;
            image.defaultValue = AttributeValue(std::string());
            image.flags = AttributeDescription::NamedImage;
            image.getter = [k](const AttributesHolder& h) {
                return AttributeValue(static_cast<const K&>(h).GetImagePath(k));
            };
            image.setter = [k](AttributesHolder& h, const AttributeValue& v) {
                K& knob = static_cast<K&>(h);
                const std::string& path = v;
                knob.SetImage(k, path);
                knob.repaint();
            };
            m.AddAttribute(key, std::move(image));
        }
        m.AddMemberColour<K>("bg-image-color", &K::mBgImageColour, juce::Colour(kSoftImageKnobUnset));
        m.AddMemberColour<K>("span-hover-image-color", &K::mSpanHoverImageColour, juce::Colour(kSoftImageKnobUnset));
        // Builds an attribute for one side of the centre rectangle from a getter and setter pair.
        // The accessors capture those pointers by value, while the map reference is used only
        // during building. After loading, the values read and written are pixels, even if the XML
        // gave relative ones.
        auto rect = [&m](const char* n, float (juce::Rectangle<float>::*get)() const,
                         void (juce::Rectangle<float>::*set)(float), float def) {
            AttributeDescription d;
            d.type = AttributeType::Double;
            d.defaultValue = AttributeValue(def);
            d.getter = [get](const AttributesHolder& h) {
                return AttributeValue((static_cast<const K&>(h).mCenterImageRect.*get)());
            };
            d.setter = [get, set](AttributesHolder& h, const AttributeValue& v) {
                K& k = static_cast<K&>(h);
                const float f = v.ToFloat();
                // Writing an unchanged value causes no repaint.
                if ((k.mCenterImageRect.*get)() != f) {
                    (k.mCenterImageRect.*set)(f);
                    k.repaint();
                }
            };
            m.AddAttribute(n, d);
        };
        rect("center-image-x", &juce::Rectangle<float>::getX, &juce::Rectangle<float>::setX, 0.0f);
        rect("center-image-y", &juce::Rectangle<float>::getY, &juce::Rectangle<float>::setY, 0.0f);
        rect("center-image-w", &juce::Rectangle<float>::getWidth, &juce::Rectangle<float>::setWidth, -1.0f);
        rect("center-image-h", &juce::Rectangle<float>::getHeight, &juce::Rectangle<float>::setHeight, -1.0f);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
