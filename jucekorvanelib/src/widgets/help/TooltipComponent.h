#pragma once
// The floating bubble of the message manager: a rounded body with a pointer
// triangle towards the control it belongs to and a laid-out text, or a
// template component of the GUI shown in its place. With "tooltipmode.txt"
// in "Korvane/" of the program-data folder each text is followed by the
// parameter's internal name and normalized value.
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/TooltipContent.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class TooltipComponent : public OpenGLRenderedSmartComponent, public juce::Timer
{
public:
    using WeakComponent = juce::Component::SafePointer<DeclarativeUI::SmartComponent>;
    using Template = std::tuple<WeakComponent, WeakComponent, WeakComponent>;

    explicit TooltipComponent(const std::string& name);
    ~TooltipComponent() override;

    // Whether "tooltipmode.txt" opens in "Korvane/" of the program-data folder.
    static bool ReadTooltipMode();

    void ShowTemplate(DeclarativeUI::SmartComponent* templ);
    void SetContent(const std::vector<TooltipContent>& records);
    void Place();
    void PaintContent(juce::Graphics& g) override;
    void timerCallback() override { stopTimer(); }

    // The owner's placement settings for a control (offsets already scaled).
    void SetSource(DeclarativeUI::SmartComponent* source, float offsetXLeft, float offsetX, float offsetY,
                   juce::Point<int> popupPosition, bool onLeft);

    juce::Colour mDefaultTextColour{0xFFFFFFFF};
    juce::Colour mDefaultBackgroundColour{0xFF000000};
    float mBubbleHeight = 0.0f;
    float mArrowInset = 0.0f;
    float mArrowWidth = 0.0f;
    std::string mText;
    DeclarativeUI::SmartComponent* mSource = nullptr;
    juce::Point<int> mPopupPosition{INT_MAX, INT_MAX};
    bool mOnLeft = false;
    bool mSourceChanged = true;
    float mOffsetXLeft = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    bool mTooltipMode = false;
    juce::TextLayout mLayout;
    std::unordered_map<std::string, Template> mTemplates;
    Template mCurrentTemplate;
    // The text of the last content shown (for tests and accessibility).
    std::string mShownText;

private:
    bool HasPopupPosition() const { return mPopupPosition.x != INT_MAX || mPopupPosition.y != INT_MAX; }
};

}  // namespace Korvane::JuceKorvaneLib
