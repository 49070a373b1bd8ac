// 10,000 host parameter changes through an actions file of 50 actions
// (forcers, proxies, linked groups, reseters and the poly limiter); the
// figure is the average cost of one change with every reaction it causes.
#include <benchmark/benchmark.h>

#include <sstream>

#include "FakeActionController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/actions/ParamActionLists.h"

namespace {

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

constexpr int kGroups = 12;
constexpr int kChanges = 10000;

// Writes an actions file to a temporary folder and parses it against a fake controller. Members
// are declared in dependency order: the reader is built on the fake, so it must come after it.
struct Fixture
{
    Fixture()
    {
        uint32_t local = 1;
        std::ostringstream xml;
        xml << "<actions>\n";
        // Adds a float parameter under the next internal id and lists it among those the benchmark
        // changes. Ids run on from 1 across all the loops, so each parameter must advance the
        // counter once.
        auto add = [&](const std::string& name) {
            fake.AddFloat(Internal(local), name, 0.5f);
            hostChanged.push_back(Internal(local));
            ++local;
        };
        // A group gives three actions (a forcer, a proxy and a linked group) over seven
        // parameters, so 12 groups make 36 actions and 84 changed parameters. The middle linked
        // parameter runs in reverse.
        for (int g = 0; g < kGroups; ++g)
        {
            const std::string f = "F" + std::to_string(g);
            add(f);
            xml << "<param_forcer val=\"0.5\"><multiple_params param=\"" << f << "\"/></param_forcer>\n";
            xml << "<proxy_param>";
            for (int k = 0; k < 3; ++k)
            {
                const std::string p = "P" + std::to_string(g) + "_" + std::to_string(k);
                add(p);
                xml << "<multiple_params param=\"" << p << "\"/>";
            }
            xml << "</proxy_param>\n<param_linked>";
            for (int k = 0; k < 3; ++k)
            {
                const std::string l = "L" + std::to_string(g) + "_" + std::to_string(k);
                add(l);
                xml << "<param name=\"" << l << "\"" << (k == 1 ? " reverse=\"1\"" : "") << "/>";
            }
            xml << "</param_linked>\n";
        }
        // One reseter more than there are groups: 36 + 13 + the limiter makes the 50 actions
        // checked below. The child names repeat the items of the source parameter. T is left out
        // of the changed list, since it is the target of the reseter.
        for (int g = 0; g < kGroups + 1; ++g)
        {
            const std::string m = "M" + std::to_string(g);
            const std::string t = "T" + std::to_string(g);
            fake.AddDiscrete(Internal(local), m, {"Saw", "Square", "Noise"});
            hostChanged.push_back(Internal(local++));
            fake.AddFloat(Internal(local++), t, 0.5f);
            xml << "<param_reseter src=\"" << m << "\"><child name=\"Saw\"><param name=\"" << t
                << "\" defaultvalnorm=\"0.1\"/></child><child name=\"Square\"/><child name=\"Noise\"/>"
                << "<all><param name=\"" << t << "\" defaultvalnorm=\"0.2\"/></all></param_reseter>\n";
        }
        fake.AddDiscrete(Internal(local), "Poly", {"1", "2", "4", "6", "8"}, 1.0f);
        hostChanged.push_back(Internal(local++));
        fake.AddDiscrete(Internal(local++), "Unison", {"1", "2", "4"}, 0.5f);
        // The name is looked up for 66, the same number given to SetInstrument below, so that the
        // limiter's entry and the selected instrument agree.
        xml << "<poly_limiter><instrument name=\"" << Korvane::JuceKorvaneLib::GetProductDisplayName(66, true)
            << "\" poly_param=\"Poly\" unison_param=\"Unison\" max_voices=\"8\"/></poly_limiter>\n</actions>\n";
        const std::string path = folder.Write("bench_actions.xml", xml.str());
        context = fake.MakeContext();
        // Every parameter is in the fake by now, so the names in the file can be found while it is
        // parsed.
        reader.ParseActionFile(path, *context, lists);
        if (PolyLimiter* limiter = reader.mLimiters.Get(0))
            limiter->SetInstrument(66, false);
    }

    TempFolder folder;
    FakeActionController fake;
    std::unique_ptr<Korvane::JuceKorvaneLib::DeclarativeUI::SShared> context;
    TestActionReader reader{fake};
    ParamActionLists lists;
    std::vector<uint32_t> hostChanged;
};

void BM_HostChangesThroughActions(benchmark::State& state)
{
    Fixture fixture;
    // The limiter is kept by the reader and not in the lists, so it is counted apart. The check
    // guards the figure: an action dropped by the parser would make the run look faster.
    if (fixture.lists.Size() + (fixture.reader.mLimiters.Get(0) != nullptr ? 1 : 0) != 50)
    {
        state.SkipWithError("fixture does not hold 50 actions");
        return;
    }
    const std::size_t n = fixture.hostChanged.size();
    for (auto _ : state)
    {
        for (int i = 0; i < kChanges; ++i)
        {
            // There are 98 changed parameters but 97 values, so a parameter gets a new value on
            // each visit: the first one receives 0 at i = 0, 1/96 at i = 98 and 2/96 at i = 196.
            // Dividing by 96 makes the range reach 1.0.
            fixture.fake.Change(fixture.hostChanged[static_cast<std::size_t>(i) % n],
                                static_cast<float>(i % 97) / 96.0f);
        }
        // Keeps the fake's log of writes from growing over the iterations; the clearing is inside
        // the timed part.
        fixture.fake.mWrites.clear();
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
    // A rate is count over seconds, and inverting it gives seconds per change: 10 iterations in 2
    // s are 100,000 changes, shown as 20 microseconds.
    state.counters["time_per_change"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kChanges, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostChangesThroughActions)->Unit(benchmark::kMillisecond);

} // namespace
