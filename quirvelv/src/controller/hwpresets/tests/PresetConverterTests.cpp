// The product's preset converter over the product's own parameter set:
// records built from presets and read back, header fields, content paths,
// refused formats and ".qrvdump" files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "jucekorvanelib/Preset/PresetValidator.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "hwpresets/AudioSampleRecord.h"
#include "hwpresets/QuirvelPresetHwVstConverter.h"
#include "ProductRig.h"

namespace Korvane::Quirvel {
namespace {

using JuceKorvaneLib::PresetData;
using Preset::Data;

// Each test gets a fresh host and an initialised converter. The helpers move between the three
// forms in use: a preset, a record with named fields, and the bytes the converter takes and gives.
class PresetConverterTest : public ::testing::Test
{
protected:
    // A converter whose parameter map is not bound refuses to convert, so this comes before
    // anything else.
    void SetUp() override { converter.Initialize(); }

    // Uses EXPECT and not ASSERT because gtest's fatal checks need a function returning void. The
    // size is therefore tested again before the copy, which would otherwise write past the record
    // or leave part of it unfilled.
    Data ToRecord(const PresetData& preset)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(converter.ConvertPresetFromSDKToData(preset, bytes));
        Data record;
        EXPECT_EQ(bytes.size(), Preset::kRecordSize);
        if (bytes.size() == Preset::kRecordSize)
            std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
        return record;
    }
    static std::vector<uint8_t> Bytes(const Data& record) { return {record.bytes.begin(), record.bytes.end()}; }
    // A small preset with the header fields that the tests read back. "Keys" is stored as category
    // 2.
    static PresetData Named(const std::string& name)
    {
        PresetData p;
        p.mId.mName = name;
        p.mId.mSoundDesigner = "User";
        p.mId.mType = "Keys";
        p.mParameters["Osc1_Type"] = 0.f;
        return p;
    }
    // A record holding a preset of the current format, check byte set.
    static Data StoredRecord()
    {
        Data r;
        r.bytes[Preset::kVersionOffset] = Preset::kCurrentVersion;
        r.bytes[Preset::kMarkerOffset] = Preset::kPresetMarker;
        r.bytes[Preset::kInfoWordOffset] = Preset::ComputePresetChecksum(r);
        return r;
    }
    static std::string SamplePath(const PresetData& p, const char* key)
    {
        const auto it = p.mDataParameters.find(key);
        return it == p.mDataParameters.end() ? std::string("<none>") : DeserializeAudioSample(it->second).path;
    }

