// The index of the files the unit's presets play: resources from presets,
// lookups by file, slot updates and the full rescan.
#include <gtest/gtest.h>

#include <vector>

#include "wrapperlib/Params/tests/LogCapture.h"
#include "hwpresets/AudioSampleRecord.h"
#include "hwpresets/PresetResourceIndex.h"

namespace Korvane::Quirvel::Hardware {
namespace {

using JuceKorvaneLib::PresetData;

// The view points into the vector itself, so tests may replace elements in place between calls but
// must not resize it while a view is in use. GetPreset throws std::out_of_range for a slot beyond
// the end.
class VectorBank : public IPresetBank
{
public:
    explicit VectorBank(std::size_t count) : presets(count) {}
    View GetPresets() const override { return {presets.size(), presets.data()}; }
    const PresetData& GetPreset(uint16_t slot) const override { return presets.at(slot); }
    std::vector<PresetData> presets;
};

// Without a key the preset gets no sample record at all; with a key and an empty path it gets a
// record that holds an empty path. The index treats the two differently.
PresetData Preset(const std::string& name, const char* key = nullptr, const std::string& path = {})
{
    PresetData p;
    p.mId.mName = name;
    if (key != nullptr)
        p.mDataParameters[key] = SerializeAudioSample({path});
    return p;
}

// Keeps the order in which the index calls back, so the comparisons below also check that matches
// come in slot order.
std::vector<std::string> NamesUsing(const PresetResourceIndex& index, const RemotePath& path)
{
    std::vector<std::string> names;
    index.ForEachPresetUsing(path, [&](const PresetResourceIndex::Record& r) { names.push_back(r.name); });
    return names;
}

TEST(PresetResourceIndex, ResourceOfAPreset)
{
    struct Case
    {
        const char* key;
        std::string path;
        const char* resource; // null: none
        bool factory;
    };
    // Folder and extension are dropped and the name is cut to 13 characters, hence "Very long
    // sam". In these cases a name that starts with "USR" is not a factory file. An empty path
    // still gives a resource, the bare "fwt" folder, unlike the first case without a record.
    const Case cases[] = {{nullptr, "", nullptr, false},
                          {kOsc1WavetableObject, "USR Organ 12.wav", "fwt/USR Organ 12", false},
                          {kOsc1SampleObject, "C:/Samples/Very long sample name.wav", "fsp/Very long sam", true},
                          {kOsc1WavetableObject, "", "fwt", true}};
    for (const Case& c : cases)
    {
        const auto resource = PresetResourceIndex::GetPresetResource(Preset("p", c.key, c.path));
        if (c.resource == nullptr)
        {
            EXPECT_FALSE(resource) << c.path;
            continue;
        }
        ASSERT_TRUE(resource) << c.path;
        EXPECT_EQ(resource->ToString(), c.resource);
        EXPECT_EQ(resource->IsFactory(), c.factory) << c.path;
    }
    // An unreadable record counts as an empty path; the wavetable wins over the sample.
    PresetData both = Preset("both", kOsc1SampleObject, "Kick.wav");
    both.mDataParameters[kOsc1WavetableObject] = SerializeAudioSample({"Pad.raw"});
    EXPECT_EQ(PresetResourceIndex::GetPresetResource(both)->ToString(), "fwt/Pad");
    // An unreadable wavetable record still wins: the result is the bare folder and not "fsp/Kick"
    // from the readable sample.
    both.mDataParameters[kOsc1WavetableObject] = "garbage";
    EXPECT_EQ(PresetResourceIndex::GetPresetResource(both)->ToString(), "fwt");
}

TEST(PresetResourceIndex, PresetsUsingAFile)
{
    // Slots 0 and 5 keep their default presets, which use no file but still count as records.
    VectorBank bank(6);
    bank.presets[1] = Preset("Pad A", kOsc1WavetableObject, "User/WT/Imported/USR Pad.raw");
    // Another folder, but the same kind and name, so this preset matches the same file as slot 1.
    bank.presets[4] = Preset("Pad B", kOsc1WavetableObject, "Elsewhere/USR Pad.raw");
    bank.presets[2] = Preset("Kick", kOsc1SampleObject, "USR Pad.wav"); // same name, other kind
    bank.presets[3] = Preset("Lead", kOsc1WavetableObject, "USR Lead.raw");
    PresetResourceIndex index(bank);
    index.Rescan();
    EXPECT_EQ(index.GetRecordCount(), 6u);
    const RemotePath pad(ContentKind::Wavetable, "USR Pad");
    EXPECT_EQ(NamesUsing(index, pad), (std::vector<std::string>{"Pad A", "Pad B"}));
    EXPECT_EQ(NamesUsing(index, RemotePath(ContentKind::Sample, "USR Pad")), std::vector<std::string>{"Kick"});
    EXPECT_TRUE(NamesUsing(index, RemotePath(ContentKind::Wavetable, "USR Other")).empty());

    // A slot that stops using its file moves; the count stays.
    bank.presets[4] = Preset("Pad B now plain");
    bank.presets[2] = Preset("Kick now pad", kOsc1WavetableObject, "USR Pad.raw");
    // Slot 999 lies outside the bank and must be skipped before the preset is fetched, because the
    // bank would throw.
    index.UpdatePresets({2, 4, 999});
    EXPECT_EQ(index.GetRecordCount(), 6u);
    // "Kick now pad" comes second because it sits in slot 2, not because it was updated last.
    EXPECT_EQ(NamesUsing(index, pad), (std::vector<std::string>{"Pad A", "Kick now pad"}));
    ASSERT_TRUE(index.FindRecord(4));
    // The record of slot 4 stays and only loses its resource; a slot outside the bank has no
    // record at all.
    EXPECT_FALSE(index.FindRecord(4)->resource);
    EXPECT_EQ(index.FindRecord(4)->name, "Pad B now plain");
    EXPECT_FALSE(index.FindRecord(6));
}

TEST(PresetResourceIndex, RescanOfTheWholeBankIsLogged)
{
    WrapperLib::Testing::LogCapture log;
    // The level must be lowered to debug before the scans, or the lines checked below might not be
    // written. The logger is shared, so the level is set again right after them.
    CLog::GetInstance().SetCategoryLevel("controller", kLogDebug);
    VectorBank bank(512);
    // The last slot is used so that a scan ending one slot early would be noticed.
    bank.presets[511] = Preset("Last", kOsc1SampleObject, "User/Samples/Imported/USR Loop.raw12b");
    PresetResourceIndex index(bank);
    index.Rescan();
    index.Rescan(); // replaces, never adds
    CLog::GetInstance().SetCategoryLevel("controller", kLogWarning);
    // Two scans of 512 slots must not add up to 1024 records, while the summary line appears once
    // per scan.
    EXPECT_EQ(index.GetRecordCount(), 512u);
    EXPECT_EQ(log.Count("Found 512 records"), 2) << log.All();
    EXPECT_TRUE(log.Contains("ID: 0, resource: <none>"));
    EXPECT_TRUE(log.Contains("ID: 511, resource: fsp/USR Loop"));
    EXPECT_TRUE(log.Contains("Resource: <No resource>"));
    EXPECT_EQ(NamesUsing(index, RemotePath(ContentKind::Sample, "USR Loop")), std::vector<std::string>{"Last"});
}

} // namespace
} // namespace Korvane::Quirvel::Hardware
