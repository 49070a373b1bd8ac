#pragma once
// The sequencer's modulation lanes: four lanes of 64 steps over the step
// grid of the rezir roll (groups of steps, each lane's length and the play
// position). The values themselves are edited by one slider per step and
// lane, children of the roll in the GUI description, each bound to its own
// parameter: the roll finds them, gives each the width of one step column and
// follows the sequence length. It never writes step data itself.
#include <array>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"

namespace Korvane::JuceKorvaneLib {
class ISlider;
namespace DeclarativeUI {
class SShared;
}
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

class QuirvelModulationRoll : public JuceKorvaneLib::RezirRoll,
                              public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr unsigned kLanes = 4;
    static constexpr unsigned kSteps = 64;
    // Positions of the bound parameters.
    enum Position : std::size_t
    {
        kIsRunningPosition = 0,
        kCurrentStepPosition = 1,
        kInStepPosition = 2,
        kTrackLengthPosition = 3,
        kOnOffPosition = 4,
    };
    // "IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep",
    // "TrackLength", "OnOff".
    static const std::vector<std::string>& FixedNames();

    QuirvelModulationRoll(const std::string& title, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                          const JuceKorvaneLib::DeclarativeUI::ParamList& list, bool edit);
    ~QuirvelModulationRoll() override;

    // "quirvel_modulationroll": "param" (the five above first), "edit" and
    // the rezir roll's attributes.
    static QuirvelModulationRoll* Create(const XmlNode* node, const std::string& title,
                                         JuceKorvaneLib::DeclarativeUI::SShared& shared);
    // "<title>_Slider_S<step>_I<lane>".
    static std::string SliderName(const std::string& title, unsigned step, unsigned lane);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    // The step values are the sliders' parameters: nothing to write back.
    void WriteModelToParameters() override {}

    void onSmartComponentDeleted(JuceKorvaneLib::DeclarativeUI::SmartComponent* component) override;

    // The slider of a step and lane (null before the children are loaded).
    JuceKorvaneLib::ISlider* GetSlider(unsigned step, unsigned lane) const
    {
        return step < kSteps && lane < kLanes ? mSliders[step * kLanes + lane] : nullptr;
    }

protected:
    void CommitGrid(std::size_t) override {}

private:
    std::array<JuceKorvaneLib::ISlider*, kSteps * kLanes> mSliders{};
};

}  // namespace Korvane::Quirvel
