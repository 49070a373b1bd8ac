/*
 * Checks the processing modes from registration through to rendered audio. The first test compares
 * the registry and the flat descriptor table built from it with each mode's own rows, and the
 * second maps raw values through those rows to check the resulting ranges. The last test builds a
 * bank from the same kind of registry and drives its modes as a slot would. It relies on the
 * replaced global operator new, which counts only while gCounting is set, so setup and reporting
 * have to stay outside that window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ProcessorRig.h"
#include "osccommon/QuirvModeBank.h"

using namespace proc_test;

// Counts heap allocations made while a test watches.
namespace {
// Starts false, so allocations made during static initialisation and by the test framework go
// uncounted. Both variables are atomic because the replaced operator serves every thread of the
// program.
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
}  // namespace

void* operator new(std::size_t n)
{
    if (gCounting.load())
        ++gAllocations;
    // malloc(0) may return null, which would be mistaken for exhausted memory, so a zero-byte
    // request asks for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// A replaced operator delete hands back what the replaced operator new took
// from malloc; GCC cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
// The array and nothrow forms: quirvelv/tests/support/AllocationForms.cpp.

namespace {

constexpr OscModeId kProcessing[] = {OscModeId::FMRM,       OscModeId::Destroy,      OscModeId::SurgeonFilter,
                                     OscModeId::MultiModeFilter, OscModeId::CombFilter, OscModeId::PhaserFilter,
                                     OscModeId::AudioIn};

// Serves only as a type argument that distinguishes the allocator's instantiation; it is never
// instantiated itself.
struct BankTag {};

}  // namespace

TEST(ProcessingRegistration, RegistersTheSevenModesWithTheirRows)
{
    OscModeRegistry registry;
    RegisterProcessingOscModes(registry);
    // Walks all mode ids rather than kProcessing, so a mode of another family that got registered
    // by mistake fails too.
    for (int i = 0; i < kOscModeCount; ++i) {
        const auto id = static_cast<OscModeId>(i);
        SCOPED_TRACE(OscModeInfoOf(id).className);
        const bool processing = OscModeInfoOf(id).family == OscModeFamily::Processing;
        EXPECT_EQ(registry.IsBuilt(id), processing);
        if (processing) {
            EXPECT_EQ(registry.Get(id).descriptors, ProcessingModeDescriptors(id));
        }
    }

    fw_dsp::MappedParam table[kOscDescriptorRows];
    BuildOscDescriptorTable(registry, table);
    for (OscModeId id : kProcessing) {
        SCOPED_TRACE(OscModeInfoOf(id).className);
        const fw_dsp::MappedParam* rows = ProcessingModeDescriptors(id);
        for (int r = 0; r < OscModeParamCount(id); ++r) {
            // The table holds all modes' rows end to end; row r of a mode sits r places after that
            // mode's first row.
            const fw_dsp::MappedParam& t = table[OscModeDescriptorRow(id) + r];
            EXPECT_EQ(t.mapping, rows[r].mapping);
            EXPECT_EQ(t.range, rows[r].range);
            EXPECT_EQ(t.value, rows[r].value);
        }
    }
}

// Mapped ranges at both ends of each row, as the modes read them.
TEST(ProcessingRegistration, DescriptorRanges)
{
    struct Case {
        OscModeId id;
        int row;
        float atZero;
        float atFull;
    };
    const Case cases[] = {
        {OscModeId::FMRM, 0, 0.0f, 3.0f},          {OscModeId::FMRM, 1, 0.0f, 10.0f},
        {OscModeId::FMRM, 2, 0.0f, 1.0f},          {OscModeId::Destroy, 0, 0.0f, 20.0f},
        {OscModeId::Destroy, 1, 0.0f, 1.0f},       {OscModeId::Destroy, 2, 16.0f, 1.36f},
        {OscModeId::SurgeonFilter, 0, 20.0f, 20000.0f}, {OscModeId::SurgeonFilter, 1, 0.1f, 1.0f},
        {OscModeId::SurgeonFilter, 3, 1.4f, 4.0f}, {OscModeId::MultiModeFilter, 0, 20.0f, 20000.0f},
        {OscModeId::MultiModeFilter, 1, 0.5f, 15.0f}, {OscModeId::CombFilter, 0, 24.0f, 2000.0f},
        {OscModeId::CombFilter, 1, 0.0f, 0.99f},   {OscModeId::CombFilter, 2, 22000.0f, 500.0f},
        {OscModeId::PhaserFilter, 0, 20.0f, 20000.0f}, {OscModeId::PhaserFilter, 1, 0.0f, 0.975f},
        {OscModeId::AudioIn, 0, 0.0f, 20.0f},      {OscModeId::AudioIn, 2, 16.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OscModeInfoOf(c.id).className);
        SCOPED_TRACE(c.row);
        const fw_dsp::MappedParam& row = ProcessingModeDescriptors(c.id)[c.row];
        EXPECT_NEAR(fw_dsp::RawToControl(row, 0), c.atZero, 1e-5f);
        // Full scale reads a fraction 1.0000458, a hair past the maximum.
        EXPECT_NEAR(fw_dsp::RawToControl(row, 65535), c.atFull, std::fabs(c.atFull - c.atZero) * 5e-4f);
    }
    // Curvatures: comb feedback -4.5 rises fast, damping -3 falls fast.
    const fw_dsp::MappedParam& fb = ProcessingModeDescriptors(OscModeId::CombFilter)[1];
    // 32766 is half of 65532, hence the 0.5 in the exponent. The curve already gives about 0.896
    // there, where a straight line would give 0.495.
    EXPECT_NEAR(fw_dsp::RawToControl(fb, 32766), 0.99f * (std::exp(-4.5f * 0.5f) - 1.0f) / (std::exp(-4.5f) - 1.0f),
                2e-3f);
}

// A voice's bank built from the registry holds a processing mode in each cell
// that offers it; running every one through a slot's calls (switch, params,
// pitch, blocks, reset) makes no heap allocation and gives finite audio.
TEST(ProcessingRegistration, BankModesRunWithoutAllocating)
{
    OscModeRegistry registry;
    RegisterProcessingOscModes(registry);
    auto arena = std::make_unique<ModuleArena<16, 262144>>();
    // An assertion that ends the test, so the bank is never built in an arena too small for it.
    ASSERT_LE(QuirvModeBank::RequiredBytes(registry), 262144u);
    ModuleAllocator<16, BankTag> allocator(*arena);
    auto bank = std::make_unique<QuirvModeBank>(registry, allocator);

    struct Cell {
        int type;
        int slot;
    };
    const Cell cells[] = {{15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {14, 0}};
    for (const Cell& c : cells)
        EXPECT_TRUE(bank->IsBuilt(c.type, c.slot)) << c.type;

    auto work = std::make_unique<float[]>(4096);
    float in[32];
    float out[32];
    for (int i = 0; i < 32; ++i)
        in[i] = 0.5f * std::sin(0.2f * static_cast<float>(i));

    // Everything the loop needs exists by now. Zero the count before raising the flag, and add
    // nothing that allocates until the flag drops.
    gAllocations = 0;
    gCounting = true;
    // Gathers the result without assertions inside the loop, since a failing one builds a message
    // on the heap and would spoil the count.
    bool finite = true;
    for (const Cell& c : cells) {
        IQuirvModule* m = bank->Get(c.type, c.slot);
        m->SetActive(true);
        m->SetBuffer(work.get(), 16384);
        m->SetData(nullptr, 0);
        m->SetPhase(0.1f);
        m->SelectTables();
        m->ResetParams();
        for (int block = 0; block < 64; ++block) {
            for (int p = 0; p < 3; ++p) {
                // The mask wraps the sum into 16 bits: block 63 with p = 2 gives 101573, which
                // becomes 36037.
                m->SetParam(p, static_cast<std::uint16_t>((block * 977 + p * 20011) & 0xFFFF));
                m->SetParamChanged(p, true);
            }
            // Notes climb from 0 to 126 in steps of two, about 8.2 Hz to 11.8 kHz.
            m->SetPitch(NoteFrequency(static_cast<float>(block * 2)), static_cast<float>(block * 2));
            m->ProcessParams();
            m->Process(in, out);
            for (float v : out)
                finite = finite && std::isfinite(v);
        }
        m->Trigger(true);
        m->Trigger(false);
        m->Reset();
        m->SetActive(false);
    }
    // Counting stops before the expectations, so their own allocations cannot register.
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_TRUE(finite);
}
