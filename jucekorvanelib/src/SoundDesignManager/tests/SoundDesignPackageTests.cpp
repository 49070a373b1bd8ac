// The in-app package of a small pack, the bank imports with their sample
// check, and the comment import, over the preset library in a temporary
// folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignExports.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// Every file below `folder`, relative, '/' separators.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    // Collecting into a set makes the comparison independent of the order in which the iterator
    // walks the folder. Folders themselves are not recorded, so an empty one goes unnoticed, and a
    // folder that doesn't exist makes the iterator throw instead of giving an empty set.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(folder).generic_string());
    // The paths are cut textually from the folder's own spelling and use '/', so the same expected
    // set can be held against the names stored in a zip, as the package test does.
    return files;
}

// The names of the files in an archive, in the form FilesBelow gives for a folder. Entries whose
// name ends in '/' stand for folders and are left out, because FilesBelow doesn't list folders
// either and the two sets have to be comparable.
std::set<std::string> ZipEntries(const fs::path& zip)
{
    juce::ZipFile file{juce::File(zip.string())};
    std::set<std::string> entries;
    for (int i = 0; i < file.getNumEntries(); ++i)
        if (!file.getEntry(i)->filename.endsWithChar('/'))
            entries.insert(file.getEntry(i)->filename.toStdString());
    return entries;
}

// The one package folder of a run under the pack's base folder.
fs::path PackageFolder(const fs::path& base)
{
    // The archive lies beside the package folder under the same base, so the search takes
    // directories and passes over the zip file. A vector is kept rather than the first hit so that
    // a second run in the same base shows up as a count of two.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(base))
        if (entry.is_directory())
            folders.push_back(entry.path());
    // This has to be EXPECT, as gtest's ASSERT macros can't be used in a function that returns a
    // value. With no folder found an empty path comes back, which the callers that use
    // ASSERT_FALSE(package.empty()) turn into a stop.
    EXPECT_EQ(folders.size(), 1u);
    return folders.empty() ? fs::path() : folders.front();
}

// A controller for instrument 66 with "My Pack" selected, exporting into a temporary folder. SetUp
// replaces the manager's file collection with a callback that decides from the preset's name which
// sample it uses, so a test controls the samples of a package by naming its presets "Lost Pad",
// "Host Pad" or anything else.
struct PackageFixture : ::testing::Test
{
    void SetUp() override
    {
        // The bank file expected in the package, "My Pack.qvbank", carries the first of these two
        // extensions.
        library.Manager().FindPresetBrowserController()->SetImportExtensions("qvbank", "qvbackup");
        controller = std::make_unique<SoundDesignerModeController>(&library.Manager(), 66);
        controller->SetExportFolder(out.Path().string());
        controller->mSelectedPack = "My Pack";
        // Two files of the same name and content are made in different folders. The "sources" one
        // lies in a folder that names no product, the other in a folder named like instrument 66,
        // so a test can tell whether the source folder or the preset decides where a sample goes.
        fs::create_directories(out / "sources");
        std::ofstream(out / "sources" / "air.wav") << "RIFF air";
        fs::create_directories(out / "Quirvel V");
        std::ofstream(out / "Quirvel V" / "air.wav") << "RIFF air";
        // Each preset uses one sample; the host preset's sample lies in the
        // folder named after this instrument, so it goes with its samples.
        library.Manager().collectFiles = [this](PresetData& preset, std::vector<FileToExport>& files) {
            // The file lost.wav is not created by the fixture: a preset named "Lost Pad" therefore
            // points at a sample that is missing on disk, which the problem cases use. Host Pad's
            // path is replaced after the general choice has been made.
            FileToExport file;
            file.mDiskPath = out / "sources" / (preset.mId.mName == "Lost Pad" ? "lost.wav" : "air.wav");
            if (preset.mId.mName == "Host Pad")
                file.mDiskPath = out / "Quirvel V" / "air.wav";
            files.push_back(file);
        };
    }
    // The controller holds a pointer to this library's manager. Members are destroyed in reverse
    // order, so the library has to be declared before the controller to outlive it.
    PresetLibrary library;
    PresetTest::TempDir out;
    std::unique_ptr<SoundDesignerModeController> controller;
};

