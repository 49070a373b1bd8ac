#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FwParamTable.h"

using namespace Korvane::HwVstTools;

TEST(FwParamTable, IdsOutsideTheGroupsHaveNoName)
{
    for (const uint16_t id : {0x0000, 0x0FFF, 0x10E0, 0x1FFF, 0x201F, 0x2FFF, 0x3084, 0x4036, 0x5023, 0x6600, 0x701F,
                              0x8180, 0x8FFF, 0x9070, 0xA000, 0xFFFF})
        EXPECT_TRUE(GetFwParamName(id).empty()) << std::hex << id;
}

TEST(FwParamTable, NamedIds)
{
    const std::pair<uint16_t, const char*> cases[] = {
        {0x1000, "DummyOld"},           {0x1003, "Osc1_Type"},
        {0x100D, "Osc2_Type"},          {0x1042, "Macro1_Dest_Last"},
        {0x1041, "Macro1_Dest_2"},      {0x1057, "Mx_ColId_0"},
        {0x10BA, "Mx_AssignDot_Last"},  {0x10CE, "AudioFileName"},
        {0x10DF, "MxCtrl_Amount_Last"}, {0x2000, "FX1_Enable"},
        {0x2001, "FX1_Type"},           {0x2011, "Reverb_Routing"},
        {0x201E, "Stereo_Distrib"},     {0x3040, "Shp1_Length"},
        {0x3041, "Shp2_Step_En_0"},     {0x3081, "Shp2_Length"},
        {0x3083, "Shp2_Rate"},          {0x4000, "Mod_Wheel"},
        {0x4035, "ctrDummy4"},          {0x5001, "Tempo"},
        {0x5022, "dummy4"},             {0x6000, "Pitch_S0_I0"},
        {0x6018, "Pitch_S1_I0"},        {0x602B, "StepState_S1"},
        {0x65FF, "Reserved4_S63"},      {0x7001, "Ping"},
        {0x7014, "LoadPresetAt"},       {0x7017, "ErasePresetAt"},
        {0x701E, "NotifyWaveTableFactoryCount"},
        {0x8000, "Mod_S0_I0"},          {0x8006, "Mod_S1_I0"},
        {0x817F, "AutomReserved1_S63"}, {0x9000, "Midi_Chan_In"},
        {0x9013, "Glob_User_Scale_Note_0"},
        {0x9030, "Favorite_Slot_0"},    {0x906F, "Favorite_Slot_Last"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(GetFwParamName(id), name) << std::hex << id;
}

TEST(FwParamTable, ListHoldsEveryNamedIdOnceAscendingWithUniqueNames)
{
    const auto& ids = FwParamIds();
    ASSERT_EQ(ids.size(), kFwParamCount);
    std::set<std::string> names;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_LT(ids[i - 1], ids[i]);
        }
        const auto name = GetFwParamName(static_cast<uint16_t>(ids[i]));
        ASSERT_FALSE(name.empty()) << std::hex << ids[i];
        EXPECT_TRUE(names.insert(std::string(name)).second) << name;
    }
    EXPECT_EQ(names.count("Macro1_Dest_3"), 0u); // the last member is _Last
    // No gap inside a group: the id after each group's last is unnamed.
    const uint16_t ends[] = {0x10DF, 0x201E, 0x3083, 0x4035, 0x5022, 0x65FF, 0x701E, 0x817F, 0x906F};
    for (const uint16_t end : ends)
    {
        EXPECT_FALSE(GetFwParamName(end).empty());
        EXPECT_TRUE(GetFwParamName(static_cast<uint16_t>(end + 1)).empty());
    }
}

TEST(FwParamTable, BindingMapsByNameAndKeepsTheLowestIdForMissingNames)
{
    // The plug-in knows three names; everything else is missing.
    const std::map<std::string, uint32_t, std::less<>> plugin = {{"Osc1_Type", 7}, {"Tempo", 9}, {"Ping", 11}};
    FwToSwMap fwToSw;
    SwToFwMap swToFw;
    BindFwParamIds(
        [&](std::string_view name) -> std::optional<uint32_t> {
            const auto it = plugin.find(name);
            return it == plugin.end() ? std::nullopt : std::optional<uint32_t>(it->second);
        },
        fwToSw, swToFw);
    EXPECT_EQ(fwToSw.size(), kFwParamCount);
    EXPECT_EQ(fwToSw.at(0x1003), 7u);
    EXPECT_EQ(fwToSw.at(0x5001), 9u);
    EXPECT_EQ(fwToSw.at(0x7001), 11u);
    EXPECT_EQ(fwToSw.at(0x1000), kNoSwParamId);
    ASSERT_EQ(swToFw.size(), 4u);
    EXPECT_EQ(swToFw.at(7), 0x1003u);
    EXPECT_EQ(swToFw.at(9), 0x5001u);
    EXPECT_EQ(swToFw.at(kNoSwParamId), 0x1000u);
}
