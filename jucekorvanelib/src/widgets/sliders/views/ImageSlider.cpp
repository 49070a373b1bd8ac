/*
 * Turns the painted parameter's value into a frame number and draws that frame of an image strip.
 * SetViewAttributes loads the strips, counts and mapping table that painting depends on. A value
 * change then goes through UpdateViewFromModel, which stores the result of ComputeFrame in
 * mCurrentFrame, and PaintContent and hitTest read that stored number instead of computing their
 * own. The value marker has its own strip, count and rectangle, but shares DrawStripFrame for its
 * tints.
 */
#include "jucekorvanelib/widgets/sliders/views/ImageSlider.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kImageSliderSource = "jucekorvanelib/src/widgets/sliders/views/ImageSlider";

// The frame count at the end of an image name ("knob_64.png": 64); none when
// the name does not end with a number.
std::optional<int> FrameCountFromName(const std::string& image)
{
    // The candidate is the text after the last underscore, or the whole base name without one.
    // std::stoi would skip leading blanks, so the first character is checked by hand; a bare sign
    // passes here and ends in the catch below.
    const std::string base = RemoveExtension(image);
    const std::size_t underscore = base.rfind('_');
    const std::string tail = underscore == std::string::npos ? base : base.substr(underscore + 1);
    if (tail.empty() || !(std::isdigit(static_cast<unsigned char>(tail[0])) || tail[0] == '-' || tail[0] == '+'))
        return std::nullopt;
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(tail, &used, 10);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // The number must reach the end of the text: "knob_2x" parses as 2 with one of two characters
    // used, and gives no count.
    if (used != tail.size())
        return std::nullopt;
    return value;
}

// `line` is the line the refusal reports (the image's and the marker's
// counts have one each).
int ReadFrameCount(const char* attribute, const std::string& image, const XmlNode* node, const XmlNode* style,
                   SShared& shared, const std::string& sliderName, int line)
{
    // -1 stands for an absent attribute, so an explicit -1 also falls through to the number in the
    // image name. Any other value wins over the name.
    const int count =
        GetAttributeValue<int>(attribute, node, style, -1, shared.mNumericConstants, 2147483647);
    if (count != -1)
        return count;
    if (auto fromName = FrameCountFromName(image))
        return *fromName;
    throw CException((sliderName.empty() ? std::string() : sliderName + ": ") + "Attribute (" + attribute +
                         ") required not defined",
                     kImageSliderSource, line);
}

}  // namespace

ImageSlider::ImageSlider(const std::string& name, const ISliderAttribute& attributes,
                         IParameterControllerGenerator* generator, const std::vector<int>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
}

ImageSlider::~ImageSlider() = default;

int ImageSlider::ComputeFrame()
{
    float v = GetEntries().empty() ? 0.0f : GetParameterController(GetPaintedParamId())->GetValue();
    if (mReverse)
        v = 1.0f - v;
    const int n = mFrameCount;
    int k = 0;
    if (!mMappingTable) {
        // With 64 frames, 0.5 gives index 32 and so frame 33; 1.0 gives 64, which the clamp at the
        // end lowers to 63, the last frame.
        k = static_cast<int>(static_cast<float>(n) * v);
    } else {
        // The table is read only inside 0..1: the value is clamped first.
        v = std::isnan(v) ? 0.0f : juce::jlimit(0.0f, 1.0f, v);
        const std::vector<float>& t = mMappingTable->GetTable();
        // For m points the table holds m + 1 entries, so reading entry i + 1 stays in range even
        // at i = m - 1. Points 0, 0.25, 1 and a value of 0.75 give p = 1.5, i = 1 and a mapped
        // value of 0.25 + 0.5 * 0.75 = 0.625; with 64 frames that is index 40, frame 41.
        const int m = static_cast<int>(t.size()) - 1;  // the stored table repeats its last point
        const float p = static_cast<float>(m - 1) * v;
        const int i = juce::jlimit(0, std::max(m - 1, 0), static_cast<int>(p));
        const float mapped = t[static_cast<std::size_t>(i)] +
                             (p - static_cast<float>(i)) * (t[static_cast<std::size_t>(i) + 1] - t[static_cast<std::size_t>(i)]);
        k = static_cast<int>(mapped * static_cast<float>(n));
    }
    if (n < 1)
        return 1;
    return std::max(std::min(k, n - 1), 0) + 1;
}

void ImageSlider::UpdateViewFromModel(int paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    if (GetEntries().empty() || paramId != GetPaintedParamId())
        return;
    if (mFrameCount == 0) {
        mCurrentFrame = 1;
        repaint();
        return;
    }
    // A move inside one frame costs no repaint: with 64 frames, 0.500 and 0.505 both give frame
    // 33. mCurrentFrame starts at 0 and ComputeFrame returns at least 1, so the first update
    // repaints.
    const int frame = ComputeFrame();
    if (frame != mCurrentFrame) {
        mCurrentFrame = frame;
        repaint();
    }
}

