#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cobwire/cipher/PayloadCipher.h"

using Korvane::Cobwire::PayloadCipher;

namespace {
// The largest frame payload of the links (128 KiB frames), filled with
// bytes that fit no key: the worst case, every candidate is tried.
void DecryptForeignLargestFrame(benchmark::State& state)
{
    const auto cipher = PayloadCipher::Get();
    const std::vector<uint8_t> foreign(131072 - 5, 0x5A);
    for (auto _ : state)
    {
        std::vector<uint8_t> buffer = foreign;
        const int status = cipher->Decrypt(buffer);
        benchmark::DoNotOptimize(status);
        if (status != PayloadCipher::kNoKey)
            state.SkipWithError("a foreign payload was accepted");
    }
    state.counters["candidates"] = static_cast<double>(cipher->CandidateCount());
}
BENCHMARK(DecryptForeignLargestFrame)->Unit(benchmark::kMillisecond);

void EncryptDecryptCommandOutput(benchmark::State& state)
{
    const auto cipher = PayloadCipher::Get();
    std::vector<uint8_t> output(64 * 1024);
    for (size_t i = 0; i < output.size(); ++i)
        output[i] = static_cast<uint8_t>('a' + i % 26);
    for (auto _ : state)
    {
        std::vector<uint8_t> buffer = output;
        cipher->Encrypt(buffer);
        const int status = cipher->Decrypt(buffer);
        benchmark::DoNotOptimize(status);
        if (status != PayloadCipher::kOk || buffer.size() != output.size())
            state.SkipWithError("round trip failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
}
BENCHMARK(EncryptDecryptCommandOutput)->Unit(benchmark::kMicrosecond);
} // namespace
