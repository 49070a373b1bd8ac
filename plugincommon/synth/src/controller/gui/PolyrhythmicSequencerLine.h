#pragma once
// One line of a step sequencer whose steps are bar sliders declared as its
// children: only the steps up to the line's length are shown, a draggable
// end marker sits after the last one, dragging across the steps edits each
// step under the pointer in turn and a Shift drag moves every step together.
// The length comes from one of two length parameters, so that two lines of
// different lengths can share one layout.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace Korvane::JuceKorvaneLib {
class SoftBar;
}

namespace Korvane::PluginCommon {

class PolyrhythmicSequencerLine : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                                  public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList,
                                  public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : std::size_t { kMasterLength = 0, kSecondLength = 1, kUseSecond = 2, kScale = 3 };

    // The end marker: a thin bar (with a small handle on top when asked).
    class SeqBar : public JuceKorvaneLib::DeclarativeUI::SmartComponent
    {
    public:
        explicit SeqBar(const std::string& name) : SmartComponent(name) {}
        void mouseEnter(const juce::MouseEvent& e) override;
        void PaintContent(juce::Graphics& g) override;
        bool mBarHandle = false;
    };

    PolyrhythmicSequencerLine(const std::string& name,
                              JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                              const JuceKorvaneLib::DeclarativeUI::ParamList& list, int64_t maxSteps);
    ~PolyrhythmicSequencerLine() override;

    // "polyr-seq-line".
    static PolyrhythmicSequencerLine* Create(const JuceKorvaneLib::XmlNode* node, const std::string& name,
                                             JuceKorvaneLib::DeclarativeUI::SShared& shared);
    void ReadWidgetAttributes(const JuceKorvaneLib::XmlNode* node, const JuceKorvaneLib::XmlNode* style,
                              JuceKorvaneLib::DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;

    void onSmartComponentMouseDown(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                   const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                   const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(JuceKorvaneLib::DeclarativeUI::SmartComponent* component) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // Every step back to its parameter's default.
    void Reset();
    void SetDisabled(bool disabled);
    void LayOut();

    const std::vector<JuceKorvaneLib::SoftBar*>& GetSteps() const { return mSteps; }
    SeqBar* GetEndMarker() const { return mEndMarker.get(); }
    uint64_t GetLengthIndex() const { return mLengthIndex; }
    bool UsesSecondLength() const { return mUseSecond; }
    bool IsDisabled() const { return mDisabled; }
    int64_t GetMaxSteps() const { return mMaxSteps; }

private:
    void ReadLength(int paramId);
    JuceKorvaneLib::SoftBar* StepAt(juce::Point<int> linePoint) const;
    bool IsStep(const JuceKorvaneLib::DeclarativeUI::SmartComponent* component) const;
    juce::Point<int> HandleCentre(JuceKorvaneLib::SoftBar& step) const;

    std::unique_ptr<SeqBar> mEndMarker;
    std::vector<JuceKorvaneLib::SoftBar*> mSteps;
    std::unordered_set<JuceKorvaneLib::SoftBar*> mDriven;
    int64_t mMaxSteps = 0;
    bool mUseSecond = false;
    uint64_t mLengthIndex = 0;
    juce::Colour mBarColour{0x66ffffff};
    bool mBarHandle = false;
    bool mGroupGesture = false;
    std::vector<juce::Point<float>> mHandleCentres;
    JuceKorvaneLib::SoftBar* mCurrentStep = nullptr;
    bool mDispatching = false;
    bool mHasScale = false;
    bool mDisabled = false;
};

}  // namespace Korvane::PluginCommon
