#pragma once
// The rezir roll of the note sequencer whose notes live in float parameters
// (per step and note slot a pitch, a length and a velocity, one on/off per
// step): rows are pitches, the highest at the top. Its grids are a working
// copy rebuilt from a step's parameters whenever one of them changes and
// written back as parameters after an edit. Param1 holds the pitch, param2
// the velocity.
#include <unordered_map>

#include "jucekorvanelib/widgets/steps/FloatStepLayout.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"

namespace Korvane::JuceKorvaneLib {

class RezirRollWithFloatParams : public RezirRoll
{
public:
    RezirRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParamList& list, unsigned rows, unsigned steps, int slots,
                             bool edit);
    ~RezirRollWithFloatParams() override;

    // "pianoroll" with "param-type" "float".
    static RezirRollWithFloatParams* Create(const XmlNode* node, const std::string& name,
                                            DeclarativeUI::SShared& shared);

    virtual void ReadStepFromParameters(int step);

    void UpdateViewFromModel(int paramId) override;
    void WriteModelToParameters() override;
    void NotifyEditedStep() override;
    int GetParam1Scale() const override { return 128; }
    bool ChangeParam1By(int row, int column, float delta) override;
    juce::Colour GetNoteColour(float param2) const override;
    bool HasParam1() const override { return true; }
    bool HasParam2() const override { return true; }

    const FloatStepLayout& GetLayout() const { return mLayout; }
    int GetSlots() const { return mLayout.slots; }
    bool GetPitchReset() const { return mPitchReset; }
    std::pair<int, int> GetLastReportedNote() const { return mLastNote; }
    void SetEditedNote(int step, int slot);

protected:
    void CommitGrid(std::size_t role) override;

private:
    DeclarativeUI::IParameterController* At(std::size_t position);
    void SetIfDifferent(std::size_t position, float value);
    void NotifyNoteSlot(int row, int column);
    void ClearEdit();

    FloatStepLayout mLayout;
    std::unordered_map<int, std::vector<std::size_t>> mPositionsOfId;
    bool mPitchReset = true;
    bool mWriting = false;
    std::pair<int, int> mLastNote{-1, -1};
    boost::signals2::signal<void(int, int)> mNoteChanged;
};

}  // namespace Korvane::JuceKorvaneLib
