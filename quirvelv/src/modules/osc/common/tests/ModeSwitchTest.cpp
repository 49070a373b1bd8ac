#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <set>

#include "AllocationCounter.h"
#include "FakeModes.h"
#include "osccommon/QuirvModeBank.h"
#include "oscslot/QuirvOscSlot.h"

using namespace osc_test;

namespace {

// Empty tags that make the bank's and the slots' allocators different types.
struct BankTag {};
struct SlotTag {};

// One voice's worth: a bank of every mode (or the given subset) and two slots.
struct Rig {
    // Members are destroyed in reverse order: slots first, then the bank they point into, then the
    // allocators and arenas that hold the objects. Keep that order when adding members.
    ModuleArena<16, 65536> bankArena;
    ModuleAllocator<16, BankTag> bankAllocator{bankArena};
    ModuleArena<16, 2 * 16384> slotArena;
    ModuleAllocator<16, SlotTag> slotAllocator{slotArena};
    // The slots get the address of this record, and it points at samples in the same object, so a
    // Rig must stay where it was built.
    SampleMemory record;
    std::int16_t samples[16] = {};
    std::unique_ptr<QuirvModeBank> bank;
    std::unique_ptr<QuirvOscSlot<32, 96000>> slots[2];

    explicit Rig(const OscModeRegistry& registry)
    {
        record.read = samples;
        record.length = sizeof(samples);
        record.valid = 1;
        bank = std::make_unique<QuirvModeBank>(registry, bankAllocator);
        for (auto& s : slots)
            s = std::make_unique<QuirvOscSlot<32, 96000>>(slotAllocator, &record, nullptr);
    }

    QuirvOscSlot<32, 96000>& Slot(int s) { return *slots[s]; }
    // The slot index is used twice, so a slot can be bound only to a cell of its own.
    void Switch(int s, int type) { Slot(s).BindModule(bank->Get(type, s)); }
};

OscModeRegistry FullRegistry()
{
    OscModeRegistry r;
    RegisterAllConst(r);
    return r;
}

}  // namespace

// Each cell renders its mode's output gain; both slots have their own objects.
TEST(ModeBank, EveryCellIsItsModeWithItsGain)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    QuirvModeBank& bank = *rig->bank;
    // Finds a module handed out twice, as insert reports false for a pointer already present.
    std::set<IQuirvModule*> seen;
    for (int s = 0; s < 2; ++s) {
        for (int t = 0; t < OscTypeCount(s); ++t) {
            IQuirvModule* m = bank.Get(t, s);
            ASSERT_NE(m, nullptr) << "slot " << s << " type " << t;
            EXPECT_TRUE(bank.IsBuilt(t, s));
            EXPECT_TRUE(seen.insert(m).second) << "shared object at slot " << s << " type " << t;
            float block[32];
            // Starting from 7.0 shows that the mode overwrites the block rather than adding to it.
            std::fill(block, block + 32, 7.0f);
            m->Process(block, block);
            const float gain = OscModeGain(OscModeOfType(s, t));
            for (float v : block)
                ASSERT_EQ(v, gain) << OscModeInfoOf(OscModeOfType(s, t)).className;
        }
    }
    // Slot 0 has types 0 to 23 and slot 1 types 0 to 29, so 24 and 29 exist for slot 1 alone. A
    // bad type or slot gives null.
    EXPECT_EQ(bank.Get(24, 0), nullptr);
    EXPECT_EQ(bank.Get(29, 0), nullptr);
    EXPECT_EQ(bank.Get(30, 1), nullptr);
    EXPECT_EQ(bank.Get(0, 2), nullptr);
    EXPECT_EQ(bank.Get(-1, 0), nullptr);
}

