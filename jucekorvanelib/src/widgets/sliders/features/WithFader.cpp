/*
 * Draws a slider's thumb and adds three behaviours: padding animated on mouse enter and exit,
 * fading in on a change and out when idle, and a range painted between the value and a ghost
 * value. WithFader turns the slider's value into a thumb rectangle with GetValueRect, and
 * painting, hit testing, jumps and the tooltip start from such a rectangle. WithAutoFoldFader
 * extends it and animates just the two padding fields that painting reads. Fold and fade progress
 * is computed from clock time, not from counted timer ticks, so a late tick does not stretch an
 * animation.
 */
#include "jucekorvanelib/widgets/sliders/features/WithFader.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Singleton.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithFader::WithFader()
{
    // The arrow icons' font; a fader whose font cannot be loaded still works,
    // its arrows are then drawn with the default font.
    try {
        // Only CException is caught, so an exception of another type still leaves the constructor.
        // SetAttributes may replace this font with the one named by fader-arrows-font.
        mArrowsFont = AFont::GetInstance().GetFont("fontawesome-webfont.ttf");
    } catch (const CException& e) {
        KLOG("gui", kLogError, std::string("Fader arrows font: ") + e.what());
    }
}
WithFader::~WithFader() = default;
WithAutoFoldFader::WithAutoFoldFader() = default;
WithAutoFoldFader::~WithAutoFoldFader() = default;
WithAutoFade::WithAutoFade() = default;
// The timer goes first: it points at the slider.
WithAutoFade::~WithAutoFade()
{
    mTimer.reset();
}
WithGhost::WithGhost() = default;
WithGhost::~WithGhost() = default;

namespace {

constexpr const char* kWithFaderSource = "jucekorvanelib/src/widgets/sliders/features/WithFader";
constexpr float kWithFaderFloatMax = std::numeric_limits<float>::max();

// One clock in nanoseconds for both the fold and the fade animations. Durations are configured in
// milliseconds, hence the factors of 1000000 wherever the two meet.
int64_t NowNs()
{
    return DeclarativeUI::ActionClock::NowNs();
}

// Encodes one code point as UTF-8 so that an icon can be kept in a std::string attribute: 0xF077
// becomes the bytes EF 81 B7. PaintContent decodes it again with fromUTF8.
std::string Utf8(juce::juce_wchar c)
{
    return juce::String::charToString(c).toStdString();
}


}  // namespace

// ------------------------------------------------------------------ WithFader

void WithFader::DescribeAttributes(AttributeDescriptionMap& m)
{
    using FeatureSupport::AddField;
    using T = AttributeType;
    // The thumb images, bound to the slider's image keys of the same names.
    for (const char* key : {"fader-image", "fader-image-hover", "fader-image-disabled"}) {
        // The lambdas below capture this string by copy because they run after the loop iteration
        // has ended; a capture by reference would dangle.
        const std::string k = key;
        AttributeDescription image;
        image.type = T::String;
        image.defaultValue = AttributeValue(std::string());
        image.flags = AttributeDescription::NamedImage;
        image.getter = [k](const AttributesHolder& h) -> AttributeValue {
            return AttributeValue(dynamic_cast<const WithFader&>(h).GetSlider()->GetImagePath(k));
        };
        // The result of SetImage is not turned into an exception here, unlike in BindMainImage and
        // BindStateImage.
        image.setter = [k](AttributesHolder& h, const AttributeValue& v) {
            ISlider* slider = dynamic_cast<WithFader&>(h).GetSlider();
            const std::string& path = v;
            slider->SetImage(k, path);
            slider->repaint();
        };
        m.AddAttribute(key, std::move(image));
    }
    AddField<WithFader>(m, "fader-size", &WithFader::mFaderSize, T::Double, 0.0f, true);
    AddField<WithFader>(m, "fader-moustache-box-external-size", &WithFader::mMoustacheBoxExternalSize, T::Double,
                        0.0f, true);
    // The shape is described by hand because it needs a parser from names to numbers, and a setter
    // that repaints only when the shape really changes.
    AttributeDescription shape;
    shape.type = T::Int;
    shape.defaultValue = AttributeValue(0);
    shape.getter = [](const AttributesHolder& h) -> AttributeValue {
        return AttributeValue(dynamic_cast<const WithFader&>(h).mShape);
    };
    shape.setter = [](AttributesHolder& h, const AttributeValue& v) {
        WithFader& f = dynamic_cast<WithFader&>(h);
        const int s = static_cast<int>(v);
        if (s != f.mShape) {
            f.mShape = s;
            f.GetSlider()->repaint();
        }
    };
    // The setter stores these numbers in mShape as they are, so they must agree with kRectangle,
    // kCircle and kMoustacheBox, which SetAttributes stores and PaintShape compares against.
    shape.parser = [](const std::string& text, const std::string& context) -> AttributeValue {
        if (text == "rectangle")
            return AttributeValue(0);
        if (text == "circle")
            return AttributeValue(1);
        if (text == "moustache-box")
            return AttributeValue(2);
        throw CException(context + ": Fader shape " + text + " doesn't exist.", kWithFaderSource, __LINE__);
    };
    m.AddAttribute("fader-shape", std::move(shape));
    // A ratio of 1 leaves the hovered thumb at its normal size.
    AddField<WithFader>(m, "fader-hover-size-ratio", &WithFader::mHoverSizeRatio, T::Double, 1.0f, true);
    AddField<WithFader>(m, "fader-color", &WithFader::mFaderColour, T::Colour, juce::Colour(0u), true);
    AddField<WithFader>(m, "fader-border-color", &WithFader::mBorderColour, T::Colour, juce::Colour(0u), true);
    AddField<WithFader>(m, "fader-hover-border-color", &WithFader::mHoverBorderColour, T::Colour, juce::Colour(0u),
                        true);
    AddField<WithFader>(m, "fader-glow", &WithFader::mGlow, T::Bool, false, true);
    AddField<WithFader>(m, "fader-glow-size", &WithFader::mGlowSize, T::Double, 17.0f, true);
    AddField<WithFader>(m, "fader-border-thickness", &WithFader::mBorderThickness, T::Double, 0.0f, true);
    AddField<WithFader>(m, "fader-hover-border-thickness", &WithFader::mHoverBorderThickness, T::Double, 0.0f, true);
    AddField<WithFader>(m, "fader-corners-size", &WithFader::mCornersSize, T::Double, 0.0f, true);
    AddField<WithFader>(m, "jump-to-mouse", &WithFader::mJumpToMouse, T::Bool, true);
    AddField<WithFader>(m, "fader-with-text", &WithFader::mWithText, T::Bool, false, true);
    AddField<WithFader>(m, "enable-hit-test", &WithFader::mEnableHitTest, T::Bool, false);
    AddField<WithFader>(m, "fader-padding-width", &WithFader::mPaddingWidth, T::Int, 0, true);
    AddField<WithFader>(m, "fader-padding-height", &WithFader::mPaddingHeight, T::Int, 0, true);
    AddField<WithFader>(m, "fader-display-arrows", &WithFader::mDisplayArrows, T::Bool, false, true);
    AddField<WithFader>(m, "fader-display-arrows-hover-only", &WithFader::mArrowsOnHoverOnly, T::Bool, false, true);
    AddField<WithFader>(m, "fader-arrows-size", &WithFader::mArrowsSize, T::Double, -1.0f, true);
    AddField<WithFader>(m, "fader-arrows-color", &WithFader::mArrowsColour, T::Colour, juce::Colour(0xFFFFFFFFu),
                        true);
    AddField<WithFader>(m, "fader-arrow-next-icon", &WithFader::mNextIcon, T::String, Utf8(0xF077), true);
    AddField<WithFader>(m, "fader-arrow-prev-icon", &WithFader::mPreviousIcon, T::String, Utf8(0xF078), true);
    AddField<WithFader>(m, "fader-arrows-spacing", &WithFader::mArrowsSpacing, T::Double, 0.0f, true);
    AddField<WithFader>(m, "fader-hit-box-expand", &WithFader::mHitBoxExpand, T::Double, 0.0f);
}

