/*
 * Lays out one text in a bubble beside a target component and later fades it out. Show must run
 * first, since the size and the painting both read the layout it makes. HideAfter then sets an
 * expiry time that the timer checks on each tick.
 */
#include "jucekorvanelib/widgets/help/Tooltip.h"

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"

namespace Korvane::JuceKorvaneLib {

namespace {
// The milliseconds of the clock that timers read (tests drive it).
uint32_t NowMs()
{
    return static_cast<uint32_t>(DeclarativeUI::ActionClock::NowNs() / 1000000);
}
}  // namespace

Tooltip::Tooltip()
{
    setAlwaysOnTop(true);
    // The bubble draws no shadow of its own.
    setComponentEffect(nullptr);
}

Tooltip::~Tooltip()
{
    stopTimer();
}

void Tooltip::Show(juce::Component* target, const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.append(text, juce::Font(14.0f, juce::Font::plain));
    attributed.setJustification(juce::Justification::centred);
    mLayout.createLayout(attributed, kMaxWidth, 10000000.0f);
    // setPosition asks getContentSize for the bubble's size, so the layout has to exist by now.
    if (target != nullptr)
        setPosition(target);
    toFront(false);
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::HideAfter(int milliseconds)
{
    // Zero stands for no expiry, and the tick then does nothing. With the clock at 1000, a delay
    // of 50 gives 1050, and the fade starts at the first tick that reads more than 1050.
    mExpiry = milliseconds > 0 ? NowMs() + static_cast<uint32_t>(milliseconds) : 0;
    if (!isTimerRunning())
        startTimer(kTickMs);
}

void Tooltip::mouseDown(const juce::MouseEvent&)
{
    mExpiry = 0;
    if (!isTimerRunning())
        startTimer(kTickMs);
}

void Tooltip::timerCallback()
{
    if (mExpiry != 0 && NowMs() > mExpiry)
    {
        stopTimer();
        juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeMs);
    }
}

void Tooltip::getContentSize(int& width, int& height)
{
    width = static_cast<int>(mLayout.getWidth() + 16.0f);
    height = static_cast<int>(mLayout.getHeight() + 16.0f);
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    mLayout.draw(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

}  // namespace Korvane::JuceKorvaneLib
