/*
 * Shows the painted parameter's value as text made of glyph images. ComputeGlyphs turns the value
 * into one frame number per place and a position for the decimal point, and PaintContent spreads
 * those glyphs over the width. Nothing is cached between the two: a value change just asks for a
 * repaint, and the text is worked out again while painting. The glyph height is a ratio measured
 * once in UpdateAfterChildrenLoading, so it needs the strip loaded and the component sized by
 * then.
 */
#include "jucekorvanelib/widgets/sliders/views/ImageTextSlider.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

// Out of line, so that the composed slider classes do not inline it.
ImageTextSlider::~ImageTextSlider() = default;

namespace {

constexpr const char* kImageTextSliderSource = "jucekorvanelib/src/widgets/sliders/views/ImageTextSlider";

std::string FormatFixed(double v)
{
    // The longest finite double takes 309 integer digits, a sign, a point and six decimals, so 512
    // bytes hold it whole.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

}  // namespace

ImageTextSlider::ImageTextSlider(const std::string& name, const ISliderAttribute& attributes,
                                 IParameterControllerGenerator* generator, const std::vector<int>& paramIds)
    : ImageSlider(name, attributes, generator, paramIds)
{
}

void ImageTextSlider::UpdateCursor()
{
    setMouseCursor(isEnabled() || GetReactToMouseWhenDisabled() ? juce::MouseCursor::UpDownResizeCursor
                                                                 : juce::MouseCursor::NormalCursor);
}

void ImageTextSlider::enablementChanged()
{
    UpdateCursor();
    SmartComponent::enablementChanged();
    repaint();
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    UpdateCursor();
    int w = 0;
    int h = 0;
    // The minus glyph stands for the height of the strip. A glyph 20 high in a component 40 high
    // gives 0.5, so after a resize to 80 the glyphs are drawn 40 high. With no height yet the
    // ratio stays at 1.
    if (getHeight() > 0 && GetFrameSize("image", static_cast<int>(mMinusFrame), w, h))
        mGlyphHeightRatio = static_cast<float>(h) / static_cast<float>(getHeight());
}

void ImageTextSlider::UpdateViewFromModel(int paramId)
{
    // Calls ISlider directly, past ImageSlider's version: that one repaints only on a change of
    // strip frame, while here the text can change with any new value.
    ISlider::UpdateViewFromModel(paramId);
    if (!GetEntries().empty() && paramId == GetPaintedParamId())
        repaint();
}

void ImageTextSlider::SetViewAttributes(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string name = GetComponentName();
    const std::string image = shared.GetRequiredAttribute("image", node, style, name);
    if (!ReloadImage("image", image))
        throw CException("Can't find image strip " + image + " for slider " + name, kImageTextSliderSource, 183);
    const NumericConstants& k = shared.mNumericConstants;
    mHorizontalSpacing = GetAttributeValue<float>("image-horizontal-spacing", node, style, mHorizontalSpacing, k,
                                                  std::numeric_limits<float>::max());
    mDigitCount = GetAttributeValue<unsigned long long>("nb-digits", node, style, mDigitCount, k,
                                                        std::numeric_limits<unsigned long long>::max());
    mSignedDigits = GetBoolAttribute("signed-digits", node, style, mSignedDigits, k);
    mZeroAsMinus = GetBoolAttribute("display-zero-with-minus-sign", node, style, mZeroAsMinus, k);
    mFloatPrecision = GetAttributeValue<int>("float-precision", node, style, mFloatPrecision, k, 2147483647);
}

ImageTextSlider::Glyphs ImageTextSlider::ComputeGlyphs()
{
    Glyphs out;
    if (GetEntries().empty() || mDigitCount == 0)
        return out;
    const long long D = static_cast<long long>(mDigitCount);
    // A signed display keeps one place for the minus, which leaves C places for digits.
    const long long C = mSignedDigits ? D - 1 : D;
    IParameterController* c = GetParameterController(GetPaintedParamId());
    std::string text;
    bool zero = false;
    bool point = false;
    long long pointPlace = -1;
    if (c->IsDiscrete() && c->GetNbValues() > 0) {
        const int n = c->GetNbValues();
        // The clamp matters at 1.0: with 5 values it gives 5, lowered to 4. An index without a
        // name leaves the text empty, and nothing is drawn.
        const int index = std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
        const auto& names = c->GetItemList();
        if (index < static_cast<int>(names.size()))
            text = names[static_cast<std::size_t>(index)];
        zero = text == "0";
    } else {
        const MappingTools::MappingHolder& mapping = GetParamMapping(GetPaintedParamId(), false);
        double e = mapping.ToPlain(c->GetValue());
        if (!mSignedDigits)
            e = std::fabs(e);
        // Tested before rounding, so a small value that only rounds to zero is shown as zeros, not
        // as the lone minus.
        zero = e == 0.0;
        const std::string f = FormatFixed(e);
        const std::size_t q = f.find('.');
        long long g = 1;
        if (q != std::string::npos && static_cast<long long>(q) < D) {
            point = true;
            // g is the number of digits before the point, without the minus: "-2.345670" has its
            // point at 2, so g is 1.
            g = static_cast<long long>(q) - (e < 0.0 ? 1 : 0);
        } else if (q != std::string::npos) {
            g = static_cast<long long>(q) - (e < 0.0 ? 1 : 0);
        }
        // Without a set precision, the decimals fill the places left. For 2.34567 with three
        // signed places, C = 2 and g = 1 give p = 1, a rounded 2.3 and the text "23". p can be
        // negative: 12345 gives g = 5 and p = -3, rounds to 12000 and keeps "12".
        const long long p = mFloatPrecision > 0 ? mFloatPrecision : C - g;
        const double scale = std::pow(10.0, static_cast<double>(p));
        const double m = std::round(e * scale) / scale;
        text = FormatFixed(m);
        if (point) {
            const std::size_t dot = text.find('.');
            if (dot != std::string::npos)
                text.erase(dot, 1);
        }
        const long long w = g + p;
        // The cut keeps g + p digits, plus one character for a minus. A value rounded to zero is
        // written as plain zeros, because its formatted text could carry the sign of a negative
        // zero.
        if (m > 0.0)
            text = text.substr(0, static_cast<std::size_t>(std::clamp<long long>(w, 0, static_cast<long long>(text.size()))));
        else if (m < 0.0)
            text = text.substr(0, static_cast<std::size_t>(
                                      std::clamp<long long>(w + 1, 0, static_cast<long long>(text.size()))));
        else
            text = w > 0 ? std::string(static_cast<std::size_t>(w), '0') : std::string();
        // The point is dropped when the integer digits fill the digit places: 45.6 with C = 2
        // shows as "46". Otherwise it goes before the last p places, so 2.3 in three places has it
        // at place 2.
        if (point && g < C)
            pointPlace = D - p;
        else
            point = false;
    }
    if (text.empty())
        return out;
    if (zero && mZeroAsMinus) {
        out.frames.assign(static_cast<std::size_t>(D), mBlankFrame);
        out.frames[static_cast<std::size_t>(D / 2)] = mMinusFrame;
        return out;
    }
    const bool negative = mSignedDigits && text[0] == '-';
    std::size_t j = negative ? 1 : 0;
    long long i = 0;
    for (; j < text.size() && i < C; ++j, ++i) {
        // Only a digit has a glyph of its own (frames 1 to 10); any other
        // character leaves its place empty (frame 0), also those whose code
        // would fall on the minus, blank or point frame.
        const unsigned char ch = static_cast<unsigned char>(text[j]);
        out.frames.push_back(ch >= '0' && ch <= '9' ? static_cast<uint64_t>(ch - 47) : 0);
    }
    // The minus goes in front of the digits first and the blanks in front of both, which aligns
    // the number to the right: "-5" in four places becomes 12, 12, 11, 6. The result has exactly D
    // frames.
    if (negative) {
        out.frames.insert(out.frames.begin(), mMinusFrame);
        ++i;
    }
    for (; i < D; ++i)
        out.frames.insert(out.frames.begin(), mBlankFrame);
    out.pointPlace = point ? static_cast<int>(pointPlace) : -1;
    return out;
}

void ImageTextSlider::PaintContent(juce::Graphics& g)
{
    const Glyphs glyphs = ComputeGlyphs();
    if (glyphs.frames.empty())
        return;
    const int D = static_cast<int>(mDigitCount);
    const int W = getWidth();
    const int H = getHeight();
    // The glyphs share a centred band. A width of 200 and a spacing of 0.5 give a span of 100 from
    // 50; three glyphs 20 wide then start at 50, 90 and 130, and the last ends at 150, the band's
    // edge.
    const int span = static_cast<int>(mHorizontalSpacing * static_cast<float>(W));
    const int left = static_cast<int>((1.0f - mHorizontalSpacing) * static_cast<float>(W) * 0.5f);
    const int gh = static_cast<int>(static_cast<float>(H) * mGlyphHeightRatio);
    for (std::size_t k = 0; k < glyphs.frames.size(); ++k) {
        if (glyphs.frames[k] == 0)
            continue;
        const juce::Image image = GetImageFromStrip("image", static_cast<int>(glyphs.frames[k]));
        if (!image.isValid() || image.getHeight() == 0)
            continue;
        const int gw = static_cast<int>(static_cast<float>(gh) * (static_cast<float>(image.getWidth()) /
                                                                   static_cast<float>(image.getHeight())));
        // A single place is drawn at the start (the spread divides by the places minus one).
        const int x = D > 1 ? left + (span - gw) * static_cast<int>(k) / (D - 1) : left;
        g.drawImage(image, juce::Rectangle<float>(static_cast<float>(x), static_cast<float>((H - gh) / 2),
                                                  static_cast<float>(gw), static_cast<float>(gh)));
    }
    if (glyphs.pointPlace >= 0 && glyphs.pointPlace < D) {
        const juce::Image image = GetImageFromStrip("image", static_cast<int>(mPointFrame));
        if (image.isValid() && image.getHeight() > 0) {
            const int gw = static_cast<int>(static_cast<float>(gh) * (static_cast<float>(image.getWidth()) /
                                                                       static_cast<float>(image.getHeight())));
            // The point is centred on the boundary before its place, not put in a place of its
            // own. In the same band, place 2 of 3 gives 66 - 10 + 50 = 106, between the last two
            // digits.
            const int x = glyphs.pointPlace * span / D - gw / 2 + left;
            g.drawImage(image, juce::Rectangle<float>(static_cast<float>(x), static_cast<float>((H - gh) / 2),
                                                      static_cast<float>(gw), static_cast<float>(gh)));
        }
    }
}

}  // namespace Korvane::JuceKorvaneLib