// Exports one ordinary preset and one host preset, then compares the package folder, its zip, the
// dataset, the generated text and finally the bank archive read back through Import.
TEST_F(PackageFixture, PackageOfASmallPack)
{
    // Warm Lead is added first, yet the dataset and the text list below have Host Pad first, so
    // the order checked there is not the order of adding.
    library.Add({.name = "Warm Lead"});
    // The host preset carries instrument 60 itself and has one child of instrument 66. The child's
    // id is copied after the 60 has been set and then changed, so name and pack stay the same in
    // both and the instrument is the one difference between them.
    AddEdited(library, {.name = "Host Pad"}, [](PresetData& p) {
        p.mId.mInstrumentId = 60;
        PresetDataId part = p.mId;
        part.mInstrumentId = 66;
        p.mChildren = {part};
    });
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportToInApp(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Successfully exported My Pack to InApp")));
    EXPECT_DOUBLE_EQ(controller->mProgress.load(), 1.0);

    const fs::path package = PackageFolder(out / "My Pack_InApp");
    ASSERT_FALSE(package.empty());
    // YYYYMMDD_HHhMM
    EXPECT_EQ(package.filename().string().size(), 14u);
    // Eight date digits fill positions 0 to 7, so the underscore is at 8. Two hour digits follow
    // at 9 and 10, the 'h' is at 11 and the minutes at 12 and 13, which makes the 14 characters
    // checked above.
    EXPECT_EQ(package.filename().string()[8], '_');
    EXPECT_EQ(package.filename().string()[11], 'h');
    const std::string own = GetProductRow(66).slug;
    const std::string host = GetProductRow(60).slug;
    // The preset files are split by instrument, the host one going below the slug of 60. There is
    // one sample entry for two presets: both samples are called air.wav, and Host Pad's goes to
    // this instrument because of the folder it lies in. No samples folder for the host may appear.
    const std::set<std::string> expected = {
        "presets/" + own + "/Warm Lead",
        "presets/" + host + "/Host Pad",
        "samples/" + own + "/air.wav",
        "My Pack.qvbank",
        "recommendation/dataset_mfcc.json",
        "recommendation/My Pack_GENERATED.txt",
    };
    EXPECT_EQ(FilesBelow(package), expected);
    // The zip's name is the folder's name with ".zip" appended, and its entries start inside the
    // package folder, without the dated folder name in front.
    EXPECT_EQ(ZipEntries(package.string() + ".zip"), expected);

    // Both recommendation files put the host preset under "Quirvel V", the product of the
    // controller's instrument, although its preset file went to the host's folder.
    const nlohmann::json dataset = nlohmann::json::parse(ReadText(package / "recommendation/dataset_mfcc.json"));
    ASSERT_EQ(dataset.size(), 2u);
    EXPECT_EQ(dataset[0]["name"], "Host Pad");
    EXPECT_EQ(dataset[1]["bank"], "My Pack");
    EXPECT_EQ(dataset[1]["path"], GetProductDisplayName(66, true) + "/Factory/My Pack/Warm Lead");
    EXPECT_TRUE(dataset[1]["mfcc"].is_array());
    EXPECT_EQ(ReadText(package / "recommendation/My Pack_GENERATED.txt"),
              "My Pack/Host Pad - Quirvel V - Path : Quirvel V/Factory/My Pack/Host Pad\n"
              "My Pack/Warm Lead - Quirvel V - Path : Quirvel V/Factory/My Pack/Warm Lead\n");

    // The archive carries the host preset as a preset of this instrument.
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    // The callback empties the list of files handed to it, so this import is about the presets and
    // leaves their samples aside.
    const auto noFiles = [](PresetData&, std::vector<FileToImport>& files) { files.clear(); };
    ASSERT_TRUE(Import(package / "My Pack.qvbank", imported, failed, noFiles, {}, out / "images"));
    ASSERT_EQ(imported.size(), 2u);
    for (const PresetData& preset : imported)
        EXPECT_EQ(preset.mId.mInstrumentId, 66) << preset.mId.mName;
}

// The preset manager names each sample with the samples folder it lies in;
// samples below a product's samples folder go with that product, even when
// they sit in sub-folders and the preset is a host preset.
TEST_F(PackageFixture, SamplesGoWithTheProductOfTheirSamplesFolder)
{
    // The sample lies two folders below the product folder, which is what gets named as its
    // samples folder. The expected entry is samples/<own slug>/deep.wav, so "Factory/Deep" is
    // dropped and the file name alone is kept.
    const fs::path productFolder = out / "Quirvel V";
    fs::create_directories(productFolder / "Factory" / "Deep");
    std::ofstream(productFolder / "Factory" / "Deep" / "deep.wav") << "RIFF deep";
    fs::create_directories(out / "elsewhere" / "Deep");
    std::ofstream(out / "elsewhere" / "Deep" / "loose.wav") << "RIFF loose";
    // Replaces the callback from SetUp. It captures locals of this test by reference, so it must
    // not run after the test body has ended. The export below finishes inside RunReported, while
    // they are still alive.
    library.Manager().collectFiles = [&](PresetData& preset, std::vector<FileToExport>& files) {
        FileToExport file;
        if (preset.mId.mName == "Host Pad")
        {
            file.mDiskPath = productFolder / "Factory" / "Deep" / "deep.wav";
            // Named with a closing separator, as a folder may be.
            file.mOtherPath = productFolder.string() + "/";
        }
        else
        {
            file.mDiskPath = out / "elsewhere" / "Deep" / "loose.wav";
            file.mOtherPath = out / "elsewhere";
        }
        files.push_back(file);
    };
    AddEdited(library, {.name = "Host Pad"}, [](PresetData& p) {
        p.mId.mInstrumentId = 60;
        PresetDataId part = p.mId;
        part.mInstrumentId = 66;
        p.mChildren = {part};
    });
    library.Add({.name = "Warm Lead"});
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportToInApp(); }));
    const fs::path package = PackageFolder(out / "My Pack_InApp");
    ASSERT_FALSE(package.empty());
    const std::string own = GetProductRow(66).slug;
    std::set<std::string> samples;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test. The presets and recommendation files are dropped and the comparison is about
    // samples alone.
    for (const std::string& file : FilesBelow(package))
        if (file.rfind("samples/", 0) == 0)
            samples.insert(file);
    // The host preset's sample: by its samples folder, this instrument's; the
    // other one's folder names no product: the preset's own instrument.
    EXPECT_EQ(samples, (std::set<std::string>{"samples/" + own + "/deep.wav", "samples/" + own + "/loose.wav"}));
}

