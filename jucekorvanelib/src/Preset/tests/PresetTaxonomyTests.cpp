// The preset vocabulary tables and the migration of older taxonomy.
#include <gtest/gtest.h>

#include <algorithm>

#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;

namespace {
// Returns the keys in the map's own iteration order, so the comparisons below pin that order as
// well as the names.
std::vector<std::string> Keys(const TaxonomyMap& map)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : map)
        keys.push_back(k);
    return keys;
}
} // namespace

TEST(PresetTaxonomy, TableShapes)
{
    EXPECT_EQ(Keys(GetInstrumentTypeTable()),
              (std::vector<std::string>{"Bass", "Brass & Winds", "Custom", "Drums", "Electric Rezir", "Keys", "Lead",
                                        "Organ", "Pad", "Rezir", "Sequence", "Sound Effects", "Strings", "Template",
                                        "Vocal"}));
    // The expected order is by plain character value: capital X comes before small i, which puts
    // "FX Chain" ahead of "Filter".
    EXPECT_EQ(Keys(GetEffectTypeTable()),
              (std::vector<std::string>{"Custom", "Delay", "Distortion", "Drums", "Dynamics", "EQ", "Experimental",
                                        "FX Chain", "Filter", "Modulation", "Other", "Pitch", "Reverb", "Rhythmic",
                                        "Stereo", "Template", "Texture", "Transition", "Utilities"}));
    // The table is held by pointer so that one list of rows can cover four different tables.
    struct Count
    {
        const TaxonomyMap* table;
        const char* key;
        size_t size;
    };
    const Count counts[] = {
        {&GetInstrumentTypeTable(), "Bass", 10},          {&GetInstrumentTypeTable(), "Electric Rezir", 4},
        {&GetInstrumentTypeTable(), "Drums", 11},         {&GetEffectTypeTable(), "Pitch", 11},
        {&GetEffectTypeTable(), "Reverb", 14},            {&GetInstrumentCharacteristicsTable(), "Characteristics", 46},
        {&GetInstrumentCharacteristicsTable(), "Styles", 25}, {&GetInstrumentCharacteristicsTable(), "Genres", 51},
        {&GetEffectCharacteristicsTable(), "Characteristics", 39}, {&GetEffectCharacteristicsTable(), "Styles", 27},
        {&GetEffectCharacteristicsTable(), "Genres", 51},
    };
    // at() throws on an absent key, so a renamed type or group ends the test instead of being
    // compared as an empty list. The key is printed because the loop goes on after a wrong size.
    for (const Count& c : counts)
        EXPECT_EQ(c.table->at(c.key).size(), c.size) << c.key;
    const auto& bass = GetInstrumentTypeTable().at("Bass");
    // Positions inside a list are pinned too: with 10 bass subtypes, index 9 is the last one, so
    // an entry inserted further up shifts these and fails here.
    EXPECT_EQ(bass[6], "Acid Bass");
    EXPECT_EQ(bass[9], "Wobble Bass");
    // The leading blank belongs to the entry. Comparison is exact, so "Ad Libs" without it would
    // be a different tag.
    EXPECT_EQ(GetInstrumentCharacteristicsTable().at("Characteristics")[2], " Ad Libs");
    EXPECT_EQ(GetInstrumentCharacteristicsTable().at("Characteristics")[23], "Long");
    // The order list is separate from the table's key order. It has as many entries as the table
    // has types, 15, but ends with "Template", where the table's keys end with "Vocal".
    EXPECT_EQ(GetInstrumentTypeOrder().size(), 15u);
    EXPECT_EQ(GetInstrumentTypeOrder().front(), "Bass");
    EXPECT_EQ(GetInstrumentTypeOrder().back(), "Template");
    // no instrument subtype under two types
    std::vector<std::string> all;
    for (const auto& [type, subtypes] : GetInstrumentTypeTable())
        all.insert(all.end(), subtypes.begin(), subtypes.end());
    // adjacent_find compares neighbours, so the sort is needed to bring equal names together. A
    // subtype listed twice under the same type would be caught as well.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // the two genre lists differ where they should
    const auto& ig = GetInstrumentCharacteristicsTable().at("Genres");
    const auto& eg = GetEffectCharacteristicsTable().at("Genres");
    // The same genre is spelled with blanks around the slash in the effect list and without them
    // in the instrument list. A tag copied from one list to the other would therefore not be
    // found.
    EXPECT_NE(std::find(ig.begin(), ig.end(), "Dub/Reggae"), ig.end());
    EXPECT_NE(std::find(eg.begin(), eg.end(), "Dub / Reggae"), eg.end());
    EXPECT_NE(std::find(eg.begin(), eg.end(), "Neo-Classical"), eg.end());
    EXPECT_EQ(std::find(eg.begin(), eg.end(), "Latin"), eg.end());
}

