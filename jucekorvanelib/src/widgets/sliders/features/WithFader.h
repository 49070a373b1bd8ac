#pragma once
// Fader features. WithFader draws the slider's value position as a visible,
// draggable thumb (a rectangle, circle or moustache box in colours, or an
// image) with padding, corners, border, shadow, glow, text and arrow glyphs,
// a thumb-only hit test, a jump to the mouse on press and a tooltip anchor
// that follows the thumb. WithAutoFoldFader animates the thumb's padding
// (folded outside the slider, unfolded inside); WithAutoFade fades the whole
// slider in when its value changes and out again after an idle time;
// WithGhost paints the range between the value and the ghost value.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "jucekorvanelib/widgets/JuceAdapters.h"
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class WithFader : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithFader();
    ~WithFader() override;
    enum Shape : int { kRectangle = 0, kCircle = 1, kMoustacheBox = 2 };

    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    void PaintContent(juce::Graphics& g);
    bool HitTest(int x, int y);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    float GetDragSensitivity(const juce::MouseEvent& e, int paramId);
    std::pair<int, int> GetTooltipPosition() override;

    // The image checks of SetAttributes and of the image slots.
    void BindMainImage(const std::string& value);
    void BindStateImage(const std::string& key, const std::string& value);

    int mShape = kRectangle;
    float mFaderSize = 0.0f;
    float mHoverSizeRatio = 1.0f;
    float mMoustacheBoxExternalSize = 0.0f;
    juce::Colour mFaderColour{0u};
    juce::Colour mHoverColour{0u};
    juce::Colour mBorderColour{0u};
    juce::Colour mHoverBorderColour{0u};
    bool mGlow = false;
    float mGlowSize = 17.0f;
    float mCornersSize = 0.0f;
    int mPaddingWidth = 0;
    int mPaddingHeight = 0;
    juce::Colour mShadowColour{0xFF000000u};
    float mShadowSize = 0.0f;
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    float mBorderThickness = 0.0f;
    float mHoverBorderThickness = 0.0f;
    bool mJumpToMouse = true;
    bool mWithText = false;
    bool mWithStaticText = false;
    bool mEnableHitTest = false;
    float mHitBoxExpand = 0.0f;
    int mSavedDragReleasePos = 0;
    bool mForceDragReleasePos = false;
    bool mDisplayArrows = false;
    bool mArrowsOnHoverOnly = false;
    juce::Font mArrowsFont;
    float mArrowsSize = 15.0f;
    juce::Colour mArrowsColour{0xFFFFFFFFu};
    std::string mNextIcon;
    std::string mPreviousIcon;
    float mArrowsSpacing = 0.0f;
    bool mTooltipTracking = false;

protected:
    float Zoom();
    bool IsHoveredLook();
    void PaintImage(juce::Graphics& g, juce::Rectangle<float> thumb, const juce::Image& image, bool main);
    void PaintShape(juce::Graphics& g, juce::Rectangle<float> thumb, juce::Colour fill);
    // The text of "fader-image" and the slider name as they were at build.
    std::string mMainImageText;
    std::string mName;
};

class WithAutoFoldFader : public WithFader
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithAutoFoldFader();
    ~WithAutoFoldFader() override;
    static AttributeDescriptionMap& DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    // The fold (mouse exit) and unfold (mouse enter) starts and one tick.
    void StartAnimation(bool unfold);
    void AnimationStep();
    Timer& GetTimer() { return mTimer; }

    MouseListener mListener;
    Timer mTimer;
    int64_t mAnimationStartNs = 0;
    float mFoldedPaddingHeight = 0.0f;
    float mFoldedPaddingWidth = 0.0f;
    float mUnfoldedPaddingHeight = 0.0f;
    float mUnfoldedPaddingWidth = 0.0f;
    float mTargetHeight = 0.0f;
    float mTargetWidth = 0.0f;
    float mStartHeight = 0.0f;
    float mStartWidth = 0.0f;
    uint64_t mFoldAnimationDurationMs = 500;
};

class WithAutoFade : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithAutoFade();
    ~WithAutoFade() override;
    class FadeTimer : public juce::Timer
    {
    public:
        FadeTimer(ISlider* slider, int64_t fadeInMs, int64_t idleMs, int64_t fadeOutMs, bool hide);
        void StartFadeIn();
        void ReverseFadeOut();
        void timerCallback() override;

        int64_t mFadeOutStart = 0;
        int64_t mLastActivity = 0;
        int64_t mFadeInStart = 0;
        int64_t mFadeInMs;
        int64_t mIdleMs;
        int64_t mFadeOutMs;
        bool mFadingIn = false;
        bool mFadingOut = false;
        bool mForceVisible = false;
        bool mHideWhenTransparent;
        ISlider* mSlider;
    };

    static AttributeDescriptionMap& DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    void UpdateViewFromModel(int paramId);
    void SetForceFadeIn(int on);
    FadeTimer* GetFadeTimer() { return mTimer.get(); }

    uint32_t mFadeInTimeMs = 100;
    uint32_t mIdleTimeMs = 100;
    uint32_t mFadeOutTimeMs = 100;
    bool mHideWhenTransparent = false;
    int mLastParamId = -1;
    float mLastValue = std::numeric_limits<float>::infinity();
    std::unique_ptr<FadeTimer> mTimer;
};

class WithGhost : public SliderFeature
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithGhost();
    ~WithGhost() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared);
    void PaintContent(juce::Graphics& g);
    void NotifyParamValue(int paramId, float value);

    juce::Colour mGhostColour{0x3FFFFFFFu};
};

template <>
inline constexpr bool kFeatureBuilt<WithFader> = true;
template <>
inline constexpr bool kFeatureBuilt<WithAutoFoldFader> = true;
template <>
inline constexpr bool kFeatureBuilt<WithAutoFade> = true;
template <>
inline constexpr bool kFeatureBuilt<WithGhost> = true;

}  // namespace Korvane::JuceKorvaneLib
