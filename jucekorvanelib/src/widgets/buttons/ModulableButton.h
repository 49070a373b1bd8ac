#pragma once
// A parameter-bound toggle ("modbutton") that is also a destination of the
// modulation manager. Normally it switches its on/off parameter (entry 0);
// while the manager has it in modulation edit mode, a click switches the
// modulation amount (entry 1, on/off) instead and the button shows the
// amount with a colour overlay. An optional entry 2 reports an assignment
// state (off, driven off, driven on, on) that greys the button out and picks
// the "img-assigned-off" and "img-assigned-on" images.
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/actions/ModulationManagerDest.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"

namespace Korvane::JuceKorvaneLib {

class ModulableButton : public ButtonControlled, public ModulationManagerDest
{
public:
    static constexpr uint32_t kDefaultModColour = 0xFFE88723u;

    ModulableButton(const std::string& name, bool toggleMode, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int>& paramIds);

    static ModulableButton* Create(const XmlNode* node, const std::string& name,
                                   DeclarativeUI::IMidiAssignmentManager* midiParent, DeclarativeUI::SShared& shared);

    bool IsInEditMode() const { return mEditMode; }
    bool HasFeedback() const { return mHasFeedback; }
    int GetFeedbackState() const { return mFeedbackState; }
    uint32_t GetModColour() const { return mModColour; }
    // Switches the modulation amount (entry 1) on or off.
    void ToggleModAmount();

    // ---- ModulationManagerDest ----
    int GetModAmountParamIndex() override { return 1; }
    int GetModActivatedParamIndex() override { return -1; }
    int GetDestAssignedParamIndex() override { return -1; }
    void SetDestIndex(std::size_t) override {}
    float GetNeutralModAmount() override { return 0.0f; }
    // The modulation edit mode, switched by the manager.
    void SetModulationAvailable(bool editMode) override;

    // ---- ButtonControlled ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSignalImpl(const std::string& name) override;
    using ButtonControlled::RegisterSignalImpl;
    // The records the tooltips and the parameter display show: the button's
    // own parameter (its assignment state in place of its value while an
    // assignment drives it), then the amount while in edit mode.
    void GetParamDisplayInfos(std::vector<TooltipContent>& list) override;

protected:
    void PaintButtonImage(juce::Graphics& g) override;
    void PaintButtonOverlay(juce::Graphics& g) override;

private:
    void EmitHasModulation(int value);
    void ApplyEnablement();
    float ModAmount();

    bool mMouseConsumed = false;
    bool mEditMode = false;
    bool mHasFeedback = false;
    uint32_t mModColour = kDefaultModColour;
    std::unique_ptr<boost::signals2::signal<void(int)>> mHasModulation;
    int mFeedbackState = 0;
};

}  // namespace Korvane::JuceKorvaneLib
