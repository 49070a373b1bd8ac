#pragma once
// An on/off pattern of up to 16 steps with its length, kept in one data
// parameter ("pattern": the length byte, then one byte per step) and shown by
// toggle buttons declared below the element, one per step. The length is also
// a discrete parameter ("length") whose value texts are the allowed lengths.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace Korvane::JuceKorvaneLib {

class Button;

class RhythmicPatternEditor : public DeclarativeUI::SmartComponent,
                              public DeclarativeUI::IViewControlledWithParamList,
                              public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::size_t kSteps = 16;
    static constexpr std::size_t kRecordSize = kSteps + 1;

    RhythmicPatternEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& list);
    ~RhythmicPatternEditor() override;

    // "rhythmic-pattern-editor".
    static RhythmicPatternEditor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    const std::array<uint8_t, kRecordSize>& GetPattern() const { return mPattern; }
    const std::vector<uint8_t>& GetAllowedLengths() const { return mAllowedLengths; }
    const std::vector<Button*>& GetStepButtons() const { return mStepButtons; }

protected:
    // For an editor that binds more parameters: `moreNames` follow "pattern"
    // and "length" in the expected names.
    RhythmicPatternEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& list, const std::vector<std::string>& moreNames);
    // Hands the pattern block to "pattern", without notification.
    void WritePattern();
    std::array<uint8_t, kRecordSize>& EditPattern() { return mPattern; }

private:

    std::vector<Button*> mStepButtons;
    std::vector<uint8_t> mAllowedLengths;
    std::array<uint8_t, kRecordSize> mPattern{};
};

}  // namespace Korvane::JuceKorvaneLib
