// The joined start-up constants are complete whenever they are read, also
// from the static initialisation of another unit.
#include <gtest/gtest.h>

#include "StartupSnapshot.h"

// Comparing the two snapshots is not enough, since a value that is wrong in the same way both
// times would still match. Literal texts and counts therefore back up many of the comparisons.
TEST(ConstantTables, ReadDuringStaticInitialisationTheyAreComplete)
{
    // This one was filled before main ran; the next is filled here, when static initialisation is
    // over.
    const StartupSnapshot& early = SnapshotTakenAtStartup();
    const StartupSnapshot now = TakeSnapshot();
    EXPECT_EQ(early.shadowNames, now.shadowNames);
    // Index 7 is the last of the eight names that TakeSnapshot adds. With at(), a shorter list
    // throws instead of being read out of range.
    EXPECT_EQ(early.shadowNames.at(7), "dual-inner-shadow-allow-approximation");
    EXPECT_EQ(early.presetIdStatement, now.presetIdStatement);
    // The statement is left empty when the table has too few entries, and this search fails on an
    // empty text.
    EXPECT_NE(early.presetIdStatement.find("`featured_idx` INTEGER DEFAULT 10000, "), std::string::npos);
    EXPECT_EQ(early.browserPieces, now.browserPieces);
    // Stops the test before the indexed reads below if the size is wrong.
    ASSERT_EQ(early.browserPieces.size(), 3u);
    EXPECT_TRUE(early.browserPieces[0].ends_with("f.instrument_key = "));
    EXPECT_TRUE(early.browserPieces[2].ends_with(" WHERE pc.preset_key = "));
    EXPECT_EQ(early.presetListHead, now.presetListHead);
    EXPECT_TRUE(early.presetListHead.ends_with(", a.name AS artistName"));
    EXPECT_EQ(early.lastFilterType, "Artist");
    EXPECT_EQ(early.statementCount, 38u);
    EXPECT_EQ(early.productRows, 111u);
    EXPECT_EQ(early.ownProductDisplayName, "Quirvel V");
    // Only equality is asked for here, so the number of variations may change without an edit to
    // this test.
    EXPECT_EQ(early.variationEntries, now.variationEntries);
    EXPECT_EQ(early.formerFolders, 3u);
    EXPECT_EQ(early.resultNames, 21u);
    EXPECT_EQ(early.unitAbbreviations, 3u);
    EXPECT_EQ(early.highlightContainerRoles, now.highlightContainerRoles);
    ASSERT_EQ(early.highlightContainerRoles.size(), 4u);
    EXPECT_EQ(early.highlightContainerRoles.back(), "highlighted-region");
    EXPECT_EQ(early.highlightMenuRoles, now.highlightMenuRoles);
    ASSERT_EQ(early.highlightMenuRoles.size(), 3u);
    EXPECT_EQ(early.highlightMenuRoles.front(), "highlight-on");
    EXPECT_EQ(early.dispatcherRoles, std::vector<std::string>{"selected-item"});
    EXPECT_EQ(early.polyVisualizerRoles, now.polyVisualizerRoles);
    ASSERT_EQ(early.polyVisualizerRoles.size(), 62u);
    EXPECT_EQ(early.polyVisualizerRoles[36], "VignetteAmount");
    EXPECT_EQ(early.positionVariables, now.positionVariables);
    ASSERT_EQ(early.positionVariables.size(), 9u);
    EXPECT_EQ(early.positionVariables.back(), "FILL");
}