void ImageSlider::SetParamIdxToPaint(int index)
{
    mParamIdxToPaint = index;
    UpdateViewFromModel(GetParamIdFromIdx(index));
    // UpdateViewFromModel returns early for a slider without entries; this second pass still sets
    // the frame there, and changes nothing when the update has already stored it.
    const int frame = ComputeFrame();
    if (frame != mCurrentFrame) {
        mCurrentFrame = frame;
        repaint();
    }
}

void ImageSlider::mouseEnter(const juce::MouseEvent& e)
{
    mHovered = true;
    ISlider::mouseEnter(e);
}

void ImageSlider::mouseExit(const juce::MouseEvent& e)
{
    mHovered = false;
    ISlider::mouseExit(e);
}

bool ImageSlider::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    if (mNoAlphaHitTest)
        return true;
    // The alpha comes from the normal strip even while the hover strip shows, so the clickable
    // shape does not change under the mouse. Without an image the whole rectangle is a hit.
    const juce::Image image = GetImageFromStrip("image", mCurrentFrame);
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    // Component coordinates are scaled to image pixels: a frame 128 wide shown 64 wide maps x = 10
    // to pixel 20.
    const int px = static_cast<int>(static_cast<double>(image.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(image.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
        return false;
    return image.getPixelAt(px, py).getAlpha() >= 64;
}

void ImageSlider::DrawStripFrame(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> r,
                                 juce::Colour overlay)
{
    if (!image.isValid())
        return;
    const juce::Rectangle<float> area = r.toFloat();
    // JUCE draws images with the opacity of the current colour, so callers set a colour first. The
    // tints change that colour, so the plain image has to come before them.
    g.drawImage(image, area);
    auto tint = [&](juce::Colour c) {
        g.setColour(c);
        // The last argument fills the image's alpha shape with the colour, which keeps the tint
        // off transparent surroundings.
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
    };
    if (overlay.getAlpha() != 0)
        tint(overlay);
    // The component's own "hover-color", whatever its normal background.
    const std::optional<juce::Colour>& hover = GetHoverDrawable().GetBackground().GetOwnColour();
    if (isEnabled() && isMouseOver(false) && hover && hover->getAlpha() != 0)
        tint(*hover);
    const juce::Colour fg = GetForeground().GetColour();
    if (fg.getAlpha() != 0)
        tint(fg);
    const juce::Colour disabled(GetDisableColour());
    if (!isEnabled() && disabled.getAlpha() != 0)
        tint(disabled);
}

void ImageSlider::PaintContent(juce::Graphics& g)
{
    if (mFrameCount <= 0)
        return;
    g.setColour(juce::Colours::white);
    const std::string key = mHasHoverStrip && mHovered ? "hover-image" : "image";
    // The hover strip is read with the frame number computed for the normal strip, so its frames
    // must run parallel to it.
    const juce::Image image = GetImageFromStrip(key, mCurrentFrame);
    if (!image.isValid())
        return;
    // DrawStripFrame takes alpha 0 as no overlay.
    juce::Colour overlay(0x00FFFFFFu);
    if (!IsDisabledForMouse() && !GetEntries().empty())
        overlay = juce::Colour(GetMidiAssignable(GetPaintedParamId()).GetMidiAssignmentColour());
    DrawStripFrame(g, image, getLocalBounds(), overlay);
}

void ImageSlider::FitSizeToImage(const std::string& key)
{
    int w = 0;
    int h = 0;
    // With two or more frames the size is that of frame 1 of "image", whatever the key; otherwise
    // the key's own image is measured.
    const bool found = mFrameCount >= 2 ? GetFrameSize("image", 1, w, h) : GetImageSize(key, w, h);
    if (!found)
        w = h = 0;
    // A side that already has a size is kept and only a missing one is filled: 40 by 0 with a 64
    // by 64 frame becomes 40 by 64.
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : w, getHeight() > 0 ? getHeight() : h);
}

juce::Rectangle<int> ImageSlider::MarkerRect() const
{
    // Both axes follow the height ratio, so the marker keeps its proportions: with an initial
    // height of 100 and a current one of 150, x = 10 becomes 15. Without an initial height it is
    // not scaled.
    const float scale =
        mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    return {static_cast<int>(static_cast<float>(mMarkerX) * scale), static_cast<int>(static_cast<float>(mMarkerY) * scale),
            static_cast<int>(static_cast<float>(mMarkerWidth) * scale),
            static_cast<int>(static_cast<float>(mMarkerHeight) * scale)};
}

void ImageSlider::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, int)
{
    if (mMarkerFrameCount <= 0)
        return;
    g.setColour(colour);
    // The index rule of the main strip, applied to the value passed in without mReverse or the
    // mapping table: 32 frames and 0.5 give frame 17.
    const int frame =
        std::max(std::min(static_cast<int>(static_cast<float>(mMarkerFrameCount) * value), mMarkerFrameCount - 1), 0) + 1;
    const juce::Image image = GetImageFromStrip("marker-image", frame);
    if (image.isValid())
        DrawStripFrame(g, image, MarkerRect(), overlay);
}

