// Preset locks, the XML data loader, the parameter information modifier, the
// engine-cache settings and the file path indexer.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeActionController.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/ParamActionLists.h"
#include "wrapperlib/actions/ParamInfoModifier.h"
#include "wrapperlib/actions/PresetParametersLock.h"
#include "wrapperlib/actions/XMLDataLoader.h"

namespace Korvane::WrapperLib::Testing {
namespace {

// Checks actions by building them from small XML texts over a fake controller and then changing
// parameters, so that their effect shows in the controller's values, writes, titles and defaults.
// Parameters must be added before the action is created, because the XML refers to them by name
// and an unknown name is refused. The lock and loader fixtures share one controller per test, and
// their steps build on the values left by earlier ones. The engine cache is judged by the settings
// it read, and the path indexer runs without a controller.
class LockTest : public ::testing::Test
{
protected:
    LockTest()
    {
        fake.AddFloat(Internal(1), "Lock", 0.0f);
        fake.AddFloat(Internal(2), "Tempo", 0.3f);
        fake.AddFloat(1000002, "Other", 0.3f); // slot 1
        fake.AddData(Internal(3), "Seq", 4);
        context = fake.MakeContext();
        XmlSnippet xml(R"(<preset_parameters_lock lock="Lock"><param name="Tempo"/><param name="Seq"/>
                            <param name="Tempo"/><param name="Other"/></preset_parameters_lock>)");
        // The lock goes into the list because RestoreLockedValues is called on the list, not on
        // the lock. The list owns it; the raw pointer taken next is just for looking at the stored
        // values.
        lists.presetParametersLocks.push_back(
            PresetParametersLock::Create(xml.Root(), "preset_parameters_lock", &fake, *context));
        lock = lists.presetParametersLocks.back().get();
    }

    // A preset load: values arrive with the loading flag set, then the locks run.
    bool LoadPreset(float tempo, const std::vector<uint8_t>& seq)
    {
        // The flag must be up while the values arrive, so that a locked parameter's stored value
        // is not replaced by the preset's. It is lowered before the restore, which then compares
        // the stored values with the current ones and returns whether it wrote something back.
        fake.mPresetLoading = true;
        fake.Change(Internal(2), tempo, ActionSource::kPresetLoading);
        fake.ChangeData(Internal(3), seq, ActionSource::kPresetLoading);
        fake.mPresetLoading = false;
        return lists.RestoreLockedValues();
    }

