// Product ids, names and slot names.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"

using namespace Korvane::JuceKorvaneLib;

// Pins the product table and the lookups built on it: row 0 is the empty row, ids run up to 110,
// and a name lookup answers 0 when nothing matches. The tests go from single rows and display
// names through overrides, successors and variations to ids outside the table, which must land on
// row 0 instead of reading past the end. The side tables refer to rows by id, so moving a row
// breaks several tests together. Most expected values are written out by hand, and a few are
// derived from the table itself.
TEST(ProductTable, OwnRowAndLookups)
{
    // Fatal on purpose: the next lines index row 66, which is only valid when the table has its
    // full size.
    ASSERT_EQ(ProductTable().size(), 111u);
    const ProductInfo& own = ProductTable()[66];
    EXPECT_EQ(own.name, "Quirvel");
    EXPECT_EQ(own.version, 5);
    EXPECT_EQ(own.key, "quirvelv");
    EXPECT_EQ(own.kind, 2);
    EXPECT_EQ(own.suffix, " V");
    EXPECT_EQ(own.slug, "quirvel-v");
    const ProductInfo& none = ProductTable()[0];
    EXPECT_TRUE(none.name.empty() && none.key.empty() && none.slug.empty() && none.version == 0 && none.kind == 0);
    // The display name joins name and suffix, "Quirvel" + " V". Version 5 stays out even when
    // asked for, because 66 is on the no-version list used in the next test.
    EXPECT_EQ(GetProductDisplayName(66, true), "Quirvel V");
    EXPECT_EQ(GetProductDisplayName(66, false), "Quirvel V");
    EXPECT_EQ(GetOwnProductDisplayName(), "Quirvel V");
    EXPECT_EQ(GetProductDisplayName(0, true), "");
    // 111 is the first id past the end, since the rows are numbered 0 to 110.
    EXPECT_EQ(GetProductDisplayName(111, true), "");
    EXPECT_EQ(GetProductTableName(111), "");
    EXPECT_EQ(GetProductIdFromName("Quirvel"), 66u);
    // This lookup compares the bare table name, so the text with its suffix finds nothing. The
    // display-name lookup below is the one that accepts "Quirvel V".
    EXPECT_EQ(GetProductIdFromName("Quirvel V"), 0u);
    EXPECT_EQ(GetProductIdFromName(""), 0u);
    EXPECT_EQ(GetProductIdFromDisplayName("Quirvel V"), 66u);
    EXPECT_EQ(GetProductIdFromDisplayName("nothing"), 0u);
    // An id beyond the table answers false here, just as an instrument inside it does, so false
    // does not prove that the product exists.
    EXPECT_FALSE(IsEffectProduct(200));
    EXPECT_FALSE(IsEffectProduct(66));
}

TEST(ProductTable, DisplayNamesShowVersionsByRule)
{
    // every row: the version shows only when asked, above 1, and outside the no-version list
    const std::set<uint32_t> neverVersion{15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101, 110};
    for (uint32_t id = 1; id < kProductCount; ++id)
    {
        const ProductInfo& p = ProductTable()[id];
        const std::string plain = p.name + p.suffix;
        EXPECT_EQ(GetProductDisplayName(id, false), plain) << id;
        // A row at version 1 shows no number. At version 3 the digit follows the plain name
        // directly, with no space between them.
        const bool shows = !neverVersion.count(id) && p.version > 1;
        EXPECT_EQ(GetProductDisplayName(id, true), shows ? plain + std::to_string(p.version) : plain) << id;
    }
}

TEST(ProductTable, RowsKeepTheIdsOtherTablesRelyOn)
{
    // the effects named by the taxonomy migration
    for (uint32_t id : {24u, 29u, 30u, 31u, 32u, 33u, 40u, 41u, 42u, 43u, 44u, 45u, 46u, 47u, 49u, 54u, 55u, 56u, 61u})
        EXPECT_TRUE(IsEffectProduct(id)) << id;
    // instruments treated specially elsewhere
    for (uint32_t id : {1u, 9u, 11u, 14u, 16u, 17u, 18u, 23u, 28u, 36u, 38u, 50u, 58u, 59u, 60u, 66u})
        EXPECT_FALSE(IsEffectProduct(id)) << id;
    // The ids come back as decimal text, not as numbers, hence the comparison with "20" below.
    std::vector<std::string> effects = GetEffectProductIds();
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects.front(), "20");
    EXPECT_EQ(ProductSuccessorMap().size(), 11u);
    EXPECT_EQ(ProductSuccessorMap().at(28), 73u);
    EXPECT_EQ(ProductNameOverrides().size(), 11u);
    EXPECT_EQ(ProductCategoryNames().at(9), "Effects");
    EXPECT_EQ(ProductVariationTable().size(), 24u);
    // Having a row does not imply having variations: 16 and 28 are in the table but have no entry
    // here, so at() on them would throw.
    EXPECT_EQ(ProductVariationTable().count(16), 0u);
    EXPECT_EQ(ProductVariationTable().count(28), 0u);
}