void ImageSlider::RepaintValueChange(float, float)
{
    repaint(MarkerRect());
}

void ImageSlider::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string sliderName = GetComponentName();
    const std::string image = shared.GetRequiredAttribute("image", node, style, sliderName);
    mFrameCount = ReadFrameCount("image-nb", image, node, style, shared, sliderName, 158);
    if (!ReloadImage("image", image))
        throw CException("Can't find image strip " + image + " for slider " + sliderName, kImageSliderSource, 164);
    // Needs mFrameCount and the loaded image, so it follows both steps above.
    FitSizeToImage("image");
    // An absent or empty strip attribute means no strip.
    auto text = [&](const char* n) -> std::string {
        const XmlAttribute* a = FindAttribute(n, node, style);
        if (a == nullptr)
            return {};
        return shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    };
    const std::string hover = text("hover-image");
    mHasHoverStrip = !hover.empty();
    if (mHasHoverStrip && !ReloadImage("hover-image", hover))
        throw CException("Can't find (hover) image strip " + hover + " for slider " + sliderName, kImageSliderSource,
                         176);
    if (const std::string marker = text("marker-image"); !marker.empty()) {
        mMarkerFrameCount = ReadFrameCount("marker-image-nb", marker, node, style, shared, sliderName, 197);
        if (!ReloadImage("marker-image", marker))
            throw CException("Can't find marker image strip " + marker + " for slider " + sliderName, kImageSliderSource, 203);
        mMarkerX = GetAttributeValue<int>("marker-x", node, style, 0, shared.mNumericConstants, 2147483647);
        mMarkerY = GetAttributeValue<int>("marker-y", node, style, 0, shared.mNumericConstants, 2147483647);
        auto& manager = KorvaneImageManager::GetInstance();
        int w = 0;
        int h = 0;
        // The marker's natural size is read from the file of its first frame, named with a 1
        // before the extension. It only serves as the default for "marker-w" and "marker-h" below,
        // which override it side by side.
        if (manager.GetImageSize(manager.ResolveImagePath(RemoveExtension(marker) + "1" + GetExtension(marker)), w, h,
                                 true)) {
            mMarkerWidth = w;
            mMarkerHeight = h;
        }
        mMarkerWidth = GetAttributeValue<int>("marker-w", node, style, mMarkerWidth, shared.mNumericConstants, 2147483647);
        mMarkerHeight =
            GetAttributeValue<int>("marker-h", node, style, mMarkerHeight, shared.mNumericConstants, 2147483647);
    }
    const std::string table = text("image-mapping-table");
    if (!table.empty()) {
        std::vector<std::string> pieces;
        SplitString(table, pieces, ",", false);
        std::vector<float> points;
        // Each piece is an expression, so a table may use the numeric constants as well as plain
        // numbers.
        for (const std::string& piece : pieces)
            points.push_back(static_cast<float>(ArithmeticExpression::Evaluate(piece, shared.mNumericConstants)));
        mMappingTable.reset();
        mMappingTable.emplace(points);
        // The test is on the first and last points. Its negated form also refuses a NaN first
        // point, which a plain "less than 0" would let through.
        if (!(points.front() >= 0.0f) || points.back() > 1.0f)
            throw CException("Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider " +
                                 sliderName,
                             kImageSliderSource, 226);
    }
}

const AttributeDescriptionMap& ImageSlider::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all instances, so it may hold only what is the
    // same for each of them. The numbers repeat the member initialisers and should change with
    // them.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = ISlider::GetAttributeDescriptions();
        m.name = std::string(kViewName);
        using S = ImageSlider;
        m.AddMemberInt<S>("image-nb", &S::mFrameCount, 1);
        m.AddMemberInt<S>("marker-image-nb", &S::mMarkerFrameCount, 0);
        m.AddMemberInt<S>("marker-x", &S::mMarkerX, 0);
        m.AddMemberInt<S>("marker-y", &S::mMarkerY, 0);
        m.AddMemberInt<S>("marker-w", &S::mMarkerWidth, 0);
        m.AddMemberInt<S>("marker-h", &S::mMarkerHeight, 0);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
