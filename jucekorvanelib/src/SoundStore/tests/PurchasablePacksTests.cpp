// Pack records of the sound store: price texts, descriptions, preset lists,
// products, the change hash and the pack samples folder.
#include <gtest/gtest.h>

#include "jucekorvanelib/SoundStore/PurchasablePacks.h"
#include "jucekorvanelib/SoundStore/tests/OfferFixtures.h"

using namespace Korvane::JuceKorvaneLib;
namespace pt = boost::property_tree;

using TestOffers::Array;
using TestOffers::Offer;

TEST(PurchasablePacks, PriceTexts)
{
    // Matches are replaced in one pass and the result is not searched again: in "USUS$$" the inner
    // "US$" becomes "$", which leaves "US$$" although that contains "US$" once more.
    const std::pair<const char*, const char*> cases[] = {
        {"US$19", "$19"}, {"US$US$", "$$"}, {"19 EUR", "19 EUR"}, {"from US$9 to US$19", "from $9 to $19"},
        {"USUS$$", "US$$"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ReplaceUsDollar(in), out) << in;
}

TEST(PurchasablePacks, RecordsForThisProduct)
{
    PurchasableContent withIntro = Offer(1);
    withIntro.mMetadata.put("intro_phrase", "New!");
    withIntro.mMetadata.put("sound_designer", "Ada Marlowe");
    withIntro.mMetadata.put("preset_count", 42);
    // The names are out of order and repeated on purpose: the records must hold them sorted and
    // once each, so B, A, B becomes A, B.
    withIntro.mMetadata.add_child("previewable", Array({"B", "A", "B"}));
    withIntro.mMetadata.add_child("all_presets", Array({"C", "A", "C", "B"}));
    withIntro.mSecondPrice = "US$US$";
    withIntro.mGenres = {{"Ambient", {"Drone", "Drone", "Pad"}}};
    // Given in descending order, while the parents are expected with 66 first.
    withIntro.mProductCodes = {5000, 66};
    withIntro.mFlag1 = 2; // free for now, not free for good
    withIntro.mFlag2 = 1; // owned
    withIntro.mText1 = "Warm pads";
    withIntro.mText2 = "-30%";

    PurchasableContent emptyIntro = Offer(2);
    // A phrase that is present but empty must add neither text nor a line break before the
    // description.
    emptyIntro.mMetadata.put("intro_phrase", "");

    PurchasableContent known = Offer(3); // no "all_presets": the store's list stays
    PurchasableContent other = Offer(4, "otherproduct");

    PurchasablePackInfo existing;
    existing.presetNames = {"Z", "Y", "Z"};
    // Stands in for the records already stored: only id 3 has one, and null means that the pack is
    // not known yet.
    const auto lookup = [&](int32_t id) -> const PurchasablePackInfo* { return id == 3 ? &existing : nullptr; };

    const std::vector<PurchasablePackInfo> packs =
        MakePurchasablePacks({withIntro, emptyIntro, known, other}, "quirvelv", lookup);
    // Four offers give three records, since the one with the other product key is left out. This
    // is an ASSERT because the lines below index up to packs[2].
    ASSERT_EQ(packs.size(), 3u);
    const PurchasablePackInfo& a = packs[0];
    EXPECT_EQ(a.description, "New!\nForty warm pads.");
    EXPECT_EQ(a.price, "$19");
    EXPECT_EQ(a.basePrice, "$$");
    EXPECT_EQ(a.soundDesigner, "Ada Marlowe");
    EXPECT_EQ(a.presetCount, 42);
    EXPECT_EQ(a.previewPresetNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a.presetNames, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(a.genres.at("Ambient"), (std::set<std::string>{"Drone", "Pad"}));
    ASSERT_EQ(a.parents.size(), 2u);
    EXPECT_EQ(a.parents[0], (std::pair<int32_t, std::string>{66, "Quirvel"}));
    // A product code without a known name keeps its place in the list with an empty name.
    EXPECT_EQ(a.parents[1], (std::pair<int32_t, std::string>{5000, ""}));
    EXPECT_TRUE(a.hashComputed);
    EXPECT_FALSE(a.isFree);
    EXPECT_TRUE(a.isCurrentlyFree);
    EXPECT_TRUE(a.owned);
    EXPECT_EQ(a.baseline, "Warm pads");
    EXPECT_EQ(a.discount, "-30%");
    EXPECT_FALSE(packs[1].owned);

    EXPECT_EQ(packs[1].description, "Forty warm pads.");
    EXPECT_EQ(packs[1].soundDesigner, "");
    EXPECT_EQ(packs[1].presetCount, 0);
    // The names come from the stored record, and they too are sorted and freed of duplicates: Z,
    // Y, Z becomes Y, Z.
    EXPECT_EQ(packs[2].presetNames, (std::vector<std::string>{"Y", "Z"}));
    // With no lookup passed there is no stored list to fall back on.
    EXPECT_TRUE(MakePurchasablePacks({known}, "quirvelv")[0].presetNames.empty());
}

TEST(PurchasablePacks, ChangeHash)
{
    PurchasablePackInfo empty;
    empty.productId = 2;
    empty.isFree = true;
    empty.owned = true;
    empty.issuedOn = boost::gregorian::date(2024, 1, 5);
    EXPECT_FALSE(empty.hashComputed);
    empty.ComputeHash();
    EXPECT_TRUE(empty.hashComputed);
    // Seed 2*1089 + 33 + 1, then the preset count, the date text and five counts "0".
    uint64_t h = 2 * 1089 + 33 + 1;
    // The preset count is 0, so its step only multiplies: the seed 2212 becomes 72996. The first
    // date character, '2' (50), then gives 72996 * 33 + 50 = 2408918.
    h = h * 33;
    // Each character is widened as a signed value before the unsigned cast, so the sum wraps
    // modulo 2^64 without undefined overflow. Spelling out signed char keeps the result the same
    // on platforms where plain char is unsigned.
    for (char c : std::string("2024-Jan-05") + "00000")
        h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    EXPECT_EQ(static_cast<uint64_t>(empty.hash), h);

    // Every field counts, the catalogue's own texts too, and a character
    // above 127 counts as negative.
    PurchasablePackInfo named = empty;
    // As a signed char this byte is -23, not 233.
    named.name = "\xe9";
    // The copy brought the old hash along, and changing a field does not update it, so the hash
    // must be computed again before comparing.
    named.ComputeHash();
    EXPECT_NE(named.hash, empty.hash);
    PurchasablePackInfo song = empty;
    song.demoSongs.push_back(DemoSong{{"a", "b", "c", "d"}});
    song.ComputeHash();
    EXPECT_NE(song.hash, empty.hash);
    PurchasablePackInfo content = empty;
    // These texts are passed in and are not fields of the record, yet they change the hash.
    content.ComputeHash({"", "h2"});
    EXPECT_NE(content.hash, empty.hash);
    PurchasablePackInfo again = empty;
    // Computing starts from the seed and not from the hash already held, so a second run on equal
    // data gives the same number.
    again.ComputeHash();
    EXPECT_EQ(again.hash, empty.hash);
}

TEST(PurchasablePacks, SamplesFolderOnlyFromPlainNames)
{
    EXPECT_EQ(MakePackSamplesFolder("/store/packs", "Warm Pads", "Quirvel V")->generic_string(),
              "/store/packs/Warm Pads/Samples/Quirvel V");
    // The backslash is refused too, although POSIX allows it in a file name. "/abs" matters
    // because joining a path with an absolute one drops the left side, which would leave the store
    // folder altogether.
    for (const char* bad : {"", ".", "..", "../../etc", "a/b", "a\\b", "/abs"})
        EXPECT_FALSE(MakePackSamplesFolder("/store/packs", bad, "Quirvel V").has_value()) << bad;
    // The last name is held to the same rule as the pack's name.
    EXPECT_FALSE(MakePackSamplesFolder("/store/packs", "Warm Pads", "..").has_value());
    // An empty base folder would otherwise give a path relative to the working directory.
    EXPECT_FALSE(MakePackSamplesFolder("", "Warm Pads", "Quirvel V").has_value());
}
