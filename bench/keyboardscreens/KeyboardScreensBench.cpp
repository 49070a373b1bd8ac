// The product's Tastrel mk3 screen description built into its tree (root,
// context, components, tab groups and connections, then discarded), and a full
// refresh of a seven-row list serialised into its title and row messages.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "basictools/XmlTools.h"
#include "wrapperlib/Interfaces/tests/FakeMappingController.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;

namespace {

// The keyboard side of the product's description: a browser with playlists
// and parameters that answer every name.
struct BenchHost : OutputHWManager::Host
{
    std::string GetControllerName() const override { return "Tastrel mk3"; }
    std::optional<uint32_t> FindInternalParam(const std::string&) const override { return std::nullopt; }
    int32_t GetItemCount(uint32_t) const override { return 0; }
    uint64_t GetDataSize(uint32_t) const override { return 0; }
    void WriteParam(uint32_t, const ParamValue&) override {}
    bool HasPresetBrowser() const override { return true; }
    std::vector<std::string> GetPlaylistNames() const override { return {"Gig", "Studio"}; }
};

// The one parameter that every name of the description resolves to.
struct BenchParams : Testing::FakeMappingController
{
    BenchParams() { AddParam(1, 0.5f, 0.5f, "dB"); }
};

} // namespace

static void BM_BuildKeyboardDescription(benchmark::State& state)
{
    const std::string text = Korvane::ReadFileToString(QV_KEYBOARD_DESCRIPTION);
    if (text.empty()) {
        state.SkipWithError("description not found");
        return;
    }
    BenchHost host;
    BenchParams params;
    for (auto _ : state) {
        OutputHWManager manager(&host);
        SysexComponent root("Tastrel mk3");
        SysexShared shared(&manager, &params, &root);
        shared.paramResolver = [](const std::string&) { return 1; };
        const bool built = SysexUIBuilder::BuildSysexBrowserFromXML(shared, text, "Tastrel mk3-generated.xml");
        benchmark::DoNotOptimize(built);
        if (!built)
            state.SkipWithError("the description was refused");
    }
}
BENCHMARK(BM_BuildKeyboardDescription)->Unit(benchmark::kMicrosecond);

static void BM_ListFullRefreshSevenRows(benchmark::State& state)
{
    TS3Format::ListScreen<std::monostate> list;
    list.title = "Instruments";
    list.sending = false;
    for (int i = 0; i < 20; ++i)
        list.AddRow({"Instrument " + std::to_string(i), i % 4 == 0 ? std::optional<uint8_t>(24) : std::nullopt, {}});
    list.sending = true;
    list.cursor = 5;
    size_t bytes = 0;
    list.send = [&bytes](const std::vector<uint8_t>& b) { bytes += b.size(); };
    for (auto _ : state) {
        list.FullRefresh();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes/refresh"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ListFullRefreshSevenRows)->Unit(benchmark::kMicrosecond);