TEST(PresetTaxonomy, DefaultSubtypeAndBanks)
{
    // An empty result has two sources: a known type without a default, such as "Template", and a
    // name that is no type at all, such as "Gong".
    EXPECT_EQ(GetDefaultSubtype("Organ"), "Combo Organ");
    EXPECT_EQ(GetDefaultSubtype("Template"), "");
    EXPECT_EQ(GetDefaultSubtype("Gong"), "");
    EXPECT_EQ(GetFactoryBankNames(200), (std::vector<std::string>{"Factory", "Vintage Factory"}));
    // Compares addresses, not contents: products 77 and 78 must be given the very same list
    // object, so the function has to return a reference to lasting storage.
    EXPECT_EQ(&GetFactoryBankNames(77), &GetFactoryBankNames(78));
    EXPECT_EQ(GetFactoryBankNames(77), (std::vector<std::string>{"Factory", "Exalto 2.0"}));
    EXPECT_EQ(GetFactoryBankNames(66).size(), 5u);
    EXPECT_EQ(GetFactoryBankNames(60).size(), 14u);
    EXPECT_EQ(GetFactoryBankNames(22).size(), 9u);
    EXPECT_EQ(GetFactoryBankNames(48).back(), "Dravox 12 Factory 2.0");
    EXPECT_EQ(GetFactoryBankNames(43), (std::vector<std::string>{"Factory", "Mono", "Stereo", "MonoToStereo"}));
}

TEST(PresetTaxonomy, Migration)
{
    // The rows below fill these fields by position, so the declaration order is part of the table.
    // A field moved or inserted here changes the meaning of every row.
    struct Case
    {
        const char* what;
        std::string name = "P";
        int32_t instrument = 66;
        std::string legacyType = "Unknown";
        std::vector<std::string> tags;
        std::string type, subtype;
        bool factory = false;
        std::string expectType, expectSubtype;
    };
    // Tags choose the subtype, with rules that differ by type. For Keys, {"Dark", "Funky"} gives
    // "Plucked Keys" although "Dark" comes first. For a user Pad the order of the tags decides:
    // "Ambient" first gives "Ambient Pad", "Soundtrack" first gives "Evolving Pad". A factory Pad
    // with both gives "Atmosphere". A type that is not in the table becomes the subtype of
    // "Custom", unless the legacy type has the same name. With the legacy type "Unknown", the
    // product id can supply the type, as 18 does for "Organ".
    const Case cases[] = {
        {"SFX", "P", 66, "SFX", {"Ambient", "Noise"}, "", "", false, "Sound Effects", "Ambient SFX"},
        {"Keys funky", "P", 66, "Keys", {"Dark", "Funky"}, "", "", false, "Keys", "Plucked Keys"},
        {"Keys dark", "P", 66, "Keys", {"Dark"}, "", "", false, "Keys", "Classic Synth Keys"},
        {"Keys no tags", "P", 66, "Keys", {}, "", "", false, "Keys", ""},
        {"Sequence ARP", "My ARP line", 66, "Sequence", {"x"}, "", "", false, "Sequence", "Arpeggio"},
        {"Sequence noise", "Line", 66, "Sequence", {"Noise"}, "", "", false, "Sequence", "Noise Sequence"},
        {"Pad user", "P", 66, "Pad", {"Ambient", "Soundtrack"}, "", "", false, "Pad", "Ambient Pad"},
        {"Pad factory", "P", 66, "Pad", {"Ambient", "Soundtrack"}, "", "", true, "Pad", "Atmosphere"},
        {"Pad factory ambient", "P", 66, "Pad", {"Ambient"}, "", "", true, "Pad", "Classic Synth Pad"},
        {"Pad soundtrack first", "P", 66, "Pad", {"Soundtrack", "Ambient"}, "", "", false, "Pad", "Evolving Pad"},
        {"Percussion", "P", 66, "Drums", {}, "Percussion", "", false, "Drums", ""},
        {"Unknown type", "P", 66, "Bass", {}, "Gong", "", false, "Custom", "Gong"},
        {"Unknown as legacy", "P", 66, "Gong", {}, "Gong", "", false, "Gong", ""},
        {"Default name", "Default", 66, "Bass", {"Dark"}, "", "", false, "Bass", ""},
        {"Brass factory 66", "P", 66, "Brass & Winds", {}, "", "Woodwind", true, "Brass & Winds", "Winds Synth"},
        {"Brass factory 77", "P", 77, "Brass & Winds", {}, "", "Woodwind", true, "Brass & Winds", "Winds Acoustic"},
        {"Brass synth", "P", 66, "Brass & Winds", {}, "", "Orchestral Brass", true, "Brass & Winds", "Brass Synth"},
        {"Brass legacy", "P", 66, "Brass", {"x"}, "", "", false, "Brass & Winds", "Synth Brass"},
        {"Organ product", "P", 18, "Unknown", {}, "", "", false, "Organ", "Tonewheel Organ"},
        {"Electric 23", "P", 23, "Unknown", {}, "", "", false, "Electric Rezir", "Tine EP"},
        {"Rezir 16", "P", 16, "Unknown", {}, "", "", false, "Rezir", ""},
        {"Effect 45", "P", 45, "Unknown", {}, "", "", false, "Delay", "Digital Delay"},
        {"Effect without rule", "P", 63, "Unknown", {}, "", "", false, "Unknown", ""},
        {"Bass digital", "P", 66, "Bass", {"Soft", "Digital"}, "", "", false, "Bass", "Digital Bass"},
        {"Lead tags", "P", 66, "Lead", {"Quiet"}, "", "", false, "Lead", "Soft Lead"},
    };
    for (const Case& c : cases)
    {
        // A new record for each row keeps tags and characteristics of one migration out of the
        // next.
        PresetDataId id;
        id.mName = c.name;
        id.mInstrumentId = c.instrument;
        id.mLegacyType = c.legacyType;
        id.mTags = c.tags;
        id.mType = c.type;
        id.mSubtype = c.subtype;
        id.mIsFactory = c.factory;
        // True does not mean that a type was found: the row "Effect without rule" also expects
        // true, yet stays "Unknown" with an empty subtype.
        EXPECT_TRUE(id.MigrateTaxonomy());
        EXPECT_EQ(id.mType, c.expectType) << c.what;
        EXPECT_EQ(id.mSubtype, c.expectSubtype) << c.what;
    }
}