// An empty value is accepted only when the fader has a size of its own, and then leaves the
// current image as it is. Since the test reads mFaderSize, SetAttributes has to read that size
// before it calls this method. The SetFaderImage slot uses the same path.
void WithFader::BindMainImage(const std::string& value)
{
    if (value.empty()) {
        if (mFaderSize == 0.0f)
            throw CException("Fader " + mName + " needs a fader-image or a fader-size", kWithFaderSource, __LINE__);
        return;
    }
    if (!GetSlider()->SetImage("fader-image", value))
        throw CException("Fader image " + value + " doesn't exist.", kWithFaderSource, __LINE__);
}

// Binds the hover or the disabled image; key picks which one and also the wording of the error. An
// empty value means that the state has no image of its own and is not an error. The check for a
// main image reads mMainImageText, so SetAttributes fills that field first.
void WithFader::BindStateImage(const std::string& key, const std::string& value)
{
    if (value.empty())
        return;
    if (mMainImageText.empty())
        throw CException("Fader " + mName + " needs a fader-image to have a " + key, kWithFaderSource, __LINE__);
    if (!GetSlider()->SetImage(key, value)) {
        if (key == "fader-image-hover")
            throw CException("Fader hover image " + value + " doesn't exists.", kWithFaderSource, __LINE__);
        throw CException("Fader disabled image " + value + " doesn't exist.", kWithFaderSource, __LINE__);
    }
}

