#pragma once
// The base of every parameter-bound slider of the declarative editor: turns
// drags, wheel moves, double clicks and hovering into normalized parameter
// values inside host edit gestures, with sensitivity, fine mode, wrap,
// unbounded drag, snapping to the display precision, a timed glide back to
// the default and a hover animation. It draws nothing: the views derived
// from it draw, and the features composed with it (SliderComposer) change
// its behaviour through the virtual hooks below.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/TooltipContent.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::IParameterControllerGenerator;
using DeclarativeUI::IViewControlled;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

// The slider options read from a slider node.
struct ISliderAttribute
{
    enum DragReleasePos : int { kReleaseClick = 0, kReleaseMiddle = 1, kReleaseValue = 2, kReleaseClipToBounds = 3 };
    enum DragReleaseNormPos : int { kNormClipToBounds = 0, kNormMiddle = 1 };
    enum SnapToPrecision : int { kSnapAll = 0, kSnapNone = 1, kSnapMain = 2, kSnapFeatures = 3 };

    ISliderAttribute();

    // The texts of "drag-release-pos" and "drag-release-norm-pos"; an unknown
    // text fails, naming `element`.
    static int ParseDragReleasePos(const std::string& text, const std::string& element);
    static int ParseDragReleaseNormPos(const std::string& text, const std::string& element);

    int mHorizontal = 0;
    MappingTools::MappingHolder mMapping;
    int mMappingPrecision = -1;
    int mMappingPrecisionFinetune = -1;
    int mAutomaticResetMs = -1;
    int mDiscreteValueOffset = 0;
    bool mHoverAnimation = false;
    bool mHasOwnMapping = false;
    bool mHasOwnPrecision = false;
    bool mFineTune = true;
    float mSensitivity = 0.004f;
    float mFineSensitivity = 0.00025f;
    bool mDiscreteAutoSensitivity = true;
    bool mFollowMouse = false;
    bool mReverse = false;
    bool mValueWrap = false;
    bool mUseWheel = false;
    int mWheelNbItemsOffset = 1;
    bool mDiscreteWheel = false;
    float mDiscreteWheelStepMapped = 0.1f;
    bool mUnboundedDrag = true;
    bool mMoveInParent = false;
    bool mSliderTooltip = true;
    std::optional<float> mCustomResetValue;
    std::string mTooltipText;
    juce::AttributedString mRichTooltip;
    bool mAddPositiveSymbolTooltip = false;
    int mDragReleasePos = kReleaseClick;
    int mDragReleaseNormPos = kNormMiddle;
    int mSnapToPrecision = kSnapAll;
};

// Feedback band drawn by views: min, max, value, recency of min and max;
// -1 means no sample yet.
struct FeedbackBand
{
    float min = -1.0f;
    float max = -1.0f;
    float value = -1.0f;
    float minRecency = 0.0f;
    float maxRecency = 0.0f;
};

// Flags of a highlighted region drawing.
struct HighlightFlags
{
    bool showExtremities = false;
    bool hovered = false;
};

class ISlider;

// Reads the attributes of a view from its node, then its predefined style:
// numbers as expressions over the shared constants, booleans, colours and
// resolved texts; an absent attribute gives the default.
class SliderAttributeReader
{
public:
    SliderAttributeReader(const XmlNode* node, SShared& shared);
    float Real(const char* name, float def) const;
    int Int(const char* name, int def) const;
    bool Bool(const char* name, bool def) const;
    juce::Colour Colour(const char* name, juce::Colour def) const;
    std::string Text(const char* name, const std::string& def = {}) const;
    bool Has(const char* name) const;
    const XmlNode* node;
    const XmlNode* style;
    SShared& shared;
};

// Glide of the value back to the default after a release.
class ISliderTimerReset : public juce::Timer
{
public:
    explicit ISliderTimerReset(ISlider* owner) : mOwner(owner) {}
    void Start(float target);
    void timerCallback() override;

    ISlider* mOwner{};
    int mDurationMs = -1;
    int mStepsLeft = 0;
    int mSteps = 0;
    float mTarget = 0.0f;
};

