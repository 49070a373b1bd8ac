/*
 * Writes small XML files and checks which feature names come out enabled for a product. Unusable
 * input gives an empty set, not an exception.
 */
#include <gtest/gtest.h>

#include "../TestHelpers.h"
#include "basictools/FeaturesReader.h"

using namespace Korvane;

namespace {
// Makes one wide character from each byte, which suits ASCII paths.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}
} // namespace

TEST(FeaturesReaderTest, ProductsOverrideGeneralEntries)
{
    bt_test::TempDir dir;
    const std::string path = dir.Write("features.xml",
                                       "<?xml version=\"1.0\"?>\n"
                                       "<features>\n"
                                       "  <feature name=\"x\"/>\n"
                                       "  <feature name=\"y\" enable=\"false\"/>\n"
                                       "  <feature enable=\"true\"/>\n"
                                       "  <product name=\"quirvel v\"><feature name=\"x\" enable=\"false\"/><feature name=\"lower\"/></product>\n"
                                       "  <product name=\"Quirvel\"><feature name=\"short\"/></product>\n"
                                       "  <product name=\"Quirvel V2\"><feature name=\"digits\"/></product>\n"
                                       "  <product name=\"Other\"><feature name=\"other\"/></product>\n"
                                       "</features>\n");
    // The general entries enable x alone. "quirvel v" matches without regard to case, turns x off
    // and adds lower, and the shorter "Quirvel" matches too and adds short.
    FeatureSet set = ReadFeatures(Wide(path), "Quirvel V");
    EXPECT_EQ(set, (FeatureSet{"lower", "short"}));
    // Here "quirvel v" does not match, though the name begins with those letters, so x stays on.
    FeatureSet v3 = ReadFeatures(Wide(path), "Quirvel V3");
    EXPECT_EQ(v3, (FeatureSet{"x", "short"}));

    SetEnabledFeatures(set);
    EXPECT_TRUE(IsFeatureEnabled("lower"));
    EXPECT_FALSE(IsFeatureEnabled("x"));
    // The enabled set is global, so it is emptied for later tests.
    SetEnabledFeatures({});
}

TEST(FeaturesReaderTest, MissingOrMalformedGivesEmptySet)
{
    bt_test::TempDir dir;
    EXPECT_TRUE(ReadFeatures(Wide(dir.str() + "/none.xml"), "P").empty());
    EXPECT_TRUE(ReadFeatures(Wide(dir.Write("empty.xml", "")), "P").empty());
    EXPECT_TRUE(ReadFeatures(Wide(dir.Write("bad.xml", "<a><feature name=\"q\"></a>")), "P").empty());
    // An enable value that is no boolean must not fall back to enabled.
    EXPECT_TRUE(ReadFeatures(Wide(dir.Write("badbool.xml", "<a><feature name=\"q\" enable=\"maybe\"/></a>")), "P").empty());
}
