// Registration of the modelled modes, their output gains, and the guard
// against values that are not finite at extreme settings (every registered
// modelled mode, including those of the second source folder).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <memory>
#include <utility>
#include "oscmodelled/ModelledModes.h"
#include "oscmodelled/RegisterModelledOscModes.h"

namespace {

using namespace Korvane;
using quirvel_main::OscModeId;

// The modes that must be present after registration; the first test fails if one is missing.
OscModeId kMine[] = {OscModeId::VirtualAnalog, OscModeId::Waveshaper, OscModeId::TwoOpFM, OscModeId::Formants,
                     OscModeId::Chords};

// A wider list for the extreme-settings test. Entries that are not registered are skipped there,
// so being listed here does not demand that a mode is built.
OscModeId kModelled[] = {OscModeId::VirtualAnalog, OscModeId::Waveshaper, OscModeId::Modal,  OscModeId::Formants,
                         OscModeId::Chords,        OscModeId::TwoOpFM,    OscModeId::Speech, OscModeId::Karplus,
                         OscModeId::Noise,         OscModeId::Harmo};

TEST(ModelledRegistration, RegistersItsModesWithDefaultRows)
{
    quirvel_main::OscModeRegistry reg;
    quirvel_main::RegisterModelledOscModes(reg);
    for (OscModeId id : kMine) {
        ASSERT_TRUE(reg.IsBuilt(id)) << quirvel_main::OscModeInfoOf(id).className;
        const auto& f = reg.Get(id);
        // Built aligns its storage to 16 bytes and no further, so a mode that needed more could
        // not be constructed there.
        EXPECT_LE(f.align, 16u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f.descriptors[i].value, 0);
            EXPECT_EQ(f.descriptors[i].mapping, &fw_dsp::kLinearMapping);
        }
    }
    // Only modelled modes are entered.
    for (int m = 0; m < quirvel_main::kOscModeCount; ++m) {
        const auto id = static_cast<OscModeId>(m);
        if (reg.IsBuilt(id)) {
            EXPECT_EQ(quirvel_main::OscModeInfoOf(id).family, quirvel_main::OscModeFamily::Modelled)
                << quirvel_main::OscModeInfoOf(id).className;
        }
    }
}

// Each registered modelled mode built into caller memory the way a bank
// builds it, with the slot's work buffer.
struct Built {
    alignas(16) std::uint8_t buffer[16384] = {};
    std::vector<std::uint8_t> storage;
    quirvel_main::IQuirvModule* m = nullptr;

    // Aligning to 16 skips at most 15 bytes, so 16 spare bytes always leave room for the object
    // and std::align cannot return null.
    explicit Built(const quirvel_main::OscModeFactory& f) : storage(f.bytes + 16)
    {
        void* p = storage.data();
        std::size_t space = storage.size();
        p = std::align(16, f.bytes, p, space);
        m = f.construct(p, f.descriptors);
        m->SetBuffer(buffer, sizeof(buffer));
        m->ResetParams();
        m->SelectTables();
    }
    // The object lies in the vector's memory, so it is destroyed by an explicit call and never
    // deleted; the vector frees the bytes afterwards. A copied Built would destroy the same object
    // twice.
    ~Built() { m->~IQuirvModule(); }
};