    // Declared before the list, so the controller is destroyed after the locks that were created
    // with its address.
    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
    ParamActionLists lists;
    PresetParametersLock* lock = nullptr;
};

TEST_F(LockTest, LockedParametersSurviveAPresetLoad)
{
    EXPECT_EQ(lock->GetFloatValues().size(), 2u); // listed twice: protected once
    // The data block is stored at creation, before the lock is switched on: four zero bytes, the
    // size Seq was added with.
    EXPECT_EQ(lock->GetDataValues().at(Internal(3)), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Unlocked: the preset's values stay.
    EXPECT_FALSE(LoadPreset(0.9f, {9, 9, 9, 9}));
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.9f);

    // The part number in the report comes from this descriptor field. Seq keeps its default, which
    // is reported as -1.
    fake.Get(Internal(2)).descriptor.mSingleId = 2;
    // Seq gets its bytes while the lock is still off, so it is the snapshot on the next line that
    // must pick them up.
    fake.ChangeData(Internal(3), {1, 2, 3, 4});
    fake.Change(Internal(1), 1.0f); // snapshot
    fake.Change(Internal(2), 0.4f); // a user change after the snapshot replaces it
    fake.mWrites.clear();
    // The preset brings 0.8 and 5 6 7 8; the restore puts back 0.4 and 1 2 3 4. It writes with the
    // preset source, so listeners see the restored values as part of the load.
    EXPECT_TRUE(LoadPreset(0.8f, {5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.4f);
    EXPECT_EQ(std::memcmp(fake.Get(Internal(3)).value.GetDataPointer(), "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(fake.mWrites.back().source, ActionSource::kPresetLoading);
    // Reported with the slot and the part that each descriptor names: Tempo
    // belongs to part 2, Seq to none.
    EXPECT_EQ(fake.mModified, (std::vector<std::pair<uint32_t, int32_t>>{{0u, 2}, {0u, -1}}));

    // A preset that leaves the values as they are changes nothing.
    fake.mModified.clear();
    // Stored and current values are equal here, so there is no write, no modified mark and a false
    // result.
    EXPECT_FALSE(LoadPreset(0.4f, {1, 2, 3, 4}));
    EXPECT_TRUE(fake.mModified.empty());
}

TEST_F(LockTest, StateRestoreRecordsEveryChangeButNeverRestores)
{
    fake.Change(Internal(1), 1.0f);
    // The fake's IsLoadingPreset is also true while restoring, so the lock has to tell the two
    // states apart. A value that arrives during a preset load leaves the stored one alone, but the
    // 0.7 of a state restore replaces the stored 0.3.
    fake.mRestoring = true;
    fake.Change(Internal(2), 0.7f, ActionSource::kHostState);
    fake.Change(Internal(1), 1.0f, ActionSource::kHostState); // no snapshot while restoring
    EXPECT_FLOAT_EQ(lock->GetFloatValues().at(Internal(2)), 0.7f);
    EXPECT_FALSE(lists.RestoreLockedValues());
    fake.mRestoring = false;
}

TEST_F(LockTest, ShortDataValueIsNotReadPastItsEnd)
{
    fake.Change(Internal(1), 1.0f);
    fake.ChangeData(Internal(3), {7, 7}); // shorter than the 4 stored bytes
    // The stored block keeps its four bytes: the two that arrived are at the front and the rest
    // are zero.
    EXPECT_EQ(lock->GetDataValues().at(Internal(3)), (std::vector<uint8_t>{7, 7, 0, 0}));
    // A shorter current value never equals the stored block: it is restored.
    fake.mPresetLoading = true;
    fake.ChangeData(Internal(3), {7, 7}, ActionSource::kPresetLoading);
    fake.mPresetLoading = false;
    EXPECT_TRUE(lists.RestoreLockedValues());
    // The restored value is the whole stored block, so the parameter is back at four bytes after
    // the preset left it with two.
    EXPECT_EQ(fake.Get(Internal(3)).value.GetSize(), 4u);
}

// A lock name that no parameter has and a missing lock attribute are both refused with an
// exception at creation.
TEST_F(LockTest, CreationMessages)
{
    XmlSnippet unknown(R"(<l lock="Nope"/>)");
    EXPECT_THROW(PresetParametersLock::Create(unknown.Root(), "l", &fake, *context), CException);
    XmlSnippet missing(R"(<l/>)");
    EXPECT_THROW(PresetParametersLock::Create(missing.Root(), "l", &fake, *context), CException);
}

// A list parameter with four items selects one of four files, and the chosen file fills a data
// parameter of 6 bytes, which is a mask of 48 bits. The files are written to a temporary folder
// that the context uses as its resources folder.
class DataLoaderTest : public ::testing::Test
{
protected:
    DataLoaderTest()
    {
        fake.AddDiscrete(Internal(1), "Algo", {"a", "b", "c", "d"}, 0.0f);
        fake.AddData(Internal(2), "Routing", 6);
        context = fake.MakeContext();
        context->mResourcesFolder = folder.Path() + "/";
        // A dest and src pair sets bit dest * 6 + src - 1, since src counts from 1. Here that
        // gives bits 0 and 1 for dest 0, and 6 + 5 = 11 for dest 1. The other element adds
        // nothing.
        folder.Write("a0.xml", R"(<rootnode><dest id="0"><src id="1"/><src id="2"/></dest>
                                  <dest id="1"><src id="6"/></dest><other/></rootnode>)");
        // 7 * 6 + 5 = 47, the last bit that fits into 6 bytes. The next file has 8 * 6 + 0 = 48,
        // one too far.
        folder.Write("a1.xml", R"(<rootnode><dest id="7"><src id="6"/></dest></rootnode>)");
        folder.Write("a2.xml", R"(<rootnode><dest id="8"><src id="1"/></dest></rootnode>)");
        folder.Write("a3.xml", R"(<rootnode><dest id="x1"><src id="1"/></dest></rootnode>)");
        folder.Write("bad.xml", R"(<rootnode><dest)");
    }
    // The parsed XML is gone when this returns, so the loader must have taken what it needs from
    // the nodes during Create.
    std::unique_ptr<XMLDataLoader> Make(const std::string& xml)
    {
        XmlSnippet snippet(xml);
        return XMLDataLoader::Create(snippet.Root(), "xml_data_loader", &fake, *context);
    }
    std::vector<uint8_t> Routing()
    {
        const ParamValue& v = fake.Get(Internal(2)).value;
        const auto* p = static_cast<const uint8_t*>(v.GetDataPointer());
        return std::vector<uint8_t>(p, p + v.GetSize());
    }

    TempFolder folder;
    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
};

TEST_F(DataLoaderTest, MaskOfTheSelectedItem)
{
    auto loader = Make(R"(<xml_data_loader src="Algo" dest="Routing"><child path="a0.xml"/>
        <child path="a1.xml"/><child path="a2.xml"/><child path="a3.xml"/></xml_data_loader>)");
    // The rows run in order on one loader, and each expected mask depends on the rows before it.
    // Bits are numbered from the lowest of each byte: bit 11 is 0x08 in byte 1, bit 47 is 0x80 in
    // byte 5. A load replaces the mask, so item 1 clears the bits of item 0, while a refused file
    // leaves the previous mask in place.
    struct Case
    {
        float value;
        std::size_t loads;
        std::vector<uint8_t> routing;
    } cases[] = {
        {0.0f, 1, {0x03, 0x08, 0, 0, 0, 0}}, // bits 0, 1 and 11
        {0.0f, 0, {0x03, 0x08, 0, 0, 0, 0}}, // same value: no load
        {0.3f, 1, {0, 0, 0, 0, 0, 0x80}},    // item 1: bit 47
        {0.6f, 0, {0, 0, 0, 0, 0, 0x80}},    // item 2: bit 48 lies outside the mask: nothing sent
        {1.0f, 0, {0, 0, 0, 0, 0, 0x80}},    // item 3: an id that is not a number: nothing sent
        {0.1f, 1, {0x03, 0x08, 0, 0, 0, 0}}, // another value of item 0 loads again
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::size_t before = fake.mWrites.size();
        fake.Change(Internal(1), c.value);
        // Change itself records one write, and a load adds one more for the destination.
        EXPECT_EQ(fake.mWrites.size() - before, 1 + c.loads);
        if (c.loads > 0)
        {
            EXPECT_EQ(fake.mWrites.back().source, ActionSource::kInternal);
        }
        EXPECT_EQ(Routing(), c.routing);
    }
}

TEST_F(DataLoaderTest, BrokenFileAndCreationRules)
{
    std::vector<uint8_t> mask{1};
    // The text cannot be parsed, so the result is false and the caller's mask keeps its content.
    EXPECT_FALSE(XMLDataLoader::BuildMask(folder.Path() + "/bad.xml", mask));
    EXPECT_EQ(mask, std::vector<uint8_t>{1});
    // A child whose file is missing does not count.
    EXPECT_THROW(Make(R"(<x src="Algo" dest="Routing"><child path="a0.xml"/><child path="a1.xml"/>
                          <child path="a2.xml"/><child path="nofile.xml"/></x>)"),
                 CException);
    // The parameter kinds are swapped: the source has to be a list and the destination a data
    // block.
    EXPECT_THROW(Make(R"(<x src="Routing" dest="Algo"/>)"), CException);
    EXPECT_THROW(Make(R"(<x src="Algo"/>)"), CException);
    EXPECT_THROW(Make(R"(<x src="Algo" dest="Routing"><file path="a0.xml"/></x>)"), CException);
}

TEST(ParamInfoModifierTest, EntryOfTheSourceIndex)
{
    FakeActionController fake;
    fake.AddDiscrete(Internal(1), "Mode", {"m0", "m1", "m2", "m3"});
    fake.AddFloat(Internal(2), "Amount", 0.9f);
    auto context = fake.MakeContext();
    XmlSnippet xml(R"(<param_info_modifier src="Mode" dest="Amount">
        <child name="First" unit="Hz"/>
        <child name="Second" defaultvalnorm="0.25" reset_on_change="0"/>
        <child name="Third" mapping-min="0" mapping-max="200" defaultvalmapped="100"/>
        <child name="Fourth" reset_on_change="1" defaultvalmapped="50" mapping-min="0" mapping-max="100"/>
      </param_info_modifier>)");
    auto modifier = ParamInfoModifier::Create(xml.Root(), &fake, *context);
    EXPECT_TRUE(fake.mTitles.empty()); // nothing at creation
    // Title, unit and value carry over between rows, so an attribute that an entry lacks shows as
    // the previous state. Third has a default but no reset attribute, so the value stays at 0.25.
    // Fourth resets to 50 of 0..100, which is 0.5, although its mapping attributes come after the
    // default.
    struct Case
    {
        float value;
        const char* title;
        const char* unit;
        float value_after;
    } cases[] = {{0.0f, "First", "Hz", 0.9f},
                 {1.0f / 3.0f, "Second", "Hz", 0.25f}, // "0" still resets; the unit stays
                 {2.0f / 3.0f, "Third", "Hz", 0.25f},
                 {1.0f, "Fourth", "Hz", 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        fake.Change(Internal(1), c.value);
        EXPECT_EQ(fake.mTitles[Internal(2)], c.title);
        EXPECT_EQ(fake.Get(Internal(2)).descriptor.mUnit, c.unit);
        EXPECT_FLOAT_EQ(fake.Value(Internal(2)), c.value_after);
    }
    EXPECT_FLOAT_EQ(fake.mDefaults[Internal(2)], 0.5f);
    fake.Change(Internal(1), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(fake.mDefaults[Internal(2)], 0.5f); // 100 of 0..200
}

TEST(ParamInfoModifierTest, IndexOutsideTheTableIsIgnored)
{
    FakeActionController fake;
    fake.AddDiscrete(Internal(1), "Mode", {"m0", "m1", "m2"});
    fake.AddFloat(Internal(3), "NoItems", 0.0f);
    fake.AddFloat(Internal(2), "Amount", 0.9f);
    auto context = fake.MakeContext();
    XmlSnippet shortTable(R"(<p src="Mode" dest="Amount"><child name="Only"/></p>)");
    auto modifier = ParamInfoModifier::Create(shortTable.Root(), &fake, *context);
    // The value 1.0 selects the last of three items, but the table has one entry, so nothing is
    // applied.
    EXPECT_NO_THROW(fake.Change(Internal(1), 1.0f));
    EXPECT_TRUE(fake.mTitles.empty());
    // A plain float source has no item list to take an index from. Creation still succeeds and
    // changes are ignored.
    XmlSnippet noItems(R"(<p src="NoItems" dest="Amount"><child name="Only"/></p>)");
    auto other = ParamInfoModifier::Create(noItems.Root(), &fake, *context);
    EXPECT_NO_THROW(fake.Change(Internal(3), 1.0f));
    EXPECT_TRUE(fake.mTitles.empty());
    // An entry may give its default in normalized or in mapped form, not both. A mapped default
    // also needs a mapping range in the same entry to be converted.
    XmlSnippet both(R"(<p src="Mode" dest="Amount"><child name="X" defaultvalnorm="0" defaultvalmapped="1"/></p>)");
    EXPECT_THROW(ParamInfoModifier::Create(both.Root(), &fake, *context), CException);
    XmlSnippet noMapping(R"(<p src="Mode" dest="Amount"><child name="X" defaultvalmapped="1"/></p>)");
    EXPECT_THROW(ParamInfoModifier::Create(noMapping.Root(), &fake, *context), CException);
}

TEST(EngineCacheTest, SettingsAndTransitionKinds)
{
    FakeActionController fake;
    fake.mProcessors = {{"Main", 3}, {"Fx", 4}};
    auto context = fake.MakeContext();
    // max_count is evaluated as an expression, giving 6. The two Fx elements contribute to one
    // entry, which ends up with a minimum of 1 and a maximum of 8. Main sets no limits and gets 0
    // and 4.
    XmlSnippet xml(R"(<engine_cache max_count="2 * 3" wait_for_async_load="1">
        <instrument name="Main"/><instrument name="Fx" max_count="8"/><instrument name="Fx" min_count="1"/>
      </engine_cache>)");
    auto cache = EngineCache::Create(xml.Root(), &fake, *context);
    EXPECT_EQ(cache->GetMaxCount(), 6u);
    EXPECT_EQ(cache->GetInstrumentLimits().at(3).minCount, 0u);
    EXPECT_EQ(cache->GetInstrumentLimits().at(3).maxCount, 4u);
    EXPECT_EQ(cache->GetInstrumentLimits().at(4).minCount, 1u);
    EXPECT_EQ(cache->GetInstrumentLimits().at(4).maxCount, 8u);
    EXPECT_TRUE(cache->GetWaitForAsyncLoad());
    EXPECT_EQ(cache->GetTransitionKind(), 0);

    // The kind is read only with smooth_transition on, so Auto is refused there but accepted when
    // it is off, where the result is 0. Smooth without a kind gives 3.
    struct Case
    {
        const char* attributes;
        int32_t kind; // -1: refused
    } cases[] = {{R"(transition_kind="play_both")", 0},
                 {R"(smooth_transition="1")", 3},
                 {R"(smooth_transition="1" transition_kind="switch_at_first_note")", 1},
                 {R"(smooth_transition="1" transition_kind="play_both")", 2},
                 {R"(smooth_transition="1" transition_kind="Auto")", -1},
                 {R"(smooth_transition="0" transition_kind="Auto")", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // max_count is required, so it is put in front of each case; otherwise a refusal would say
        // nothing about the transition.
        XmlSnippet e(std::string("<engine_cache max_count=\"1\" ") + c.attributes + "/>");
        if (c.kind < 0)
            EXPECT_THROW(EngineCache::Create(e.Root(), &fake, *context), CException);
        else
            EXPECT_EQ(EngineCache::Create(e.Root(), &fake, *context)->GetTransitionKind(), c.kind);
    }
    XmlSnippet unknown(R"(<engine_cache max_count="1"><instrument name="Nope"/></engine_cache>)");
    EXPECT_THROW(EngineCache::Create(unknown.Root(), &fake, *context), CException);
    XmlSnippet noMax(R"(<engine_cache/>)");
    EXPECT_THROW(EngineCache::Create(noMax.Root(), &fake, *context), CException);
}

TEST(FilePathIndexerTest, SameFolderSameIndex)
{
    FilePathIndexer indexer;
    // Starts at -2, which is neither a valid index nor the -1 of a refusal, so a result left unset
    // would be noticed.
    int32_t a = -2, b = -2, c = -2;
    EXPECT_TRUE(indexer.GetIndex("C:\\Samples\\User", a));
    EXPECT_TRUE(indexer.GetIndex("C:/Samples/User", b));
    EXPECT_TRUE(indexer.GetIndex("C:/Samples/Factory/../User", c));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(indexer.GetCount(), 1);
}

TEST(FilePathIndexerTest, FullTableAndTooLongPaths)
{
    FilePathIndexer indexer;
    int32_t index = 0;
    // A path whose normalized form exceeds 260 bytes (invalid bytes widen
    // to three each) is refused without taking a slot, at every call.
    const std::string widening = "/s/" + std::string(100, '\xFF');
    // More attempts than the 16 slots of the table, so a refusal that used up a slot would show in
    // the count below.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_FALSE(indexer.GetIndex(widening, index));
        EXPECT_EQ(index, -1);
    }
    // A slash and 259 letters make 260 bytes, which is already too long.
    EXPECT_FALSE(indexer.GetIndex("/" + std::string(259, 'a'), index));
    EXPECT_EQ(indexer.GetCount(), 0);
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_TRUE(indexer.GetIndex("/samples/" + std::to_string(i), index));
        EXPECT_EQ(index, i);
    }
    EXPECT_FALSE(indexer.GetIndex("/samples/16", index));
    EXPECT_EQ(index, -1);
    // A valid index beforehand shows that the failing call overwrites it with -1.
    index = 3;
    EXPECT_FALSE(indexer.GetIndex("/samples/0", index)); // full: even a known path fails
    EXPECT_EQ(index, -1);
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