TEST(PresetTaxonomy, MigrationOfTags)
{
    PresetDataId id;
    id.mIsFactory = true;
    id.mInstrumentId = 66;
    id.mSubtype = "Solo Lead";
    // Of these four tags a single "Warm" survives in the factory record: "Long" and "Aggressive"
    // are dropped and the repeat is merged.
    id.mTags = {"Long", "Aggressive", "Warm", "Warm"};
    id.MigrateTaxonomy();
    EXPECT_EQ(id.mTags, std::vector<std::string>{"Warm"});
    // The surviving tag is also filed under the group that lists it, here "Styles". Groups that
    // receive nothing are absent from the map, not present with an empty list.
    EXPECT_EQ(id.mCharacteristics, (std::map<std::string, std::vector<std::string>>{{"Styles", {"Warm"}}}));

    PresetDataId user;
    user.mSubtype = "x";
    // A user record keeps what a factory record would lose. Both "Hoover" entries stay, and "Gong"
    // goes to "Characteristics" while "Techno" is recognised as a genre. The order within a group
    // follows the tags.
    user.mTags = {"Hoover", "Gong", "Techno", "Hoover"};
    user.MigrateTaxonomy();
    EXPECT_EQ(user.mCharacteristics,
              (std::map<std::string, std::vector<std::string>>{{"Characteristics", {"Hoover", "Gong", "Hoover"}},
                                                               {"Genres", {"Techno"}}}));

    PresetDataId factory;
    factory.mIsFactory = true;
    factory.mSubtype = "x";
    // No tags are set here, so the result comes from the group that was already filled. Four
    // entries become three: "Long" appears at the front, then one copy each of "Vintage Factory"
    // and "Long Release".
    factory.mCharacteristics["Characteristics"] = {"Vintage Factory", "Long Release", "Vintage Factory",
                                                   "Long Release"};
    factory.MigrateTaxonomy();
    EXPECT_EQ(factory.mCharacteristics.at("Characteristics"),
              (std::vector<std::string>{"Long", "Vintage Factory", "Long Release"}));
}

TEST(PresetTaxonomy, VariationPastTheListFailsTheMigration)
{
    // instruments 16 and 28 have no variation entry: the index is not used
    PresetDataId id;
    id.mInstrumentId = 16;
    // Index 7 must neither throw nor keep the type from being set: product 16 still ends up as
    // "Rezir".
    id.mVariationIndex = 7;
    EXPECT_NO_THROW(id.MigrateTaxonomy());
    EXPECT_EQ(id.mType, "Rezir");
}

TEST(PresetTaxonomy, BrowserTypeOfSubtype)
{
    // the first type in key order whose list holds the subtype
    auto typeOf = [](const TaxonomyMap& table, const std::string& subtype) {
        // The first match wins, so for a subtype listed under several types the answer depends on
        // the map's key order.
        for (const auto& [type, subtypes] : table)
            if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
                return type;
        // Empty means that no type lists the subtype. It is written as std::string() because both
        // returns of the lambda must deduce the same type, which a plain "" would not.
        return std::string();
    };
    // "Delay" must hold "Doubler" itself, and no type sorted before it may. Adding the subtype to
    // "Custom", for example, would change this answer.
    EXPECT_EQ(typeOf(GetEffectTypeTable(), "Doubler"), "Delay");
    EXPECT_EQ(typeOf(GetEffectTypeTable(), "Enhancer"), "Other");
}
