/*
 * Shows status text, task progress and a cancel button, driven by a timer. Each tick fetches the
 * controller's message, then reads the task state and either reports a finished task or moves the
 * fade on; painting picks the progress bar or the faded status colour from the same state.
 * Progress and state are atomics owned elsewhere that must outlive the bar, and the bar itself
 * writes the state just to request a stop.
 */
#include "jucekorvanelib/SoundDesignManager/BottomInfoBar.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

juce::Colour BottomInfoBar::StatusColour(int status)
{
    switch (status)
    {
    case kStatusError: return juce::Colour(0xffff0000);
    case kStatusSuccess: return juce::Colour(0xff008000);
    case kStatusWarning: return juce::Colour(0xffff8c00);
    case kStatusInProgress: return juce::Colour(0xff0000ff);
    case kStatusHelp: return juce::Colour(0xffdaa520);
    // SetStatus turns unknown kinds away before asking for a colour, so this answer is for direct
    // callers.
    default: return juce::Colours::transparentBlack;
    }
}

BottomInfoBar::BottomInfoBar(SoundDesignerModeController& controller, std::atomic<double>* progress,
                             std::atomic<int>* taskState)
    : mController(controller), mProgress(progress), mTaskState(taskState)
{
    // The controller keeps a plain pointer to the bar, which the destructor clears; the controller
    // must therefore outlive the bar.
    mController.mBottomInfoBar = this;
    mLabel.setLookAndFeel(&mLookAndFeel);
    mCancel.setLookAndFeel(&mLookAndFeel);
    mLabel.setJustificationType(juce::Justification::centred);
    mLabel.setFont(juce::Font(20.0f));
    mLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mLabel.setText("Please select a Pack and press Validate", juce::dontSendNotification);
    addAndMakeVisible(mLabel);
    mCancel.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff03bcfa));
    mCancel.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff03bcfa));
    mCancel.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    mCancel.addListener(this);
    // Added without being shown: ShowTaskBar makes the button visible and OnTick hides it again.
    addChildComponent(mCancel);
}

BottomInfoBar::~BottomInfoBar()
{
    // Ticks stop first, because OnTick uses the controller and the child components.
    StopTicking();
    // JUCE expects that no component still refers to a look-and-feel when it is destroyed.
    mLabel.setLookAndFeel(nullptr);
    mCancel.setLookAndFeel(nullptr);
    // Another bar may have registered itself since; its pointer must stay.
    if (mController.mBottomInfoBar == this)
        mController.mBottomInfoBar = nullptr;
}

void BottomInfoBar::ShowTaskBar()
{
    mCancel.setVisible(true);
    const int w = getWidth();
    // The button gets what the rounded label leaves, so there is no gap: a width of 402 gives
    // lround(301.5) = 302 and 100.
    const int labelWidth = static_cast<int>(std::lround(0.75 * w));
    mLabel.setBounds(0, 0, labelWidth, getHeight());
    mCancel.setBounds(labelWidth, 0, w - labelWidth, getHeight());
    mFade = 0.0f;
    StopTicking();
    StartTicking(kTickMs);
}

void BottomInfoBar::SetStatus(int status, const std::string& text)
{
    if (status < kStatusError || status > kStatusHelp)
        return;
    mStatusColour = StatusColour(status);
    mLabel.setText(text, juce::dontSendNotification);
}

void BottomInfoBar::RestoreStatus(juce::Colour colour, const std::string& text)
{
    mStatusColour = colour;
    mLabel.setText(text, juce::dontSendNotification);
}

void BottomInfoBar::ShowHelp(const std::string& text)
{
    // Colour and text must be saved before SetStatus overwrites them; HideHelp puts this pair
    // back.
    mSavedColour = mStatusColour;
    mSavedText = mLabel.getText().toStdString();
    SetStatus(kStatusHelp, text);
    mHelpShown = true;
    repaint();
}

void BottomInfoBar::HideHelp()
{
    mHelpShown = false;
    RestoreStatus(mSavedColour, mSavedText);
    repaint();
}

void BottomInfoBar::OnTick()
{
    const auto [status, text] = mController.GetMessage();
    SetStatus(status, text);
    const int state = mTaskState->load();
    if (state == kTaskFinished)
    {
        // The state goes back to 0 after the observers were told.
        mController.ReportTaskEnded();
    }
    else if (state != kTaskRunning)
    {
        // With no task running, or once a stop is requested, the button goes and the label takes
        // the whole width.
        mCancel.setVisible(false);
        mLabel.setBounds(getLocalBounds());
        // At 0.0075 per tick of 3 ms, the fade needs about 100 ticks, some 0.3 s, to reach 0.75.
        // It then jumps to 1 and the ticks end until ShowTaskBar starts them again.
        mFade += 0.0075f;
        if (mFade >= 0.75f)
        {
            mFade = 1.0f;
            StopTicking();
        }
    }
    repaint();
}

int BottomInfoBar::GetProgressWidth() const
{
    const int limit = static_cast<int>(std::lround(0.75 * getWidth()));
    const int p = static_cast<int>(std::lround(mProgress->load() * 0.75 * getWidth()));
    // Keeps the bar within the label's part for progress outside 0 to 1: at width 400, 0.5 gives
    // 150, while 1.2 would give 360 and is held at 300.
    return std::clamp(p, 0, limit);
}

juce::Colour BottomInfoBar::GetFillColour() const
{
    const juce::Colour overlay = mHelpShown ? juce::Colour(0xffdaa520) : juce::Colour(0xff000000);
    const float fade = std::clamp(mFade, 0.0f, 1.0f);
    const long alpha = std::lround(fade * 255.0f);
    // "Over" composition of the overlay at that alpha onto the status colour.
    const auto mix = [alpha](juce::uint8 below, juce::uint8 above) {
        // Adding 127 rounds to the nearest value. A fade of 0.5 gives alpha 128, so a channel of
        // 255 under black becomes (255 * 127 + 127) / 255 = 127.
        return static_cast<juce::uint8>((below * (255 - alpha) + above * alpha + 127) / 255);
    };
    return juce::Colour(mix(mStatusColour.getRed(), overlay.getRed()), mix(mStatusColour.getGreen(), overlay.getGreen()),
                        mix(mStatusColour.getBlue(), overlay.getBlue()),
                        mix(mStatusColour.getAlpha(), 255));
}

void BottomInfoBar::paint(juce::Graphics& g)
{
    if (mTaskState->load() == kTaskRunning)
    {
        g.fillAll(juce::Colours::black);
        g.setColour(mProgressColour);
        g.fillRect(0, 0, GetProgressWidth(), getHeight());
        return;
    }
    g.fillAll(GetFillColour());
}

void BottomInfoBar::resized()
{
    // Uses the same split as ShowTaskBar, so resizing during a task keeps the button in place.
    if (mTaskState->load() == kTaskRunning)
    {
        const int labelWidth = static_cast<int>(std::lround(0.75 * getWidth()));
        mLabel.setBounds(0, 0, labelWidth, getHeight());
        mCancel.setBounds(labelWidth, 0, getWidth() - labelWidth, getHeight());
    }
    else
        mLabel.setBounds(getLocalBounds());
}

void BottomInfoBar::buttonClicked(juce::Button* button)
{
    // Only a running task can be stopped: a task that has just ended keeps
    // its state 3 so that it is still reported.
    int running = kTaskRunning;
    // Comparing and storing happen in one step, which leaves no gap for the task to end in
    // between. A failed exchange changes nothing but the local variable.
    if (button == &mCancel)
        mTaskState->compare_exchange_strong(running, kTaskStopRequested);
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
