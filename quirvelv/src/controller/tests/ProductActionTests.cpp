// The product's editor actions over fixture parameters: the effect type
// exclusivity signals, the LFO sync and filter type converters, the effect
// sync and filter resonance signals, and their creation errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "basictools/CException.h"
#include "ui/QuirvelFXTypeContrainer.h"
#include "ui/QuirvelParamConverters.h"
#include "ui/QuirvelSignalActions.h"

namespace {

using namespace Korvane;
using namespace Korvane::JuceKorvaneLib;
using DeclarativeUI::IParameterController;
using DeclarativeUI::IParameterControllerGenerator;
using DeclarativeUI::IViewControlled;
using DeclarativeUI::ParamList;
using DeclarativeUI::SmartComponent;

struct FixtureParam
{
    std::string name;
    int nbValues = 0;
    std::vector<std::string> items;
    float value = 0.0f;
    bool stateChanging = false;
    std::vector<std::pair<float, bool>> writes;  // (value, notify)
    bool savedInPreset = true;
    bool busy = false;
};

class FixtureController : public IParameterController
{
public:
    FixtureController(int id, FixtureParam& p, IViewControlled* view) : mId(id), mParam(p), mView(view) {}
    float GetValue() const override { return mParam.value; }
    bool IsDiscrete() const override { return mParam.nbValues > 0; }
    int GetNbValues() const override { return mParam.nbValues; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mParam.name; }
    std::string GetValueText() const override { return std::to_string(mParam.value); }
    const std::vector<std::string>& GetItemList() const override { return mParam.items; }
    int32_t GetParamId() const override { return mId; }
    bool IsStateChanging() const override { return mParam.stateChanging; }
    bool IsBusy() const override { return mParam.busy; }
    bool IsSavedInPreset() const override { return mParam.savedInPreset; }
    void SetValueFromGui(float value, bool notify) override
    {
        mParam.value = value;
        mParam.writes.emplace_back(value, notify);
        if (notify && mView != nullptr)
            mView->NotifyViewFromModel(mId);
    }

private:
    int mId;
    FixtureParam& mParam;
    IViewControlled* mView;
};

// Parameters by id; every controller made for a view notifies that view.
class FixtureParams : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        return new FixtureController(id, params.at(id), view);
    }
    void RebindParameterController(IParameterController*, int) override {}

    // A stepped parameter of `count` values (texts "0".. unless given).
    int Add(const std::string& name, int count, std::vector<std::string> items = {})
    {
        // The instrument's internal parameters carry the top bit: their ids
        // read negative.
        int id = static_cast<int>(params.size());
        if (internalNames.count(name) != 0)
            id = static_cast<int>(0x80000000u | static_cast<uint32_t>(id));
        if (items.empty())
            for (int i = 0; i < count; ++i)
                items.push_back(std::to_string(i));
        params[id] = FixtureParam{name, count, std::move(items), 0.0f, false, {}, true};
        list.names.push_back(name);
        list.ids.push_back(id);
        return id;
    }
    FixtureParam& operator[](int id) { return params.at(id); }
    // Index `index` of a stepped parameter as the parameter layer stores it.
    static float At(int index, int count) { return static_cast<float>(index) / static_cast<float>(count - 1); }

    ParamList List()
    {
        ParamList copy = list;
        copy.generator = this;
        return copy;
    }
    void ClearWrites()
    {
        for (auto& [id, p] : params)
            p.writes.clear();
    }

    std::map<int, FixtureParam> params;
    ParamList list;
    std::set<std::string> internalNames;
};

// Changes a parameter as the host or the engine would, then notifies.
void Change(FixtureParams& params, IViewControlled& view, int id, float value)
{
    params[id].value = value;
    view.NotifyViewFromModel(id);
}

// The message of the creation error, without the place CException appends;
// `place` gets that place.
std::string ErrorOf(const std::function<void()>& make, std::string* place = nullptr)
{
    try
    {
        make();
    }
    catch (const CException& e)
    {
        const std::string text = e.what();
        const auto open = text.rfind('(');
        if (place != nullptr)
            *place = open == std::string::npos ? std::string() : text.substr(open);
        return open == std::string::npos ? text : text.substr(0, open);
    }
    return "no error";
}

// ---------------------------------------------------------------------------
// Effect type exclusivity

