/*
 * Declares a roll that listens to its own child faders. FloatStepLayout gives the order of the
 * parameters, and both the position map and the fader vector follow it, so a step and slot, a
 * parameter position and a fader can be worked out from one another. The highlight list is shared
 * by the click, the SetEditedNote slot and the group drag.
 */
#pragma once
// The velocity lane of the float-parameter note sequencer: one child fader
// per step and note slot ("<name>_Slider_S<i>_I<j>", bound to the slot's
// velocity) that it shows, sizes and colours from the note's parameters;
// highlighted faders are dragged together.
#include <unordered_map>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/widgets/steps/FloatStepLayout.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"

namespace Korvane::JuceKorvaneLib {

class ISlider;

class VelocityRollWithFloatParams : public RezirRoll, public DeclarativeUI::ISmartComponentListener
{
public:
    VelocityRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                const DeclarativeUI::ParamList& list, unsigned steps, int slots, bool edit);
    ~VelocityRollWithFloatParams() override;

    // "velocityroll".
    static VelocityRollWithFloatParams* Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    void WriteModelToParameters() override;
    juce::Colour GetNoteColour(float param2) const override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // Takes the flat index, step times slots plus slot; an index out of range is ignored.
    void UpdateFader(int index);
    void HighlightFader(int step, int slot);
    void ClearFaderHighlights();
    ISlider* GetFader(int step, int slot) const;
    const std::vector<std::pair<int, int>>& GetHighlighted() const { return mHighlighted; }
    const FloatStepLayout& GetLayout() const { return mLayout; }

private:
    // Which mouse call is replayed. Down also records the start points that Drag and Up need.
    enum class Forward
    {
        Down,
        Drag,
        Up
    };
    DeclarativeUI::IParameterController* At(std::size_t position);
    int FaderIndex(const DeclarativeUI::SmartComponent* component) const;
    void ForwardToHighlighted(DeclarativeUI::SmartComponent* source, const juce::MouseEvent& e, Forward kind);

    FloatStepLayout mLayout;
    // Indexed by the layout's slot index; not deleted by this class. Empty until the children are
    // loaded.
    std::vector<ISlider*> mFaders;
    // Pairs of step and slot, each at most once, in the order they were highlighted.
    std::vector<std::pair<int, int>> mHighlighted;
    std::vector<juce::Point<float>> mStartPoints;
    // From a parameter id to its positions in the layout, filled once in the constructor.
    std::unordered_map<int, std::vector<std::size_t>> mPositionsOfId;
    // True while a click or a replayed mouse event is handled; callbacks that arrive meanwhile
    // return at once.
    bool mForwarding = false;
    boost::signals2::signal<void(int, int)> mNoteChanged;
};

}  // namespace Korvane::JuceKorvaneLib
