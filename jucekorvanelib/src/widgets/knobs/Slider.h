#pragma once
// The legacy declarative slider ("knob", "fader"): one component that draws a
// rotary knob from a film strip, a vertical or horizontal fader, a bar, a
// fader with a bar, a draggable value text or a draggable icon (attribute
// "style"). It is bound to one parameter, edits it by relative drags (with
// unbounded mouse movement), resets it on double click, can ramp it back to
// its default after release and can take a typed value. The double slider,
// the OpenGL knob and the hoverable knob derive from it; the click-and-drag
// selector drives it across a row of sliders.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

enum SliderStyle : int32_t
{
    kRotaryKnob = 0,
    kVerticalFader = 1,
    kVerticalBar = 2,
    kVerticalFaderAndBar = 3,
    kHorizontalFader = 4,
    kHorizontalBar = 5,
    kHorizontalFaderAndBar = 6,
    kDraggableText = 7,
    kDraggableIcon = 8,
};

// What the attribute reader gives the constructor.
struct SSliderAttribute
{
    std::string image;
    int32_t imageCount = 0;
    int32_t style = kRotaryKnob;
    MappingTools::MappingHolder mapping{0.0f, 1.0f, 1, 1.0f};
    bool hasMapping = false;
    int32_t precision = -1;
    int32_t fineTunePrecision = -1;
    bool hasPrecision = false;
    bool hasFineTunePrecision = false;
    int32_t automaticResetMs = -1;
    int32_t faderCursorSize = 0;
    bool reversed = false;
    int32_t discreteValueOffset = 0;
    float origin = 0.0f;
    bool fineTune = false;
    bool followMouse = false;
    bool circular = false;
    bool showGhost = false;
    bool unboundedDrag = true;
    float innerWidth = 1.0f;
    int32_t shiftPx = 0;
    int32_t croppingMin = 0;
    int32_t croppingMax = 0;
};

class Slider;

// The linear return of a released slider to its default, one step per tick.
// Each tick is due by the action clock: a toolkit timer that fires early
// waits for the rest.
class TimerReset : public juce::Timer
{
public:
    explicit TimerReset(Slider* owner) : owner(owner) {}
    ~TimerReset() override { stopTimer(); }
    // Starts the return from `from` (view space) when a duration is set.
    void Start(float from);
    void timerCallback() override;
    // The period of the tick that was started last, in ms.
    int GetPeriodMs() const { return mPeriodMs; }

