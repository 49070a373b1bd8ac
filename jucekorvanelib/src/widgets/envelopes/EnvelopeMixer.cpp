/*
 * Draws a five-point path as a diamond and lets the mouse drag its points, with the parameter
 * controllers as the source of the positions. Create parses the attributes, builds the mixer and
 * loads its images; the constructor checks the id list that later code indexes by position. A
 * press converts the pixel to model space and picks a point, drags write parameters and read them
 * back, and the release closes the gesture. Painting turns the cached points into pixels with
 * ModelToPixel.
 */
#include "jucekorvanelib/widgets/envelopes/EnvelopeMixer.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorMath.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::NodeNameOf;
using DeclarativeUI::IParameterController;
using DeclarativeUI::SShared;

namespace {
constexpr const char* kMixerSource = "jucekorvanelib/src/widgets/envelopes/EnvelopeMixer";
constexpr const char* kMixerImageKey = "img-path";
// A unit square turned by 45 degrees is 1.414 wide, so this factor (1 / sqrt 2) shrinks it back
// into the unit range. The next constant undoes it in PixelToModel, so the two must stay
// reciprocal.
constexpr double kMixerScale = 0.7071068;
constexpr double kMixerInverseScale = 1.4142135;
const char* const kPointNames[] = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};
}  // namespace

void EnvelopeMixer::GetEnvelopeMixerAttributes(EnvelopeMixerAttributes& attributes, const XmlNode* node,
                                               SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* a = FindAttribute("img-path", node, style)) {
        const std::string prefix = shared.ResolveText(AttributeText(a), shared.mStringConstants);
        attributes.images.clear();
        // Images go in pairs, Off then On, so point k owns entries 2k and 2k + 1: point 3 has 6
        // and 7. Create numbers the image keys by these same positions.
        for (int k = 0; k < 5; ++k) {
            attributes.images.push_back(prefix + std::to_string(k) + "Off.png");
            attributes.images.push_back(prefix + std::to_string(k) + "On.png");
        }
    }
    // Text with no leading number becomes 0 through atoi, while a missing attribute leaves the
    // struct's default.
    if (const XmlAttribute* a = FindAttribute("mouse-precision", node, style))
        attributes.mousePrecision = std::atoi(AttributeText(a).c_str());
    if (const XmlAttribute* a = FindAttribute("mouse-precision-finetune", node, style))
        attributes.mousePrecisionFine = std::atoi(AttributeText(a).c_str());
    if (const XmlAttribute* a = FindAttribute("compute-coeff", node, style))
        attributes.computeCoefficients = GetXmlBoolAttribute(a, NodeNameOf(node));
    if (const XmlAttribute* a = FindAttribute("line-color", node, style))
        attributes.lineColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("hl-line-color", node, style))
        attributes.highlightColour = AColour::GetColourFromAttribute(a, shared).getARGB();
}

EnvelopeMixer* EnvelopeMixer::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    EnvelopeMixerAttributes attributes;
    GetEnvelopeMixerAttributes(attributes, node, shared);
    const std::vector<int32_t> ids = params.List();
    // Held by a unique_ptr until the images are loaded, so the exception below frees the mixer;
    // release then passes ownership to the caller.
    auto mixer = std::make_unique<EnvelopeMixer>(title, attributes, shared.mControllerGenerator,
                                                 std::vector<int>(ids.begin(), ids.end()));
    // Without an img-path the list is empty, so no image is looked for and none can fail here.
    for (std::size_t n = 0; n < attributes.images.size(); ++n)
        if (!mixer->SetImage(kMixerImageKey + std::to_string(n), attributes.images[n]))
            throw CException("Can't find image " + attributes.images[n] + " for envelopemixer " + title,
                             "Korvane::JuceKorvaneLib::EnvelopeMixer::Create", __LINE__);
    DeclarativeUI::RegisterParamTooltip(mixer.get(), *mixer, shared.mParamTooltipManager, params);
    return mixer.release();
}