const std::vector<std::string> kFxTypes{"Chorus",     "Phaser",         "Flanger",  "Reverb",   "Delay",
                                        "Distortion", "Bit Crusher",    "3 Bands EQ", "Peak EQ", "Multi Comp",
                                        "SuperUnison", "Vocoder Self",  "Vocoder Ext"};
constexpr int kTypeCount = 13;
constexpr int kReverb = 3;
constexpr int kDelay = 4;
constexpr int kMultiComp = 9;

struct FxTypeFixture
{
    FxTypeFixture(std::vector<std::string> types = kFxTypes, std::set<std::string> internal = {})
    {
        params.internalNames = std::move(internal);
        for (const char* role : {"Fx1Type", "Fx2Type", "Fx3Type"})
            ids.push_back(params.Add(role, kTypeCount, types));
    }
    std::unique_ptr<QuirvelFXTypeContrainer> Make()
    {
        auto made = std::make_unique<QuirvelFXTypeContrainer>("forcer", &params, params.List());
        for (int slot = 0; slot < 3; ++slot)
            made->mSetDisabled[static_cast<std::size_t>(slot)].connect(
                [this, slot](int item, int disabled) { emitted.emplace_back(slot, item, disabled); });
        return made;
    }
    FixtureParams params;
    std::vector<int> ids;
    std::vector<std::tuple<int, int, int>> emitted;  // (slot, item, disabled)
};

TEST(QuirvelFXTypeContrainerTest, AnItemHeldByOneSlotIsDisabledInTheOthers)
{
    const struct
    {
        const char* what;
        int types[3];
        // disabled flags of slots 1..3 for Delay, Reverb, Multi Comp
        int expected[3][3];
    } cases[] = {
        {"slot 1 on Delay", {kDelay, 0, 5}, {{0, 1, 1}, {0, 0, 0}, {0, 0, 0}}},
        // Both on Reverb: the last slot holding it wins, so slot 1 shows it
        // disabled while it holds it.
        {"slots 1 and 3 on Reverb", {kReverb, 1, kReverb}, {{0, 0, 0}, {1, 1, 0}, {0, 0, 0}}},
        {"all three held", {kMultiComp, kDelay, kReverb}, {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}}},
        {"none held", {0, 1, 2}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FxTypeFixture f;
        auto forcer = f.Make();
        EXPECT_EQ(forcer->GetDelayIndex(), kDelay);
        EXPECT_EQ(forcer->GetReverbIndex(), kReverb);
        EXPECT_EQ(forcer->GetMultiCompIndex(), kMultiComp);
        for (int slot = 0; slot < 3; ++slot)
            f.params[f.ids[static_cast<std::size_t>(slot)]].value = FixtureParams::At(c.types[slot], kTypeCount);
        f.emitted.clear();
        forcer->NotifyViewFromModel(f.ids[1]);
        std::vector<std::tuple<int, int, int>> expected;
        const int items[] = {kDelay, kReverb, kMultiComp};
        for (int item = 0; item < 3; ++item)
            for (int slot = 0; slot < 3; ++slot)
                expected.emplace_back(slot, items[item], c.expected[item][slot]);
        EXPECT_EQ(f.emitted, expected);
    }
}

TEST(QuirvelFXTypeContrainerTest, EveryUpdateEmitsNineTimesAlsoWhenNothingChanged)
{
    FxTypeFixture f;
    auto forcer = f.Make();
    forcer->NotifyViewFromModel(f.ids[0]);
    forcer->NotifyViewFromModel(f.ids[0]);
    EXPECT_EQ(f.emitted.size(), 18u);
    EXPECT_TRUE(std::equal(f.emitted.begin(), f.emitted.begin() + 9, f.emitted.begin() + 9));
}

