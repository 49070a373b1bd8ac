/*
 * Turns elapsed time into the sideways offset of a text that does not fit its box. MeasureText
 * records whether the padded text overflows, StartScrolling derives a distance and a duration from
 * that width, and each tick runs ScrollStep, which hands an offset to SetOffset. The measured
 * width is shared state, so MeasureText has to run after a change of text or size and before
 * StartScrolling. The elapsed time can count down as well as up, which produces the way back.
 */
#include "jucekorvanelib/widgets/help/AutoScrollLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The number as the log shows it: whole numbers without decimals.
std::string NumberText(float v)
{
    return juce::String(v).toStdString();
}

}  // namespace

AutoScrollLabel::AutoScrollLabel(const std::string& name) : SmartComponent(name) {}

AutoScrollLabel::~AutoScrollLabel()
{
    StopTicking();
}

AutoScrollLabel* AutoScrollLabel::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto label = std::make_unique<AutoScrollLabel>(name);
    label->ReadScrollAttributes(node, shared.GetStyle(node), shared);
    return label.release();
}

void AutoScrollLabel::ReadScrollAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    const double period =
        GetDoubleAttribute("scroll-period", node, style, kDefaultScrollPeriodMs, shared.mNumericConstants, kMax);
    // A NaN fails both comparisons and so takes the warning branch, which leaves the field as it
    // was.
    if (period >= 10.0 && period <= 1000.0)
        mScrollPeriod = static_cast<float>(period);
    else
        CLog::Log("GUI", kLogWarning, "Scroll Period for component : " + GetName() +
                                          " is out of range. Using default value of " +
                                          NumberText(kDefaultScrollPeriodMs));
    const double delay =
        GetDoubleAttribute("scroll-delay", node, style, kDefaultScrollDelayMs, shared.mNumericConstants, kMax);
    if (delay >= 0.0 && delay <= 2000.0)
        mScrollDelay = static_cast<float>(delay);
    else
        CLog::Log("GUI", kLogWarning, "Scroll Delay for component : " + GetName() +
                                          " is out of range. Using default value of " +
                                          NumberText(kDefaultScrollDelayMs));
    mReverseScroll = GetBoolAttribute("reverse-scroll", node, style, true, shared.mNumericConstants);
}

bool AutoScrollLabel::MeasureText()
{
    const juce::String padded = " " + juce::String(GetText()) + " ";
    mTextWidth = GetTextDrawable().GetFont().getStringWidthFloat(padded);
    // The negated comparison makes a NaN width count as overflowing; StartScrolling then finds no
    // negative room and starts no ticks.
    mOverflows = !(mTextWidth <= static_cast<float>(getWidth()));
    return mOverflows;
}

void AutoScrollLabel::StartScrolling()
{
    mDirection = 1.0f;
    const float room = static_cast<float>(getWidth()) - mTextWidth;
    mScrollDistance = room < 0.0f ? room : 0.0f;
    if (mScrollDistance != 0.0f)
    {
        mElapsed = 0.0f;
        // A text of 140 in a width of 100 gives a distance of -40, and at 60 ms a pixel a duration
        // of 2400 ms.
        mScrollDuration = -mScrollDistance * mScrollPeriod;
        StartTicking(static_cast<int>(mScrollPeriod));
    }
}

void AutoScrollLabel::ScrollStep()
{
    if (!mOverflows)
        return;
    float p = (mElapsed - mScrollDelay) / mScrollDuration;
    p = p > 0.0f ? std::min(p, 1.0f) : 0.0f;  // NaN gives 0 too
    SetOffset(p * mScrollDistance);
    mElapsed += mDirection * mScrollPeriod;
    // With a delay of 500 and a duration of 2400, the text reaches its end at 2900 and the time
    // turns round past 3150, so the rest lasts about 500 ms. On the way back it turns at 250 or
    // below, for a similar rest at the start.
    if (mReverseScroll && ((mDirection > 0.0f && mElapsed > 1.5f * mScrollDelay + mScrollDuration) ||
                           (mDirection < 0.0f && mElapsed <= 0.5f * mScrollDelay)))
        mDirection = -mDirection;
}

void AutoScrollLabel::SetOffset(float x)
{
    if (!mOverflows && x != 0.0f)
        return;
    mOffset = x;
    auto& text = GetTextDrawable();
    const juce::Rectangle<float> r = text.GetLocalBounds();
    // The box grows by what it moves left: an offset of -40 in a width of 100 makes it 140 wide,
    // its right edge still at the widget's.
    text.SetLocalBounds({x, r.getY(), std::max(static_cast<float>(getWidth()) - x, 0.0f), r.getHeight()});
    repaint();
}

void AutoScrollLabel::RestartScrolling()
{
    ++mRestarts;
    StopTicking();
    SetOffset(0.0f);
    mElapsed = 0.0f;
    // MeasureText comes first so that the overflow flag is renewed even when the mouse is
    // elsewhere.
    if (MeasureText() && isMouseOver(true))
        StartScrolling();
}

void AutoScrollLabel::StopScrolling()
{
    StopTicking();
}

void AutoScrollLabel::ResetScrollPosition()
{
    SetOffset(0.0f);
    mElapsed = 0.0f;
}

void AutoScrollLabel::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (mOverflows)
        StartScrolling();
}

void AutoScrollLabel::mouseExit(const juce::MouseEvent& e)
{
    StopTicking();
    SetOffset(0.0f);
    mElapsed = 0.0f;
    SmartComponent::mouseExit(e);
}

void AutoScrollLabel::UpdateAfterChildrenLoading()
{
    MeasureText();
}

void AutoScrollLabel::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    MeasureText();
}

void AutoScrollLabel::SetText(const std::string& text)
{
    SmartComponent::SetText(text);
    MeasureText();
}

}  // namespace Korvane::JuceKorvaneLib