TEST(ProductTable, OverridesAndCanonicalNames)
{
    EXPECT_EQ(GetProductName(66), "Quirvel");
    // An override takes precedence over the table name. 66 has none and falls through to its row.
    EXPECT_EQ(GetProductName(60), ProductNameOverrides().at(60));
    // The canonical name goes the other way, from the override text back to the table's own name.
    // Text that is not an override, such as "Quirvel" below, comes back unchanged.
    EXPECT_EQ(GetCanonicalProductName(ProductNameOverrides().at(60)), GetProductTableName(60));
    EXPECT_EQ(GetCanonicalProductName("Quirvel"), "Quirvel");
    EXPECT_EQ(GetProductName(500), "");
}

TEST(ProductTable, FindInIdList)
{
    // The pair holds the number of matching entries and the product's name: 66 occurs twice in the
    // list, so the count is 2. Without a match the count is 0 and the name is empty.
    EXPECT_EQ(FindProductInIdList({"66", "12", "66"}, 66), std::make_pair(size_t{2}, std::string("Quirvel")));
    EXPECT_EQ(FindProductInIdList({"66", "12", "66"}, 5), std::make_pair(size_t{0}, std::string()));
    EXPECT_EQ(FindProductInIdList({"66"}, 0), std::make_pair(size_t{0}, std::string()));
    // Entries are parsed as leading numbers: the space before 12 is skipped and the letters after
    // it are ignored.
    EXPECT_EQ(FindProductInIdList({" 12abc"}, 12).first, 1u);
    // An entry without digits, or with a number too large to hold, throws instead of being
    // skipped, so callers passing text from outside must be ready for both exceptions.
    EXPECT_THROW(FindProductInIdList({"x"}, 1), std::invalid_argument);
    EXPECT_THROW(FindProductInIdList({"99999999999"}, 1), std::out_of_range);
}

TEST(SlotParamNames, PrefixesLabelsAndCounts)
{
    struct Case
    {
        int n;
        uint32_t id;
        const char* prefix;
        const char* label;
    };
    // The number in the prefix and the one in the label can differ. Ids 1 and 60 use n in both and
    // have no text for slot 0, while 13, 4 and 26 put n in the prefix and n + 1 in the label. Id 7
    // says "Upper" for 0 and "Lower" for the other values tried, and 105 ignores n.
    const Case cases[] = {
        {0, 60, "", ""},          {2, 60, "_Slot2_", "Part 2"}, {1, 1, "_Slot1_", "Part 1"},
        {0, 7, "PROG0_", "Upper"}, {1, 7, "PROG1_", "Lower"},   {5, 7, "PROG5_", "Lower"},
        {0, 13, "Voice0_", "Voice 1"}, {3, 4, "Patch3_", "Patch 4"}, {9, 26, "Voice9_", "Voice 10"},
        {0, 105, "Mode", "Mode "}, {7, 105, "Mode", "Mode "},  {1, 66, "", ""},
    };
    for (const Case& c : cases)
    {
        const auto [prefix, label] = ConvertSlotParamName(c.n, c.id);
        EXPECT_EQ(prefix, c.prefix) << c.n << " " << c.id;
        EXPECT_EQ(label, c.label) << c.n << " " << c.id;
    }
    // The count does not limit the naming above: 4 has count 0 yet still gets "Patch3_", and 7 has
    // count 2 yet n = 5 still gets a name. An unknown id counts 0, like a product without slots.
    const std::pair<uint32_t, uint32_t> counts[] = {{60, 2}, {1, 2}, {50, 2}, {7, 2}, {13, 12}, {26, 10},
                                                    {105, 1}, {4, 0}, {66, 0}, {500, 0}};
    for (const auto& [id, count] : counts)
        EXPECT_EQ(GetSlotCount(id), count) << id;
}