// A type whose mode is not built writes silence, whatever the block held.
TEST(ModeBank, UnbuiltModesWriteSilence)
{
    OscModeRegistry registry;
    RegisterConst<OscModeId::BasicWaves>(registry);
    auto rig = std::make_unique<Rig>(registry);
    EXPECT_TRUE(rig->bank->IsBuilt(0, 0));
    EXPECT_TRUE(rig->bank->IsBuilt(0, 1));
    for (int s = 0; s < 2; ++s) {
        // Type 0 is BasicWaves on both slots and is the only one registered, so the loop starts at
        // 1. The other cells still return a module, just one that is not built.
        for (int t = 1; t < OscTypeCount(s); ++t) {
            IQuirvModule* m = rig->bank->Get(t, s);
            ASSERT_NE(m, nullptr);
            EXPECT_FALSE(rig->bank->IsBuilt(t, s));
            float block[32];
            std::fill(block, block + 32, 0.75f);
            m->Process(block, block);
            for (float v : block)
                ASSERT_EQ(v, 0.0f) << "slot " << s << " type " << t;
        }
    }
    // Switching from a sounding type to an unbuilt one does not repeat the
    // sounding type's last block.
    rig->Switch(0, 0);
    float out[32];
    rig->Slot(0).Bound()->Process(out, out);
    EXPECT_EQ(out[5], OscModeGain(OscModeId::BasicWaves));
    rig->Switch(0, 3);
    // out still holds the BasicWaves block here, so a module that merely passed its input on would
    // return that.
    rig->Slot(0).Bound()->Process(out, out);
    EXPECT_EQ(out[5], 0.0f);
}

// Before the first switch the slot's placeholder leaves the block as it is.
TEST(ModeSwitch, PlaceholderAddsNothingBeforeTheFirstSwitch)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    for (int s = 0; s < 2; ++s) {
        IQuirvModule* p = rig->Slot(s).Bound();
        EXPECT_EQ(p, static_cast<IQuirvModule*>(&rig->Slot(s).placeholder));
        float zeros[32] = {};
        p->Process(zeros, zeros);
        for (float v : zeros)
            EXPECT_EQ(v, 0.0f);
        // Zeros alone could not tell passing through from silencing; 0.25 can.
        float held[32];
        std::fill(held, held + 32, 0.25f);
        p->Process(held, held);
        for (float v : held)
            EXPECT_EQ(v, 0.25f);
    }
}

TEST(ModeSwitch, SwitchHandsOverAndResendsParameters)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    auto& slot = rig->Slot(1);
    slot.SetStartPhase(0.375f);
    slot.SetParam(0, 1000);
    slot.SetParam(1, 2000);
    slot.SetParam(2, 3000);
    // With the flags cleared, those found raised later can come only from the switch.
    slot.ClearParamsChanged();

    rig->Switch(1, 16);  // multimode filter
    IQuirvModule* m = rig->bank->Get(16, 1);
    ASSERT_EQ(slot.Bound(), m);
    EXPECT_TRUE(m->IsActive());
    EXPECT_FALSE(slot.placeholder.IsActive());
    Counts& c = CountsOf<OscModeId::MultiModeFilter>(m);
    EXPECT_EQ(c.buffer, slot.workBuffer);
    EXPECT_EQ(c.data, rig->samples);
    EXPECT_EQ(c.dataBytes, sizeof(rig->samples));
    EXPECT_EQ(c.phase, 0.375f);
    EXPECT_EQ(c.selectTables, 1);
    // A mode is reset when a slot leaves it, not on arrival.
    EXPECT_EQ(c.resets, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(slot.IsParamChanged(i)) << i;

    // The next parameter pass sends all three values, even unchanged ones.
    slot.ApplyParams();
    auto& mode = dynamic_cast<ConstMode<OscModeId::MultiModeFilter>&>(*m);
    EXPECT_EQ(mode.GetParam(0), 1000);
    EXPECT_EQ(mode.GetParam(1), 2000);
    EXPECT_EQ(mode.GetParam(2), 3000);
    EXPECT_EQ(c.paramPasses, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mode.IsParamChanged(i)) << "flags are cleared by the parameter pass";
}

