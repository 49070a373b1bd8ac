#include <limits>

#include <gtest/gtest.h>

#include "models/IModel.h"
#include "models/ShaperModel.h"

using Korvane::fw_dsp::eShaperParams;
using Korvane::quirvel_main::ShaperModel;
using Korvane::staff::app::model::IModel;

namespace {

eShaperParams Idx(int i)
{
    return static_cast<eShaperParams>(i);
}

TEST(ShaperModel, StoresTruncatedSixteenBitValues)
{
    ShaperModel model;
    EXPECT_EQ(model.dirty, 0);
    IModel<eShaperParams, float>& m = model;

    m.Set(Idx(3), 1.0f);
    EXPECT_EQ(model.values[3], 32766);
    EXPECT_EQ(m.Get(Idx(3)), 1.0f);

    m.Set(Idx(64), -0.5f);
    EXPECT_EQ(model.values[64], -16383);
    EXPECT_EQ(m.Get(Idx(64)), -0.5f);

    m.Set(Idx(0), 0.33333f);
    EXPECT_EQ(model.values[0], 10921);   // trunc(10921.9)
    EXPECT_EQ(m.Get(Idx(0)), 10921 * 3.051944e-5f);

    m.Set(Idx(1), -1.0f);
    EXPECT_EQ(model.values[1], -32766);
    EXPECT_EQ(m.Get(Idx(1)), -1.0f);
    EXPECT_EQ(model.dirty, 0) << "the owner raises the dirty flag";
}

TEST(ShaperModel, ValuesPersistUntilOverwritten)
{
    ShaperModel model;
    for (int i = 0; i < 65; ++i)
        model.Set(Idx(i), static_cast<float>(i) / 100.0f);
    for (int i = 0; i < 65; ++i)
        EXPECT_NEAR(model.Get(Idx(i)), static_cast<float>(i) / 100.0f, 1e-4f) << i;
    model.Set(Idx(10), 0.0f);
    EXPECT_EQ(model.Get(Idx(10)), 0.0f);
    EXPECT_NEAR(model.Get(Idx(11)), 0.11f, 1e-4f);
}

TEST(ShaperModel, OutsideTheTableAndOutOfRangeValues)
{
    ShaperModel model;
    const auto before = model.values;
    model.Set(Idx(65), 0.5f);
    model.Set(Idx(65535), 0.5f);
    EXPECT_EQ(model.values, before);
    EXPECT_EQ(model.Get(Idx(65)), 0.0f);
    EXPECT_EQ(model.Get(Idx(1000)), 0.0f);

    model.Set(Idx(2), 2.0f);
    EXPECT_EQ(model.values[2], 32767);
    model.Set(Idx(2), -3.0f);
    EXPECT_EQ(model.values[2], -32768);
    model.Set(Idx(2), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(model.values[2], 0);
}

// A class implementing two models answers each through its own interface.
enum class eA : unsigned short { kFirst };
enum class eB : unsigned short { kFirst };
class TwoModels : public IModel<eA, short>, public IModel<eB, short> {
public:
    void Set(eA, short v) override { a = v; }
    short Get(eA) override { return a; }
    void Set(eB, short v) override { b = v; }
    short Get(eB) override { return b; }
    short a = 0, b = 0;
};

TEST(IModel, SeveralInstantiationsOnOneClass)
{
    TwoModels impl;
    IModel<eA, short>* ma = &impl;
    IModel<eB, short>* mb = &impl;
    ma->Set(eA::kFirst, 7);
    mb->Set(eB::kFirst, -9);
    EXPECT_EQ(ma->Get(eA::kFirst), 7);
    EXPECT_EQ(mb->Get(eB::kFirst), -9);
}

}  // namespace