TEST(QuirvelFXTypeContrainerTest, CreationErrors)
{
    auto without = [](const std::string& item) {
        std::vector<std::string> types = kFxTypes;
        types.erase(std::find(types.begin(), types.end(), item));
        return types;
    };
    {
        FxTypeFixture f(without("Multi Comp"));
        std::string place;
        EXPECT_EQ(ErrorOf([&] { f.Make(); }, &place), "Can't find item 'Multi Comp' inside FX0 Type enum ");
        EXPECT_EQ(place, "(QuirvelFxTypeContrainer:51)");
    }
    {
        // Reverb is looked for first.
        std::vector<std::string> types = without("Delay");
        types.erase(std::find(types.begin(), types.end(), "Reverb"));
        FxTypeFixture f(types);
        EXPECT_EQ(ErrorOf([&] { f.Make(); }), "Can't find item 'Reverb' inside FX0 Type enum ");
    }
    {
        FxTypeFixture f;
        f.params[f.ids[2]].items = without("Delay");
        EXPECT_EQ(ErrorOf([&] { f.Make(); }), "Can't find item 'Delay' inside FX2 Type enum ");
    }
    {
        FxTypeFixture f;
        f.params.Add("FxType", kTypeCount, kFxTypes);
        EXPECT_EQ(ErrorOf([&] { f.Make(); }), "IViewControlledWithParamList : unsupported parameter FxType");
    }
}

// ---------------------------------------------------------------------------
// LFO sync converter

struct LfoFixture
{
    LfoFixture(std::set<std::string> internal = {})
    {
        params.internalNames = std::move(internal);
        rateType = params.Add("RateType", 5);
        all = params.Add("RateSyncedAll", 27);
        specific = params.Add("RateSyncedSpecific", 9);
        freeSync = params.Add("FreeSync", 2);
        syncFilter = params.Add("SyncFilter", 4);
        allFeedback = params.Add("RateSyncedAllFeedback", 0);
        specificFeedback = params.Add("RateSyncedSpecificFeedback", 0);
        converter = std::make_unique<LFOSyncConverter>("lfo1", &params, params.List());
    }
    void Set(int id, int index) { Change(params, *converter, id, FixtureParams::At(index, params[id].nbValues)); }
    int Index(int id)
    {
        const int n = params[id].nbValues;
        return static_cast<int>(std::min(n - 1.0f, params[id].value * static_cast<float>(n)));
    }

    FixtureParams params;
    int rateType, all, specific, freeSync, syncFilter, allFeedback, specificFeedback;
    std::unique_ptr<LFOSyncConverter> converter;
};

TEST(LFOSyncConverterTest, TheSwitchAndSyncFilterSetTheRateType)
{
    // The rate type starts elsewhere than where each case puts it.
    const struct
    {
        int freeSync;
        int syncFilter;
        int startType;
        float rateType;
    } cases[] = {{1, 2, 0, 0.75f}, {1, 0, 0, 0.25f}, {1, 3, 0, 1.0f}, {0, 2, 3, 0.0f}, {0, 0, 1, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.freeSync) + "/" + std::to_string(c.syncFilter));
        LfoFixture f;
        f.params[f.rateType].value = FixtureParams::At(c.startType, 5);
        f.params[f.syncFilter].value = FixtureParams::At(c.syncFilter, 4);
        f.Set(f.freeSync, c.freeSync);
        ASSERT_FALSE(f.params[f.rateType].writes.empty());
        EXPECT_FLOAT_EQ(f.params[f.rateType].value, c.rateType);
        // Its own write is not converted back into the switch.
        EXPECT_TRUE(f.params[f.freeSync].writes.empty());
    }
}

TEST(LFOSyncConverterTest, TheRateTypeSetsTheSwitchTheFilterAndTheSyncedRate)
{
    const struct
    {
        int rateType;
        int specific;
        float freeSync;
        float syncFilter;
        int all;  // -1: not written
    } cases[] = {
        {4, 3, 1.0f, 1.0f, 8},      // mode 4 table
        {2, 8, 1.0f, 1.0f / 3.0f, 25},  // mode 2 table at its end
        {3, 0, 1.0f, 2.0f / 3.0f, 3},
        {0, 5, 0.0f, 0.0f, -1},     // free running: the rates stay
        {1, 5, 1.0f, 0.0f, -1},     // mode 1 keeps the current rate, which equals the last one written
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rateType);
        LfoFixture f;
        f.params[f.specific].value = FixtureParams::At(c.specific, 9);
        f.Set(f.rateType, c.rateType);
        EXPECT_EQ(f.converter->GetMode(), c.rateType);
        EXPECT_FLOAT_EQ(f.params[f.freeSync].value, c.freeSync);
        EXPECT_FLOAT_EQ(f.params[f.syncFilter].value, c.syncFilter);
        if (c.all < 0)
        {
            EXPECT_TRUE(f.params[f.all].writes.empty());
        }
        else
        {
            ASSERT_EQ(f.params[f.all].writes.size(), 1u);
            EXPECT_FLOAT_EQ(f.params[f.all].value, static_cast<float>(c.all) / 26.0f);
            EXPECT_FLOAT_EQ(f.params[f.specific].value, static_cast<float>(c.specific) / 8.0f);
        }
        // The switch and filter writes do not come back as a new rate type.
        EXPECT_TRUE(f.params[f.rateType].writes.empty());
    }
}