EnvelopeMixer::EnvelopeMixer(const std::string& name, const EnvelopeMixerAttributes& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mAttributes(attributes), mIds(ids)
{
    // The list is read at fixed positions: a short one is a description error.
    const std::size_t needed = kPointParamCount + (mAttributes.computeCoefficients ? kWeightParamCount : 0);
    EnvelopeMath::RequireParamCount("EnvelopeMixer", name, mIds.size(), needed, kMixerSource);
    // The ten point ids must exist because ReadPoints and Gesture use their controllers unchecked.
    // A weight id of -1 is accepted and skipped in mouseDrag.
    for (std::size_t i = 0; i < kPointParamCount; ++i)
        if (mIds[i] == -1)
            throw CException(std::string("EnvelopeMixer::Create : unable to find parameter attached to ") +
                                 kPointNames[i],
                             "EnvelopeMixer", __LINE__);
    SetClickOnPress(true);
    for (int k = 1; k <= 4; ++k) {
        // Slot names count from 1 and the array from 0. The slots capture s by value because it is
        // gone by the time they run.
        const std::size_t s = static_cast<std::size_t>(k - 1);
        RegisterSlot<void()>("segment-" + std::to_string(k) + "-hl", [this, s] {
            mHighlights[s] = true;
            repaint();
        });
        RegisterSlot<void()>("segment-" + std::to_string(k) + "-no-hl", [this, s] {
            mHighlights[s] = false;
            repaint();
        });
    }
    // Must follow the checks above, since it indexes mIds up to position 9.
    ReadPoints();
    repaint();
}

// Turns about the centre (0.5, 0.5), shrinks, then maps the view from -0.08 to 1.08 onto the
// widget, which leaves a margin around the diamond. Model (0, 0) is the left corner: on a 117 by
// 117 widget its x is 0.08 / 1.16 * 116 + 0.5, cut to pixel 8, and its y is 58. Model (1, 0) is
// the top corner.
juce::Point<int> EnvelopeMixer::ModelToPixel(double a, double b) const
{
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    const double X = 0.5 + kMixerScale * (c * (a - 0.5) - s * (b - 0.5));
    const double Y = 0.5 + kMixerScale * (s * (a - 0.5) + c * (b - 0.5));
    return {static_cast<int>((X - kViewMin) / kViewRange * (getWidth() - 1) + 0.5),
            static_cast<int>((Y - kViewMin) / kViewRange * (getHeight() - 1) + 0.5)};
}

// Undoes ModelToPixel's steps in reverse: view, centre, then the opposite turn with the inverse
// scale. The result is not clamped, so a mouse outside the diamond gives values below 0 or above
// 1.
std::pair<double, double> EnvelopeMixer::PixelToModel(double x, double y) const
{
    const double X = x / getWidth() * kViewRange + kViewMin - 0.5;
    const double Y = y / getHeight() * kViewRange + kViewMin - 0.5;
    const double c = std::cos(-kAngle), s = std::sin(-kAngle);
    return {0.5 + kMixerInverseScale * (c * X - s * Y), 0.5 + kMixerInverseScale * (s * X + c * Y)};
}

// The lowest set flag wins: with segments 2 and 4 both on, 2 is returned and PaintContent
// highlights that one alone.
int EnvelopeMixer::GetHighlightedSegment() const
{
    for (std::size_t i = 0; i < mHighlights.size(); ++i)
        if (mHighlights[i])
            return static_cast<int>(i) + 1;
    return 0;
}

// Id pairs are X then Y, so point 3 reads positions 6 and 7.
void EnvelopeMixer::ReadPoints()
{
    for (std::size_t k = 0; k < mPoints.size(); ++k)
        mPoints[k] = {GetParameterController(mIds[2 * k])->GetValue(),
                      GetParameterController(mIds[2 * k + 1])->GetValue()};
}

// Opens or closes the gesture on both controllers of mSelected, which must be 0 or more. The
// callers check this, as -1 would index outside mIds.
void EnvelopeMixer::Gesture(bool begin)
{
    for (std::size_t i = 0; i < 2; ++i) {
        IParameterController* c = GetParameterController(mIds[2 * static_cast<std::size_t>(mSelected) + i]);
        begin ? c->BeginGesture() : c->EndGesture();
    }
}

bool EnvelopeMixer::IgnoresMouse() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    const auto [a, b] = PixelToModel(e.position.x, e.position.y);
    // The search runs in model space, so the grab range grows with the widget instead of being a
    // fixed number of pixels.
    mSelected = EnvelopeMath::NearestWithin({mPoints.begin(), mPoints.end()}, a, b, kSelectRadius2);
    if (mSelected >= 0) {
        Gesture(true);
        // Drags are measured from these two press values, not from the last event, so rounding
        // does not add up. The divisor is fixed here too: pressing Ctrl later in the drag changes
        // nothing.
        mPressPoint = mPoints[static_cast<std::size_t>(mSelected)];
        mPressMouse = {a, b};
        mPressed = true;
        mDivisor = (e.mods.isCtrlDown() || e.mods.isRightButtonDown()) ? mAttributes.mousePrecisionFine
                                                                         : mAttributes.mousePrecision;
        repaint();
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    if (mSelected >= 0 && mPressed) {
        const auto [a, b] = PixelToModel(e.position.x, e.position.y);
        const double x = EnvelopeMath::DragValue(mPressPoint.first, a - mPressMouse.first, mDivisor);
        const double y = EnvelopeMath::DragValue(mPressPoint.second, b - mPressMouse.second, mDivisor);
        const std::size_t k = static_cast<std::size_t>(mSelected);
        SetParamValue(mIds[2 * k], static_cast<float>(x), false);
        SetParamValue(mIds[2 * k + 1], static_cast<float>(y), false);
        if (mAttributes.computeCoefficients) {
            // The weights come from the x and y just written, which keeps them in step with the
            // dragged point.
            const std::array<double, 4> w = EnvelopeMath::CornerWeights(x, y);
            for (std::size_t i = 0; i < w.size(); ++i)
                if (const int id = mIds[kPointParamCount + i]; id != -1)
                    SetParamValue(id, static_cast<float>(w[i]), false);
        }
        // Reading back makes the drawing show what the controllers hold after the write, not the
        // value asked for.
        ReadPoints();
        repaint();
    }
    SmartComponent::mouseDrag(e);
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    mPressed = false;
    if (mSelected >= 0) {
        // Gesture uses mSelected, so it has to run before the selection is cleared.
        Gesture(false);
        mSelected = -1;
        repaint();
    }
    SmartComponent::mouseUp(e);
}

void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    int w = 0, h = 0;
    // The image size is kept as a share of the widget's size so that it scales: a 20 pixel image
    // on a mixer 200 wide stores 0.1 and is drawn 40 wide at 400. Image 0 sets the size for the
    // others.
    if (getWidth() > 0 && getHeight() > 0 && GetImageSize(kMixerImageKey + std::string("0"), w, h)) {
        mImageWidth = static_cast<float>(w) / static_cast<float>(getWidth());
        mImageHeight = static_cast<float>(h) / static_cast<float>(getHeight());
    } else {
        mImageWidth = mImageHeight = 0.0f;
    }
}

