#pragma once
// The slot model of modulation routing: each destination owns src-limit
// slots, each a source selector, an amount and, in the activation layout,
// an activation switch. The description declares the first slot of every
// destination (and one activation per source); the further slots follow
// with consecutive ids. The two quick-edit editors over this model.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/modulation/DestinationEditorBase.h"
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"

namespace Korvane::JuceKorvaneLib {

class ModulationSlotsParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    struct Dimensions
    {
        uint32_t nbDest = 0;
        uint32_t nbSrc = 0;
        uint32_t srcLimit = 0;
    };
    // The declared list extended with the further slots, matched to the
    // names of its layout; the wrong count of declared parameters fails.
    static DeclarativeUI::ParamList GetParamAttributesWithExpectedNames(const DeclarativeUI::ParamList& declared,
                                                                       const Dimensions& d, bool& activation);

    ModulationSlotsParamController(SmartComponent* owner, const DeclarativeUI::ParamList& declared,
                                   const Dimensions& d);

    void UpdateViewFromModel(int) override {}

    bool IsActivationLayout() const { return mActivation; }
    // Position in the parameter list of the amount of slot j of destination k.
    std::size_t Position(uint32_t k, uint32_t j) const;
    int AmountId(uint32_t k, uint32_t j) const;
    int SourceId(uint32_t k, uint32_t j) const;
    int ActivationId(uint32_t k, uint32_t j) const;
    // 0: no source; s + 1: source s.
    int SourceIndexOf(uint32_t k, uint32_t j);
    float AmountOf(uint32_t k, uint32_t j);
    bool IsOccupied(uint32_t k, uint32_t j);
    void WriteSource(uint32_t k, uint32_t j, int sourcePlusOne);
    void WriteAmount(uint32_t k, uint32_t j, float value);

    uint32_t mNbDest = 0;
    uint32_t mNbSrc = 0;
    uint32_t mSrcLimit = 0;

private:
    float ValueAt(std::size_t position);
    bool mActivation = false;
};

class SourceEditorWithSlots : public SourceEditorBase, public ModulationSlotsParamController
{
public:
    static SourceEditorWithSlots* Create(const XmlNode* node, const std::string& name, SShared& shared);
    SourceEditorWithSlots(const std::string& name, const XmlNode* node, SShared& shared,
                          const DeclarativeUI::ParamList& declared);

    std::vector<ModulationEntry> ListModulations(uint32_t destination) override;
    std::pair<uint32_t, bool> AssignTemporarily(uint8_t source, uint32_t destination) override;
    std::pair<uint32_t, bool> AssignSidechainTemporarily(uint8_t, uint32_t, uint8_t, const SidechainData&) override
    {
        return {0, false};
    }
    void RemoveTemporaryAssignment(uint32_t paramId) override;
    void RemoveTemporarySidechain(uint32_t, const SidechainData&) override {}
    void ReleaseSidechain(uint8_t, uint32_t, const SidechainData&) override {}
};

class DestinationEditorWithSlots : public DestinationEditorBase, public ModulationSlotsParamController
{
public:
    static DestinationEditorWithSlots* Create(const XmlNode* node, const std::string& name, SShared& shared);
    DestinationEditorWithSlots(const std::string& name, const XmlNode* node, SShared& shared,
                               const DeclarativeUI::ParamList& declared);

    std::vector<DestinationEntry> ListDestinations(uint8_t source) override;
    uint32_t GetSourceSwitchParam(uint8_t source) override;
};

}  // namespace Korvane::JuceKorvaneLib