// Reads the configuration in an order that matters: the size and the image names first, then the
// image bindings that check them, then the size derived from the bound image. Colours and
// thicknesses follow, and the run-time slots are registered after that. Contradictory or unknown
// settings throw a CException, which leaves the fields read so far already changed.
void WithFader::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared)
{
    ISlider* s = GetSlider();
    const SliderAttributeReader r(node, shared);
    mName = name;
    mMainImageText = r.Text("fader-image");
    const std::string hoverImage = r.Text("fader-image-hover");
    const std::string disabledImage = r.Text("fader-image-disabled");
    mFaderSize = r.Real("fader-size", 0.0f);
    mMoustacheBoxExternalSize = r.Real("fader-moustache-box-external-size", 0.0f);
    const std::string shape = r.Text("fader-shape", "rectangle");
    if (shape == "rectangle")
        mShape = kRectangle;
    else if (shape == "circle")
        mShape = kCircle;
    else if (shape == "moustache-box")
        mShape = kMoustacheBox;
    else
        throw CException(name + ": Fader shape " + shape + " doesn't exist.", kWithFaderSource, __LINE__);
    BindMainImage(mMainImageText);
    BindStateImage("fader-image-hover", hoverImage);
    BindStateImage("fader-image-disabled", disabledImage);
    // No explicit size was given, so the image supplies it. A main image is certain to be bound
    // here, because BindMainImage throws when both the size and the image are lacking.
    if (mFaderSize == 0.0f) {
        int w = 0;
        int h = 0;
        if (!s->GetImageSize("fader-image", w, h))
            throw CException("Can't get size of image: " + mMainImageText, kWithFaderSource, __LINE__);
        // The state images are drawn into the same thumb rectangle as the main image, so a
        // different size would be stretched. A state without an image is skipped, as PaintContent
        // then falls back to the main one.
        for (const auto& [key, text] : {std::pair<std::string, std::string>{"fader-image-hover", hoverImage},
                                        std::pair<std::string, std::string>{"fader-image-disabled", disabledImage}}) {
            if (!s->HasImage(key))
                continue;
            int kw = 0;
            int kh = 0;
            if (!s->GetImageSize(key, kw, kh))
                throw CException("Can't get size of image: " + text, kWithFaderSource, __LINE__);
            if (kw != w || kh != h)
                throw CException("The sizes of images fader-image and " + key + " do not match", kWithFaderSource, __LINE__);
        }
        // The size is the thumb's extent along the direction of travel. An image of 30 by 60
        // pixels gives 30 on a horizontal slider and 60 on a vertical one.
        mFaderSize = static_cast<float>(s->mHorizontal == 1 ? w : h);
    }
    mFaderColour = r.Colour("fader-color", mFaderColour);
    // The hover colour falls back to the fader colour that was read one line earlier, so a fader
    // without a hover colour keeps its fill under the mouse.
    mHoverColour = r.Colour("fader-hover-color", mFaderColour);
    mJumpToMouse = r.Bool("jump-to-mouse", mJumpToMouse);
    // Here -1 marks an absent attribute. Giving a glow size switches the glow on by itself, but
    // fader-glow is read afterwards and wins: a size of 10 together with fader-glow set to false
    // stores the 10 and draws no glow.
    const float glowSize = r.Real("fader-glow-size", -1.0f);
    if (glowSize != -1.0f) {
        mGlowSize = glowSize;
        mGlow = true;
    } else {
        mGlowSize = 17.0f;
    }
    mGlow = r.Bool("fader-glow", mGlow);
    mHoverSizeRatio = r.Real("fader-hover-size-ratio", mHoverSizeRatio);
    mCornersSize = r.Real("fader-corners-size", mCornersSize);
    mWithText = r.Bool("fader-with-text", mWithText);
    mWithStaticText = r.Bool("fader-with-static-text", mWithStaticText);
    if (mWithText && mWithStaticText)
        throw CException(name + ": cannot have both fader-display-text and fader-display-static-text.", kWithFaderSource,
                         __LINE__);
    mEnableHitTest = r.Bool("enable-hit-test", mEnableHitTest);
    mHitBoxExpand = r.Real("fader-hit-box-expand", mHitBoxExpand);
    mBorderThickness = r.Real("fader-border-thickness", mBorderThickness);
    mBorderColour = r.Colour("fader-border-color", mBorderColour);
    mHoverBorderThickness = r.Real("fader-hover-border-thickness", mHoverBorderThickness);
    mHoverBorderColour = r.Colour("fader-hover-border-color", mHoverBorderColour);
    mShadowColour = r.Colour("fader-shadow-color", juce::Colour(0xFF000000u));
    mShadowSize = r.Real("fader-shadow-size", 0.0f);
    mShadowX = r.Real("fader-shadow-x", 0.0f);
    mShadowY = r.Real("fader-shadow-y", 0.0f);
    // A negative padding is raised to 0, so the padding read here can only shrink the painted
    // shape, never push it outside the thumb rectangle.
    mPaddingWidth = std::max(0, GetAttributeValue<int>("fader-padding-width", r.node, r.style, 0,
                                                       shared.mNumericConstants, std::numeric_limits<int>::max()));
    mPaddingHeight = std::max(0, GetAttributeValue<int>("fader-padding-height", r.node, r.style, 0,
                                                        shared.mNumericConstants, std::numeric_limits<int>::max()));
    // When the configuration names a release position, the slider keeps it, and the flag decides
    // whether HandleMouseEvent overrides it during a drag. Otherwise the position follows from the
    // automatic reset: kReleaseValue when mAutomaticResetMs is -1, kReleaseMiddle for other
    // values.
    if (r.Has("drag-release-pos"))
        mForceDragReleasePos = r.Bool("fader-force-drag-release-pos", mForceDragReleasePos);
    else
        s->mDragReleasePos =
            s->mAutomaticResetMs == -1 ? ISliderAttribute::kReleaseValue : ISliderAttribute::kReleaseMiddle;

    // The slots capture this, so they must not be called once the feature is gone.
    s->RegisterColourSlot("SetFaderColor", [this](juce::Colour c) { mFaderColour = c; });
    s->RegisterColourSlot("SetFaderHoverColor", [this](juce::Colour c) { mHoverColour = c; });
    s->RegisterColourSlot("SetFaderBorderColor", [this](juce::Colour c) { mBorderColour = c; });
    s->RegisterColourSlot("SetFaderHoverBorderColor", [this](juce::Colour c) { mHoverBorderColour = c; });
    // The image slots run the same checks as the attributes. An image that cannot be bound
    // therefore throws out of the slot, and the repaint is not reached.
    s->RegisterSlot<void(const std::string&)>("SetFaderImage",
                                              std::function<void(const std::string&)>([this](const std::string& v) {
                                                  BindMainImage(v);
                                                  GetSlider()->repaint();
                                              }));
    s->RegisterSlot<void(const std::string&)>("SetFaderImageHover",
                                              std::function<void(const std::string&)>([this](const std::string& v) {
                                                  BindStateImage("fader-image-hover", v);
                                                  GetSlider()->repaint();
                                              }));
    s->RegisterSlot<void(const std::string&)>("SetFaderImageDisabled",
                                              std::function<void(const std::string&)>([this](const std::string& v) {
                                                  BindStateImage("fader-image-disabled", v);
                                                  GetSlider()->repaint();
                                              }));

    mDisplayArrows = r.Bool("fader-display-arrows", mDisplayArrows);
    mArrowsOnHoverOnly = r.Bool("fader-display-arrows-hover-only", mArrowsOnHoverOnly);
    // The arrow settings are read only when arrows can be shown at all; otherwise the fields keep
    // their earlier values. Without fader-arrows-font the font loaded by the constructor stays in
    // use.
    if (mDisplayArrows || mArrowsOnHoverOnly) {
        if (const std::string font = r.Text("fader-arrows-font", ""); !font.empty())
            mArrowsFont = AFont::GetInstance().GetFont(font);
        mArrowsSize = r.Real("fader-arrows-size", mArrowsSize);
        mArrowsColour = r.Colour("fader-arrows-color", mArrowsColour);
        mNextIcon = r.Text("fader-arrow-next-icon", Utf8(0xF077));
        mPreviousIcon = r.Text("fader-arrow-prev-icon", Utf8(0xF078));
        mArrowsSpacing = r.Real("fader-arrows-spacing", mArrowsSpacing);
    }
    mTooltipTracking = r.Bool("fader-tooltip-tracking", mTooltipTracking);
}

// Ratio of the current height to the initial height, used to scale sizes given for the unscaled
// slider: 150 pixels now against 100 initially gives 1.5. An initial height of 0 or less yields 1
// instead of a division by zero.
float WithFader::Zoom()
{
    ISlider* s = GetSlider();
    return s->mInitialHeight > 0 ? static_cast<float>(s->getHeight()) / static_cast<float>(s->mInitialHeight) : 1.0f;
}