// Hover level animation, 0.16 per 20 ms tick.
class ISliderTimerHover : public juce::Timer
{
public:
    explicit ISliderTimerHover(ISlider* owner) : mOwner(owner) {}
    void Restart(bool entering);
    void timerCallback() override;

    ISlider* mOwner{};
    bool mEntering = false;
};

// The answer of ComputeNewValue: the new normalised value (it may leave 0..1;
// the slider wraps or clamps it) and whether the drag restarts from that
// value at the pointer's current position.
struct SliderNewValue
{
    float value = -1.0f;
    bool restartDrag = false;

    friend bool operator==(const SliderNewValue&, const SliderNewValue&) = default;
};

class ISlider : public SmartComponent, public IViewControlled, public ISliderAttribute
{
public:
    // Kinds of mouse events handed to HandleMouseEvent.
    enum MouseEventKind : int {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseDrag = 2,
        kMouseDoubleClick = 3,
        kMouseWheelDrag = 4,
        kMouseEnterExit = 5,  // entering and leaving alike
        kMouseMove = 6,
    };
    // A drag sensitivity of this size means "no opinion": the slider's own
    // sensitivity applies (with the answer's sign).
    static constexpr float kUseDefaultSensitivity = 1000.0f;
    // A new value of exactly this means "no answer": the next part decides.
    static constexpr float kNewValueNotHandled = -1.0f;
    static constexpr std::string_view kViewName = "slider";

    ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
            const std::vector<int>& paramIds);
    ~ISlider() override;

    // ---- attribute readers (no instance needed) ----
    static void GetSliderAttribute(const XmlNode* node, SShared& shared, ISliderAttribute& out);
    static int GetMouseModifiersAttribute(const std::string& name, const XmlNode* node, const XmlNode* style,
                                          int defaultValue, SShared& shared);
    static int ParseMouseModifiers(const std::string& text);
    // A colour given to a named slot: hexadecimal ARGB without prefix. A text
    // that is not one is logged (slot name, text) and `out` stays as it was.
    static bool ParseSlotColour(const std::string& text, juce::Colour& out, const std::string& slot);
    // Registers a slot taking a colour text: a valid colour is applied (then
    // the slider repaints when `repaintAfter` answers true), anything else is
    // logged and changes nothing.
    void RegisterColourSlot(const std::string& name, std::function<void(juce::Colour)> apply,
                            std::function<bool()> repaintAfter = {});

    // ---- hooks of views and features ----
    virtual std::string GetValueText(float normalized);
    virtual void SetParamIdxToPaint(int index);
    virtual bool IsBipolar(int paramId);
    virtual juce::Rectangle<float> GetValueRect(float value, float thumbSize);
    virtual void PaintValueRange(juce::Graphics& g, float start, float amount, juce::Colour colour,
                                 juce::Colour overlay, bool bothWays);
    virtual void PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour,
                                        juce::Colour second, const HighlightFlags& flags);
    virtual void PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour second,
                                  int paramId);
    virtual void RepaintValueChange(float oldValue, float newValue);
    // The area a change of the displayed value (both in 0..1, "reverse"
    // applied) repaints when the model moves it: the whole slider unless the
    // view knows better.
    virtual juce::Rectangle<int> GetValueChangeArea(float oldValue, float newValue);
    virtual void RepaintValuesChange(const FeedbackBand& oldBand, const FeedbackBand& newBand);
    virtual void PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour,
                                juce::Colour overlay, int paramIndex);
    virtual void SetViewAttributes(const XmlNode* node, SShared& shared);
    virtual bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    virtual bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int& paramId);
    virtual bool IsViewInteractive();
    virtual float GetDragSensitivity(const juce::MouseEvent& e, int paramId);
    virtual SliderNewValue ComputeNewValue(float base, float delta, int paramId);
    float ApplyNormalizedValue(float value, int paramId, const MappingTools::MappingHolder& mapping, bool fine);
    // The slider's hover for features (SmartComponent::IsHovered stays the
    // hover-or-pressed look of the component).
    virtual bool IsSliderHovered() const;
    virtual std::string_view GetViewName() const { return kViewName; }
    // The combination's name constant: a view of static text, valid for the
    // whole run; no copy is made.
    virtual std::string_view GetComboName() const { return {}; }

    // ---- component ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // ---- parameter binding ----
    void UpdateViewFromModel(int paramId) override;
    void OnParamValueChanged(int paramId, float value) override;
    std::string GetParamValueText(int id) override;
    void GetParamDisplayInfos(std::vector<TooltipContent>& list) override;
    // Entry `index` now follows another parameter: the painted one brings its
    // display mapping along.
    virtual void OnParamRebound(int index, int paramId);
    void OnParamSwitched(std::size_t index, int id) override;

    // ---- services for views and features ----
    void BeginDrag(const juce::MouseEvent& e, int paramId, float value);
    float DragTo(const juce::MouseEvent& e, int paramId, float current, float sensitivity, bool snap, bool restart);
    float GetEffectiveSensitivity(const juce::MouseEvent& e, int paramId);
    float SetNormalizedValue(float value);
    float ApplyValue(float value, int paramId, bool useOwnMapping, bool fine);
    float ApplyDelta(float value, int paramId);
    std::string FormatValueForDisplay(int paramId, bool useParamText, bool appendUnit, int precision);
    float GetDisplayValue(float normalized, IParameterController& controller);
    // The value of a parameter in the slider's direction (1 - v with reverse).
    float GetSliderValue(int paramId);
    // The display mapping of a parameter (own mapping when asked and set).
    const MappingTools::MappingHolder& GetParamMapping(int paramId, bool allowOwn);
    bool IsParamInLearnState(int paramId);
    int GetPaintedParamId() const { return GetParamIdFromIdx(mParamIdxToPaint); }
    ISliderTimerReset& GetResetTimer() { return mResetTimer; }
    ISliderTimerHover& GetHoverTimer() { return mHoverTimer; }

    // ---- state ----
    float mGuiOldValueNormalized = 0.0f;
    int mDraggedParamId = -1;
    float mDragSensitivity = 0.0f;
    float mAnchorScreen = 0.0f;
    float mAnchorLocal = 0.0f;
    bool mIncrementalDrag = false;
    float mWheelOffset = 0.0f;
    bool mOutOfRange = false;
    float mSmoothWheelAccumulator = 0.0f;
    int mDragEventKind = kMouseDrag;
    float mGhostValue = -1.0f;
    float mRoundingDelta = 0.0f;
    ISliderTimerReset mResetTimer{this};
    ISliderTimerHover mHoverTimer{this};
    float mHoverLevel = 0.0f;
    bool mDisableDrag = false;
    bool mWasDragged = false;
    int mInitialHeight = 0;
    int mParamIdxToPaint = 0;
    float mLastDisplayedValue = -1.0f;
    int mDisplayState = 0;
    int mLastEventParamId = -1;
    int mReleaseMoveThreshold = 4;
    boost::signals2::signal<void(double, double)> mValueScaledChanged;
    boost::signals2::signal<void(int)> mMouseWheelMove;
    juce::Time mLastWheelEventTime;

protected:
    bool IsDisabledForMouse() const;
    // Runs a mouse handler's body under the component's guard: what it throws
    // is logged and the event ends there. A failure during a press ends the
    // gesture the press began, so the host is not left inside it, and the
    // rest of that press changes no parameter.
    template <class F>
    void GuardMouse(const char* where, F&& f)
    {
        Guard(where, [&] {
            try {
                f();
            } catch (...) {
                AbandonPress();
                throw;
            }
        });
    }
    void AbandonPress();
    void CopyParamMapping(IParameterController* controller);

private:
    // The parameter whose gesture the slider's own press began, -1 once ended.
    int mGestureParamId = -1;
    // Between a press and its release.
    bool mPressed = false;
    // A handler failed during the current press.
    bool mPressFailed = false;

    void Init();
    float AxisScreen(const juce::MouseEvent& e) const;
    float AxisLocal(const juce::MouseEvent& e) const;
    juce::Point<int> mMouseDownScreen;
};

}  // namespace Korvane::JuceKorvaneLib