    // Declared before the converter because members are built in this order: the host must exist
    // first and outlive the converter that uses it.
    Testing::ProductHost host;
    QuirvelPresetHwVstConverter converter{nullptr, host};
};

TEST_F(PresetConverterTest, EveryStoredGroupIsBound)
{
    EXPECT_TRUE(converter.IsInitialised());
    // One addend for each group, 2396 ids in all; adding a stored parameter changes this count.
    EXPECT_EQ(converter.GetParamNames().size(), 224u + 132 + 31 + 35 + 1536 + 54 + 384);
    EXPECT_EQ(converter.GetParamNames().at(0x5006), "Seq_Autom_Dest_0");
}

TEST_F(PresetConverterTest, RoundTripThroughTheProductParameters)
{
    PresetData preset = Named("Round");
    // Holds just the values that are expected back; the preset also has the type that Named sets.
    std::map<std::string, float> sent;
    std::size_t i = 0;
    for (const auto& [id, name] : converter.GetParamNames())
    {
        uint32_t local = 0;
        // Left out are ids without a name, ids the host cannot map (0 means found), and 0x10BB,
        // which reads back as off whatever was stored.
        if (name.empty() || host.RemoteToLocalId(id, local) != 0 || id == 0x10BB)
            continue;
        if ((id >= 0x5006 && id <= 0x5009) || name == "Osc1_Type")
            continue; // automation destinations and the content type: other tests
        const auto& d = host.DescriptorOf(local);
        // Only what belongs to a preset is compared; a value kept in the preference file is not
        // part of the sound.
        if (!d.HasFlag(WrapperLib::SavedInPreset) || d.HasFlag(WrapperLib::SavedInPrefFile))
            continue;
        const auto items = static_cast<int32_t>(d.GetItemList().mNames.size());
        const bool byteGroup = id >= 0x6000 && id < 0x7000;
        float x = 0.f;
        // A list value must fall exactly on an item to survive: with 4 items and a counter of 6
        // the index is 2 and x is 2/3. Longer lists use their first 256 items. Other parameters
        // get n/96, and ids from 0x6000 to 0x6FFF get n/32767 with n up to 199, so that n fits in
        // one byte.
        if (items > 1)
            x = static_cast<float>(static_cast<int32_t>(++i % static_cast<std::size_t>(std::min(items, 256)))) /
                static_cast<float>(items - 1);
        else
            x = byteGroup ? static_cast<float>(++i % 200) / 32767.f : static_cast<float>(++i % 97) / 96.f;
        preset.mParameters[name] = x;
        sent[name] = x;
    }
    // Guards the test itself: if the filters above skipped nearly everything, the comparison below
    // would pass without proving much.
    ASSERT_GT(sent.size(), 2000u);
    const Data record = ToRecord(preset);
    EXPECT_EQ(record.bytes[Preset::kInfoWordOffset], Preset::ComputePresetChecksum(record));

    PresetData back;
    ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(record), back));
    std::size_t compared = 0;
    for (const auto& [name, x] : sent)
    {
        const auto it = back.mParameters.find(name);
        ASSERT_NE(it, back.mParameters.end()) << name;
        // 1/16000 is a little more than two steps of 1/32767, which leaves room for rounding on
        // the way in and out.
        EXPECT_NEAR(it->second, x, 1.0 / 16000) << name;
        ++compared;
    }
    EXPECT_EQ(compared, sent.size());
    // Both names come back with the same value, so the two mod wheel parameters agree after a
    // load.
    EXPECT_EQ(back.mParameters.at("VST3_CtrlModWheel"), back.mParameters.at("Mod_Wheel"));
    EXPECT_EQ(back.mId.mName, "Round");
    EXPECT_EQ(back.mId.mInstrumentId, 66);
    EXPECT_EQ(back.mId.mInstrumentVersion, "5.0.0.6875");
    EXPECT_EQ(back.mId.mPack, "User");
    // The revision parameter carries the record's version byte scaled to 0..1, here 23 of 255.
    EXPECT_FLOAT_EQ(back.mParameters.at("Quirvel_Preset_Revision"), 23.f / 255.f);
}

TEST_F(PresetConverterTest, HeaderFields)
{
    PresetData p = Named("Init");
    p.mId.mPack = "A pack name longer than 21";
    p.mId.mIsFactory = true;
    const Data r = ToRecord(p);
    EXPECT_EQ(r.GetText(Preset::kNameOffset, 14), "Init");
    EXPECT_EQ(r.GetText(Preset::kAuthorOffset, 14), "User");
    EXPECT_EQ(r.Category(), 2);
    // The pack field is filled to its last byte, so 21 characters remain, while the name and
    // author fields of 14 hold at most 13.
    EXPECT_EQ(r.GetText(Preset::kPackOffset, 21), "A pack name longer th");
    EXPECT_EQ(r.Version(), 23);
    EXPECT_TRUE(r.HoldsPreset());
    EXPECT_TRUE(r.IsFactory());
    // Shifting out the nine low bits of the info word leaves the record's size in bytes.
    EXPECT_EQ(r.GetUInt32(Preset::kInfoWordOffset) >> 9, 3424u);
    EXPECT_EQ(r.bytes[37], 0xFF);

    PresetData back;
    ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
    EXPECT_EQ(back.mId.mType, "Keys");
    EXPECT_TRUE(back.mId.mIsFactory);
}