    Slider* owner = nullptr;
    int durationMs = 0;
    int remainingSteps = 0;
    float startValue = 0.0f;

private:
    void StartTick(int periodMs);
    int mPeriodMs = 0;
    int64_t mDueNs = 0;
};

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener
{
public:
    // "knob" and "fader".
    static Slider* Create(const XmlNode* node, const std::string& title,
                          DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared);
    // A rotary knob needs its strip's frame count ("image-nb" or the image
    // name's "_<n>"), unless it draws no strip (`stripRequired` off).
    static SSliderAttribute InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared, bool stripRequired = true);

    Slider(const std::string& title, const SSliderAttribute& attributes,
           DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    // A slider of one style with the default attributes, bound to `paramIds`.
    Slider(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<int>& paramIds, int32_t style);
    ~Slider() override;

    // ---- juce::Component ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void inputAttemptWhenModal() override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void FitSizeToImage(const std::string& key) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // ---- own operations ----
    // The one write path (drag, click, reset, typed value, timer); v in view space.
    virtual void SetValue(const float& viewValue);
    // Pixels of travel for the whole range; also decides fine mode.
    virtual float GetDragSensitivity(const juce::MouseEvent& e);
    // Model to view space: snapped to the discrete values, mirrored when reversed.
    virtual float QuantizeValue(float value);

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;
    // The engine's feedback value of a parameter (drawn as a ghost); the
    // parameter binding hands it over as a value change from the hardware.
    virtual void NotifyFeedbackValue(int paramId, float value);
    void OnParamValueChanged(int paramId, float value) override { NotifyFeedbackValue(paramId, value); }
    virtual std::string GetParamValueAsText(int paramId);

    // ---- juce::TextEditor::Listener ----
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void ShowValueEditor(bool show);

    // ---- what the click-and-drag selector and other widgets use ----
    int32_t GetStyle() const { return style; }
    // Styles 1, 2, 3 and 8 are vertical; 4, 5 and 6 horizontal.
    bool IsVertical() const;
    bool IsHorizontal() const;
    bool IsReversed() const { return reversed; }
    void SetReversed(bool on) { reversed = on; }
    // The value of the active parameter; 0 when none is bound.
    float GetParamValue();
    void SetTrigOnMouseDown(bool on);
    bool IsTrigOnMouseDown() const { return mTrigOnMouseDown; }

    // ---- state, for the views and tests ----
    int GetImageCount() const { return imageCount; }
    int GetFrameNumber() const { return frameNumber; }
    int GetGhostFrameNumber() const { return ghostFrameNumber; }
    int GetNbValues() const { return nbValues; }
    float GetInnerWidth() const { return innerWidth; }
    float GetDragValue() const { return dragValue; }
    bool IsFineActive() const { return fineActive; }
    float GetRoundingDelta() const { return roundingDelta; }
    bool IsGestureOpen() const { return gestureOpen; }
    TimerReset& GetResetTimer() { return reset; }
    juce::TextEditor* GetValueEditor() const { return valueEditor.get(); }
    int GetInitialHeight() const { return initialHeight; }
    // The rectangle of the fader cursor image for value x (empty without image).
    juce::Rectangle<int> GetCursorBounds(const juce::Image& image, float x) const;
    // Where an unbounded drag puts the pointer back: the thumb of value a.
    juce::Point<int> GetThumbPoint(float a) const;

    // While set the slider skips its own drag handling (a selector drives it).
    bool mDrivenBySelector = false;
    // A press on the thumb keeps the value instead of jumping to the pointer.
    bool mThumbPressKeepsValue = false;
    // A press hides the pointer and drags without bounds.
    bool mUnboundedDrag = true;

protected:
    // The creation steps shared with the double slider: the parameters, the
    // attributes, the image and the parameter binding; `kind` names the
    // widget in the image errors.
    using Maker = Slider* (*)(const std::string&, const SSliderAttribute&, DeclarativeUI::IParameterControllerGenerator*,
                              int);
    static Slider* CreateCommon(const XmlNode* node, const std::string& title,
                                DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared,
                                const char* kind, bool readEditorAttributes, Maker make);
    DeclarativeUI::IParameterController* ActiveController();
    bool IsMouseIgnored() const;
    bool IsAssigning();
    float ComputeRoundingDelta();
    int FrameOf(float viewValue) const;
    void DrawFrame(juce::Graphics& g, const std::string& key);
    void DrawCursor(juce::Graphics& g, float x);
    void DrawVerticalBar(juce::Graphics& g, float c);
    void DrawHorizontalBar(juce::Graphics& g, float c);
    void DrawText(juce::Graphics& g);
    void DrawIcon(juce::Graphics& g);
    void TintImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r, juce::Colour colour);
    void DrawMidiOverlay(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r);
    bool IsHoverTinted(juce::Colour& hover) const;

    int32_t imageCount = 0;
    int32_t style = kRotaryKnob;
    bool reversed = false;
    bool circular = false;
    bool fineTune = false;
    bool followMouse = false;
    bool showGhost = false;
    int32_t faderCursorSize = 0;
    int32_t discreteValueOffset = 0;
    int32_t shiftPx = 0;
    int32_t croppingMin = 0;
    int32_t croppingMax = 0;
    float origin = 0.0f;
    float innerWidth = 1.0f;
    int32_t nbValues = -1;
    int32_t dragSteps = -1;
    float dragValue = 0.0f;
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    bool movedSinceMouseDown = false;
    bool gestureOpen = false;
    DeclarativeUI::IParameterController* gestureController = nullptr;
    MappingTools::MappingHolder mapping{0.0f, 1.0f, 1, 1.0f};
    int32_t precision = -1;
    int32_t fineTunePrecision = -1;
    float roundingDelta = 0.0f;
    bool fineActive = false;
    int32_t frameNumber = 1;
    float ghostValue = -1.0f;
    int32_t ghostFrameNumber = 1;
    int32_t initialHeight = 0;
    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::Colour focusedBgColour{SmartComponent::kNoColour};
    juce::Colour focusedBorderColour{SmartComponent::kNoColour};
    bool typeValue = false;
    TimerReset reset{this};
    std::unique_ptr<boost::signals2::signal<void(double, double)>> mScaledSignal;

private:
    void Construct(const SSliderAttribute& attributes);
    bool mTrigOnMouseDown = true;
    bool mHitTestWarned = false;

    friend class TimerReset;
};

}  // namespace Korvane::JuceKorvaneLib