bool WithFader::IsHoveredLook()
{
    return GetSlider()->IsHovered();
}

// Works out the thumb rectangle for the painted value, picks one of three ways to fill it, and
// then puts the arrows around it. The order of the choice is the disabled image, the normal or
// hover image, and last the drawn shape.
void WithFader::PaintContent(juce::Graphics& g)
{
    ISlider* s = GetSlider();
    const bool hovered = IsHoveredLook();
    juce::Image normal = hovered && s->HasImage("fader-image-hover") ? s->GetImage("fader-image-hover")
                                                                     : s->GetImage("fader-image");
    const juce::Image disabled = s->GetImage("fader-image-disabled");
    float thickness = mFaderSize;
    // The hover ratio also applies while mWasDragged is set, so the thumb does not shrink when a
    // drag carries the mouse off the slider. GetTooltipPosition uses the same condition and has to
    // stay in step with it.
    if (hovered || s->mWasDragged)
        thickness *= mHoverSizeRatio;
    const float scale = s->GetScaleFactor();
    thickness *= scale;
    const juce::Rectangle<float> thumb = s->GetValueRect(FeatureSupport::PaintedValue(*s), thickness);
    // A colour whose ARGB value is 0 counts as not set: such a hover colour gives way to the fader
    // colour, and such a fill draws no shape.
    const juce::Colour fill =
        hovered && !s->IsSliderHovered() && mHoverColour.getARGB() != 0u ? mHoverColour : mFaderColour;
    // A dedicated disabled image already shows the state, so it is painted with main set to false
    // and gets no disable colour on top.
    if (!s->isEnabled() && disabled.isValid())
        PaintImage(g, thumb, disabled, false);
    else if (normal.isValid())
        PaintImage(g, thumb, normal, true);
    else if (fill.getARGB() != 0u)
        PaintShape(g, thumb, fill);

    if (mDisplayArrows || (mArrowsOnHoverOnly && hovered)) {
        const float a = scale * mArrowsSize;
        const float ph = scale * static_cast<float>(mPaddingHeight);
        const float pw = scale * static_cast<float>(mPaddingWidth);
        const float gap = scale * mArrowsSpacing;
        // The font is copied because its height is changed below; mArrowsFont itself must keep its
        // own height for the next paint.
        juce::Font font = mArrowsFont;
        // The size is given in points while JUCE sets a font height, and the typeface factor
        // converts between them: 12 points at a factor of 0.8 make a height of 15.
        font.setHeight(a / font.getTypefacePtr()->getHeightToPointsFactor());
        g.setFont(font);
        g.setColour(mArrowsColour);
        const int fh = juce::roundToInt(font.getHeight());
        const juce::String next = juce::String::fromUTF8(mNextIcon.c_str());
        const juce::String prev = juce::String::fromUTF8(mPreviousIcon.c_str());
        const float nw = font.getStringWidthFloat(next);
        const float pwd = font.getStringWidthFloat(prev);
        const int nwi = juce::roundToInt(nw);
        const int pwi = juce::roundToInt(pwd);
        // On a vertical slider the previous arrow sits below the thumb and the next arrow above
        // it. Padding moves both towards the visible part and the spacing moves them away. With a
        // bottom edge of 100, a padding of 10 and a gap of 2, the lower arrow starts at 92, which
        // is 2 pixels below the visible edge at 90.
        if (s->mHorizontal == 0) {
            const int x = juce::roundToInt(thumb.getX() + thumb.getWidth() / 2.0f - nw / 2.0f);
            g.drawText(prev, x, juce::roundToInt(thumb.getBottom() - ph + gap), nwi, fh, juce::Justification::left,
                       false);
            g.drawText(next, x, juce::roundToInt(thumb.getY() - static_cast<float>(fh) + ph - gap), nwi, fh,
                       juce::Justification::left, false);
        } else {
            // The horizontal case mirrors this: previous to the left, next to the right. A thumb
            // starting at 50 with a padding of 4, a gap of 2 and an arrow 8 wide puts the left
            // arrow at 44, so it ends at 52, 2 pixels before the visible edge at 54.
            const int y = juce::roundToInt(thumb.getY() + thumb.getHeight() / 2.0f - font.getHeight() / 2.0f);
            g.drawText(prev, juce::roundToInt(thumb.getX() - pwd + pw - gap), y, pwi, fh, juce::Justification::left,
                       false);
            g.drawText(next, juce::roundToInt(thumb.getRight() - pw + gap), y, nwi, fh, juce::Justification::left,
                       false);
        }
    }
}

// Draws an image over the thumb. The main flag tells whether the image also has to stand for the
// disabled state, in which case the disable colour is laid over it.
void WithFader::PaintImage(juce::Graphics& g, juce::Rectangle<float> thumb, const juce::Image& image, bool main)
{
    ISlider* s = GetSlider();
    // The area grows outwards to whole pixels, so an edge from 10.3 to 20.6 becomes 10 to 21 and
    // the image is not placed at fractional coordinates.
    const juce::Rectangle<float> area = thumb.getSmallestIntegerContainer().toFloat();
    // drawImage uses the opacity of the current colour, so an opaque colour is set first; a
    // translucent one left from earlier drawing would fade the image.
    g.setColour(juce::Colours::white);
    g.drawImage(image, area);
    // With the last argument true, the image serves as a mask that is filled with the current
    // brush, so the tint follows the image's outline and not its whole rectangle. The test for
    // entries comes first because the assignment is looked up by the painted parameter.
    if (!s->GetEntries().empty() && s->GetMidiAssignable(s->GetPaintedParamId()).PaintMidiAssignment(g))
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
    // A disable colour of 0x00FFFFFF means that no veil is drawn.
    if (main && !s->isEnabled() && s->GetDisableColour() != 0x00FFFFFFu) {
        g.setColour(juce::Colour(s->GetDisableColour()));
        g.fillRect(area);
    }
}

