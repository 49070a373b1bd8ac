#pragma once
// The parameter-bound multipoint envelope editor with a loop
// ("loopablemultisegment"): two parameters give the first and the last point
// of the loop, shown by a start and an end pin with a band between them; in
// sustain mode the end parameter names the sustain point, marked by its image.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "jucekorvanelib/widgets/envelopes/LooperPin.h"

namespace Korvane::JuceKorvaneLib {

class LoopableMultipointEnvelopEditor : public BasicMultiPointEnvelopEditor,
                                        public LooperPin::Owner,
                                        public LooperPinAttributes
{
public:
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    LoopableMultipointEnvelopEditor(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                    const std::vector<int>& ids);
    ~LoopableMultipointEnvelopEditor() override;

    virtual void LoopEndChanged();
    virtual void SetSustainPoint(int index, bool notify);
    void SetLoopMode(bool on);
    void PlacePin(int pinIndex);

    void InitFromXML(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                     DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintDebugBounds(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;
    int InsertPoint(int px, int py, float leftCurve, float rightCurve, bool notify) override;
    void RemovePoint(int index, bool notify) override;
    void SetPointCount(int count) override;
    void NotifyPointMoved(int index) override;
    void SetStatus(int status) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    void PinPressed(int pinIndex) override;
    void PinReleased(int pinIndex) override;
    void PinDragged(int pinIndex, juce::Point<int> position) override;

    LooperPin* GetPin(int pinIndex) const { return mPins[static_cast<std::size_t>(pinIndex)].get(); }
    int GetLoopStart() const { return mLoopStart; }
    int GetLoopEnd() const { return mLoopEnd; }
    bool IsLoopMode() const { return mLoopMode; }

    int mDraggedPin = -1;
    int mLoopStartId = -1;
    int mLoopEndId = -1;
    int mLoopModeId = -1;
    int mLoopStart = 0;
    int mLoopEnd = 1;
    bool mLoopMode = false;

private:
    int PinSide() const;
    int LastPoint() const { return mPointCount - 1; }
    int AllowedEnd() const { return mLoopOnLastPoint ? LastPoint() : LastPoint() - 1; }
    bool IsValidStart(int start, int end) const { return mSupportEmptyLoop ? start <= end : start < end; }
    // A loop parameter's point index: its discrete index, never below the first point.
    int ReadLoopIndex(int id);
    void WriteLoopIndex(int id, int index);
    void FixPointColours();

    std::array<std::unique_ptr<LooperPin>, 2> mPins;
};

}  // namespace Korvane::JuceKorvaneLib
