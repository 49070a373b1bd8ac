// The engine's prototype parameter tables: ordered, read-only sequences of
// ModuleParam records built once per engine module. Module constructors copy
// the rows of their tables, in table order, into their own parameter lists;
// the group class templates below tie a module class to its tables and carry
// the first local id of the rows in their template argument.
//
// The tables are built on first use (thread-safe) and live until the module
// unloads. PrepareParameterTables() builds all of them up front; call it
// before the processor factory is handed out so that no module constructor
// ever builds a table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/ModuleParam.h"
#include "params/ParamIds.h"
#include "params/ParamRows.h"

namespace Korvane::Processor {

using ParamTable = std::vector<Korvane::dsp::ModuleParam>;
using ProductParamTable = std::array<Korvane::dsp::ModuleParam, ParamIds::kProductCount>;

// One ModuleParam built from a row with the constructor form of its shape.
Korvane::dsp::ModuleParam MakeModuleParam(const ParamRow& row);

const ParamTable& SeqStepTable();
const ParamTable& SeqAutomTable();
const ParamTable& SeqSettingsTable();
const ParamTable& SynthTable();
const ParamTable& ShaperTable();
const ParamTable& FxTable();
const ParamTable& CtrlTable();
const ParamTable& SettingsTable();
const ProductParamTable& ProductTable();
// Names of the 145 FeedbackData columns; never copied into a module.
const ParamTable& FeedbackNameTable();

// Builds every table. Returns false when building failed (out of memory);
// no partial table is kept, and a later call tries again.
bool PrepareParameterTables() noexcept;

// Group classes: no data, no virtual operations.
template <std::uint32_t FirstLocalId>
struct SeqStepParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kSeqStepCount;
    static const ParamTable& Table() { return SeqStepTable(); }
};

template <std::uint32_t FirstLocalId>
struct SeqAutomParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kSeqAutomCount;
    static const ParamTable& Table() { return SeqAutomTable(); }
};

template <std::uint32_t FirstLocalId>
struct SeqParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kSeqSettingsCount;
    static const ParamTable& Table() { return SeqSettingsTable(); }
};

template <std::uint32_t FirstLocalId>
struct SynthParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kSynthCount;
    static const ParamTable& Table() { return SynthTable(); }
};

template <std::uint32_t FirstLocalId>
struct ShaperParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kShaperCount;
    static const ParamTable& Table() { return ShaperTable(); }
};

template <std::uint32_t FirstLocalId>
struct FXParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kFxCount;
    static const ParamTable& Table() { return FxTable(); }
};

template <std::uint32_t FirstLocalId>
struct CtrlParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kCtrlCount;
    static const ParamTable& Table() { return CtrlTable(); }
};

template <std::uint32_t FirstLocalId>
struct SettingsParams_dsp_module {
    static constexpr std::uint32_t kFirstLocalId = FirstLocalId;
    static constexpr std::uint32_t kRowCount = ParamIds::kSettingsCount;
    static const ParamTable& Table() { return SettingsTable(); }
};

}  // namespace Korvane::Processor
