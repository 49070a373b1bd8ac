#pragma once
// The screen of the lo-fi (sample-rate reduction) effect: the live spectrum
// of the effect's input and output, with the Nyquist frequency of the
// reduced rate as a vertical line and the responses of the optional pre- and
// post-filters over it, the post-filter with a gradient fill. Horizontal
// drags edit the rate control, vertical drags the jitter.
#include <array>
#include <atomic>
#include <cstdint>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/widgets/spectrum/Spectrum.h"

namespace Korvane::JuceKorvaneLib {

class LoFiFilterScreen : public Spectrum, public DeclarativeUI::ISmartComponentListener
{
public:
    enum Control { kFreq, kFreqCont, kJitter, kPreFilterOn, kPreFilterFreq, kPostFilterOn, kPostFilterFreq, kControls };
    static const std::array<const char*, kControls>& ControlNames();

    // A colour with its hovered and disabled variants.
    struct StateColour
    {
        uint32_t normal = 0xFFFFFFFF;
        std::optional<uint32_t> hover, disabled;
        uint32_t For(bool hovered, bool enabled) const;
    };

    // The element "filterscreen_lofi".
    static LoFiFilterScreen* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    LoFiFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator, int input,
                     int output, const std::array<int, kControls>& controls);

    void ReadSpectrumAttributes(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                std::size_t channels) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void OnTick() override;

    // ---- state the tests read ----
    int GetDisplayMode() const { return mDisplayMode; }
    float GetNyquistFrequency() const { return mNyquistFrequency; }
    bool IsPreFilterOn() const { return mPreFilterOn; }
    bool IsPostFilterOn() const { return mPostFilterOn; }
    float GetPreFilterPosition() const { return mPreFilterFreq; }
    float GetPostFilterPosition() const { return mPostFilterFreq; }
    bool IsNyquistShown() const { return mNyquistShown; }
    bool IsVerticalLock() const { return mVerticalLock; }
    bool IsHorizontalLock() const { return mHorizontalLock; }
    const StateColour& GetNyquistColour() const { return mNyquistColour; }
    const StateColour& GetFilterCurveColour() const { return mFilterCurveColour; }
    const StateColour& GetGradientFillColour() const { return mGradientFillColour; }
    float GetGradientFillScale() const { return mGradientFillScale; }
    float GetGradientFillAmount() const { return mGradientFillAmount; }
    // The corner frequency of a filter at a position in octaves.
    float CornerFrequency(float octaves) const;
    // The curve a filter at a position draws: one height per spectrum point.
    std::vector<juce::Point<float>> FilterCurve(float octaves) const;

private:
    void BuildFilterCurve(std::vector<float>& strip, float octaves, std::vector<float>* fill) const;
    int ControlId(Control c) const { return mControlIds[c]; }

    std::array<int, kControls> mControlIds{};
    std::atomic<bool> mNyquistShown{false};
    std::atomic<int> mDisplayMode{0};
    std::atomic<float> mNyquistFrequency{22050.0f};
    std::atomic<bool> mPreFilterOn{false}, mPostFilterOn{false};
    std::atomic<float> mPreFilterFreq{0.0f}, mPostFilterFreq{0.0f};
    StateColour mNyquistColour;
    float mNyquistThickness = 1.5f;
    bool mReverseGradientFill = false;
    float mGradientFillScale = 0.15f;
    float mGradientFillAmount = 0.2f;
    StateColour mFilterCurveColour;
    StateColour mGradientFillColour;
    float mFilterCurveThickness = 2.0f;
    std::atomic<bool> mPreFilterDirty{false}, mPostFilterDirty{false};
    int64_t mIdleStart = 0;
    bool mIdlePending = false;
    int mDragAnchorX = 0, mDragAnchorY = 0;
    bool mHorizontalLock = false, mVerticalLock = false;

    // the OpenGL pass's own; the spectrum's points and frequencies are copied
    // in on the message thread under the lock
    mutable std::mutex mCurveMutex;
    std::vector<float> mFrequencies;
    float mMinFrequency = 1.0f, mMaxFrequency = 22050.0f;
    float mNyquistX = 0.0f;
    float mFrequencyRate = 0.0f;  // the analyser's rate of the copied frequencies
    std::vector<float> mPreFilterStrip, mPostFilterStrip, mPostFilterFill;
};

}  // namespace Korvane::JuceKorvaneLib
