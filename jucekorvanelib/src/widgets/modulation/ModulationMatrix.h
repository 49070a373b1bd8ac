#pragma once
// The matrix model of modulation routing: every (source, destination) pair
// is a cell, and each property of a cell is one parameter out of a family of
// nb-src x nb-dest consecutive ids. The controller that turns cells into
// ids, and the two quick-edit editors over this model, sidechains included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/modulation/DestinationEditorBase.h"
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"

namespace Korvane::JuceKorvaneLib {

// The id of cell (source, destination) of the family whose first id is
// `first`; -1 for an undeclared family and, logged on "param" with the
// owner's prefix, for a cell outside the matrix.
int MatrixCellId(int first, uint32_t source, uint32_t destination, uint32_t nbSrc, uint32_t nbDest,
                 const char* owner);

class ModulationMatrixParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kFirstAmount = 0,
        kFirstActivated,
        kFirstCurve,
        kFirstSourceActivated,
        kFirstMinRange,
        kFirstMaxRange,
        kFirstSidechain,
        kFirstSidechainAmount,
        kDestNames,
        kPresetLoading,
        kSpare,
        kNbRoles
    };
    static const std::vector<std::string>& ExpectedNames();

    ModulationMatrixParamController(DeclarativeUI::IParameterControllerGenerator* generator, SmartComponent* owner,
                                    const DeclarativeUI::ParamList& params, uint32_t nbDest, uint32_t nbSrc);

    int GetCellParamId(int familyId, uint32_t source, uint32_t destination) const;
    void ResetParamToCentre(int paramId);
    void UpdateViewFromModel(int paramId) override;
    virtual void OnPresetLoading(bool) {}
    // The value of any parameter through the spare entry; none for id -1.
    std::optional<float> ReadCell(int paramId);
    int ReadCellIndex(int paramId);
    void WriteCell(int paramId, float value);

    uint32_t mMatrixNbDest = 0;
    uint32_t mMatrixNbSrc = 0;
};

class SourceEditorWithMatrix : public SourceEditorBase, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kFirstAmount = 0,
        kFirstActivated,
        kFirstSidechain,
        kFirstSidechainAmount,
        kFirstSidechainActivated,
        kCurrentModSrc,
        kCurrentModDest,
        kSpare,
        kNbRoles
    };
    static const std::vector<std::string>& ExpectedNames();
    static SourceEditorWithMatrix* Create(const XmlNode* node, const std::string& name, SShared& shared);
    SourceEditorWithMatrix(const std::string& name, const XmlNode* node, SShared& shared,
                           const DeclarativeUI::ParamList& params);

    int Cell(Role family, uint32_t source, uint32_t destination) const;
    std::vector<ModulationEntry> ListModulations(uint32_t destination) override;
    bool IsModulationActive(uint8_t source, uint32_t destination) override;
    bool IsSidechainActive(uint8_t source, uint32_t destination) override;
    std::pair<uint32_t, bool> AssignTemporarily(uint8_t source, uint32_t destination) override;
    std::pair<uint32_t, bool> AssignSidechainTemporarily(uint8_t source, uint32_t destination, uint8_t dragged,
                                                         const SidechainData& data) override;
    void RemoveTemporaryAssignment(uint32_t paramId) override;
    void RemoveTemporarySidechain(uint32_t paramId, const SidechainData& data) override;
    void ReleaseSidechain(uint8_t source, uint32_t destination, const SidechainData& data) override;
    void UpdateViewFromModel(int paramId) override;

private:
    std::optional<float> Read(int paramId);
    int ReadIndex(int paramId);
    void Write(int paramId, float value);
};

class DestinationEditorWithMatrix : public DestinationEditorBase, public ModulationMatrixParamController
{
public:
    static DestinationEditorWithMatrix* Create(const XmlNode* node, const std::string& name, SShared& shared);
    DestinationEditorWithMatrix(const std::string& name, const XmlNode* node, SShared& shared,
                                const DeclarativeUI::ParamList& params);

    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared) override;
    std::vector<DestinationEntry> ListDestinations(uint8_t source) override;
    uint32_t GetSourceSwitchParam(uint8_t source) override;
    void HideDest(int destination, int hide);
    bool IsHidden(uint32_t destination) const
    {
        return destination < mHidden.size() && mHidden[destination] != 0;
    }

    bool mAllowHidingDests = false;

private:
    std::vector<uint8_t> mHidden;
};

}  // namespace Korvane::JuceKorvaneLib
