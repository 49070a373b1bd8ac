#include "jucekorvanelib/widgets/meters/VuMeter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "MappingTools/MappingTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kVuSource = "Korvane::JuceKorvaneLib::VuMeter";
constexpr const char* kBarImage = "vumeter-bar";
constexpr const char* kPeakImage = "vumeter-peak";
constexpr int kVuTickMs = 40;

int FrameOf(int count, float v)
{
    return std::max(0, std::min(static_cast<int>(static_cast<float>(count) * v), count - 1));
}
}  // namespace

float MeterCurve(float x)
{
    if (!(x > 0.00031622776f))
        return 0.0f;
    const float a = std::log10(x);
    if (x > 0.1f)
        return 0.5f * a + 1.0f;
    if (x > 0.031622775f)
        return 0.4f * a + 0.9f;
    if (x > 0.01f)
        return 0.3f * a + 0.75f;
    if (x > 0.0031622776f)
        return 0.15f * a + 0.45f;
    if (x > 0.001f)
        return 0.05f * a + 0.2f;
    return 0.1f * a + 0.35f;
}

VuMeter* VuMeter::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    auto meter = std::make_unique<VuMeter>(title, shared.mControllerGenerator, ids.empty() ? -1 : ids.front());
    meter->ReadAttributes(node, shared);
    return meter.release();
}

VuMeter::VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

VuMeter::~VuMeter()
{
    StopTicking();
}

void VuMeter::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto flag = [&](const char* name, bool fallback) { return GetBoolAttribute(name, node, style, fallback, constants); };
    auto integer = [&](const char* name, int fallback) {
        return static_cast<int>(GetAttributeValue<double>(name, node, style, fallback, constants, 1e9));
    };
    mVertical = !flag("horizontal", false);
    mInvert = flag("invert", false);
    mGoBackToZero = flag("go-back-to-zero", true);
    mTicksToZero = integer("time-to-zero", 400) / kVuTickMs;
    mShowPeak = flag("show-peak", false);
    if (mShowPeak)
    {
        mPeakCursorSize = integer("peak-cursor-size", 3);
        mTicksShowPeak = integer("time-show-peak", 400) / kVuTickMs;
    }
    mEdgeSize = integer("edge-size", 4);
    mUseParamMapping = flag("use-param-mapping", false);
    mEdgeColour = AColour::GetColourAttribute("edge-color", node, style, juce::Colour(0x00FFFFFF), shared);

    const std::string image = shared.ResolveText(GetStringAttribute("fg-image", node, style, ""),
                                                 shared.mStringConstants);
    mImageCount = integer("image-nb", image.empty() ? 0 : 1);
    if (!image.empty())
    {
        if (mImageCount > 1)
        {
            if (!ReloadImage(kBarImage, image))
                throw CException("Can't find image strip " + image + " for vumeter " + GetComponentName(), kVuSource,
                                 __LINE__);
        }
        else if (!SetImage(kBarImage, image))
            throw CException("Can't find image " + image + " for vumeter " + GetComponentName(), kVuSource, __LINE__);
        mHasBarImage = true;
    }
    if (mShowPeak && !image.empty())
    {
        std::string peak = shared.ResolveText(GetStringAttribute("peak-image", node, style, ""), shared.mStringConstants);
        if (peak.empty())
        {
            peak = image;
            if (mImageCount > 1)
            {
                const auto dot = image.rfind('.');
                const std::string stem = dot == std::string::npos ? image : image.substr(0, dot);
                const std::string extension = dot == std::string::npos ? "" : image.substr(dot);
                peak = stem + std::to_string(mImageCount) + extension;
            }
        }
        if (!SetImage(kPeakImage, peak) && !(mImageCount > 1 && ReloadImage(kPeakImage, peak)))
            throw CException("Can't find image " + peak + " for vumeter " + GetComponentName(), kVuSource, __LINE__);
        mHasPeakImage = true;
    }
    if (mGoBackToZero || mShowPeak)
        StartTicking(kVuTickMs);
}

float VuMeter::Mapped()
{
    if (GetEntries().empty() || GetEntries().front().controller == nullptr)
        return 0.0f;
    const DeclarativeUI::IParameterController* p = GetEntries().front().controller.get();
    const float x = p->GetValue();
    if (mUseParamMapping)
        if (const auto* mapping = p->GetMapping(); mapping != nullptr && mapping->max != mapping->min)
            return mapping->ToPlain(x) / (mapping->max - mapping->min);
    return MeterCurve(x);
}

void VuMeter::UpdateViewFromModel(int)
{
    if (mShowPeak)
        mTarget = Mapped();
    Tick(false);
}