TEST_F(PresetConverterTest, NamesAndAuthorsThatDoNotFit)
{
    // "Twelve chars" plus an accented letter of two bytes makes 14 bytes. A cut at 13 would split
    // that letter, so it goes as a whole and 12 bytes remain. "Thirteen char" fits exactly and is
    // kept.
    struct Case
    {
        const char* name;
        const char* author;
        const char* storedName;
        const char* storedAuthor;
    };
    // A name is cut to the unit's 13 bytes, never inside a character.
    const Case cases[] = {{"Fourteen chars", "User", "Fourteen char", "User"},
                          {"Twelve chars\xc3\xa9", "User", "Twelve chars", "User"},
                          {"Thirteen char", "A twenty char author", "Thirteen char", "A twenty char"},
                          {"X", "Thirteen char", "X", "Thirteen char"}};
    for (const Case& c : cases)
    {
        PresetData p = Named(c.name);
        p.mId.mSoundDesigner = c.author;
        const Data r = ToRecord(p);
        EXPECT_EQ(r.GetText(Preset::kNameOffset, 14), c.storedName) << c.name;
        EXPECT_EQ(r.GetText(Preset::kAuthorOffset, 14), std::string(c.storedAuthor).substr(0, 13)) << c.author;
        PresetData back;
        ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
        // What was cut is not stored anywhere, so the preset read back has the short form.
        EXPECT_EQ(back.mId.mName, c.storedName);
        EXPECT_EQ(back.mId.mSoundDesigner, r.GetText(Preset::kAuthorOffset, 14));
    }
}

TEST_F(PresetConverterTest, AuthorAbbreviationsBothWays)
{
    // The third argument replaces the table used by default; each entry is the stored short name
    // followed by the full one.
    QuirvelPresetHwVstConverter withTable{nullptr, host, {{"J. Example", "Jordan Example-Longname"}}};
    withTable.Initialize();
    PresetData p = Named("A");
    p.mId.mSoundDesigner = "Jordan Example-Longname";
    std::vector<uint8_t> bytes;
    // Called directly because ToRecord works with the fixture's converter, which has a different
    // table.
    ASSERT_TRUE(withTable.ConvertPresetFromSDKToData(p, bytes));
    Data r;
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    EXPECT_EQ(r.GetText(Preset::kAuthorOffset, 14), "J. Example");
    PresetData back;
    ASSERT_TRUE(withTable.ConvertPresetFromDataToSDK(bytes, back));
    // Reading looks the stored text up as a short name, which brings back 23 characters from a
    // field that holds 13.
    EXPECT_EQ(back.mId.mSoundDesigner, "Jordan Example-Longname");
}

TEST_F(PresetConverterTest, TheShippedDesignerNamesComeBackWhole)
{
    const std::vector<AuthorAbbreviation>& table = AuthorAbbreviations();
    // A fixed count, so an entry cannot be added or lost unnoticed.
    ASSERT_EQ(table.size(), 11u);
    std::set<std::string> keys;
    std::set<std::string> names;
    for (const AuthorAbbreviation& entry : table)
    {
        SCOPED_TRACE(entry.fullName);
        // A longer short name would be cut on writing and would then no longer match its own entry
        // on reading.
        EXPECT_LE(entry.shortName.size(), 13u);
        if (entry.fullName.size() <= 13)
        {
            EXPECT_EQ(entry.shortName, entry.fullName);
        }
        keys.insert(entry.shortName);
        names.insert(entry.fullName);
        // through the converter the product builds by default
        PresetData p = Named("A");
        p.mId.mSoundDesigner = entry.fullName;
        const Data r = ToRecord(p);
        EXPECT_EQ(r.GetText(Preset::kAuthorOffset, 14), entry.shortName);
        PresetData back;
        ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
        EXPECT_EQ(back.mId.mSoundDesigner, entry.fullName);
        // and the preset validator knows the designer read back
        EXPECT_EQ(Korvane::JuceKorvaneLib::SoundDesignerNames().count(back.mId.mSoundDesigner), 1u);
    }
    // Two equal short names could not be told apart on reading, and two equal full names would
    // leave the choice open on writing.
    EXPECT_EQ(keys.size(), table.size());
    EXPECT_EQ(names.size(), table.size());
    // a long name of nobody in the table is cut and stays cut
    PresetData p = Named("A");
    p.mId.mSoundDesigner = "Marisol Fenwhistle Jr";
    const Data r = ToRecord(p);
    EXPECT_EQ(r.GetText(Preset::kAuthorOffset, 14), "Marisol Fenwh");
    PresetData back;
    ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
    // No entry has this text as its short name, so reading returns it as stored.
    EXPECT_EQ(back.mId.mSoundDesigner, "Marisol Fenwh");
}