// Three ways a package can go wrong, told apart by message, archive and invalid list. An
// unreadable preset or an empty pack still gives a zip and a list, whereas a missing sample gives
// neither. The status is 0 in all three, and the package folder exists each time.
TEST_F(PackageFixture, ProblemsOfAPackage)
{
    struct Case
    {
        const char* what;
        std::function<void(PresetLibrary&)> fill;
        int status;
        // Left empty for the missing sample, because that message holds a path in the fixture's
        // temporary folder and is put together in the loop.
        std::string message;
        bool zipped;
        std::string invalidList;  // empty: no _CONVERSION_INVALID.txt
    };
    const std::vector<Case> cases = {
        {"an unreadable preset",
         [](PresetLibrary& l) {
             l.Add({.name = "Warm Lead"});
             l.AddUnreadable("Broken Keys", "My Pack");
         },
         0, "Error My Pack : Check _CONVERSION_INVALID.txt", true, "44;Invalid Preset Data for file"},
        {"a missing sample",
         [](PresetLibrary& l) {
             l.Add({.name = "Warm Lead"});
             l.Add({.name = "Lost Pad"});
         },
         0, "", false, ""},
        {"an empty pack: no bank archive", [](PresetLibrary&) {}, 0, "Error My Pack : Check _CONVERSION_INVALID.txt",
         true, "Bank archive"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs its own library and export folder: presets of an earlier case would
        // otherwise be packed again, and PackageFolder expects a single package under the base.
        PresetLibrary fresh;
        fresh.Manager().FindPresetBrowserController()->SetImportExtensions("qvbank", "qvbackup");
        // The copied callback still reads from the fixture's folders, not from this case's target.
        // That is why the path of the missing sample below is built from `out`.
        fresh.Manager().collectFiles = library.Manager().collectFiles;
        PresetTest::TempDir target;
        fs::create_directories(target / "sources");
        SoundDesignerModeController run(&fresh.Manager(), 66);
        run.SetExportFolder(target.Path().string());
        run.mSelectedPack = "My Pack";
        c.fill(fresh);
        ASSERT_TRUE(RunReported(run, [&run] { run.ExportToInApp(); }));
        const std::string message =
            c.message.empty() ? "Error ! The sample " + (out / "sources" / "lost.wav").generic_string() + " doesn't exist"
                              : c.message;
        EXPECT_EQ(run.GetMessage(), std::make_pair(c.status, message));
        const fs::path package = PackageFolder(target / "My Pack_InApp");
        EXPECT_EQ(fs::exists(package.string() + ".zip"), c.zipped);
        EXPECT_EQ(fs::exists(package / kConversionInvalidFile), !c.invalidList.empty());
        if (!c.invalidList.empty())
        {
            // The text is searched for, not compared as a whole, since other parts of the list are
            // not fixed here. The added ';' makes sure the expected text ends a field: "Bank
            // archive" has to be found as "Bank archive;".
            EXPECT_NE(ReadText(package / kConversionInvalidFile).find(c.invalidList + ";"), std::string::npos)
                << ReadText(package / kConversionInvalidFile);
        }
    }
}

// The preset itself exports without trouble. The issue put into mErrors beforehand is enough to
// turn the result to status 0 and to write the invalid list, but it doesn't keep the zip from
// being made.
TEST_F(PackageFixture, IssuesOfAnEarlierValidationNameTheInvalidList)
{
    library.Add({.name = "Warm Lead"});
    controller->mErrors.AddPlainIssue(kIssueNoComment, "Warm Lead has no comment");
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportToInApp(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(0, std::string("Error My Pack : Check _CONVERSION_INVALID.txt")));
    const fs::path package = PackageFolder(out / "My Pack_InApp");
    EXPECT_TRUE(fs::exists(package.string() + ".zip"));
    EXPECT_NE(ReadText(package / kConversionInvalidFile).find("Warm Lead has no comment"), std::string::npos);
}

// ------------------------------------------------------------ imports

// A bank file of the given presets.
fs::path WriteBank(const fs::path& folder, std::vector<PresetData> presets)
{
    // The name is fixed, so calls with the same folder use the same path and a test that needs two
    // banks has to import the first before it writes the second.
    const fs::path bank = folder / "bank.qvbank";
    const ExportResult result = Export(bank, presets, {}, folder / "images");
    EXPECT_TRUE(result.mSuccess) << result.mMessage;
    return bank;
}

// A preset that differs on purpose from what the imports should produce: its pack is "Outside",
// and it has a type, a subtype and a characteristic. An import that merely copied the id would be
// caught by the checks on pack, type and the emptied fields.
PresetData MakePreset(const std::string& name, std::map<std::string, std::string> data = {})
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = "Outside";
    preset.mId.mInstrumentId = 66;
    preset.mId.mType = "Lead";
    preset.mId.mSubtype = "Solo Lead";
    preset.mId.mCharacteristics = {{"Styles", {"Warm"}}};
    preset.mParameters["Cutoff"] = 0.5f;
    preset.mDataParameters = std::move(data);
    return preset;
}