TEST(ProductTable, IdsOutsideTheTableReadTheEmptyRow)
{
    // ids as they come from preset files and database rows, valid or not
    struct Case
    {
        // 64 bits wide, so that 4294967296 + 66 arrives whole. Cut to 32 bits it would become 66
        // and pass as a valid product.
        int64_t id;
        bool inside;
    };
    const Case cases[] = {{0, true},     {66, true},     {110, true},         {111, false},
                          {150, false},  {-1, false},    {INT32_MAX, false},  {INT32_MIN, false},
                          {4294967296 + 66, false}};
    const ProductInfo& empty = ProductTable()[0];
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsProductId(c.id), c.inside) << c.id;
        // Held by reference because the checks compare addresses: the result must be the table's
        // own row, not a copy with equal contents.
        const ProductInfo& row = GetProductRow(c.id);
        if (c.inside)
            EXPECT_EQ(&row, &ProductTable()[static_cast<size_t>(c.id)]) << c.id;
        else
            EXPECT_EQ(&row, &empty) << c.id;
    }
    // The same rule for the lookups that take an unsigned id, where UINT32_MAX is what -1 turns
    // into.
    for (uint32_t id : {111u, 150u, UINT32_MAX})
    {
        EXPECT_EQ(GetProductName(id), "") << id;
        EXPECT_EQ(GetProductTableName(id), "") << id;
        EXPECT_EQ(GetProductDisplayName(id, true), "") << id;
        EXPECT_FALSE(IsEffectProduct(id)) << id;
    }
    // an id that wraps round the table names no other product
    EXPECT_EQ(GetProductDisplayName(ProductTableId(111 + 39), true), "");
    // A negative id has to be caught before it is used as an index.
    EXPECT_EQ(GetProductDisplayName(ProductTableId(-1), true), "");
}