TEST(LFOSyncConverterTest, AllRatesMapToTheSpecificListOnlyWhenTheSpecificValueChanges)
{
    LfoFixture f;
    f.Set(f.all, 26);
    ASSERT_EQ(f.params[f.specific].writes.size(), 1u);
    EXPECT_FLOAT_EQ(f.params[f.specific].value, 1.0f);
    f.params.ClearWrites();
    f.Set(f.all, 3);  // maps to 0, which differs from the last (1.0)
    ASSERT_EQ(f.params[f.specific].writes.size(), 1u);
    EXPECT_FLOAT_EQ(f.params[f.specific].value, 0.0f);
    f.params.ClearWrites();
    f.Set(f.all, 1);  // maps to 0 again: nothing written
    EXPECT_TRUE(f.params[f.specific].writes.empty());
}

// A host may set a synced rate to a value a hair below a step's start,
// where the product n x v, taken in single precision, rounds up onto the
// step: the parameter then reports that step, and the conversion starts
// from it, not from the step below.
TEST(LFOSyncConverterTest, AValueJustBelowAStepConvertsFromTheStepTheParameterReports)
{
    const struct
    {
        float value;
        int reported;   // the rate the parameter reports
        int specific;   // its place in the sync filter's list
    } cases[] = {
        {0.185185179f, 5, 2},  // the step below (4) would give place 1
        {0.259259254f, 7, 2},  // 6: place 1
        {0.92592591f, 25, 8},  // 24: place 7
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reported);
        LfoFixture f;
        // Below the step's start when worked out exactly.
        ASSERT_LT(static_cast<double>(c.value) * 27.0, static_cast<double>(c.reported));
        Change(f.params, *f.converter, f.all, c.value);
        ASSERT_EQ(f.Index(f.all), c.reported);
        ASSERT_EQ(f.params[f.specific].writes.size(), 1u);
        EXPECT_FLOAT_EQ(f.params[f.specific].value, static_cast<float>(c.specific) / 8.0f);
    }
}

TEST(LFOSyncConverterTest, TheSpecificRateSetsTheAllRateByMode)
{
    LfoFixture f;
    f.Set(f.rateType, 2);
    f.params.ClearWrites();
    f.Set(f.specific, 8);
    EXPECT_FLOAT_EQ(f.params[f.all].value, 25.0f / 26.0f);
    f.params.ClearWrites();
    f.Set(f.specific, 8);  // same all value as last time: nothing written
    EXPECT_TRUE(f.params[f.all].writes.empty());
}

// While a preset or a state is applied, the values it sets stand, even when
// they do not agree with each other: nothing it keeps is converted over, and
// the rate type it sets is the mode from then on. Only a parameter no preset
// keeps still follows.
TEST(LFOSyncConverterTest, ABusyControllerLeavesWhatPresetsKeepAlone)
{
    LfoFixture f({"RateSyncedSpecific"});
    f.params[f.specific].savedInPreset = false;
    for (auto& [id, p] : f.params.params)
        p.stateChanging = true;
    f.Set(f.rateType, 4);
    EXPECT_EQ(f.converter->GetMode(), 4);
    f.Set(f.specific, 8);
    EXPECT_TRUE(f.params[f.freeSync].writes.empty());
    EXPECT_TRUE(f.params[f.syncFilter].writes.empty());
    EXPECT_TRUE(f.params[f.all].writes.empty());
    // The switch and the filter the step sets leave its rate type.
    f.params[f.syncFilter].value = FixtureParams::At(1, 4);
    f.Set(f.freeSync, 0);
    f.Set(f.syncFilter, 1);
    EXPECT_TRUE(f.params[f.rateType].writes.empty());
    EXPECT_EQ(f.converter->GetMode(), 4);
    // The specific rate, which no preset keeps, follows the rate (which
    // maps to another place than the one it holds).
    f.Set(f.all, 20);
    EXPECT_EQ(f.params[f.specific].writes.size(), 1u);
    EXPECT_FLOAT_EQ(f.params[f.specific].value, 7.0f / 8.0f);
    // Once the step is over, an edit converts again.
    for (auto& [id, p] : f.params.params)
        p.stateChanging = false;
    f.Set(f.freeSync, 1);
    EXPECT_FLOAT_EQ(f.params[f.rateType].value, 0.5f);
}