// Paints a thumb without an image, from back to front: shadow, glow, fill, border, disable colour
// and text. The order matters, since each layer covers part of the one before it. One path is
// built first and shared by the shadow, the glow and the fill.
void WithFader::PaintShape(juce::Graphics& g, juce::Rectangle<float> thumb, juce::Colour fill)
{
    ISlider* s = GetSlider();
    const float z = Zoom();
    const float scale = s->GetScaleFactor();
    const float pw = static_cast<float>(mPaddingWidth) * scale;
    const float ph = static_cast<float>(mPaddingHeight) * scale;
    // The padding is taken off both sides. When it is larger than the thumb, the size stops at 0:
    // a width of 20 with a padding of 12 would otherwise become -4.
    const juce::Rectangle<float> inner(thumb.getX() + pw, thumb.getY() + ph,
                                       std::max(0.0f, thumb.getWidth() - 2.0f * pw),
                                       std::max(0.0f, thumb.getHeight() - 2.0f * ph));
    // On hover, a border colour with an ARGB value of 0 or a border thickness of 0 counts as not
    // set, and the normal value is used instead.
    const bool hoverLook = IsHoveredLook() && !s->IsSliderHovered();
    const juce::Colour border = hoverLook && mHoverBorderColour.getARGB() != 0u ? mHoverBorderColour : mBorderColour;
    const float borderThickness =
        hoverLook && mHoverBorderThickness != 0.0f ? mHoverBorderThickness : mBorderThickness;
    juce::Path path;
    const juce::Point<float> centre = thumb.getCentre();
    if (mShape == kRectangle) {
        if (mCornersSize > 0.0f)
            path.addRoundedRectangle(inner, mCornersSize * z);
        else
            path.addRectangle(inner);
    } else if (mShape == kCircle) {
        const float d = z * mFaderSize;
        path.addEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
    } else {
        // This shape joins two rectangles around one centre: an outer one whose thickness comes
        // from mMoustacheBoxExternalSize, and a box over the middle half of the thumb's width. The
        // outer one is computed as a value rectangle and then moved onto the thumb's centre. For a
        // thumb 40 wide at x = 10, the box runs from 20 to 40.
        const juce::Rectangle<float> e =
            s->GetValueRect(FeatureSupport::PaintedValue(*s), z * mMoustacheBoxExternalSize);
        const juce::Rectangle<float> outer = e.withCentre(centre);
        const juce::Rectangle<float> box(thumb.getX() + thumb.getWidth() / 4.0f, thumb.getY(),
                                         std::max(0.0f, thumb.getWidth() / 2.0f), thumb.getHeight());
        if (mCornersSize > 0.0f) {
            path.addRoundedRectangle(outer, mCornersSize * z);
            path.addRoundedRectangle(box, mCornersSize * z);
        } else {
            path.addRectangle(outer);
            path.addRectangle(box);
        }
    }
    // The two rectangles of the moustache box overlap. Non-zero winding fills the shared area,
    // where the even-odd rule would cut a hole into it.
    path.setUsingNonZeroWinding(true);
    if (mShadowSize > 0.0f && mShadowColour.getAlpha() != 0) {
        // The radius is cut to whole pixels and kept at 1 or more, because DropShadow needs a
        // positive radius: 0.6 at a scale of 1 is cut to 0 and raised to 1.
        juce::DropShadow shadow(mShadowColour, std::max(1, static_cast<int>(mShadowSize * scale)),
                                {static_cast<int>(scale * mShadowX), static_cast<int>(scale * mShadowY)});
        shadow.drawForPath(g, path);
    }
    // The glow, then a 1-pixel outline of the path; the fill comes below.
    if (mGlow)
        CSingleton<ALookAndFeel>::GetInstance().DrawGlowingPath(g, path, 1.0f, z * mGlowSize, fill);
    juce::Colour colour = fill;
    // The MIDI assignment colour is blended over the fill, so a fully transparent one leaves the
    // fill unchanged.
    if (!s->GetEntries().empty())
        colour = fill.overlaidWith(juce::Colour(s->GetMidiAssignable(s->GetPaintedParamId()).GetMidiAssignmentColour()));
    g.setColour(colour);
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
        g.fillPath(path);
    // Only the rectangle and the circle get a border here; the moustache box is painted without
    // one. A very thin border is kept at a width of at least 0.1.
    if (borderThickness > 0.0f) {
        const float w = std::max(borderThickness * scale, 0.1f);
        g.setColour(border);
        if (mShape == kRectangle) {
            const juce::Rectangle<float> b(inner.getX() + w / 2.0f, inner.getY() + w / 2.0f,
                                           std::max(0.0f, inner.getWidth() - w), std::max(0.0f, inner.getHeight() - w));
            if (mCornersSize > 0.0f)
                g.drawRoundedRectangle(b, mCornersSize * z, w);
            else
                g.drawRect(b, w);
        } else if (mShape == kCircle) {
            // The stroke is centred on the ellipse, so the diameter is reduced by one stroke width
            // to keep the outer edge on the filled circle. At a diameter of 20 and a width of 2,
            // the ellipse is 18 across and the stroke covers 16 to 20.
            const float d = z * mFaderSize - w;
            g.drawEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d, w);
        }
    }
    if (!s->isEnabled() && s->GetDisableColour() != 0x00FFFFFFu) {
        g.setColour(juce::Colour(s->GetDisableColour()));
        // The glow reaches beyond the shape, so the veil is widened by the glow size to cover it
        // as well.
        g.fillRect(mGlow ? inner.expanded(z * mGlowSize) : inner);
    }
    std::string text;
    // The static text and the value text exclude each other, which SetAttributes enforces. The
    // value text belongs to the slider's first parameter, hence the check for entries.
    if (mWithStaticText)
        text = s->GetText();
    else if (mWithText && !s->GetEntries().empty())
        text = s->GetParamValueText(s->GetParamIdFromIdx(0));
    if (!text.empty()) {
        g.setFont(s->GetTextDrawable().GetFont());
        g.setColour(s->GetTextDrawable().GetTextColour());
        g.drawText(juce::String::fromUTF8(text.c_str()), inner, juce::Justification::centred, true);
    }
}

