// The section's model words are converted again only when a row record was
// written: each row in turn, written by one of the ways a value reaches a
// record, shows in the very next conversion's model values and global words,
// as in a section that converts every row before every pass.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "FxTestSupport.h"
#include "models/ModelConversions.h"

using namespace Korvane;
using Korvane::Processor::QuirvelFX;
using Korvane::Processor::eFXParams;

namespace {

struct Section {
    Section() { driver.fx->SetSharedModels(global, previous, nullptr); }
    fxtest::Driver driver;
    std::int16_t global[178] = {};
    std::int16_t previous[178] = {};
};

}  // namespace

TEST(QuirvelFXModelWords, EveryRowWrittenAnyWayShowsInTheNextConversion)
{
    Section counted, reference;
    QuirvelFX& e = *counted.driver.fx;
    QuirvelFX& r = *reference.driver.fx;
    const struct {
        const char* what;
        void (*store)(QuirvelFX& fx, std::uint32_t i, float normalized);
    } writers[] = {
        {"normalized through the module", [](QuirvelFX& fx, std::uint32_t i, float v) { fx.SetParameterNormalized(i, v); }},
        {"plain through the module",
         [](QuirvelFX& fx, std::uint32_t i, float v) { fx.SetParameterValue(i, fx.params[i].NormalizedToValue(v)); }},
        {"normalized into the record", [](QuirvelFX& fx, std::uint32_t i, float v) { fx.params[i].SetNormalizedValue(v); }},
        {"plain into the record",
         [](QuirvelFX& fx, std::uint32_t i, float v) { fx.params[i].SetPlainValue(fx.params[i].NormalizedToValue(v)); }},
        {"another record assigned",
         [](QuirvelFX& fx, std::uint32_t i, float v) {
             dsp::ModuleParam other = fx.params[i];
             other.SetNormalizedValue(v);
             fx.params[i] = other;
         }},
        {"the model face",
         [](QuirvelFX& fx, std::uint32_t i, float v) { fx.Set(static_cast<eFXParams>(i), static_cast<short>(v * 32767.0f)); }},
    };
    constexpr std::uint32_t kWriters = sizeof(writers) / sizeof(writers[0]);
    auto convert = [&] {
        // The voice engine adds its modulation into the global words between
        // two conversions: each conversion writes them all again.
        for (Section* s : {&counted, &reference})
            for (std::uint32_t i = 0; i < QuirvelFX::kTableRows; ++i)
                s->global[i] = static_cast<std::int16_t>(0x2A5A ^ static_cast<int>(i));
        // The reference's records stop counting: it converts every row again.
        r.params.front().CountWritesIn(nullptr);
        e.ConvertParameters();
        r.ConvertParameters();
        e.SetParametersChanged(false);
        r.SetParametersChanged(false);
    };
    // The model value of a row, worked out from its record.
    auto expected = [](QuirvelFX& fx, std::uint32_t k) {
        namespace conv = staff::app::model;
        dsp::ModuleParam& p = fx.params[k];
        return conv::Half(p.IsStepped() ? conv::SSigned(p.GetPlainValue(), p.low, p.high)
                                        : conv::UNearest(p.GetNormalizedValue()));
    };
    convert();
    std::uint32_t moved = 0;
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
        for (std::uint32_t i = 0; i < QuirvelFX::kTableRows; ++i) {
            const auto& writer = writers[(i + pass) % kWriters];
            SCOPED_TRACE(testing::Message() << "row " << i << ", " << writer.what);
            const float v = static_cast<float>(std::fmod(0.123 + 0.618 * static_cast<double>(i + 31 * pass), 1.0));
            const std::int16_t before = r.ModelValues()[i];
            writer.store(e, i, v);
            writer.store(r, i, v);
            convert();
            for (std::uint32_t k = 0; k < QuirvelFX::kTableRows; ++k) {
                ASSERT_EQ(e.ModelValues()[k], r.ModelValues()[k]) << k;
                ASSERT_EQ(e.ModelValues()[k], expected(e, k)) << k;
                ASSERT_EQ(counted.global[k], r.ModelValues()[k]) << k;
                ASSERT_EQ(reference.global[k], r.ModelValues()[k]) << k;
            }
            if (before != r.ModelValues()[i])
                ++moved;
            // A pass with nothing written keeps every value.
            convert();
            for (std::uint32_t k = 0; k < QuirvelFX::kTableRows; ++k)
                ASSERT_EQ(counted.global[k], r.ModelValues()[k]) << k;
        }
    }
    // The stores moved model values, not only values no word shows.
    EXPECT_GT(moved, QuirvelFX::kTableRows * 2 * 3 / 4);
}

TEST(QuirvelFXModelWords, FlaggedRowsReachTheTypeMemoryWithNothingWritten)
{
    // Changed flags raised with no record written (the values are kept)
    // still hand every flagged row to the type memory, as a section that
    // converts every row does; a pass with no flag hands it nothing.
    struct Remembering : Section {
        Remembering() { driver.fx->SetSharedModels(global, previous, &memory); }
        quirvel_main::TypeParamMemory memory;
    };
    Remembering counted, reference;
    QuirvelFX& e = *counted.driver.fx;
    QuirvelFX& r = *reference.driver.fx;
    auto convert = [&] {
        r.params.front().CountWritesIn(nullptr);  // the reference converts every row
        e.ConvertParameters();
        r.ConvertParameters();
        e.SetParametersChanged(false);
        r.SetParametersChanged(false);
    };
    auto sameMemory = [&] {
        return std::memcmp(counted.memory.fxMemory, reference.memory.fxMemory, sizeof(counted.memory.fxMemory)) == 0 &&
               std::memcmp(counted.memory.fxType, reference.memory.fxType, sizeof(counted.memory.fxType)) == 0;
    };
    auto forget = [](quirvel_main::TypeParamMemory& m) { std::memset(m.fxMemory, 0, sizeof(m.fxMemory)); };
    convert();
    for (std::uint32_t i = 0; i < QuirvelFX::kTableRows; ++i) {
        const float v = static_cast<float>(std::fmod(0.31 + 0.618 * static_cast<double>(i), 1.0));
        e.SetParameterNormalized(i, v);
        r.SetParameterNormalized(i, v);
    }
    convert();
    convert();
    ASSERT_TRUE(sameMemory());
    forget(counted.memory);
    forget(reference.memory);

    convert();  // nothing flagged: the memory is left as it is
    ASSERT_TRUE(sameMemory());

    e.SetParametersChanged(true);
    r.SetParametersChanged(true);
    convert();
    EXPECT_TRUE(sameMemory());
    bool remembered = false;
    for (const auto& slot : counted.memory.fxMemory)
        for (const auto& type : slot)
            for (std::int16_t v : type)
                remembered = remembered || v != 0;
    EXPECT_TRUE(remembered);
    for (std::uint32_t k = 0; k < QuirvelFX::kTableRows; ++k)
        ASSERT_EQ(counted.global[k], reference.global[k]) << k;
}
