#pragma once
// A row of sequencer steps ("step-sequencer"): its child sliders, one per
// step, each bound to its own step value. It lays them out, colours the
// playing and accented steps, widens tied steps, greys out the steps beyond
// the sequence length, draws a beat grid, an axis and a band behind the
// playing step, and turns gestures across the row into step values with the
// draw, line and erase tools.
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class ISlider;
class Slider;

struct StepSequencerAttributes
{
    std::size_t maxStep = 0;
    std::size_t minStep = 0;
    juce::Colour accentColour{0u};
    juce::Colour currentColour{0u};
    juce::Colour axisColour{0u};
    bool link = true;
    bool accent = true;
    bool autoLayout = false;
    bool glowOnAxis = false;
    bool drawGradient = true;
    bool uniformStepsColour = false;
    float resetValue = 0.5f;
    float stepMargin = 4.0f;
    juce::Colour gridColour{0u};
    std::size_t horizontalGrid = 1;
    std::size_t verticalGrid = 1;
    float gradientAlpha = 0.3f;
};

class StepSequencer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum Tool : int
    {
        kDraw = 0,
        kLine = 1,
        kErase = 2,
        kDirect = 3,
    };

    static void GetStepSequencerAttributes(StepSequencerAttributes& out, const XmlNode* node,
                                           DeclarativeUI::SShared& shared);
    StepSequencer(const std::string& name, const StepSequencerAttributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);
    ~StepSequencer() override;

    // "step-sequencer": its MIDI-assignable entries go to the manager (none
    // without one), and it shows its parameters' tooltips.
    static StepSequencer* Create(const XmlNode* node, const std::string& name,
                                 DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void PaintDebugBounds(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e) override;
    void onSmartComponentDrag(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e);
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& e) override
    {
        onSmartComponentDrag(child, e);
    }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    void SetStepValue(std::size_t step, float value);
    void RefreshFromParams();
    void UpdateStepColours();
    int GetTool() const { return mTool; }
    void SelectTool(int tool);
    void EraseAll();
    void Shift(bool left);
    int GetLength() const { return mLength; }
    int GetPlayingStep() const { return mPlaying; }
    std::size_t GetStepCount() const { return mAttr.maxStep; }
    // The step sliders: views of the slider family or the older film-strip
    // sliders ("knob", "fader").
    const std::vector<DeclarativeUI::SmartComponent*>& GetSteps() const { return mSteps; }
    const StepSequencerAttributes& GetAttributes() const { return mAttr; }

private:
    int StepAt(float x) const;
    void ApplyTool(float x, float y);
    float ParamValueAt(std::size_t position);
    void EndTouched();
    // The step's value as its slider shows it (reversed when the slider is).
    float StepValue(std::size_t step) const;
    // Hands the step's slider a value in the same terms.
    void SetStepSliderValue(std::size_t step, float value);
    // Whether the step sliders take drags themselves, without bounds, or
    // leave the gestures to the sequencer.
    void SetStepsDragThemselves(bool on);
    DeclarativeUI::IParameterController* StepController(std::size_t step);

    StepSequencerAttributes mAttr;
    std::size_t mFirstGridParam = 0;
    int mLength = 0;
    int mPlaying = 0;
    std::vector<float> mTies;
    std::vector<float> mAccents;
    std::vector<int> mLayoutWidths;
    juce::Colour mStepBackground;
    juce::Colour mDefaultStepColour;
    juce::Colour mInactiveColour;
    int mTool = kDraw;
    int mReturnTool = kDraw;
    int mPressStep = 0;
    float mPressValue = 0.0f;
    int mStepUnderMouse = 0;
    std::set<std::size_t> mTouched;
    std::vector<int> mHorizontalChoices;
    std::vector<int> mVerticalChoices;
    std::vector<DeclarativeUI::SmartComponent*> mSteps;
    // Per step, the slider as one of the two families (the other null).
    std::vector<ISlider*> mSliderViews;
    std::vector<Slider*> mOlderSliders;
};

}  // namespace Korvane::JuceKorvaneLib