// Without enable-hit-test the whole slider accepts the mouse. With it, only the thumb does,
// widened along the travel by mHitBoxExpand, and a fader with neither an image nor a fader colour
// accepts nothing.
bool WithFader::HitTest(int x, int y)
{
    if (!mEnableHitTest)
        return true;
    ISlider* s = GetSlider();
    const juce::Rectangle<float> thumb =
        s->GetValueRect(FeatureSupport::PaintedValue(*s), Zoom() * (mHitBoxExpand + mFaderSize));
    if (!s->HasImage("fader-image") && mFaderColour.getARGB() == 0u)
        return false;
    return thumb.contains(static_cast<float>(x), static_cast<float>(y));
}

// Handles three things: the temporary release position, the repaint on hover, and the jump to a
// clicked position. The result is true only when a jump was made; the other paths return false,
// even where they changed some state.
bool WithFader::HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId)
{
    ISlider* s = GetSlider();
    if (mForceDragReleasePos && !s->IsSliderHovered()) {
        if (kind == ISlider::kMouseDown) {
            // The configured release position is saved before it is overwritten and put back on
            // mouse up, so the override lasts only for this press. The replacement follows the
            // same rule that SetAttributes uses when no position is configured.
            mSavedDragReleasePos = s->mDragReleasePos;
            s->mDragReleasePos =
                s->mAutomaticResetMs == -1 ? ISliderAttribute::kReleaseValue : ISliderAttribute::kReleaseMiddle;
        } else if (kind == ISlider::kMouseUp) {
            s->mDragReleasePos = mSavedDragReleasePos;
            return false;
        }
    }
    if (kind == ISlider::kMouseEnterExit) {
        // When the fill and border colours are the same with and without hover, this handler asks
        // for no repaint.
        if (mFaderColour != mHoverColour || mBorderColour != mHoverBorderColour)
            s->repaint();
        return false;
    }
    if (kind != ISlider::kMouseDown)
        return false;
    // A jump needs a slider with entries, and the parameter under the mouse has to be the painted
    // one, since the thumb tested below belongs to it. A parameter in its learn state is left
    // alone.
    if (!mJumpToMouse || s->GetEntries().empty() || s->IsParamInLearnState(paramId) ||
        paramId != s->GetPaintedParamId())
        return false;
    // A press on the thumb itself must not move the value, so it is left to an ordinary drag. The
    // tested area has the same thickness as the one in HitTest.
    const juce::Rectangle<float> thumb =
        s->GetValueRect(FeatureSupport::MainValue(*s), Zoom() * (mHitBoxExpand + mFaderSize));
    if (thumb.contains(e.position))
        return false;
    // The gesture is opened before the value is applied, so that the change falls inside it.
    s->GetParameterController(paramId)->BeginGesture();
    float v = 0.0f;
    if (s->mHorizontal == 1)
        v = s->getWidth() > 0 ? e.position.x / static_cast<float>(s->getWidth()) : 0.0f;
    else
        v = std::clamp(1.0f - (s->getHeight() > 0 ? e.position.y / static_cast<float>(s->getHeight()) : 0.0f), 0.0f,
                       1.0f);
    s->ApplyDelta(v, paramId);
    return true;
}

// Ties the sensitivity to the height of a vertical slider: a height of 200 pixels gives 0.0025.
// The default is kept for horizontal sliders, for sliders that follow the mouse, for parameters
// without a positive number of values, and while Ctrl or the right button is down. The height test
// also guards the division.
float WithFader::GetDragSensitivity(const juce::MouseEvent& e, int paramId)
{
    ISlider* s = GetSlider();
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown() || s->GetEntries().empty() ||
        s->GetParamNbValues(paramId) <= 0 || s->mHorizontal != 0 || s->mFollowMouse || s->getHeight() <= 0)
        return ISlider::kUseDefaultSensitivity;
    return 0.5f / static_cast<float>(s->getHeight());
}

// Returns the right edge of the visible thumb at half its height, with the padding taken off. The
// pair of INT_MAX stands for no tracked position. The thickness is worked out with the hover ratio
// as in PaintContent, so that the point stays on the thumb's edge as it grows.
std::pair<int, int> WithFader::GetTooltipPosition()
{
    if (!mTooltipTracking)
        return {INT_MAX, INT_MAX};
    ISlider* s = GetSlider();
    float thickness = mFaderSize;
    if (IsHoveredLook() || s->mWasDragged)
        thickness *= mHoverSizeRatio;
    const float t = std::round(Zoom() * thickness);
    const juce::Rectangle<float> thumb = s->GetValueRect(FeatureSupport::PaintedValue(*s), t);
    return {static_cast<int>(std::round(thumb.getRight() - s->GetScaleFactor() * static_cast<float>(mPaddingWidth))),
            static_cast<int>(std::round(thumb.getY() + thumb.getHeight() / 2.0f))};
}

// ------------------------------------------------------------------ WithAutoFoldFader

AttributeDescriptionMap& WithAutoFoldFader::DescribeAttributes(AttributeDescriptionMap& m)
{
    WithFader::DescribeAttributes(m);
    using FeatureSupport::AddField;
    AddField<WithAutoFoldFader>(m, "fader-padding-fold-height", &WithAutoFoldFader::mFoldedPaddingHeight,
                                AttributeType::Double, 0.0f);
    AddField<WithAutoFoldFader>(m, "fader-padding-fold-width", &WithAutoFoldFader::mFoldedPaddingWidth,
                                AttributeType::Double, 0.0f);
    AddField<WithAutoFoldFader>(m, "fold-animation-duration-ms", &WithAutoFoldFader::mFoldAnimationDurationMs,
                                AttributeType::UInt, static_cast<uint64_t>(500));
    return m;
}