// The default import takes a bank with exactly one preset and rewrites its identity. The bank of
// two is refused first, then the single preset is imported, and the file read afterwards is the
// result of that second case.
TEST_F(PackageFixture, DefaultBankImports)
{
    // The first "Factory" is the folder of factory presets and the second is the pack's name,
    // which agrees with the mPack checked below. The file is called Default whatever the preset's
    // name was in the bank.
    const fs::path target =
        fs::path(GetPresetsRootFolder()) / GetProductDisplayName(66, true) / "Factory" / "Factory" / "Default";
    struct Case
    {
        std::vector<std::string> names;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"Pad One", "Pad Two"}, 0, "Should have only one preset"},
        {{"Pad One"}, 1, "Successfully imported as Default preset"},
    };
    for (const Case& c : cases)
    {
        std::vector<PresetData> presets;
        for (const std::string& name : c.names)
            presets.push_back(MakePreset(name));
        controller->mImportFilePath = WriteBank(out.Path(), presets).string();
        ASSERT_TRUE(RunReported(*controller, [this] { controller->ImportAsDefault(); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(c.status, c.message));
    }
    PresetData written;
    ASSERT_TRUE(PresetData::ReadPresetFile(target, written, 0));
    EXPECT_EQ(written.mId.mName, "Default");
    EXPECT_EQ(written.mId.mPack, "Factory");
    EXPECT_EQ(written.mId.mType, "Template");
    EXPECT_EQ(written.mId.mSubtype, "");
    EXPECT_TRUE(written.mId.mCharacteristics.empty());
    EXPECT_TRUE(written.mId.mIsFactory);

    controller->mImportFilePath = (out / "missing.qvbank").string();
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ImportAsDefault(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(0, std::string("Error when trying to open file")));
}

// An install beside a fake module: the sample list, the factory and the
// working samples folders.
struct SampleFolders
{
    explicit SampleFolders(const fs::path& root)
    {
        module = (root / "a" / "b" / "c" / "module.so").string();
        const fs::path list = root / "jucekorvanelib/data/resources/samples/SamplesParameters.xml";
        fs::create_directories(list.parent_path());
        // The stream is a temporary that is closed at the end of this statement, so the list is
        // complete on disk before the check reads it. Preview is marked as a preview slot and Osc
        // is not, which separates the first case of the sample check from the rest.
        std::ofstream(list) << "<rootnode><samplesmanager value=\"Quirvel\">"
                               "<sample param=\"Preview\" preview=\"1\"/><sample param=\"Osc\"/>"
                               "</samplesmanager></rootnode>";
        factory = root / GetProductRow(66).key / "data" / "sample" / GetProductDisplayName(66, true);
        // The working folder is named here but not made. Put creates the parents of a file when a
        // test wants a working copy to exist.
        working = root / "working" / GetProductDisplayName(66, true);
        fs::create_directories(factory);
    }
    static void Put(const fs::path& file, const std::string& content)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << content;
    }
    std::string module;
    fs::path factory;
    fs::path working;
};