TEST_F(PresetConverterTest, SequencerAutomationTurnsOnEveryModState)
{
    // The mod states lie 6 ids apart, which puts step 63 at 0x8004 + 378 = 0x817E. The first and
    // the last step stand for all 64.
    const uint32_t modState0 = 0x8004, modState63 = 0x8004 + 6 * 63;
    // The destination counts in steps of 1/48. Half a step still means no destination, and one
    // full step is the first that turns the states on. The added 1e-6 keeps float rounding from
    // landing just under that step.
    for (const auto& [destination, value, expectOn] :
         {std::tuple{"Seq_Autom_Dest_0", 0.f, false}, std::tuple{"Seq_Autom_Dest_1", 1.f / 48.f + 1e-6f, true},
          std::tuple{"Seq_Autom_Dest_Last", 0.5f, true}, std::tuple{"Seq_Autom_Dest_2", 0.5f / 48.f, false}})
    {
        PresetData p = Named("Seq");
        // Every step off in the preset (a new instance starts them on).
        for (int s = 0; s < 64; ++s)
            p.mParameters["ModState_S" + std::to_string(s)] = 0.f;
        p.mParameters[destination] = value;
        const Data r = ToRecord(p);
        EXPECT_EQ(r.GetParam(modState0) != 0, expectOn) << destination;
        EXPECT_EQ(r.GetParam(modState63) != 0, expectOn) << destination;
    }
}

TEST_F(PresetConverterTest, ContentPathFollowsTheOscillatorType)
{
    const std::string wavetable = SerializeAudioSample({"Factory/WT/Factory/Basic Saw.raw"});
    const std::string sample = SerializeAudioSample({"User/Samples/Imported/USR Kick 1.raw12b"});
    struct Case
    {
        int type;
        bool withWavetable;
        bool withSample;
        const char* field;
    };
    // Type 15 takes its path from the wavetable, 16 and 23 from the sample, and 3 from neither. A
    // missing record leaves the field empty even when the other kind is present. Folder and
    // extension are replaced by a short prefix: "Factory/WT/Factory/Basic Saw.raw" becomes
    // "fwt/Basic Saw".
    const Case cases[] = {{15, true, true, "fwt/Basic Saw"}, {15, false, true, ""},  {16, true, true, "fsp/USR Kick 1"},
                          {23, false, true, "fsp/USR Kick 1"}, {16, true, false, ""}, {3, true, true, ""}};
    for (const Case& c : cases)
    {
        PresetData p = Named("Path");
        // Aims at the middle of the type's step, so rounding cannot move it to a neighbour: 15.5 /
        // 24 is about 0.646, and times 24 that is 15.5 again.
        p.mParameters["Osc1_Type"] = (static_cast<float>(c.type) + 0.5f) / 24.f;
        if (c.withWavetable)
            p.mDataParameters[kOsc1WavetableObject] = wavetable;
        if (c.withSample)
            p.mDataParameters[kOsc1SampleObject] = sample;
        const Data r = ToRecord(p);
        EXPECT_EQ(r.GetText(Preset::kContentPathOffset, 18), c.field) << c.type;
    }

    // The path the browser is about to store the file under is used once.
    converter.SetPendingSampleRemotePath(Hardware::RemotePath(Hardware::ContentKind::Wavetable, "USR Mine"));
    PresetData p = Named("Pending");
    p.mParameters["Osc1_Type"] = 15.5f / 24.f;
    p.mDataParameters[kOsc1WavetableObject] = wavetable;
    // The pending path wins over the wavetable named in the preset.
    EXPECT_EQ(ToRecord(p).GetText(Preset::kContentPathOffset, 18), "fwt/USR Mine");
    EXPECT_FALSE(converter.GetPendingSampleRemotePath());
    // The first conversion has used the pending path up, so the same preset now gives its own
    // wavetable again.
    EXPECT_EQ(ToRecord(p).GetText(Preset::kContentPathOffset, 18), "fwt/Basic Saw");
}

