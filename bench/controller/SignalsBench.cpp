#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "basictools/math/ArithmeticExpression.h"

using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

// A sender with an (int) signal and a receiver with two slots.
struct SignalPair
{
    SignalPair()
    {
        sender.RegisterSignal("Value", &signal);
        receiver.RegisterSlot<void(int)>("Set", [this](int v) { sum += v; });
        receiver.RegisterSlot<void(const std::string&, int)>("Named", [this](const std::string& s, int v) {
            sum += v + static_cast<long>(s.size());
        });
    }
    Signals sender;
    Slots receiver;
    boost::signals2::signal<void(int)> signal;
    long sum = 0;
};

// A plain boost.signals2 connection, no tracking.
void BM_PlainSignal(benchmark::State& state)
{
    boost::signals2::signal<void(int)> signal;
    long sum = 0;
    signal.connect([&](int v) { sum += v; });
    int i = 0;
    for (auto _ : state)
        signal(++i);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PlainSignal);

// Emits a (int) signal connected by the connector with the given slot text.
void EmitConnected(benchmark::State& state, const char* slotText)
{
    SignalPair f;
    if (!SignalConnector(&f.sender, &f.receiver).Connect("Value", slotText)) {
        state.SkipWithError("connection refused");
        return;
    }
    int i = 0;
    for (auto _ : state)
        f.signal(++i);
    benchmark::DoNotOptimize(f.sum);
}

// A direct connection made by the connector (slot function, tracked life).
BENCHMARK_CAPTURE(EmitConnected, Direct, "Set");
// The same signature through an adapter.
BENCHMARK_CAPTURE(EmitConnected, AdapterSameSignature, "Set($1)");
// (int) to (string,int): a string literal passed by reference and a reference.
BENCHMARK_CAPTURE(EmitConnected, AdapterLiteralAndReference, "Named('a literal text of some length', $1)");

// A typical attribute expression over 200 numeric constants.
void BM_AttributeExpression(benchmark::State& state)
{
    std::unordered_map<std::string, double> constants;
    for (int i = 0; i < 200; ++i)
        constants["CONST_" + std::to_string(i)] = i * 1.5;
    constants["WIDTH"] = 640;
    constants["MARGIN"] = 12;
    const std::string expression = "(WIDTH - 2 * MARGIN) / 3 + CONST_120 m CONST_199";
    for (auto _ : state)
        benchmark::DoNotOptimize(Korvane::ArithmeticExpression::Evaluate(expression, constants));
}
BENCHMARK(BM_AttributeExpression);

}  // namespace
