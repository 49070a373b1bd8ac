#pragma once
// Three tools over a multipoint envelope editor: regeneration (a "Regen
// Amount" parameter morphs the envelope between the shape captured when
// "Regen On" switched on and a randomly varied copy), drawing (while a
// "Drawing Tool" is chosen, dragging redraws the envelope one grid cell at a
// time) and range delete (a right-button drag selects a range whose points
// go at the release).
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "jucekorvanelib/widgets/envelopes/LoopableMultipointEnvelopEditor.h"

namespace Korvane::JuceKorvaneLib {

template <class Editor>
class MsegRegenDrawingFeature : public Editor, public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    static constexpr uint8_t kSelectionAlpha = 38;  // 0.15 of full
    static constexpr int kCellPoints = 4;

    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    MsegRegenDrawingFeature(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<int>& ids);
    ~MsegRegenDrawingFeature() override;

    void InitFromXML(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                     DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDebugBounds(juce::Graphics& g) override;

    void OnPointAdded(int index) override;
    bool CanRemovePoint(int index) override;
    void OnPointMoved(DraggablePoint* point, int index) override;

    // One drawing step at the mouse position (editor pixels).
    void DrawStep(int mx, int my);

    bool IsRegenActive() const { return mRegenActive; }
    int GetDrawingTool() const { return mDrawingTool; }
    const std::vector<float>& GetStartShape() const { return mStart; }
    const std::vector<float>& GetTargetShape() const { return mTarget; }
    const std::vector<juce::Point<int>>& GetPointCentres() const { return mCentres; }
    juce::Rectangle<int> GetSelection() const { return mSelection; }
    juce::Colour GetCursorColour() const { return mCursorColour; }
    const juce::Image& GetDrawingCursorImage() const { return mDrawingCursorImage; }
    const juce::Image& GetSelectionCursorImage() const { return mSelectionCursorImage; }

private:
    void CaptureShapes();
    void ApplyAmount(float amount);
    void UpdateCursor();
    std::vector<int> ScanCell(int left, int right, float margin) const;

    int32_t mRegenOnPos = -1;
    bool mRegenActive = false;
    int32_t mRegenAmountPos = -1;
    float mLastAmount = 0.0f;
    std::vector<float> mStart;
    std::vector<float> mTarget;
    std::mt19937 mRandom;  // default seed: every editor draws the same sequence
    std::vector<juce::Point<int>> mCentres;
    int32_t mDrawingToolPos = -1;
    int32_t mDrawingTool = 0;
    int32_t mLastDrawnCell = -1;
    std::vector<int> mCellPoints;
    juce::Rectangle<int> mSelection;
    std::unique_ptr<juce::MouseCursor> mDrawingCursor;
    std::unique_ptr<juce::MouseCursor> mSelectionCursor;
    juce::Image mDrawingCursorImage;
    juce::Image mSelectionCursorImage;
    juce::Colour mCursorColour{0xFFFFFFFFu};
};

extern template class MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;
extern template class MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>;

}  // namespace Korvane::JuceKorvaneLib