// While the editor is being built the rate type and the specific rate it
// hears are not converted into the switch, the filter or the synced rate;
// the synced rate still is. Once built, a rate type change converts again.
TEST(LFOSyncConverterTest, AnEditorBeingBuiltLeavesTheRateTypesPartnersAlone)
{
    LfoFixture f;
    f.params[f.specific].value = FixtureParams::At(3, 9);
    for (auto& [id, p] : f.params.params)
        p.busy = true;
    f.Set(f.rateType, 4);
    f.Set(f.specific, 5);
    EXPECT_TRUE(f.params[f.freeSync].writes.empty());
    EXPECT_TRUE(f.params[f.syncFilter].writes.empty());
    EXPECT_TRUE(f.params[f.all].writes.empty());
    f.Set(f.all, 20);
    EXPECT_EQ(f.params[f.specific].writes.size(), 1u);
    for (auto& [id, p] : f.params.params)
        p.busy = false;
    f.Set(f.rateType, 2);
    EXPECT_FLOAT_EQ(f.params[f.freeSync].value, 1.0f);
    EXPECT_FLOAT_EQ(f.params[f.syncFilter].value, 1.0f / 3.0f);
}

TEST(LFOSyncConverterTest, TheSpecificFeedbackFollowsByTheSameOffsetWithoutNotifying)
{
    const struct
    {
        float allValue, feedback, specificValue, expected;
    } cases[] = {{0.5f, 0.6f, 0.25f, 0.35f}, {0.5f, 0.2f, 0.25f, 0.0f}, {0.1f, 0.9f, 0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        LfoFixture f;
        f.params[f.all].value = c.allValue;
        f.params[f.specific].value = c.specificValue;
        // The display starts elsewhere than where each case puts it.
        f.params[f.specificFeedback].value = 0.5f;
        Change(f.params, *f.converter, f.allFeedback, c.feedback);
        ASSERT_EQ(f.params[f.specificFeedback].writes.size(), 1u);
        EXPECT_NEAR(f.params[f.specificFeedback].value, c.expected, 1e-6f);
        EXPECT_FALSE(f.params[f.specificFeedback].writes[0].second);
    }
}

TEST(LFOSyncConverterTest, AnUnknownRoleFailsTheCreation)
{
    FixtureParams params;
    params.Add("RateType", 5);
    params.Add("RateSync", 27);
    EXPECT_EQ(ErrorOf([&] { LFOSyncConverter("lfo", &params, params.List()); }),
              "IViewControlledWithParamList : unsupported parameter RateSync");
}

// ---------------------------------------------------------------------------
// Filter type converter

TEST(FilterTypeParamConverterTest, ModelAndTypeFollowEachOther)
{
    // The written parameter starts at `start`, where it does not show what
    // the changed one holds.
    const struct
    {
        bool fromVcf;
        int index;
        int start;
        float written;
    } cases[] = {
        {false, 2, 0, 2.0f / 6.0f},
        {false, 0, 1, 0.0f},
        {true, 1, 0, 0.5f},
        {true, 2, 0, 1.0f},
        // Models past the third show as the last filter type.
        {true, 3, 0, 1.0f},
        {true, 6, 1, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fromVcf) + " " + std::to_string(c.index));
        FixtureParams params;
        const int vcf = params.Add("VcfType", 7);
        const int type = params.Add("FilterType", 3);
        FilterTypeParamConverter converter("filter", &params, params.List());
        const int from = c.fromVcf ? vcf : type;
        const int to = c.fromVcf ? type : vcf;
        params[to].value = FixtureParams::At(c.start, params[to].nbValues);
        Change(params, converter, from, FixtureParams::At(c.index, params[from].nbValues));
        ASSERT_EQ(params[to].writes.size(), 1u);
        EXPECT_FLOAT_EQ(params[to].value, c.written);
        EXPECT_LE(params[to].value, 1.0f);
        // Its own write does not come back.
        EXPECT_TRUE(params[from].writes.empty());
    }
}