// Selecting the current type again changes nothing: no reset, no hand-over,
// no re-sent parameters.
TEST(ModeSwitch, ReselectionDoesNothing)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    auto& slot = rig->Slot(0);
    rig->Switch(0, 12);
    slot.ApplyParams();
    slot.ClearParamsChanged();
    IQuirvModule* m = slot.Bound();
    // A copy, since the after reference below reads the live counters.
    Counts before = CountsOf<OscModeId::SawX>(m);

    rig->Switch(0, 12);
    EXPECT_EQ(slot.Bound(), m);
    const Counts& after = CountsOf<OscModeId::SawX>(m);
    EXPECT_EQ(after.resets, before.resets);
    EXPECT_EQ(after.selectTables, before.selectTables);
    EXPECT_EQ(after.setData, before.setData);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(slot.IsParamChanged(i));
    EXPECT_TRUE(m->IsActive());
}

// A -> B -> A: A is reset once, when the slot leaves it; B once, when the
// slot goes back. Raw values survive the switches.
TEST(ModeSwitch, SwitchingAwayResetsTheOldModeOnce)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    auto& slot = rig->Slot(0);
    IQuirvModule* a = rig->bank->Get(0, 0);
    IQuirvModule* b = rig->bank->Get(1, 0);
    Counts& ca = CountsOf<OscModeId::BasicWaves>(a);
    Counts& cb = CountsOf<OscModeId::SuperWave>(b);

    rig->Switch(0, 0);
    slot.SetParam(1, 4242);
    slot.ApplyParams();
    EXPECT_EQ(ca.resets, 0);

    rig->Switch(0, 1);
    // Leaving a resets it; b has just arrived, so its count stays 0.
    EXPECT_EQ(ca.resets, 1);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(cb.resets, 0);

    rig->Switch(0, 0);
    EXPECT_EQ(ca.resets, 1);
    EXPECT_EQ(cb.resets, 1);
    // Read without another ApplyParams: the mode itself kept 4242 through its reset and rebinding.
    EXPECT_EQ(dynamic_cast<ConstMode<OscModeId::BasicWaves>&>(*a).GetParam(1), 4242);
    // One SelectTables call for each time a was bound.
    EXPECT_EQ(ca.selectTables, 2);
}

// The slots switch independently: the same type on both slots uses two objects.
TEST(ModeSwitch, SlotsUseSeparateObjects)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    rig->Switch(0, 5);
    rig->Switch(1, 5);
    EXPECT_NE(rig->Slot(0).Bound(), rig->Slot(1).Bound());
    EXPECT_TRUE(rig->Slot(0).Bound()->IsActive());
    EXPECT_TRUE(rig->Slot(1).Bound()->IsActive());
    // Oscillator 2's wavetable (type 21) is not oscillator 1's (type 15).
    rig->Switch(0, 15);
    rig->Switch(1, 21);
    EXPECT_NE(rig->Slot(0).Bound(), rig->Slot(1).Bound());
    EXPECT_EQ(rig->Slot(1).Bound(), rig->bank->Get(21, 1));
}

// Type switches, parameter passes, pitch and audio after construction make
// no heap allocation.
TEST(ModeSwitch, SwitchingNeverAllocates)
{
    const OscModeRegistry registry = FullRegistry();
    auto rig = std::make_unique<Rig>(registry);
    float in[32] = {};
    float out[32] = {};
    long allocations = 0;
    {
        AllocationScope scope;
        for (int round = 0; round < 20; ++round) {
            for (int s = 0; s < 2; ++s) {
                for (int t = 0; t < OscTypeCount(s); ++t) {
                    // 7 shares no factor with 24 or 30, so a round visits each type once, and
                    // neighbouring steps always differ, making each a real switch. Slot 0 starts
                    // 0, 7, 14, 21, 4.
                    const int type = (t * 7 + round) % OscTypeCount(s);
                    rig->Switch(s, type);
                    rig->Slot(s).SetParam(0, static_cast<std::uint16_t>(t * 100));
                    rig->Slot(s).SetBaseNote(60.0f + static_cast<float>(t));
                    rig->Slot(s).ApplyParams();
                    rig->Slot(s).Bound()->Trigger(true);
                    rig->Slot(s).Bound()->Process(in, out);
                    rig->Slot(s).Bound()->Trigger(false);
                }
            }
        }
        // Read inside the scope, before the checks below can allocate.
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);

    // The counter itself sees allocations.
    AllocationScope check;
    // Without this, a count of 0 could also mean that the replaced operator new was not in use.
    auto probe = std::make_unique<int>(1);
    EXPECT_GE(check.Count(), 1);
}