void EnvelopeMixer::UpdateViewFromModel(int)
{
    ReadPoints();
    repaint();
}

void EnvelopeMixer::PaintContent(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const int highlighted = GetHighlightedSegment();
    // Lines are drawn first, so the point images cover their ends. Segment s joins points s - 1
    // and s.
    for (int s = 1; s <= 4; ++s) {
        const auto& from = mPoints[static_cast<std::size_t>(s - 1)];
        const auto& to = mPoints[static_cast<std::size_t>(s)];
        g.setColour(juce::Colour(s == highlighted ? mAttributes.highlightColour : mAttributes.lineColour));
        g.drawLine(juce::Line<int>(ModelToPixel(from.first, from.second), ModelToPixel(to.first, to.second)).toFloat(),
                   h * 0.007f);
    }
    const int iw = static_cast<int>(static_cast<float>(getWidth()) * mImageWidth);
    const int ih = static_cast<int>(h * mImageHeight);
    for (std::size_t k = 0; k < mPoints.size(); ++k) {
        const std::size_t n = 2 * k + (static_cast<int>(k) == mSelected ? 0 : 1);
        const juce::Image image = GetImage(kMixerImageKey + std::to_string(n));
        if (!image.isValid())
            continue;
        const juce::Point<int> c = ModelToPixel(mPoints[k].first, mPoints[k].second);
        g.drawImage(image, c.x - iw / 2, c.y - ih / 2, iw, ih, 0, 0, image.getWidth(), image.getHeight());
    }
}

}  // namespace Korvane::JuceKorvaneLib
