#pragma once
// One round handle that sets two parameters inside a circular area centred
// in the component ("vocalfilter"); it draws the handle and the circle
// through it around the centre. The Y parameter holds 1 - the handle's
// height fraction, so a higher handle gives a higher value.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class VocalFilterComponentXY : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static VocalFilterComponentXY* Create(const XmlNode* node, const std::string& name,
                                          DeclarativeUI::IMidiAssignmentManager* midi, DeclarativeUI::SShared& shared);

    VocalFilterComponentXY(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids);
    ~VocalFilterComponentXY() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void ResetParamsToDefault(bool notify) override;
    // Moves a handle that rests exactly at the centre off it.
    void InitCurrentXY();

    float GetX() const { return mX; }
    float GetY() const { return mY; }

private:
    std::vector<int> mParamIds;
    float mX = 0.5f;
    float mY = 0.5f;
    bool mPressed = false;
    int mReferenceHeight = 0;
};

}  // namespace Korvane::JuceKorvaneLib
