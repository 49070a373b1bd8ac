#pragma once
// The "modmatrixmanager" action: maps the editor's compact modulation grid
// (rows that pick an engine source, columns that pick an engine destination,
// one amount parameter per cell) onto the engine's full matrix of amount
// parameters, one per (source, destination) pair in a destination-major
// block. An engine amount is 0.5 + half the sum of the plain values of every
// cell whose row selects its source and whose column selects its
// destination, clamped to [0, 1]. After a preset load the whole engine
// matrix is rebuilt from the editor's parameters.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class ModMatrixManager : public IParamAction, public JuceKorvaneLib::IPresetManager::IListener
{
public:
    using Cell = std::pair<uint32_t, uint32_t>; // (row, column)
    using CellById = std::unordered_map<uint32_t, Cell>;
    using IdByCell = std::unordered_map<uint64_t, uint32_t>;

    // Throws CException when the description is incomplete or does not fit
    // the engine's table (cells outside the grid, discrete selectors whose
    // items are not the engine's sources or destinations and none, engine
    // amounts that presets store or that do not exist, selectors, cells and
    // engine amounts that share parameters).
    static std::unique_ptr<ModMatrixManager> Create(const XmlNode* node, IActionController* controller,
                                                    ActionReading::SShared& context);

    ModMatrixManager(uint32_t nbRows, uint32_t nbCols, uint32_t nbEngineSrc, uint32_t nbEngineDest,
                     uint32_t firstAmountId, uint32_t firstGuiSrcId, uint32_t firstGuiDestId,
                     IActionController* controller, CellById cellById, IdByCell idByCell);
    ~ModMatrixManager() override;

    // The engine amount parameter of a pair (destination-major); throws
    // CException for an index outside the engine's table.
    uint32_t GetEngineAmountParamId(uint32_t src, uint32_t dest) const;

    // IPresetManager::IListener
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override;

    const std::vector<std::optional<uint32_t>>& GetRowSources() const noexcept { return mRowSources; }
    const std::vector<std::optional<uint32_t>>& GetColDests() const noexcept { return mColDests; }
    const CellById& GetCellById() const noexcept { return mCellById; }

protected:
    const char* GetActionName() const override { return "ModMatrixManager"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    void OnGuiSourceChanged(uint32_t row, float value);
    void OnGuiDestChanged(uint32_t column, float value);
    void UpdateEngineAmount(uint32_t row, uint32_t column);
    void WriteEngineAmount(uint32_t src, uint32_t dest, float value);
    // Current plain value of an editor amount parameter.
    float PlainValue(uint32_t id);

    uint32_t mNbCols;
    uint32_t mNbRows;
    uint32_t mNbEngineSrc;
    uint32_t mNbEngineDest;
    uint32_t mFirstAmountId;
    uint32_t mFirstGuiSrcId;
    uint32_t mFirstGuiDestId;
    std::vector<std::optional<uint32_t>> mRowSources;
    std::vector<std::optional<uint32_t>> mColDests;
    CellById mCellById;
    IdByCell mIdByCell;
    bool mListening = false;
    bool mReady = false;
};

namespace ActionUtils {
// The selection of a selector over n choices: trunc(v * (n + 1)) clamped to
// [0, n]; 0 selects nothing, k selects index k - 1.
std::optional<uint32_t> DecodeSelector(float value, uint32_t n) noexcept;
} // namespace ActionUtils

} // namespace Korvane::WrapperLib