TEST_F(PresetConverterTest, ContentPathReadBack)
{
    struct Case
    {
        const char* field;
        const char* key;
        const char* path;
    };
    // A leading slash is accepted. The prefix picks the key, the folder and the extension. An
    // unknown prefix is no error: the preset still loads, just without a content record.
    const Case cases[] = {{"/fwt/Basic Saw", kOsc1WavetableObject, "Factory/WT/Factory/Basic Saw.raw"},
                          {"rsp/USR Loop", kOsc1SampleObject, "User/Samples/Imported/USR Loop.raw12b"},
                          {"xyz/Thing", nullptr, nullptr},
                          // Only the item's name is used: it stays inside the mirror folder.
                          {"fwt/../../etc", kOsc1WavetableObject, "Factory/WT/Factory/etc.raw"}};
    for (const Case& c : cases)
    {
        Data r = StoredRecord();
        r.SetText(Preset::kContentPathOffset, 18, c.field);
        PresetData back;
        ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back)) << c.field;
        // A null key means that no record may appear under any of the four names, neither the
        // object keys nor the description's.
        if (c.key == nullptr)
        {
            EXPECT_EQ(SamplePath(back, kOsc1WavetableObject), "<none>") << c.field;
            EXPECT_EQ(SamplePath(back, kOsc1SampleObject), "<none>") << c.field;
            EXPECT_EQ(SamplePath(back, kOsc1WavetableParam), "<none>") << c.field;
            EXPECT_EQ(SamplePath(back, kOsc1SampleParam), "<none>") << c.field;
            continue;
        }
        EXPECT_EQ(SamplePath(back, c.key), c.path) << c.field;
        // The same record under the description's name, which a load hands to the samples manager.
        const bool wavetable = std::string(c.key) == kOsc1WavetableObject;
        EXPECT_EQ(SamplePath(back, wavetable ? kOsc1WavetableParam : kOsc1SampleParam), c.path) << c.field;
    }
}

TEST_F(PresetConverterTest, ShortDataIsRefused)
{
    WrapperLib::Testing::LogCapture log;
    PresetData p = Named("Kept");
    EXPECT_FALSE(converter.ConvertPresetFromDataToSDK({}, p));
    // One byte less than a record, the closest length that must still be refused.
    EXPECT_FALSE(converter.ConvertPresetFromDataToSDK(std::vector<uint8_t>(3423), p));
    EXPECT_TRUE(log.Contains("Data size too small for a Preset::Data (expected 3424, got 3423)")) << log.All();
    // The refusal comes before anything is written to the target.
    EXPECT_EQ(p.mId.mName, "Kept");
}