// The base class has to run first: the paddings it reads are the unfolded ones, and they are saved
// before the fields are overwritten with the folded ones. The fader therefore starts folded, and
// from then on mPaddingHeight and mPaddingWidth hold the current state of the animation.
void WithAutoFoldFader::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared)
{
    WithFader::SetAttributes(node, name, shared);
    mUnfoldedPaddingHeight = static_cast<float>(mPaddingHeight);
    mUnfoldedPaddingWidth = static_cast<float>(mPaddingWidth);
    const XmlNode* style = shared.GetStyle(node);
    mFoldedPaddingHeight = GetAttributeValue<float>("fader-padding-fold-height", node, style, mFoldedPaddingHeight,
                                                    shared.mNumericConstants, kWithFaderFloatMax);
    mFoldedPaddingWidth = GetAttributeValue<float>("fader-padding-fold-width", node, style, mFoldedPaddingWidth,
                                                   shared.mNumericConstants, kWithFaderFloatMax);
    mFoldAnimationDurationMs =
        GetAttributeValue<uint64_t>("fold-animation-duration-ms", node, style, mFoldAnimationDurationMs,
                                    shared.mNumericConstants, std::numeric_limits<uint64_t>::max());
    mPaddingHeight = static_cast<int>(mFoldedPaddingHeight);
    mPaddingWidth = static_cast<int>(mFoldedPaddingWidth);
    // The callbacks are set before the listener is attached, so the first mouse event already
    // finds them in place.
    mTimer.onTimer = [this] { AnimationStep(); };
    mListener.onMouseEnter = [this](const juce::MouseEvent&) { StartAnimation(true); };
    mListener.onMouseExit = [this](const juce::MouseEvent&) { StartAnimation(false); };
    // The second argument makes the listener receive events from nested child components too, not
    // just from the slider itself.
    GetSlider()->addMouseListener(&mListener, true);
}

// Starts from the current padding and not from the opposite end, so leaving the slider halfway
// through unfolding turns the movement round without a jump. Each call restarts the clock, so a
// reversal takes the full duration even when little distance is left.
void WithAutoFoldFader::StartAnimation(bool unfold)
{
    mStartHeight = static_cast<float>(mPaddingHeight);
    mStartWidth = static_cast<float>(mPaddingWidth);
    mTargetHeight = unfold ? mUnfoldedPaddingHeight : mFoldedPaddingHeight;
    mTargetWidth = unfold ? mUnfoldedPaddingWidth : mFoldedPaddingWidth;
    mAnimationStartNs = NowNs();
    mTimer.startTimer(10);
}

void WithAutoFoldFader::AnimationStep()
{
    const int64_t now = NowNs();
    const int64_t duration = static_cast<int64_t>(mFoldAnimationDurationMs);
    // Past the end, the exact targets are stored, so no rounding of the last step remains, and the
    // timer stops. The final repaint below still runs.
    if (mAnimationStartNs + duration * 1000000 < now) {
        mPaddingHeight = static_cast<int>(mTargetHeight);
        mPaddingWidth = static_cast<int>(mTargetWidth);
        mTimer.stopTimer();
    } else {
        // A duration of 0 can get here when no time has passed since the start; progress then
        // counts as complete and the division is avoided.
        const float t = duration > 0 ? static_cast<float>(static_cast<double>(now - mAnimationStartNs) * 1e-6 /
                                                          static_cast<double>(duration))
                                     : 1.0f;
        // Quadratic easing, slow at both ends: a quarter of the time gives 0.125 of the way, half
        // gives 0.5 and three quarters give 0.875. Between paddings of 0 and 10 these come out as
        // 1, 5 and 8 after the cut to whole pixels.
        const float e = t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
        mPaddingHeight = static_cast<int>(mStartHeight + (mTargetHeight - mStartHeight) * e);
        mPaddingWidth = static_cast<int>(mStartWidth + (mTargetWidth - mStartWidth) * e);
    }
    GetSlider()->repaint();
}

// ------------------------------------------------------------------ WithAutoFade

WithAutoFade::FadeTimer::FadeTimer(ISlider* slider, int64_t fadeInMs, int64_t idleMs, int64_t fadeOutMs, bool hide)
    : mFadeInMs(fadeInMs), mIdleMs(idleMs), mFadeOutMs(fadeOutMs), mHideWhenTransparent(hide), mSlider(slider)
{
}

// Begins a fade from fully transparent. The slider is made visible again here because the end of a
// fade-out may have hidden it.
void WithAutoFade::FadeTimer::StartFadeIn()
{
    mFadeInStart = NowNs();
    mFadingIn = true;
    startTimer(17);
    if (mHideWhenTransparent)
        mSlider->setVisible(true);
}

// Turns a running fade-out into a fade-in without a jump in opacity. A stopped timer means that
// the slider has faded away, or was never shown, so a full fade-in starts. A slider that is fading
// in or waiting is left alone.
void WithAutoFade::FadeTimer::ReverseFadeOut()
{
    if (!isTimerRunning()) {
        StartFadeIn();
        return;
    }
    if (!mFadingOut)
        return;
    const int64_t now = NowNs();
    mFadingIn = true;
    mFadingOut = false;
    // The start of the fade-in is dated back so that its first opacity equals the one reached by
    // the fade-out. After 50 of 200 ms, 0.75 is left; with a fade-in of 100 ms the start is set to
    // 75 ms ago, and timerCallback goes on from 0.75.
    const float left = 1.0f - static_cast<float>(now - mFadeOutStart) * (1e-6f / static_cast<float>(mFadeOutMs));
    mFadeInStart = now - static_cast<int64_t>(left * static_cast<float>(mFadeInMs) * 1e6f);
    startTimer(17);
}

// One timer drives three phases: fading in, waiting and fading out. The two flags tell them apart,
// and both are false while waiting. A duration of 0 skips straight to the end of its phase, which
// also avoids a division by zero.
void WithAutoFade::FadeTimer::timerCallback()
{
    const int64_t now = NowNs();
    if (mFadingIn) {
        const int64_t e = (now - mFadeInStart) / 1000000;
        if (e <= mFadeInMs && mFadeInMs > 0) {
            mSlider->SetComponentAlpha(static_cast<float>(e) / static_cast<float>(mFadeInMs), true);
        } else {
            mFadingIn = false;
            mSlider->SetComponentAlpha(1.0f, true);
            // While waiting, the timer ticks at the idle time instead of every 17 ms. The interval
            // is held at 1 ms or more, so an idle time of 0 still leads to a tick that can start
            // the fade-out.
            startTimer(static_cast<int>(std::max<int64_t>(mIdleMs, 1)));
        }
    } else if (mFadingOut) {
        const int64_t e = (now - mFadeOutStart) / 1000000;
        if (e <= mFadeOutMs && mFadeOutMs > 0) {
            mSlider->SetComponentAlpha(1.0f - static_cast<float>(e) / static_cast<float>(mFadeOutMs), true);
        } else {
            mFadingOut = false;
            mSlider->SetComponentAlpha(0.0f, true);
            if (mHideWhenTransparent)
                mSlider->setVisible(false);
            // The stopped timer is itself a state: UpdateViewFromModel, SetForceFadeIn and
            // ReverseFadeOut take it to mean that a full fade-in is needed.
            stopTimer();
        }
    } else if (mIdleMs * 1000000 < now - mLastActivity && !mForceVisible) {
        mFadingOut = true;
        mFadeOutStart = now;
        startTimer(17);
    }
}