// ---------------------------------------------------------------------------
// Internal parameters (negative ids) bound to the converters and actions

TEST(InternalParameterBindingTest, ConvertersAndActionsHearAndWriteInternalParameters)
{
    // The LFO's editor-only rates are internal parameters of the instrument.
    {
        SCOPED_TRACE("LFO sync");
        LfoFixture f({"RateSyncedSpecific", "RateSyncedSpecificFeedback"});
        ASSERT_LT(f.specific, -1);
        f.Set(f.rateType, 2);
        f.params.ClearWrites();
        f.Set(f.specific, 8);
        EXPECT_FLOAT_EQ(f.params[f.all].value, 25.0f / 26.0f);
        // Written from the all rate too.
        f.params.ClearWrites();
        f.Set(f.all, 0);
        EXPECT_FALSE(f.params[f.specific].writes.empty());
    }
    // The engine's filter type is an internal parameter.
    const struct
    {
        bool fromVcf;
        int index;
        float written;
    } filterCases[] = {{false, 2, 2.0f / 6.0f}, {true, 1, 0.5f}};
    for (const auto& c : filterCases)
    {
        SCOPED_TRACE("filter type " + std::to_string(c.fromVcf));
        FixtureParams params;
        params.internalNames = {"FilterType"};
        const int vcf = params.Add("VcfType", 7);
        const int type = params.Add("FilterType", 3);
        FilterTypeParamConverter converter("filter", &params, params.List());
        const int from = c.fromVcf ? vcf : type;
        const int to = c.fromVcf ? type : vcf;
        Change(params, converter, from, FixtureParams::At(c.index, params[from].nbValues));
        EXPECT_EQ(params[to].writes.size(), 1u);
        EXPECT_FLOAT_EQ(params[to].value, c.written);
    }
    {
        SCOPED_TRACE("effect sync");
        FixtureParams params;
        params.internalNames = {"FxType"};
        const int type = params.Add("FxType", kTypeCount, kFxTypes);
        const int phaser = params.Add("FxPresetPhaser", 6);
        params.Add("FxPresetDelay", 12);
        params.Add("FxPresetFlanger", 4);
        QuirvelFXSyncedRates rates("rates", &params, params.List());
        std::vector<int> emitted;
        rates.mFxIsSynced.connect([&](int v) { emitted.push_back(v); });
        params[phaser].value = FixtureParams::At(1, 6);
        Change(params, rates, type, FixtureParams::At(1, kTypeCount));
        EXPECT_EQ(emitted, std::vector<int>{1});
    }
    {
        SCOPED_TRACE("effect types");
        FxTypeFixture f(kFxTypes, {"Fx1Type"});
        auto forcer = f.Make();
        EXPECT_EQ(forcer->GetReverbIndex(), kReverb);
        f.params[f.ids[0]].value = FixtureParams::At(kReverb, kTypeCount);
        f.emitted.clear();
        forcer->NotifyViewFromModel(f.ids[0]);
        // Reverb held by the internal first slot: disabled in the two others.
        EXPECT_NE(std::find(f.emitted.begin(), f.emitted.end(), std::make_tuple(1, kReverb, 1)), f.emitted.end());
        EXPECT_NE(std::find(f.emitted.begin(), f.emitted.end(), std::make_tuple(2, kReverb, 1)), f.emitted.end());
    }
}

// The filter type converter as the instrument binds it: the filter model a
// host parameter that presets keep, the filter type an internal parameter
// that they do not (stepped or, as the instrument declares it, continuous).
struct BoundFilterTypes
{
    explicit BoundFilterTypes(int typeSteps, bool typeSaved = false)
    {
        params.internalNames = {"FilterType"};
        vcf = params.Add("VcfType", 7);
        type = params.Add("FilterType", typeSteps);
        params[type].savedInPreset = typeSaved;
        converter = std::make_unique<FilterTypeParamConverter>("filter", &params, params.List());
    }
    // The controller applying a preset or a state, or replaying an undo step.
    void StateChanging(bool on)
    {
        for (auto& [id, p] : params.params)
            p.stateChanging = on;
    }
    int Model() { return static_cast<int>(std::lround(params[vcf].value * 6.0f)); }