TEST(ModeBank, ArenaSizeAndFailureCleanUp)
{
    const OscModeRegistry registry = FullRegistry();
    const std::size_t need = QuirvModeBank::RequiredBytes(registry);
    EXPECT_GT(need, 0u);
    EXPECT_EQ(need % 16, 0u);

    std::unique_ptr<ModuleArena<16, 65536>> arena = std::make_unique<ModuleArena<16, 65536>>();
    ASSERT_LE(need, 65536u);
    {
        // An allocator of exactly this size must do, and end up full, so RequiredBytes is neither
        // short nor generous.
        ModuleAllocator<16, BankTag> exact(arena->bytes, static_cast<std::uint32_t>(need));
        gDestroyed = 0;
        {
            QuirvModeBank bank(registry, exact);
            EXPECT_EQ(exact.Used(), need);
        }
        EXPECT_EQ(gDestroyed, 24 + 30);  // every built instance is destroyed with the bank
    }
    {
        // 16 bytes less, one alignment unit, leaves room for all cells but one.
        ModuleAllocator<16, BankTag> tooSmall(arena->bytes, static_cast<std::uint32_t>(need - 16));
        gDestroyed = 0;
        EXPECT_THROW({ QuirvModeBank bank(registry, tooSmall); }, std::bad_alloc);
        // Everything built before the failure was destroyed again.
        EXPECT_EQ(gDestroyed, 24 + 30 - 1);
    }
    OscModeRegistry empty;
    // Modes that are not registered take no arena space.
    EXPECT_EQ(QuirvModeBank::RequiredBytes(empty), 0u);
}

TEST(ModeBank, DescriptorTableRowsReachTheirModes)
{
    OscModeRegistry registry;
    RegisterConst<OscModeId::SawX>(registry);
    RegisterConst<OscModeId::CombFilter>(registry);
    MappedParam table[kOscDescriptorRows];
    // Puts a marker in each row, so a 0 found later was written by the build and not left over.
    for (auto& r : table)
        r.value = 0xFFFF;
    BuildOscDescriptorTable(registry, table);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table[OscModeDescriptorRow(OscModeId::SawX) + i].value, 100 + i);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[OscModeDescriptorRow(OscModeId::CombFilter) + i].value, 100 + i);
    // Rows of modes not built: linear unit range, default 0.
    const MappedParam& other = table[OscModeDescriptorRow(OscModeId::Bass)];
    EXPECT_EQ(other.value, 0);
    EXPECT_EQ(other.mapping, &Korvane::fw_dsp::kLinearMapping);
    EXPECT_EQ(other.range, &Korvane::fw_dsp::kUnitRange);

    ModuleArena<16, 4096> arena;
    ModuleAllocator<16, BankTag> allocator(arena);
    QuirvModeBank bank(registry, allocator, table);
    // Type 18 on slot 1 is the comb filter, a mode with five parameters.
    auto& comb = dynamic_cast<ConstMode<OscModeId::CombFilter>&>(*bank.Get(18, 1));
    EXPECT_EQ(comb.Descriptors(), table + OscModeDescriptorRow(OscModeId::CombFilter));
    comb.ResetParams();
    EXPECT_EQ(comb.GetParam(4), 104);
}
