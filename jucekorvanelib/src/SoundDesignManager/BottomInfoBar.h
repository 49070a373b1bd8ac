#pragma once
// The status bar of the sound-design window: the controller's status line in
// the colour of its kind, the progress of a running task with a CANCEL
// button, and a flash of each new message that fades to black. Its timer
// (3 ms, on the action clock) reports a finished task to the observers.
#include <atomic>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

class SoundDesignerModeController;

class BottomInfoBar : public juce::Component, public juce::Button::Listener, public DeclarativeUI::ClockedTimer
{
public:
    static constexpr int kTickMs = 3;
    // The colour of a status kind (0 to 4); transparent for any other.
    static juce::Colour StatusColour(int status);

    BottomInfoBar(SoundDesignerModeController& controller, std::atomic<double>* progress, std::atomic<int>* taskState);
    ~BottomInfoBar() override;

    // Shows CANCEL beside the label, resets the fade and restarts the timer.
    void ShowTaskBar();
    // Sets the label and the status colour for kinds 0 to 4; others change
    // nothing.
    void SetStatus(int status, const std::string& text);
    void RestoreStatus(juce::Colour colour, const std::string& text);
    void ShowHelp(const std::string& text);
    void HideHelp();

    // The width of the progress rectangle painted for the current progress.
    int GetProgressWidth() const;
    // The colour the bar is filled with outside a running task.
    juce::Colour GetFillColour() const;

    juce::Label& GetLabel() { return mLabel; }
    juce::TextButton& GetCancelButton() { return mCancel; }
    juce::Colour GetStatusColour() const { return mStatusColour; }
    float GetFade() const { return mFade; }
    bool IsHelpShown() const { return mHelpShown; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

protected:
    void OnTick() override;

private:
    SoundDesignerModeController& mController;
    std::atomic<double>* mProgress;
    std::atomic<int>* mTaskState;
    // Declared before the label and the button, which draw with it.
    SDLookAndFeel mLookAndFeel;
    juce::Label mLabel;
    juce::TextButton mCancel{"CANCEL"};
    juce::Colour mStatusColour{0xff000000};
    juce::Colour mProgressColour{0xff03bcfa};
    float mFade = 0.0f;
    bool mHelpShown = false;
    juce::Colour mSavedColour{0xff000000};
    std::string mSavedText;
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