    FixtureParams params;
    int vcf = 0;
    int type = 0;
    std::unique_ptr<FilterTypeParamConverter> converter;
};

TEST(InternalParameterBindingTest, TheFilterTypeConverterWritesOnlyChangesOutsidePresetsAndUndoSteps)
{
    const struct
    {
        const char* what;
        int typeSteps;
        bool typeSaved;
        bool stateChanging;
        int model;        // the filter model held when the notification comes
        float typeValue;  // the filter type held then
        bool modelHeard;  // the notification is the model's, else the type's
        std::size_t modelWrites;
        std::size_t typeWrites;
        int modelAfter;
        float typeAfter;
    } cases[] = {
        {"the type already shows the model", 3, false, false, 4, 1.0f, true, 0, 0, 4, 1.0f},
        {"the model already shows as the type", 3, false, false, 1, 0.5f, false, 0, 0, 1, 0.5f},
        {"a continuous type already shows the model", 0, false, false, 5, 1.0f, false, 0, 0, 5, 1.0f},
        {"another type moves the model", 3, false, false, 4, 0.5f, false, 1, 0, 1, 0.5f},
        {"a continuous type moves the model by its three steps", 0, false, false, 0, 0.5f, false, 1, 0, 1, 0.5f},
        // A preset load or an undo step sets the model; the type heard then
        // is the previous preset's.
        {"the type heard in a state change", 3, false, true, 4, 0.5f, false, 0, 0, 4, 0.5f},
        {"the internal type follows the model in a state change", 3, false, true, 4, 0.5f, true, 0, 1, 4, 1.0f},
        {"a continuous type follows in a state change", 0, false, true, 2, 0.0f, true, 0, 1, 2, 1.0f},
        {"a type that presets keep is left to the state change", 3, true, true, 4, 0.5f, true, 0, 0, 4, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BoundFilterTypes f(c.typeSteps, c.typeSaved);
        f.StateChanging(c.stateChanging);
        f.params[f.vcf].value = FixtureParams::At(c.model, 7);
        f.params[f.type].value = c.typeValue;
        f.converter->NotifyViewFromModel(c.modelHeard ? f.vcf : f.type);
        EXPECT_EQ(f.params[f.vcf].writes.size(), c.modelWrites);
        EXPECT_EQ(f.params[f.type].writes.size(), c.typeWrites);
        EXPECT_EQ(f.Model(), c.modelAfter);
        EXPECT_FLOAT_EQ(f.params[f.type].value, c.typeAfter);
    }

    // Models past the third survive the round trip: the type written for
    // them comes back (later, from the parameter layer) and leaves them be.
    for (const int typeSteps : {3, 0})
        for (int model = 3; model <= 6; ++model)
        {
            SCOPED_TRACE("model " + std::to_string(model) + " over " + std::to_string(typeSteps) + " steps");
            BoundFilterTypes f(typeSteps);
            Change(f.params, *f.converter, f.vcf, FixtureParams::At(model, 7));
            ASSERT_EQ(f.params[f.type].writes.size(), 1u);
            EXPECT_FLOAT_EQ(f.params[f.type].value, 1.0f);
            f.converter->NotifyViewFromModel(f.type);
            EXPECT_TRUE(f.params[f.vcf].writes.empty());
            EXPECT_EQ(f.Model(), model);
        }
}

// ---------------------------------------------------------------------------
// Effect sync and filter resonance signals

TEST(QuirvelFXSyncedRatesTest, TellsWhetherTheSlotsRateIsSynced)
{
    FixtureParams params;
    const int type = params.Add("FxType", kTypeCount, kFxTypes);
    const int phaser = params.Add("FxPresetPhaser", 6);
    const int delay = params.Add("FxPresetDelay", 12);
    const int flanger = params.Add("FxPresetFlanger", 4);
    QuirvelFXSyncedRates rates("rates", &params, params.List());
    std::vector<int> emitted;
    rates.mFxIsSynced.connect([&](int v) { emitted.push_back(v); });

    const struct
    {
        int type;
        int preset;  // of the preset parameter of that type
        int expected;
    } cases[] = {
        {1, 1, 1}, {1, 5, 1}, {1, 2, 0}, {2, 3, 1}, {2, 2, 0},
        {4, 11, 2}, {4, 7, 2}, {4, 0, 0}, {4, 10, 0}, {0, 1, 0}, {kReverb, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.preset));
        for (const int id : {phaser, delay, flanger})
            params[id].value = FixtureParams::At(c.preset, params[id].nbValues);
        emitted.clear();
        Change(params, rates, type, FixtureParams::At(c.type, kTypeCount));
        EXPECT_EQ(emitted, std::vector<int>{c.expected});
    }

    // From a synced phaser to the delay on preset 0: 1, then 0.
    params[phaser].value = FixtureParams::At(1, 6);
    params[delay].value = 0.0f;
    emitted.clear();
    Change(params, rates, type, FixtureParams::At(1, kTypeCount));
    Change(params, rates, type, FixtureParams::At(kDelay, kTypeCount));
    EXPECT_EQ(emitted, (std::vector<int>{1, 0}));
}