// The text form in which a preset keeps a sample among its data parameters, for use as a value in
// MakePreset. The check reads the same form back, so references are compared after deserialising
// and not as raw text.
std::string SampleData(const std::string& path)
{
    ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    sample.mKind = 3;
    return ISamplesManager::SerializeAudioSample(sample);
}

// Runs the sample check on one preset per case. References starting with Factory or Korvane are
// reported as factory samples, those starting with Mine as user samples, and references that lead
// out of the samples folders are refused with the preset left unchanged.
TEST_F(PackageFixture, SampleCheckOfImportedPresets)
{
    SampleFolders folders(out.Path());
    controller->mModulePath = folders.module;
    controller->mWorkingSamplesFolder = folders.working.string();
    // Each file prepares one outcome: here.wav is in the factory folder alone, me.wav in the
    // working folder alone, same.wav in both with equal content, other.wav in both with 4 against
    // 14 bytes, and gone.wav in the factory folder alone, under another sub-folder than the preset
    // names.
    SampleFolders::Put(folders.factory / "Factory/In/here.wav", "x");
    SampleFolders::Put(folders.working / "Factory/Copy/me.wav", "copy");
    SampleFolders::Put(folders.factory / "User/Deep/same.wav", "same");
    SampleFolders::Put(folders.working / "Mine/same.wav", "same");
    SampleFolders::Put(folders.factory / "User/Deep/other.wav", "size");
    SampleFolders::Put(folders.working / "Mine/other.wav", "different size");
    SampleFolders::Put(folders.factory / "User/Deep/gone.wav", "gone");

    struct Case
    {
        const char* what;
        std::string parameter;
        std::string ref;
        bool modified;
        std::string newRef;  // the reference afterwards
        std::string report;
    };
    // User samples are matched by file name: Mine/same.wav becomes User/Deep/same.wav. A working
    // file of another size keeps its reference and is reported. When the working file is missing
    // but the factory has the name, both happen: the reference is changed and a line is reported,
    // as for gone.wav.
    const std::vector<Case> cases = {
        {"preview slot emptied", "Preview", "Factory/In/here.wav", true, "", ""},
        {"factory sample in place", "Osc", "Factory/In/here.wav", false, "Factory/In/here.wav", ""},
        {"factory sample copied", "Osc", "Factory/Copy/me.wav", false, "Factory/Copy/me.wav", ""},
        {"factory sample missing", "Osc", "Korvane/None/no.wav", false, "Korvane/None/no.wav",
         "Missing Factory Sample : " + (folders.working / "Korvane/None/no.wav").string() +
             " not existing for preset P\n"},
        {"user sample not in factory", "Osc", "Mine/nowhere.wav", false, "Mine/nowhere.wav",
         "User Sample in preset : P not found in Factory : Mine/nowhere.wav\n"},
        {"user sample relinked", "Osc", "Mine/same.wav", true, "User/Deep/same.wav", ""},
        {"user sample of another size", "Osc", "Mine/other.wav", false, "Mine/other.wav",
         "Sample Mine/other.wav found but file not corresponding to the one in Factory for preset P\n"},
        {"user sample only in factory", "Osc", "Mine/gone.wav", true, "User/Deep/gone.wav",
         "Fail to find non Factory sample : " + (folders.working / "Mine/gone.wav").string() + " for preset P\n"},
        {"climbing out", "Osc", "../../escape.wav", false, "../../escape.wav",
         "Refused sample reference : ../../escape.wav for preset P\n"},
        {"climbing out of a factory folder", "Osc", "Factory/../../../escape/x.wav", false,
         "Factory/../../../escape/x.wav", "Refused sample reference : Factory/../../../escape/x.wav for preset P\n"},
        {"absolute", "Osc", (out / "abs" / "x.wav").string(), false, (out / "abs" / "x.wav").string(),
         "Refused sample reference : " + (out / "abs" / "x.wav").string() + " for preset P\n"},
        {"drive letter", "Osc", "C:/Samples/x.wav", false, "C:/Samples/x.wav",
         "Refused sample reference : C:/Samples/x.wav for preset P\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetData preset = MakePreset("P", {{c.parameter, SampleData(c.ref)}});
        // Starts as true so that the cases expecting false prove that the check sets the flag
        // itself and doesn't leave the caller's value standing.
        bool modified = true;
        EXPECT_EQ(controller->CheckPresetSamples(preset, modified), c.report);
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(ISamplesManager::DeserializeAudioSample(preset.mDataParameters[c.parameter]).GetPath(), c.newRef);
    }
    // Proves that the case "factory sample copied" really brought the working file into the
    // factory folder, and that no later case changed it.
    EXPECT_EQ(ReadText(folders.factory / "Factory/Copy/me.wav"), "copy");
    // These are the places the refused references would reach from the working folder. From
    // working/Quirvel V, "../../escape.wav" ends at escape.wav in the root, and
    // "Factory/../../../escape/x.wav" ends in the folder escape there.
    EXPECT_FALSE(fs::exists(out / "escape.wav"));
    EXPECT_FALSE(fs::exists(out / "escape"));
    EXPECT_FALSE(fs::exists(out / "abs"));

    // A preset of an instrument without a sample list is not looked at.
    PresetData other = MakePreset("P", {{"Osc", SampleData("../x.wav")}});
    // With instrument 66 the reference "../x.wav" would lead out of the folder and be reported.
    // Here the report stays empty and the flag is set to false, which shows that the instrument is
    // looked at before the references.
    other.mId.mInstrumentId = 2;
    bool modified = true;
    EXPECT_EQ(controller->CheckPresetSamples(other, modified), "");
    EXPECT_FALSE(modified);
}

TEST_F(PackageFixture, TheWorkingSamplesAreReadBesideTheResourcesFolderWhichTheCheckNeverMakes)
{
    SampleFolders folders(out.Path());
    controller->mModulePath = folders.module;
    // With no working folder set, the check derives one from the resources folder: for
    // install/resources/ it is install/sample/Quirvel V, a sibling of the resources. The path ends
    // in a separator, which must not shift the result by one level.
    controller->mWorkingSamplesFolder.clear();
    const fs::path sampleRoot = out / "install" / "sample";
    const fs::path working = sampleRoot / GetProductDisplayName(66, true);

    // No working copy yet: reported as missing there, and nothing is made.
    controller->mResourcesFolder = (out / "install" / "resources").string() + "/";
    PresetData missing = MakePreset("P", {{"Osc", SampleData("Factory/Copy/me.wav")}});
    bool modified = true;
    EXPECT_EQ(controller->CheckPresetSamples(missing, modified),
              "Missing Factory Sample : " + (working / "Factory/Copy/me.wav").string() + " not existing for preset P\n");
    // Looks at the parent of the product's folder, so even a half-made path left behind by the
    // lookup would be noticed.
    EXPECT_FALSE(fs::exists(sampleRoot));

    // The working copy is taken from there into the factory folder.
    SampleFolders::Put(working / "Factory/Copy/me.wav", "copy");
    PresetData present = MakePreset("P", {{"Osc", SampleData("Factory/Copy/me.wav")}});
    EXPECT_EQ(controller->CheckPresetSamples(present, modified), "");
    EXPECT_EQ(ReadText(folders.factory / "Factory/Copy/me.wav"), "copy");
}

// A factory import writes the preset even when its samples are not in order: status 2 reports the
// samples, and the preset file is still expected in the named bank, marked as factory and with the
// bank's name as its pack.
TEST_F(PackageFixture, FactoryBankImport)
{
    SampleFolders folders(out.Path());
    controller->mModulePath = folders.module;
    controller->mWorkingSamplesFolder = folders.working.string();
    SampleFolders::Put(folders.factory / "Factory/In/here.wav", "x");
    const fs::path root = fs::path(GetPresetsRootFolder()) / GetProductDisplayName(66, true) / "Factory" / "Shipped";
    struct Case
    {
        const char* what;
        std::string ref;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"clean", "Factory/In/here.wav", 1, "Successfully imported as Factory"},
        {"missing sample", "Factory/Not/there.wav", 2, "Samples not found in imported presets, please check the logs"},
        {"hostile reference", "../../../../outside/x.wav", 2,
         "Samples not found in imported presets, please check the logs"},
    };
    // The cases import the same preset name into the same bank, so the second and third meet a
    // preset file that is already there and must still come through.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        controller->mImportFilePath =
            WriteBank(out.Path(), {MakePreset("Bright Keys", {{"Osc", SampleData(c.ref)}})}).string();
        controller->mImportFactoryBank = "Shipped";
        ASSERT_TRUE(RunReported(*controller, [this] { controller->ImportAsFactory(); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(c.status, c.message));
        PresetData written;
        ASSERT_TRUE(PresetData::ReadPresetFile(root / "Bright Keys", written, 0));
        EXPECT_TRUE(written.mId.mIsFactory);
        EXPECT_EQ(written.mId.mPack, "Shipped");
    }
    // Four steps up from the factory samples folder is the root of the temporary folder, so the
    // third reference would have ended in outside/x.wav there.
    EXPECT_FALSE(fs::exists(out / "outside"));

    // A bank name that is no folder name is refused before anything is read.
    controller->mImportFactoryBank = "../Elsewhere";
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ImportAsFactory(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(0, std::string("Invalid bank name ../Elsewhere")));
    EXPECT_FALSE(fs::exists(root.parent_path().parent_path() / "Elsewhere"));
}

// The cases build on one another: comments written by one stay in the presets for the next. The
// last one expects Deep Bass to hold "Low; round" from the first, so their order matters.
TEST_F(PackageFixture, CommentImport)
{
    library.Add({.name = "Warm Lead"});
    library.Add({.name = "Deep Bass"});
    library.Add({.name = "Glass Pad"});
    const PresetDataId any = [] {
        PresetDataId id;
        id.mPack = "My Pack";
        id.mInstrumentId = 66;
        id.mIsFactory = true;
        return id;
    }();
    const auto path = [&any](const std::string& name) {
        PresetDataId id = any;
        id.mName = name;
        return RelativePresetPathUnderProduct(id);
    };
    // Reads the preset file from disk each time, so it sees what the import has written and not
    // what the controller may hold in memory.
    const auto commentOf = [this](const std::string& name) {
        PresetData preset;
        PresetSpec spec;
        spec.name = name;
        EXPECT_TRUE(PresetData::ReadPresetFile(library.FileOf(spec), preset, 0));
        return preset.mId.mComment;
    };
    struct Case
    {
        const char* what;
        std::string lines;
        int status;
        std::string message;
        std::map<std::string, std::string> comments;
    };
    // The first ';' or ',' ends the path and the rest is the comment, so "Bright, wide." keeps its
    // comma. A pair of quotes around a comment is removed and protects the ';' within, while a
    // single quote stays as text. Lines before a bad one have already been applied: "Kept." is
    // stored although the import ends with status 0. The message repeats the whole refused line.
    const std::vector<Case> cases = {
        {"separators and quotes",
         path("Warm Lead") + ";Bright, wide.\n" + path("Deep Bass") + ",\"Low; round\"\n" + path("Glass Pad") + ";\"\n",
         1, "Successfully import comments into presets",
         {{"Warm Lead", "Bright, wide."}, {"Deep Bass", "Low; round"}, {"Glass Pad", "\""}}},
        {"a line without separator", path("Warm Lead") + ";Kept.\nno separator here\n", 0,
         "Bad formatted: no separator here", {{"Warm Lead", "Kept."}}},
        {"a missing preset", "Quirvel V/Factory/My Pack/Nothing;x\n", 0,
         "Cannot load preset Quirvel V/Factory/My Pack/Nothing;x", {}},
        {"climbing out of the presets root", "../outside/x;Bad\n", 0, "Refused path: ../outside/x;Bad", {}},
        {"an absolute path", library.FileOf({.name = "Deep Bass"}).string() + ";Bad\n", 0,
         "Refused path: " + library.FileOf({.name = "Deep Bass"}).string() + ";Bad", {{"Deep Bass", "Low; round"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The one file is emptied and written anew for each case, and the temporary stream closes
        // it before the import opens it.
        std::ofstream(out / "comments.csv", std::ios::trunc) << c.lines;
        controller->mImportFilePath = (out / "comments.csv").string();
        ASSERT_TRUE(RunReported(*controller, [this] { controller->ImportComments(); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(c.status, c.message));
        for (const auto& [name, comment] : c.comments)
            EXPECT_EQ(commentOf(name), comment) << name;
    }

    // The comments table reads back as it was written.
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportComments(); }));
    controller->mImportFilePath = (out / "My Pack_COMMENTS.csv").string();
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ImportComments(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Successfully import comments into presets")));
}

}  // namespace