TEST_F(PresetConverterTest, RefusedFormatKeepsThePresetAndTellsTheUser)
{
    // 24 is one above the current format. 0 is refused here because the record carries the preset
    // marker; a slot without the marker and with format 0 counts as empty.
    for (const uint8_t version : {0, 16, 19, 24})
    {
        host.messages.clear();
        Data r = StoredRecord();
        r.bytes[Preset::kVersionOffset] = version;
        // A value that would show up in the preset if any of the record were applied.
        r.SetParam(0x1000, 1234);
        PresetData p = Named("Current");
        p.mParameters["Osc1_Type"] = 0.25f;
        // A full copy, so that a change to any field of the preset is noticed and not just to the
        // two set above.
        const PresetData before = p;
        const int calls = host.convertCalls;
        EXPECT_FALSE(converter.ConvertPresetFromDataToSDK(Bytes(r), p)) << int(version);
        EXPECT_TRUE(p == before) << int(version);
        // The refusal happens before the host is asked to convert anything.
        EXPECT_EQ(host.convertCalls, calls);
        // One message for each attempt; the list is cleared at the top of the loop for this count.
        ASSERT_EQ(host.messages.size(), 1u) << int(version);
        EXPECT_EQ(host.messages[0].first, "Transfer error");
    }
}