// Two identical instances: every block of one through Process equals the
// other's Render times the mode's gain from the mode table.
template <class Mode>
void CheckGain(OscModeId id)
{
    // Each instance needs its own work buffer, since engines keep state there and a shared one
    // would let the two overwrite each other.
    alignas(16) static std::uint8_t ba[16384], bb[16384];
    Mode a(quirvel_main::kModelledDescriptorRows), b(quirvel_main::kModelledDescriptorRows);
    for (auto [mode, buf] : {std::pair{&a, ba}, std::pair{&b, bb}}) {
        quirvel_main::IQuirvModule& m = *mode;
        m.SetBuffer(buf, 16384);
        m.ResetParams();
        m.SelectTables();
        m.SetPitch(261.6f, 60.0f);
        // SetParam raises no changed flag. The values get through because ResetParams raised the
        // flags and the first ProcessParams comes after these calls.
        m.SetParam(0, 40000);
        m.SetParam(1, 30000);
        m.SetParam(2, 20000);
        m.Trigger(true);
    }
    EXPECT_EQ(a.outputGain, quirvel_main::OscModeGain(id));
    float ya[32], yb[32];
    double energy = 0.0;
    for (int block = 0; block < 20; ++block) {
        static_cast<quirvel_main::IQuirvModule&>(a).ProcessParams();
        static_cast<quirvel_main::IQuirvModule&>(b).ProcessParams();
        // Both instances must advance by exactly one block per turn, one through Process and the
        // other through Render. An extra call on either side would shift its state and break the
        // comparison from there on.
        static_cast<quirvel_main::IQuirvModule&>(a).Process(ya, ya);
        b.Render(yb, yb);
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(ya[i], yb[i] * quirvel_main::OscModeGain(id)) << quirvel_main::OscModeInfoOf(id).className;
            energy += static_cast<double>(ya[i]) * ya[i];
        }
    }
    // Two silent modes would pass the comparison above, as 0 equals 0 times the gain, so some
    // output is required as well.
    EXPECT_GT(energy, 0.0) << quirvel_main::OscModeInfoOf(id).className;
}

TEST(ModelledRegistration, EveryBlockIsTheRenderTimesTheModeGain)
{
    CheckGain<quirvel_main::QuirvVirtualAnalog<32, 96000>>(OscModeId::VirtualAnalog);
    CheckGain<quirvel_main::QuirvWaveshaper<32, 96000>>(OscModeId::Waveshaper);
    CheckGain<quirvel_main::Quirv2OPFM<32, 96000>>(OscModeId::TwoOpFM);
    CheckGain<quirvel_main::QuirvFormants<32, 96000>>(OscModeId::Formants);
    CheckGain<quirvel_main::QuirvChords<32, 96000>>(OscModeId::Chords);
}

TEST(ModelledRegistration, ExtremeSettingsNeverGiveNonFiniteSamples)
{
    quirvel_main::OscModeRegistry reg;
    quirvel_main::RegisterModelledOscModes(reg);
    // The first parameter takes all five values, the other two only the ends and the centre: with
    // three notes that is 3 x 5 x 3 x 3 = 135 settings per mode.
    const std::uint16_t values[] = {0, 1, 32766, 65534, 65535};
    const float notes[] = {0.0f, 127.0f, 60.0f};
    for (OscModeId id : kModelled) {
        if (!reg.IsBuilt(id))
            continue;
        const char* name = quirvel_main::OscModeInfoOf(id).className;
        for (float note : notes) {
            for (std::uint16_t v1 : values) {
                for (std::uint16_t v2 : {values[0], values[2], values[4]}) {
                    for (std::uint16_t v3 : {values[0], values[2], values[4]}) {
                        // A new instance for each setting, so state left by one setting cannot
                        // cause or hide a failure in the next.
                        Built b(reg.Get(id));
                        b.m->SetPitch(static_cast<float>(440.0 * std::exp2((note - 69.0) / 12.0)), note);
                        const std::uint16_t v[3] = {v1, v2, v3};
                        for (int i = 0; i < 3; ++i) {
                            b.m->SetParam(i, v[i]);
                            b.m->SetParamChanged(i, true);
                        }
                        float in[32] = {}, out[32];
                        for (int block = 0; block < 60; ++block) {
                            // Notes start at blocks 0, 20 and 40 and are released ten blocks
                            // later, so attacks, releases and retriggers on a sounding engine are
                            // all covered.
                            if (block % 20 == 0)
                                b.m->Trigger(true);
                            if (block % 20 == 10)
                                b.m->Trigger(false);
                            b.m->ProcessParams();
                            b.m->Process(in, out);
                            // The limit of 100 also catches a filter or feedback path that is
                            // running away but has not yet reached infinity. The first bad sample
                            // ends the whole test, so later settings and modes are then not run.
                            for (float y : out)
                                ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 100.0f)
                                    << name << " note " << note << " params " << v1 << " " << v2 << " " << v3
                                    << " block " << block;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