TEST(ProductTable, CategoriesCountAsTheCatalogueGives)
{
    // Counts rows per kind. Comparing whole maps also catches a kind that is not expected, which
    // separate checks per kind would miss.
    std::map<int32_t, int> counts;
    for (const ProductInfo& row : ProductTable())
        ++counts[row.kind];
    // the analog synthesizers hold the one row the other totals leave over
    const std::map<int32_t, int> expected{{0, 5}, {1, 21}, {2, 13}, {3, 9},  {4, 4}, {5, 1},
                                          {6, 1}, {7, 13}, {8, 2},  {9, 40}, {10, 2}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(GetProductRow(60).kind, 8);
    EXPECT_EQ(GetProductRow(66).kind, 2);
    EXPECT_EQ(GetOwnProductKind(), 2);
    // Agrees with the 40 rows of kind 9 counted above, the kind named "Effects".
    EXPECT_EQ(GetEffectProductIds().size(), 40u);
    for (const ProductInfo& row : ProductTable())
        EXPECT_TRUE(row.version >= 0 && row.version <= 7) << row.name;
}

TEST(ProductTable, SuccessorsOverridesAndFormerNamesPointAtRows)
{
    // Written out in full, so adding, dropping or redirecting a successor means changing this list
    // too.
    const std::map<uint32_t, uint32_t> successors{{1, 60},  {18, 38}, {4, 72},  {7, 58},  {3, 94}, {8, 103},
                                                  {16, 28}, {28, 73}, {6, 68},  {17, 59}, {9, 88}};
    EXPECT_EQ(ProductSuccessorMap(), successors);
    // one step only: 16 is followed by 28, and 73 by nothing
    EXPECT_EQ(ProductSuccessorMap().at(16), 28u);
    // A lookup does not follow the chain 16 to 28 to 73 to its end. Code that wants the last
    // product must repeat it until no entry is found.
    EXPECT_EQ(ProductSuccessorMap().count(73), 0u);
    // Both ends must name a real row, since an id outside the table would give an empty name.
    for (const auto& [from, to] : ProductSuccessorMap())
        EXPECT_TRUE(!GetProductTableName(from).empty() && !GetProductTableName(to).empty()) << from;

    std::vector<uint32_t> overrideIds;
    for (const auto& [id, name] : ProductNameOverrides())
    {
        overrideIds.push_back(id);
        EXPECT_FALSE(GetProductTableName(id).empty()) << id;
        EXPECT_EQ(GetProductName(id), name) << id;
        // The round trip from id to override and back only works while no two products share an
        // override name.
        EXPECT_EQ(GetCanonicalProductName(name), GetProductTableName(id)) << id;
    }
    // Compared as a sequence, so the map has to deliver its ids in ascending order.
    EXPECT_EQ(overrideIds, (std::vector<uint32_t>{11, 60, 69, 77, 78, 82, 84, 86, 96, 101, 110}));
    // listed under another name while the table keeps its own
    EXPECT_EQ(GetProductName(60), "Multi");
    EXPECT_EQ(GetProductName(69), "Sampler");
    EXPECT_NE(GetProductTableName(60), "Multi");
    EXPECT_NE(GetProductTableName(69), "Sampler");
    EXPECT_EQ(GetProductRow(69).kind, 7);

    ASSERT_EQ(FormerProductNames().size(), 3u);
    for (const auto& [former, display] : FormerProductNames())
    {
        // 0 means no match, so a former name must lead to a display name that still resolves to a
        // product.
        EXPECT_NE(GetProductIdFromDisplayName(display), 0u) << former;
        EXPECT_NE(former, display);
    }
    // Copied into a vector so that the order of the folders is compared as well as their contents.
    const std::vector<std::pair<std::string, std::string>> folders(FormerProductNames().begin(),
                                                                   FormerProductNames().end());
    EXPECT_EQ(GetFormerProductFolders(), folders);
}


TEST(ProductTable, InstrumentVersionOfAFileIdStaysInsideTheTable)
{
    PresetTest::NoParamsWrapper wrapper;
    // The version is returned as text. Ids outside the table give "0", the version of the empty
    // row, and negative ones are included because a file id is signed.
    const std::pair<int32_t, std::string> cases[] = {
        {60, std::to_string(GetProductRow(60).version)}, {28, "2"}, {0, "0"}, {111, "0"}, {-5, "0"}, {INT32_MAX, "0"}};
    for (const auto& [id, version] : cases)
        EXPECT_EQ(wrapper.GetInstrumentVersion(id), version) << id;
}

// The name of a variation by product and index: what names the opening
// preset of an effect's variation and the dump's "Variation" column.
TEST(ProductTable, VariationNameOfAnIndexIsItsNameOrNothing)
{
    // A missing product, a product without variations and an index outside the list give the same
    // empty answer, so the caller cannot tell them apart. Product 0 does have an entry, which is
    // why it answers "Undefined".
    const std::tuple<int32_t, int32_t, std::string> cases[] = {
        {64, 0, "Stereo"}, {64, 1, "Mono"},   {79, 1, "MonoToStereo"}, {26, 2, "Wendal"},
        {64, 2, ""},       {64, -1, ""},      {95, INT32_MAX, ""},     {static_cast<int32_t>(kOwnProductId), 0, ""},
        {16, 0, ""},       {-1, 0, ""},       {0, 0, "Undefined"}};
    for (const auto& [product, index, name] : cases)
        EXPECT_EQ(VariationNameOf(product, index), name) << product << " " << index;
}

TEST(ProductTable, VariationNamesByProductAndIndex)
{
    struct Case
    {
        uint32_t product;
        size_t index;
        const char* name; // null: outside the list
    };
    const Case cases[] = {{0, 0, "Undefined"},   {0, 1, nullptr},        {64, 0, "Stereo"}, {64, 1, "Mono"},
                          {64, 2, nullptr},      {79, 1, "MonoToStereo"}, {79, 2, "Mono"},   {95, 1, "MonoToStereo"},
                          {95, 2, nullptr},      {20, 1, "Mono"}};
    for (const Case& c : cases)
    {
        const ProductVariations& v = ProductVariationTable().at(c.product);
        // A null name marks the first index past the list, so these cases pin its length: 64 has
        // exactly two names.
        if (c.name == nullptr)
            EXPECT_GE(c.index, v.variationNames.size()) << c.product;
        else
        {
            // Must stop the test on failure, because the next line indexes the vector unchecked.
            ASSERT_LT(c.index, v.variationNames.size()) << c.product;
            EXPECT_EQ(v.variationNames[c.index], c.name) << c.product << " " << c.index;
        }
    }
    EXPECT_EQ(ProductVariationTable().at(0).parameterName, "");
    EXPECT_EQ(ProductVariationTable().count(kOwnProductId), 0u);
    // every effect entry selects by "Variations" and starts with "Stereo"; the sampler's names are its own
    for (const auto& [id, v] : ProductVariationTable())
    {
        // These two entries follow other rules: 0 has no parameter name, and 26 is an instrument
        // of kind 7.
        if (id == 0 || id == 26)
            continue;
        EXPECT_TRUE(IsEffectProduct(id)) << id;
        EXPECT_EQ(v.parameterName, "Variations") << id;
        EXPECT_EQ(v.variationNames.front(), "Stereo") << id;
    }
    EXPECT_EQ(GetProductRow(26).kind, 7);
    const ProductVariations& sampler = ProductVariationTable().at(26);
    ASSERT_EQ(sampler.variationNames.size(), 3u);
    // The three names are equal, so for this product only the index tells the variations apart; a
    // search by name could not.
    EXPECT_TRUE(sampler.variationNames[0] == sampler.variationNames[1] && sampler.variationNames[1] == sampler.variationNames[2]);
}