TEST_F(PresetConverterTest, OldFormatIsUpgradedAndItsRevisionKept)
{
    Data r = StoredRecord();
    // One below the current format, which is old but still readable.
    r.bytes[Preset::kVersionOffset] = 22;
    PresetData back;
    ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
    // The revision tells the format the record came in, 22, and not the 23 it was upgraded to.
    EXPECT_FLOAT_EQ(back.mParameters.at("Quirvel_Preset_Revision"), 22.f / 255.f);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PresetConverterTest, EmptySlotGivesNoParameters)
{
    // A slot of the current format without the preset marker, and a slot
    // the unit never wrote (every byte zero, the format byte too).
    for (const uint8_t version : {Preset::kCurrentVersion, uint8_t{0}})
    {
        SCOPED_TRACE(int(version));
        Data r;
        r.bytes[Preset::kVersionOffset] = version;
        // A nonzero value without the marker must be ignored, which shows that the marker and not
        // the content decides.
        if (version != 0)
            r.SetParam(0x1000, 1000);
        PresetData back;
        const int calls = host.convertCalls;
        EXPECT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
        EXPECT_TRUE(back.mParameters.empty());
        EXPECT_TRUE(back.mId.mName.empty());
        // Unlike a refused format, an empty slot still goes through the host's conversion and
        // counts as success.
        EXPECT_GT(host.convertCalls, calls);
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(PresetConverterTest, UnisonIsReadAsOff)
{
    Data r = StoredRecord();
    // The highest stored value still reads as off. The round trip leaves this id out for the same
    // reason.
    r.SetParam(0x10BB, 32767);
    PresetData back;
    ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(Bytes(r), back));
    EXPECT_EQ(back.mParameters.at("Gen_UnisonOn"), 0.f);
}

TEST_F(PresetConverterTest, PresetFormatThatCannotBeConvertedIsNotSent)
{
    // Whether or not the conversion changed the preset, it is sent.
    for (const bool changed : {false, true})
    {
        // False only says that there was nothing to change; a failure is reported by throwing.
        host.convertResult = changed;
        std::vector<uint8_t> out;
        EXPECT_TRUE(converter.ConvertPresetFromSDKToData(Named("X"), out)) << changed;
        EXPECT_EQ(out.size(), Preset::kRecordSize);
    }
    WrapperLib::Testing::LogCapture log;
    host.convertThrows = true;
    // Filled beforehand, so the test can see that a failed conversion leaves the output as it was.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_FALSE(converter.ConvertPresetFromSDKToData(Named("X"), out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(log.Contains("Cannot convert preset from SDK to HW: cannot convert preset version")) << log.All();
    PresetData back;
    // Reading also depends on the host's conversion, so it fails in the same way even though the
    // record itself is valid.
    EXPECT_FALSE(converter.ConvertPresetFromDataToSDK(Bytes(StoredRecord()), back));
}

TEST_F(PresetConverterTest, UnknownHardwareIdLeavesTheMapEmpty)
{
    Testing::ProductHost partial;
    // One id that the host cannot map is enough: the map is filled completely or not at all. The
    // log gives the id in decimal, and 0x4003 is 16387.
    partial.missingId = 0x4003;
    QuirvelPresetHwVstConverter c{nullptr, partial};
    WrapperLib::Testing::LogCapture log;
    c.Initialize();
    EXPECT_FALSE(c.IsInitialised());
    EXPECT_TRUE(c.GetParamNames().empty());
    EXPECT_TRUE(log.Contains("Parameter not found for hw param 16387")) << log.All();
    std::vector<uint8_t> out;
    // Without the map the converter refuses and adds nothing to the output.
    EXPECT_FALSE(c.ConvertPresetFromSDKToData(Named("X"), out));
    EXPECT_TRUE(out.empty());
    partial.missingId = 0;
    // Initialize may be called again after a failure, here once the host can map every id.
    c.Initialize();
    EXPECT_TRUE(c.IsInitialised());
}

TEST_F(PresetConverterTest, MetadataOnly)
{
    PresetData p = Named("Meta");
    p.mId.mType = "Pad";
    // Set so that a parameter written by mistake would show up in the part after the header.
    p.mParameters["Vcf_Cutoff"] = 1.f;
    std::vector<uint8_t> out;
    converter.ConvertMetadataFromSDKToData(p, out);
    ASSERT_EQ(out.size(), Preset::kRecordSize);
    EXPECT_TRUE(std::all_of(out.begin() + Preset::kHeaderSize, out.end(), [](uint8_t b) { return b == 0; }));
    // Without the marker this record cannot be taken for a complete preset.
    EXPECT_EQ(out[Preset::kMarkerOffset], 0);
    EXPECT_EQ(out[Preset::kCategoryOffset], 5);

    std::vector<uint8_t> header(out.begin(), out.begin() + Preset::kHeaderSize);
    PresetData target;
    converter.ConvertMetadataFromDataToSDK(header, target);
    EXPECT_TRUE(target.mId.mName.empty()) << "no marker: nothing applied";
    // With the marker set, the same header bytes are applied, and the header alone is enough for
    // that.
    header[Preset::kMarkerOffset] = Preset::kPresetMarker;
    converter.ConvertMetadataFromDataToSDK(header, target);
    EXPECT_EQ(target.mId.mName, "Meta");
    EXPECT_EQ(target.mId.mType, "Pad");
    PresetData untouched;
    // The marker is set in this copy, so its length of 127 bytes is what keeps it from being
    // applied.
    converter.ConvertMetadataFromDataToSDK(std::vector<uint8_t>(header.begin(), header.begin() + 127), untouched);
    EXPECT_TRUE(untouched.mId.mName.empty());
}

// Adds a directory for each test, so that a test can also check which files were left behind.
class DumpFileTest : public PresetConverterTest
{
protected:
    void SetUp() override
    {
        // The override hides the base version, which has to run for the converter to be
        // initialised.
        PresetConverterTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("qv_dumps_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void WriteBytes(const std::filesystem::path& file, std::size_t size)
    {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the function returns.
        std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    }
    std::filesystem::path dir;
};

TEST_F(DumpFileTest, WrittenAndReadBack)
{
    const auto file = dir / "A.qrvdump";
    WriteBytes(file, 5000); // an older, longer file is replaced whole
    const Data record = ToRecord(Named("Dump"));
    converter.WriteRawPresetFile(Bytes(record), file.wstring());
    EXPECT_EQ(std::filesystem::file_size(file), Preset::kRecordSize);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "nothing is left beside the dump";
    // The byte that is already there must survive: reading appends the record to the vector and
    // does not replace its content.
    std::vector<uint8_t> read{9};
    converter.ReadRawPresetFile(read, file.wstring());
    ASSERT_EQ(read.size(), 1 + Preset::kRecordSize);
    EXPECT_TRUE(std::equal(record.bytes.begin(), record.bytes.end(), read.begin() + 1));
}

TEST_F(DumpFileTest, RecordWithWrongCheckByteIsNotWritten)
{
    const auto file = dir / "B.qrvdump";
    Data record = ToRecord(Named("Bad"));
    // Flipping one bit is enough to make the stored check byte differ from the computed one.
    record.bytes[Preset::kInfoWordOffset] ^= 1;
    converter.WriteRawPresetFile(Bytes(record), file.wstring());
    // The check comes before any file is created, so not even an empty or partial one remains.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, "Transfer error");
    EXPECT_EQ(host.messages[0].second,
              "Raw preset export failed, please retry. If it fails again, please reboot your device.");
}

TEST_F(DumpFileTest, FilesAreReadAsOneRecordFilledUpWithZeroBytes)
{
    struct Case
    {
        std::size_t size;
        std::size_t fileBytes; // bytes of the record that come from the file
    };
    // The sizes lie around 3424: one below, equal, one above and far above. Bytes beyond the
    // record are ignored, and an empty file still gives a whole record of zero bytes.
    const Case cases[] = {{0, 0},
                          {100, 100},
                          {3423, 3423},
                          {Preset::kRecordSize, Preset::kRecordSize},
                          {3425, Preset::kRecordSize},
                          {4000, Preset::kRecordSize},
                          {std::size_t{1} << 20, Preset::kRecordSize}};
    for (const Case& c : cases)
    {
        const auto file = dir / ("size" + std::to_string(c.size) + ".qrvdump");
        WriteBytes(file, c.size);
        std::vector<uint8_t> out{7};
        converter.ReadRawPresetFile(out, file.wstring());
        std::vector<uint8_t> expected{7};
        // Built in two steps: for a file of 100 bytes the vector holds the 7, then 100 times x,
        // then 3324 zero bytes.
        expected.resize(1 + c.fileBytes, 'x');
        expected.resize(1 + Preset::kRecordSize, 0);
        EXPECT_EQ(out, expected) << c.size;
    }
    // What cannot be opened yields no block.
    for (const auto& unreadable : {dir / "missing.qrvdump", dir})
    {
        // Nothing is appended for a missing file or a directory, unlike an empty file, which gives
        // a block of zeros.
        std::vector<uint8_t> out;
        converter.ReadRawPresetFile(out, unreadable.wstring());
        EXPECT_TRUE(out.empty()) << unreadable;
    }
}

TEST_F(DumpFileTest, AShortDumpDecodesAsARecordEndingInZeroBytes)
{
    const Data record = ToRecord(Named("Short"));
    const auto full = dir / "full.qrvdump";
    const auto cut = dir / "cut.qrvdump";
    converter.WriteRawPresetFile(Bytes(record), full.wstring());
    // The first 100 bytes include the marker, the version and the name, which is enough for the
    // record to be accepted and for its name to come back.
    std::vector<uint8_t> head(record.bytes.begin(), record.bytes.begin() + 100);
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), 100);
    std::vector<uint8_t> fromCut;
    converter.ReadRawPresetFile(fromCut, cut.wstring());
    ASSERT_EQ(fromCut.size(), Preset::kRecordSize);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), fromCut.begin()));
    // The missing bytes are zeros and not leftovers from an earlier read.
    EXPECT_TRUE(std::all_of(fromCut.begin() + 100, fromCut.end(), [](uint8_t b) { return b == 0; }));
    JuceKorvaneLib::PresetData preset;
    ASSERT_TRUE(converter.ConvertPresetFromDataToSDK(fromCut, preset)) << "a short dump can be imported";
    EXPECT_EQ(preset.mId.mName, "Short");
}

} // namespace
} // namespace Korvane::Quirvel