AttributeDescriptionMap& WithAutoFade::DescribeAttributes(AttributeDescriptionMap& m)
{
    using FeatureSupport::AddField;
    AddField<WithAutoFade>(m, "fade-in-time-ms", &WithAutoFade::mFadeInTimeMs, AttributeType::UInt, 100u);
    AddField<WithAutoFade>(m, "idle-time-ms", &WithAutoFade::mIdleTimeMs, AttributeType::UInt, 100u);
    AddField<WithAutoFade>(m, "fade-out-time-ms", &WithAutoFade::mFadeOutTimeMs, AttributeType::UInt, 100u);
    AddField<WithAutoFade>(m, "hide-when-transparent", &WithAutoFade::mHideWhenTransparent, AttributeType::Bool,
                           false);
    return m;
}

// Sets up the fade and leaves the slider transparent, so it first appears on a value change or
// through the SetForceFadeIn slot.
void WithAutoFade::SetAttributes(const XmlNode* node, const std::string&, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    constexpr unsigned kMax = 4294967295u;
    mFadeInTimeMs = GetAttributeValue<unsigned>("fade-in-time-ms", node, style, mFadeInTimeMs, kMax);
    // Without an idle time of its own the slider stays for as long as it takes to
    // fade in.
    mIdleTimeMs = GetAttributeValue<unsigned>("idle-time-ms", node, style, mFadeInTimeMs, kMax);
    mFadeOutTimeMs = GetAttributeValue<unsigned>("fade-out-time-ms", node, style, mFadeOutTimeMs, kMax);
    mHideWhenTransparent =
        GetAttributeValue<unsigned>("hide-when-transparent", node, style, mHideWhenTransparent ? 1u : 0u, kMax) != 0;
    // The timer receives the durations by value, so it can only be built after all of them have
    // been read.
    mTimer = std::make_unique<FadeTimer>(GetSlider(), mFadeInTimeMs, mIdleTimeMs, mFadeOutTimeMs,
                                         mHideWhenTransparent);
    GetSlider()->RegisterSlot<void(int)>("SetForceFadeIn",
                                         std::function<void(int)>([this](int on) { SetForceFadeIn(on); }));
    GetSlider()->SetComponentAlpha(0.0f, true);
}

// Switching on shows the slider and holds it. Switching off just clears the flag: the timer is
// still ticking, and a later tick starts the fade-out once the idle time is over. Before
// SetAttributes has built the timer, the call does nothing.
void WithAutoFade::SetForceFadeIn(int on)
{
    if (!mTimer)
        return;
    if (on == 0) {
        mTimer->mForceVisible = false;
        return;
    }
    mTimer->mLastActivity = NowNs();
    mTimer->mForceVisible = true;
    // The hold flag is checked only while waiting, so a fade-out that has already begun must be
    // reversed explicitly.
    if (mTimer->isTimerRunning())
        mTimer->ReverseFadeOut();
    else
        mTimer->StartFadeIn();
}

// Treats a change of the painted value as activity that shows the slider. The last value and
// parameter are remembered on each call, also when nothing is shown, so that the next comparison
// is made against the latest state.
void WithAutoFade::UpdateViewFromModel(int paramId)
{
    ISlider* s = GetSlider();
    const float v = FeatureSupport::PaintedValue(*s);
    // This has to be compared before mLastParamId is overwritten. A value that differs because
    // another parameter is now painted is not a change made to the slider and must not fade it in.
    const bool same = s->GetPaintedParamId() == mLastParamId;
    mLastParamId = paramId;
    if (v != mLastValue && same && mTimer) {
        if (!mTimer->isTimerRunning()) {
            mTimer->mLastActivity = NowNs();
            mTimer->StartFadeIn();
        } else {
            // A fade-in or a wait in progress only needs the new activity time; a fade-out has to
            // be turned round as well.
            mTimer->mLastActivity = NowNs();
            if (mTimer->mFadingOut)
                mTimer->ReverseFadeOut();
        }
    }
    mLastValue = v;
}

// ------------------------------------------------------------------ WithGhost

void WithGhost::DescribeAttributes(AttributeDescriptionMap& m)
{
    FeatureSupport::AddField<WithGhost>(m, "ghost-color", &WithGhost::mGhostColour, AttributeType::Colour,
                                        juce::Colour(0x3FFFFFFFu), true);
}

// Without the attribute the colour keeps the value it already has.
void WithGhost::SetAttributes(const XmlNode* node, const std::string&, SShared& shared)
{
    if (const XmlAttribute* a = FindAttribute("ghost-color", node, shared.GetStyle(node)))
        mGhostColour = AColour::GetColourFromAttribute(a, shared);
}

void WithGhost::PaintContent(juce::Graphics& g)
{
    ISlider* s = GetSlider();
    const float ghost = s->mGhostValue;
    // Written as a negated comparison so that NaN is rejected along with negative values; both
    // mean that there is no ghost to paint.
    if (!(ghost >= 0.0f) || s->GetEntries().empty())
        return;
    const float v = FeatureSupport::MainValue(*s);
    // The range is passed as a start and a signed length: from a value of 0.6, a ghost at 0.8
    // gives 0.2 and a ghost at 0.4 gives -0.2.
    s->PaintValueRange(g, v, ghost - v, mGhostColour,
                       juce::Colour(s->GetMidiAssignable(s->GetParamIdFromIdx(0)).GetMidiAssignmentColour()), false);
}

// The painted range starts at the main value, so it has to be redrawn whenever a value is
// reported.
void WithGhost::NotifyParamValue(int, float)
{
    GetSlider()->repaint();
}

}  // namespace Korvane::JuceKorvaneLib
