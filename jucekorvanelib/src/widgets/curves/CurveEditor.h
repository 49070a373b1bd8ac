#pragma once
// The curve of a data parameter drawn with the mouse: freehand, straight
// line, exponential segment, one sine period, noise, square and zero tools,
// with undo and redo of whole curves. The preview tools draw into a preview
// that the release copies into the curve.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/curves/CurveSmallView.h"

namespace Korvane::JuceKorvaneLib {

class CurveEditor : public CurveSmallView
{
public:
    enum Tool : int
    {
        kFreehand = 0,
        kLine = 1,
        kExponential = 2,
        kSine = 3,
        kNoise = 4,
        kSquare = 5,
        kZero = 6,
        kAfterExponential = 7,
    };
    static constexpr uint32_t kPreviewColour = 0xFFFF00FFu;

    CurveEditor(const std::string& name, const std::vector<int>& ids, const std::vector<std::string>& titles,
                juce::Colour colour, float glowSize, float alphaValue,
                DeclarativeUI::IParameterControllerGenerator* generator);
    ~CurveEditor() override;

    // "curve-editor": the parameter list, "color", "glow-size", "alpha-value".
    static CurveEditor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

    // The tool of the slot "SetActive"; values outside the tools are ignored.
    void SetTool(int tool);
    void Undo();
    void Redo();

    int GetTool() const { return mTool; }
    void SetEditable(bool editable) { mEditable = editable; }
    int32_t GetNoiseSeed() const { return mNoiseSeed; }
    const std::vector<float>& GetPreview() const { return mPreview; }
    const std::deque<std::vector<float>>& GetUndoStack() const { return mUndoStack; }
    const std::deque<std::vector<float>>& GetRedoStack() const { return mRedoStack; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    const juce::Path& GetPreviewPath() const { return mPreviewPath; }

    // The straight segment from (xa, ya) to (xb, yb), normalized, written
    // into the values of a curve of mPointCount points.
    void WriteLine(std::vector<float>& into, float xa, float ya, float xb, float yb) const;

protected:
    void LoadValues() override;

private:
    juce::Point<float> PenOf(const juce::MouseEvent& e) const;
    void ApplyTool(juce::Point<float> pen);
    void SendCurve(bool notify);
    void TakeSnapshot();
    void RebuildPaths();
    void ResetRange();

    bool mEditable = true;
    juce::Path mPreviewPath;
    juce::Path mFillPath;
    int mTool = kFreehand;
    float mCurvature = 1.0f;
    juce::Colour mPreviewColour{kPreviewColour};
    bool mPreviewActive = false;
    bool mFreehandActive = false;
    bool mUndoRedoActive = false;
    juce::Point<float> mLastPen;
    juce::Point<float> mPressPoint;
    std::vector<float> mPreview;
    std::deque<std::vector<float>> mUndoStack;
    std::deque<std::vector<float>> mRedoStack;
    float mRangeX0 = 0.0f, mRangeX1 = 0.0f;
    float mRangeY0 = 0.0f, mRangeY1 = 0.0f;
    float mSavedRangeX0 = 0.0f, mSavedRangeX1 = 0.0f;
    juce::Point<float> mReleasePoint;
    int32_t mNoiseSeed = 0;
    bool mLoaded = false;
    float mGlowSize = 1.0f;
    float mAlphaValue = 1.0f;
    // Between the press and the release: the curve being drawn is the
    // editor's own, not reloaded from the parameter.
    bool mStroke = false;
};

}  // namespace Korvane::JuceKorvaneLib
