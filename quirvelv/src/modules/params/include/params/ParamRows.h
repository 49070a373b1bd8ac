// Row data of the engine's prototype parameter tables. A row says what a
// table entry is (name, shape, range); ParameterTables.h turns the rows into
// the ModuleParam prototypes that the modules copy. The row order of each
// table fixes the parameter ids (see ParamIds.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Processor {

// The four shapes every table row takes.
//   Raw:     0..1, starts at 0 (ModuleParam kind 0).
//   Stepped: `count` whole numbers from `start`, starts at `start` (kind 18).
//   Bipolar: -1..1 with the linear mapping, starts at -1 (kind 1).
//   Mapped:  `min`..`max` through mapping type `mappingKind` and `curve`,
//            starts at `min` (kind = mapping type).
enum class RowShape : std::uint8_t { Raw, Stepped, Bipolar, Mapped };

struct ParamRow {
    std::string name;
    RowShape shape = RowShape::Raw;
    std::uint32_t count = 2;        // Stepped: number of values
    float start = 0.0f;             // Stepped: first value
    std::uint32_t mappingKind = 0;  // Bipolar / Mapped: potard mapping type
    float min = 0.0f;               // Bipolar / Mapped: plain range
    float max = 1.0f;
    float curve = 1.0f;             // Bipolar / Mapped: mapping curve

    static ParamRow Raw(std::string_view name);
    static ParamRow Stepped(std::string_view name, std::uint32_t count, float start);
    static ParamRow Bipolar(std::string_view name);
    static ParamRow Mapped(std::string_view name, std::uint32_t type, float min, float max, float curve);

    // The ModuleParam kind the row is built with: 0, 18, 1 or the mapping type.
    std::uint32_t Kind() const noexcept;
    // Lowest and highest plain value, and the plain value at start.
    float Low() const noexcept;
    float High() const noexcept;
    float InitialPlain() const noexcept;
};

// The rows of each table, in table order.
std::vector<ParamRow> SeqStepRows();       // 1536 rows, ids 0..1535
std::vector<ParamRow> SeqAutomRows();      // 384 rows, ids 1536..1919
std::vector<ParamRow> SeqSettingsRows();   // 35 rows, ids 1920..1954
std::vector<ParamRow> SynthRows();         // 224 rows, ids 1985..2208
std::vector<ParamRow> ShaperRows();        // 132 rows, ids 2209..2340
std::vector<ParamRow> FxRows();            // 31 rows, ids 2398..2428
std::vector<ParamRow> CtrlRows();          // 54 rows, ids 2443..2496
std::vector<ParamRow> SettingsRows();      // 112 rows, ids 2497..2608
std::vector<ParamRow> ProductRows();       // 6 rows, ids 2676..2681
std::vector<ParamRow> FeedbackNameRows();  // 145 rows, no ids

}  // namespace Korvane::Processor
