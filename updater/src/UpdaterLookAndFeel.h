#pragma once
// The updater's flat look: a title bar in the window's own colours with a
// centred bold title, a plain cross as the close button, flat rounded
// buttons, and a progress bar showing its percentage in two colours or, while
// the value is undetermined, moving diagonal stripes.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::Updater {

class UpdaterCloseButton : public juce::Button
{
public:
    explicit UpdaterCloseButton(const juce::Path& cross) : juce::Button("close"), shape(cross) {}
    void paintButton(juce::Graphics& g, bool over, bool down) override;

private:
    juce::Path shape;
};

class UpdaterLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                              bool down) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& text) override;
};

} // namespace Korvane::Updater