void VuMeter::Tick(bool fromTimer)
{
    const float oldLevel = mLevel, oldPeak = mPeak;
    const int N = mImageCount;
    if (mShowPeak)
        mLevel = mLevel <= mTarget ? mTarget : mLevel + 0.2f * (mTarget - mLevel);
    if (N >= 2)
    {
        const int k = FrameOf(N, mLevel) + 1;
        if (k != mImageIndex)
        {
            mImageIndex = k;
            repaint();
        }
    }
    else if (std::abs(mLevel - oldLevel) > 1e-5f)
        repaint();
    if (mShowPeak)
    {
        if (mLevel > mPeak)
        {
            mPeak = std::clamp(mLevel, 0.0f, 1.0f);
            mPeakImageIndex = (N > 0 ? FrameOf(N, mPeak) : 0) - 1;
            mPeakCountdown = mTicksShowPeak + mTicksToZero;
        }
        if (mTicksToZero < 1)
            mStep = mPeak - mLevel;
        else if (mPeakCountdown < 1)
            mStep = mPeak - mLevel;
        else
            mStep = (mPeak - mLevel) / static_cast<float>(std::min(mPeakCountdown, mTicksToZero));
    }
    // The level's countdown is counted after its fall step, so that a fall
    // time below one tick still drops the bar at the next tick.
    if (fromTimer)
        --mPeakCountdown;
    const float before = mLevel;
    const float m = Mapped();
    if (mGoBackToZero)
    {
        if (m > mLevel)
        {
            mLevel = m;
            mLevelCountdown = mTicksToZero;
            mStep = m / static_cast<float>(std::max(mTicksToZero, 1));
        }
        else if (mLevelCountdown >= 0)
        {
            mLevel -= mStep;
            if (mLevel < 0.0f)
            {
                mLevel = 0.0f;
                mLevelCountdown = -1;
            }
            else if (fromTimer)
                --mLevelCountdown;
        }
    }
    else
        mLevel = m;
    if (std::abs(mLevel - before) > 1e-5f)
        repaint();
    if (mShowPeak && mPeakCountdown >= 0 && mPeakCountdown <= mTicksToZero)
    {
        mPeak -= mStep;
        if (mPeak <= 0.0f)
        {
            mPeak = 0.0f;
            mPeakCountdown = -1;
        }
        else if (mPeakCountdown == 0)
        {
            mPeakCountdown = 1;
            mStep = (mPeak - mLevel) / static_cast<float>(std::max(mTicksToZero, 1));
        }
        if (N >= 2)
        {
            const int index = FrameOf(N, mPeak) - 1;
            if (index != mPeakImageIndex)
            {
                mPeakImageIndex = index;
                repaint();
            }
        }
        else if (std::abs(mPeak - oldPeak) > 1e-5f)
            repaint();
    }
}

void VuMeter::UpdateAfterChildrenLoading()
{
    const int length = mVertical ? getHeight() : getWidth();
    if (length > 0)
        mPeakFraction = static_cast<float>(mPeakCursorSize) / static_cast<float>(length);
}

void VuMeter::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    mEdgeThickness = std::max(1, static_cast<int>(GetScaleFactor() * static_cast<float>(mEdgeSize)));
}

juce::Rectangle<int> VuMeter::BarRectangle() const
{
    const int w = getWidth(), h = getHeight();
    if (mImageCount >= 2)
        return {0, 0, w, h};
    const float L = std::clamp(mLevel, 0.0f, 1.0f);
    if (mVertical)
    {
        const int bar = static_cast<int>(static_cast<float>(h) * L);
        return mInvert ? juce::Rectangle<int>(0, 0, w, bar) : juce::Rectangle<int>(0, h - bar, w, bar);
    }
    const int bar = static_cast<int>(static_cast<float>(w) * L);
    return mInvert ? juce::Rectangle<int>(w - bar, 0, bar, h) : juce::Rectangle<int>(0, 0, bar, h);
}

void VuMeter::PaintContent(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<int> bar = BarRectangle();
    const auto drawCrop = [&](const juce::Image& image, juce::Rectangle<int> r) {
        if (!image.isValid() || r.isEmpty() || w <= 0 || h <= 0)
            return;
        const float sx = static_cast<float>(image.getWidth()) / static_cast<float>(w);
        const float sy = static_cast<float>(image.getHeight()) / static_cast<float>(h);
        g.drawImage(image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), juce::roundToInt(r.getX() * sx),
                    juce::roundToInt(r.getY() * sy), juce::roundToInt(r.getWidth() * sx),
                    juce::roundToInt(r.getHeight() * sy));
    };
    if (mHasBarImage)
    {
        SmartComponent::PaintContent(g);
        drawCrop(mImageCount >= 2 ? GetImageFromStrip(kBarImage, mImageIndex - 1) : GetImage(kBarImage), bar);
    }
    else
    {
        g.setColour(GetForeground().GetColour());
        g.fillRect(bar);
        if (mEdgeColour.getAlpha() != 0 && !bar.isEmpty())
        {
            g.setColour(mEdgeColour);
            const int e = mEdgeThickness;
            if (mVertical)
                g.fillRect(0, mInvert ? bar.getHeight() - e : h - bar.getHeight(), w, e);
            else
                g.fillRect(mInvert ? w - bar.getWidth() : bar.getWidth() - e, 0, e, h);
        }
    }
    const float P = std::clamp(mPeak, 0.0f, 1.0f);
    if (!mShowPeak || !(P > mLevel))
        return;
    juce::Rectangle<int> cursor;
    if (mImageCount < 2)
    {
        if (!mVertical)
            cursor = {static_cast<int>(w * P - w * mPeakFraction), 0, static_cast<int>(w * mPeakFraction), h};
        else
            cursor = {0, static_cast<int>((1.0f - P) * h), w, static_cast<int>(h * mPeakFraction)};
    }
    else
    {
        if (mPeakImageIndex + 2 <= mImageIndex || mPeakImageIndex < 0)
            return;
        const float n = static_cast<float>(mImageCount - 1);
        if (!mVertical)
            cursor = {static_cast<int>(std::ceil((mPeakImageIndex + 1) * w / n)), 0, static_cast<int>(std::ceil(w / n)), h};
        else
            cursor = {0, static_cast<int>(std::ceil((1.0f - (mPeakImageIndex + 1) / n) * h)), w,
                      static_cast<int>(std::ceil(h / n))};
    }
    if (mHasPeakImage)
        drawCrop(GetImage(kPeakImage), cursor);
    else
    {
        g.setColour(GetForeground().GetColour());
        g.fillRect(cursor);
    }
}

}  // namespace Korvane::JuceKorvaneLib
