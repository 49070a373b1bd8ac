#pragma once
// The small bubble of "text_tooltip": one text next to the widget under the
// mouse, wrapped at 256 pixels, fading out a while after it is told to hide.
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"

namespace Korvane::JuceKorvaneLib {

class Tooltip : public juce::BubbleComponent, public juce::Timer, public ITooltipBubble
{
public:
    static constexpr int kTickMs = 77;
    static constexpr int kFadeMs = 150;
    static constexpr float kMaxWidth = 256.0f;

    Tooltip();
    ~Tooltip() override;

    void Show(juce::Component* target, const juce::String& text) override;
    void HideAfter(int milliseconds) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void timerCallback() override;
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

    const juce::TextLayout& GetLayout() const { return mLayout; }
    uint32_t GetExpiryTime() const { return mExpiry; }

private:
    juce::TextLayout mLayout;
    uint32_t mExpiry = 0;
};

}  // namespace Korvane::JuceKorvaneLib
