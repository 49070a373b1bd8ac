#pragma once
// The editor of the LFO shaper: up to 16 grid columns on which the user
// draws steps (a level and one of four slopes, possibly tied over the
// following columns), bends their curves with a right-drag, changes their
// slope with the wheel and, as the thin bar above the editor ("mode-top-bar"),
// erases and resizes them. Every value is a parameter: the widget paints
// from the parameters and writes the edits back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

struct LFOShaperStep
{
    int32_t slope = 3;
    int32_t length = 0;
    float amplitude = 0.0f;
    float curve = 0.0f;
};

enum class ShaperMouseMode : int32_t { Draw = 0, Curve = 1, Erase = 2, Resize = 3 };

class QuirvelLFOShaper : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlled,
                         public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr int kColumns = 16;
    enum Family : int { kEnable = 0, kSlope = 16, kAmplitude = 32, kCurve = 48 };
    enum Single : int { kNbGridSteps = 64, kWaveShape = 65, kWaveTension = 66, kHoveredStep = 67, kIdCount = 68 };

    QuirvelLFOShaper(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& ids);
    ~QuirvelLFOShaper() override;

    static QuirvelLFOShaper* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    static const std::vector<std::string>& RequiredNames();

    void UpdateViewFromModel(int paramId) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;

    void RebuildSteps();
    // Every column off.
    void ClearShaper();
    void EraseSegments(int column);
    int ColumnAt(float x) const;

    const std::array<LFOShaperStep, kColumns>& GetSteps() const { return mSteps; }
    const std::array<int32_t, kColumns>& GetOwners() const { return mOwnerOf; }
    int GetGridColumns() const { return mGridColumns; }
    void SetGridColumns(int n) { mGridColumns = n; }
    ShaperMouseMode GetMouseMode() const { return mMouseMode; }
    int GetSelectedStep() const { return mSelectedStep; }
    int GetHoveredStep() const { return mHoveredStep; }
    int GetDefaultSlope() const { return mDefaultSlope; }
    float GetDefaultTension() const { return mDefaultTension; }
    bool IsTopBar() const { return mTopBar; }
    float GetWheelAccumulator() const { return mWheel; }
    // The pictures of the draw and erase cursors (a pencil and a cross-hair).
    const juce::Image& GetDrawCursorImage() const { return mDrawCursorImage; }
    const juce::Image& GetEraseCursorImage() const { return mEraseCursorImage; }
    static constexpr juce::juce_wchar kDrawGlyph = 0xE9FE;
    static constexpr juce::juce_wchar kEraseGlyph = 0xE9F1;

private:
    int Id(int position) const;
    float Value(int position);
    int ValueIndex(int position);
    void Write(int position, float value);
    void WriteHovered(int step);
    void UpdateCursor();
    float Level(float amplitude) const;
    void DrawPiece(juce::Graphics& g, juce::Colour colour, juce::Point<float> start, juce::Point<float> end,
                   float curvature, const juce::ColourGradient& gradient);
    // The area between a piece and the centre line, filled with the gradient.
    void FillPiece(juce::Graphics& g, juce::Point<float> start, juce::Point<float> end, float curvature,
                   const juce::ColourGradient& gradient);
    // The piece's points: one per pixel column along its curve, then its end.
    static juce::Path PiecePath(juce::Point<float> start, juce::Point<float> end, float curvature);
    juce::ColourGradient Gradient(float level) const;

    int32_t mDefaultSlope = 0;
    float mDefaultTension = 0.5f;
    ShaperMouseMode mMouseMode = ShaperMouseMode::Curve;
    juce::MouseCursor mDrawCursor, mEraseCursor;
    juce::Image mDrawCursorImage, mEraseCursorImage;
    float mWheel = 0.0f;
    int32_t mLastColumn = -1, mSelectedStep = -1, mHoveredStep = -1;
    std::array<LFOShaperStep, kColumns> mSteps{};
    std::array<int32_t, kColumns> mOwnerOf{};
    juce::Colour mSegments{0x00FFFFFFu}, mSegmentsInactive{0x00FFFFFFu};
    float mSegmentsWidth = 1.0f;
    juce::Colour mStepsLine{0x00FFFFFFu};
    float mStepsLineWidth = 1.0f;
    juce::Colour mBgDark{0x00FFFFFFu}, mBgLight{0x00FFFFFFu}, mBgHovered{0x00FFFFFFu};
    int32_t mGridColumns = kColumns;
    bool mTopBar = false, mPrettyAlpha = true, mGlow = true;
    float mGlowSize = 30.0f;
    bool mEditingPoints = true;
    int32_t mPaddingY = 0;
    int32_t mLastMouseY = 0;
    std::vector<int> mIds;
};

}  // namespace Korvane::JuceKorvaneLib
