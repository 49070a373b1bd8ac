// Test helper: every table row placed at its engine id.
#pragma once

#include <map>
#include <vector>

#include "params/ParamIds.h"
#include "params/ParamRows.h"

namespace Korvane::Processor::test {

// Adds a row's position to the first id of its table, so synth row 3 lands at kSynthFirst + 3. The
// feedback name rows are not placed.
inline std::map<std::uint32_t, ParamRow> RowsByEngineId()
{
    std::map<std::uint32_t, ParamRow> byId;
    auto place = [&byId](std::uint32_t first, const std::vector<ParamRow>& rows) {
        // emplace keeps an existing entry, so if two tables overlapped, the one placed first would
        // win and the map would hold fewer entries than there are rows.
        for (std::uint32_t i = 0; i < rows.size(); ++i)
            byId.emplace(first + i, rows[i]);
    };
    place(ParamIds::kSeqStepFirst, SeqStepRows());
    place(ParamIds::kSeqAutomFirst, SeqAutomRows());
    place(ParamIds::kSeqSettingsFirst, SeqSettingsRows());
    place(ParamIds::kSynthFirst, SynthRows());
    place(ParamIds::kShaperFirst, ShaperRows());
    place(ParamIds::kFxFirst, FxRows());
    place(ParamIds::kCtrlFirst, CtrlRows());
    place(ParamIds::kSettingsFirst, SettingsRows());
    place(ParamIds::kProductFirst, ProductRows());
    return byId;
}

}  // namespace Korvane::Processor::test