TEST(QuirvelOscDisableResoTest, ResonanceOnlyLacksForSomeFilterTypes)
{
    const std::vector<std::string> engines{"Classic", "Multi Filter", "Surgeon Filter", "Waveshaper"};
    FixtureParams params;
    const int engine = params.Add("OscType", 4, engines);
    const int multi = params.Add("MultiFilter_Type", 6);
    const int surgeon = params.Add("SurgeonFilter_Type", 4);
    QuirvelOscDisableReso reso("reso", &params, params.List());
    std::vector<int> emitted;
    reso.mEnableReso.connect([&](int v) { emitted.push_back(v); });

    const struct
    {
        int engine, multiType, surgeonType, expected;
    } cases[] = {
        {1, 3, 1, 0}, {1, 4, 1, 0}, {1, 2, 0, 1}, {1, 5, 0, 1},
        {2, 3, 0, 0}, {2, 3, 2, 0}, {2, 4, 1, 1}, {2, 0, 3, 1},
        {0, 3, 0, 1}, {3, 4, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.engine) + " " + std::to_string(c.multiType) + " " +
                     std::to_string(c.surgeonType));
        params[multi].value = FixtureParams::At(c.multiType, 6);
        params[surgeon].value = FixtureParams::At(c.surgeonType, 4);
        emitted.clear();
        Change(params, reso, engine, FixtureParams::At(c.engine, 4));
        // Also on a change of a filter type alone.
        reso.NotifyViewFromModel(multi);
        EXPECT_EQ(emitted, (std::vector<int>{c.expected, c.expected}));
    }
}

TEST(ProductSignalActionsTest, CreationErrors)
{
    const struct
    {
        bool fx;
        std::vector<std::string> texts;
        std::string message;
    } cases[] = {
        {true, {"Delay", "Flanger"}, "Can't find item 'Phaser' inside FX Type enum "},
        {true, {"Phaser", "Flanger"}, "Can't find item 'Delay' inside FX Type enum "},
        {true, {"Phaser", "Delay", "flanger"}, "Can't find item 'Flanger' inside FX Type enum "},
        {false, {"Surgeon Filter"}, "Can't find item 'Multi Filter' inside OscType enum "},
        // The old text of the engine is not taken for the new one.
        {false, {"Multimode Filter", "Surgeon Filter"}, "Can't find item 'Multi Filter' inside OscType enum "},
        {false, {"Multi Filter"}, "Can't find item 'Surgeon Filter' inside OscType enum "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        FixtureParams params;
        params.Add(c.fx ? "FxType" : "OscType", static_cast<int>(c.texts.size()), c.texts);
        EXPECT_EQ(ErrorOf([&] {
                      if (c.fx)
                          QuirvelFXSyncedRates("rates", &params, params.List());
                      else
                          QuirvelOscDisableReso("reso", &params, params.List());
                  }),
                  c.message);
    }
    FixtureParams params;
    params.Add("OscType", 2, {"Multi Filter", "Surgeon Filter"});
    params.Add("FilterType", 3);
    EXPECT_EQ(ErrorOf([&] { QuirvelOscDisableReso("reso", &params, params.List()); }),
              "IViewControlledWithParamList : unsupported parameter FilterType");
}

}  // namespace
