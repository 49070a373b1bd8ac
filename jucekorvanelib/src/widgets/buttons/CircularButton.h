#pragma once
// A button that steps a discrete parameter through its values
// ("circularbutton"): each click moves it by "step" values, cycling past the
// ends ("wrap") or stopping there, and passes over the skipped values, which
// the slot "SetValueSkipped" changes at run time. It is lit only while
// pressed; it does not show the parameter's value.
#include <string>
#include <unordered_set>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class CircularButton : public Button, public DeclarativeUI::IViewControlled
{
public:
    CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
                   int step, bool wrap, std::unordered_set<int> skippedValues);

    static CircularButton* Create(const XmlNode* node, const std::string& name,
                                  DeclarativeUI::IMidiAssignmentManager* midiParent, DeclarativeUI::SShared& shared);

    // One click's step: the next index that is not skipped, written inside
    // one edit gesture.
    void Advance();
    // The index a click moves to from `current` among n values.
    int NextIndex(int current, int n) const;

    int GetStep() const { return mStep; }
    bool GetWrap() const { return mWrap; }
    const std::unordered_set<int>& GetSkippedValues() const { return mSkippedValues; }
    void SetValueSkipped(int index, int flag);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool RegisterSlotImpl(const std::string& name) override;
    using Button::RegisterSignalImpl;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    void UpdateViewFromModel(int) override {}

protected:
    void PaintButtonOverlay(juce::Graphics& g) override;

private:
    DeclarativeUI::IParameterController* FirstController();

    int mStep = 0;
    bool mWrap = false;
    bool mClickTakenByController = false;
    std::unordered_set<int> mSkippedValues;
};

}  // namespace Korvane::JuceKorvaneLib
