// The host state and the preset browser's playlists: the playlist item that
// is current when the state is saved is current again in a fresh instance
// restored from that state, over the same preset database. And a MIDI
// configuration that cannot be written does not take the state with it.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "public.sdk/source/common/memorystream.h"
#include "wrapperlib/VST3/HostStateChunk.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/VST3/PresetManager.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane;
using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::testsupport;
using JuceKorvaneLib::PlaylistController;
using JuceKorvaneLib::PresetBrowserController;

class Library
{
public:
    Library()
    {
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("qv_host_playlist_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root / "Presets");
    }
    ~Library()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// An instance whose browser works over the library's preset database.
struct Instance
{
    // `instrument`: the main slot's instrument, none when 0.
    explicit Instance(const Library& library, int32_t instrument = 0)
    {
        if (instrument != 0)
            controller.Load(instrument);
        browser = &controller.UsePresetManager<PresetBrowserController>();
        browser->SetPresetIndex(
            JuceKorvaneLib::MakePresetDatabaseIndex((library.root / "Presets" / "db.db3").string()));
        browser->SetPlaylistController(JuceKorvaneLib::MakeBrowserPlaylistController(
            *browser, controller.GetPresetManager(), library.root / "Resources"));
        playlists = dynamic_cast<PlaylistController*>(browser->GetPlaylistController());
    }
    TestController controller;
    PresetBrowserController* browser = nullptr;
    PlaylistController* playlists = nullptr;
};

TEST(HostStatePlaylist, TheCurrentPlaylistItemTravelsWithTheState)
{
    Library library;
    std::string uuid;
    JuceKorvaneLib::PresetData state;
    {
        Instance first(library);
        ASSERT_NE(first.playlists, nullptr);
        // No current item: the state carries no entry.
        JuceKorvaneLib::PresetData empty;
        first.controller.AddReservedStateKeys(empty);
        EXPECT_EQ(empty.mDataParameters.count(HostStateChunk::kReservedPlaylistUuid), 0u);

        JuceKorvaneLib::PresetData preset;
        preset.mId.mName = "Pad";
        preset.mId.mPack = "Bank";
        preset.mId.mInstrumentId = 66;
        preset.mId.mType = "Pad";
        preset.mId.mSubtype = "Warm";
        const fs::path file = library.root / "Presets" / "Quirvel V" / "User" / "Bank" / "Pad";
        ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(file, preset));
        auto* index = dynamic_cast<JuceKorvaneLib::PresetDatabaseIndex*>(first.browser->GetPresetIndex());
        ASSERT_NE(index, nullptr);
        index->GetModel().WritePreset(preset.mId, file.generic_string(), 1000);
        std::string name = "Gig";
        std::string error;
        ASSERT_TRUE(first.playlists->CreatePlaylist(name, error, false, {{preset, file.generic_string()}})) << error;
        first.playlists->SetCurrentPlaylist("Gig");
        ASSERT_EQ(first.playlists->GetItems().size(), 2u);
        ASSERT_TRUE(first.playlists->LoadItem(1, true));
        uuid = first.browser->GetPlaylistCurrentItemUuid();
        ASSERT_EQ(uuid.size(), 19u);
        first.controller.AddReservedStateKeys(state);
        EXPECT_EQ(state.mDataParameters[HostStateChunk::kReservedPlaylistUuid], uuid);
    }
    Instance second(library);
    ASSERT_NE(second.playlists, nullptr);
    EXPECT_EQ(second.browser->GetPlaylistCurrentItemUuid(), "");
    second.controller.setStateFromPresetData(state, false);
    EXPECT_EQ(second.browser->GetPlaylistCurrentItemUuid(), uuid);
    EXPECT_EQ(second.playlists->GetCurrentPlaylist(), "Gig");
    EXPECT_EQ(second.playlists->GetCurrentItem(), 1);
    // The entry is consumed by the restore.
    EXPECT_EQ(state.mDataParameters.count(HostStateChunk::kReservedPlaylistUuid), 0u);
}

// The stage view shown when the state is saved is shown again in a fresh
// instance restored from it; a state saved without it hides it.
TEST(HostStatePlaylist, TheStageViewTravelsWithTheState)
{
    Library library;
    JuceKorvaneLib::PresetData shown;
    JuceKorvaneLib::PresetData hidden;
    {
        Instance first(library);
        first.controller.AddReservedStateKeys(hidden);
        EXPECT_EQ(hidden.mDataParameters.count(HostStateChunk::kReservedStageView), 0u);
        bool told = false;
        first.browser->SetStageViewListener(&told, [&told](bool on) { told = on; });
        first.browser->ShowStageView(true);
        EXPECT_TRUE(told);
        first.controller.AddReservedStateKeys(shown);
        EXPECT_EQ(shown.mDataParameters[HostStateChunk::kReservedStageView], "1");
        first.browser->RemoveStageViewListener(&told);
    }
    Instance second(library);
    EXPECT_FALSE(second.browser->IsStageViewShown());
    second.controller.setStateFromPresetData(shown, false);
    EXPECT_TRUE(second.browser->IsStageViewShown());
    EXPECT_EQ(shown.mDataParameters.count(HostStateChunk::kReservedStageView), 0u);
    // A state without the entry leaves the restored instance's view as it is.
    JuceKorvaneLib::PresetData again;
    second.controller.AddReservedStateKeys(again);
    EXPECT_EQ(again.mDataParameters[HostStateChunk::kReservedStageView], "1");
}

// A current MIDI configuration that cannot be printed (a name that is not
// UTF-8) leaves it out of the state; the rest of the state is written.
TEST(HostStatePlaylist, AMidiConfigurationThatCannotBeWrittenLeavesTheRestOfTheState)
{
    Library library;
    Instance instance(library);
    auto& midi = instance.controller.GetMidiConfigManager();
    const std::string bad = "Bad \xFF\xFE";
    JuceKorvaneLib::MidiAssignmentConfig config;
    config.SetName(bad, false);
    midi.AddOrReplaceConfig({bad, false}, config, false);
    midi.SetCurrentMidiConfigName({bad, false});

    Steinberg::MemoryStream stream;
    ASSERT_EQ(instance.controller.getState(&stream), Steinberg::kResultOk);
    Steinberg::int64 position = 0;
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    JuceKorvaneLib::PresetData read;
    ASSERT_EQ(HostStateChunk::ReadState(&stream, read), Steinberg::kResultOk);
    EXPECT_EQ(read.mDataParameters.count(HostStateChunk::kReservedMidiConfig), 0u);
    EXPECT_EQ(read.mDataParameters.count(HostStateChunk::kReservedModified), 1u);

    // A configuration that prints travels with the state.
    JuceKorvaneLib::MidiAssignmentConfig good;
    good.SetName("Good", false);
    midi.AddOrReplaceConfig({"Good", false}, good, false);
    midi.SetCurrentMidiConfigName({"Good", false});
    JuceKorvaneLib::PresetData keys;
    instance.controller.AddReservedStateKeys(keys);
    EXPECT_NE(keys.mDataParameters[HostStateChunk::kReservedMidiConfig].find("name=\"Good\""), std::string::npos);
}

// A keyboard bound to the instance, which records what it is asked to show.
struct StateBoundKeyboard : FakeKeyboard
{
    using FakeKeyboard::FakeKeyboard;
    bool IsBound() const override { return bound; }
    bool bound = true;
};

// A restored host state is shown on the controller keyboard, which keeps a
// copy of the restored preset (also when no keyboard is bound yet).
TEST(HostStatePlaylist, ARestoredStateIsShownOnTheControllerKeyboard)
{
    Library library;
    for (const bool bound : {true, false})
    {
        SCOPED_TRACE(bound ? "bound" : "not bound");
        Instance instance(library);
        std::vector<std::string> log;
        auto keyboard = std::make_unique<StateBoundKeyboard>(&log);
        keyboard->bound = bound;
        StateBoundKeyboard& kb = *keyboard;
        instance.controller.SetOutputHWManager(std::move(keyboard));
        JuceKorvaneLib::PresetData state;
        state.mId.mName = "Restored";
        state.mId.mPack = "Bank";
        instance.controller.setStateFromPresetData(state, false);
        EXPECT_EQ(kb.GetNotifiedPreset().mId.mName, "Restored");
        EXPECT_EQ(std::count(log.begin(), log.end(), "loaded preset"), bound ? 1 : 0);
    }
}

// The stand-alone application keeps its configurations in its own files: a
// saved current configuration stays out of the state, one with changes not
// saved yet travels with it (and an older entry of the preset goes).
TEST(HostStatePlaylist, TheStandaloneStateCarriesOnlyAnUnsavedMidiConfiguration)
{
    Library library;
    Instance instance(library);
    instance.controller.SetHost(0, 0, "Standalone Korvane");
    auto& midi = instance.controller.GetMidiConfigManager();
    JuceKorvaneLib::MidiAssignmentConfig config;
    config.SetName("Mine", false);
    midi.AddOrReplaceConfig({"Mine", false}, config, false);
    midi.SetCurrentMidiConfigName({"Mine", false});
    ASSERT_FALSE(midi.GetMidiConfig(false).modified);

    JuceKorvaneLib::PresetData saved;
    saved.mDataParameters[HostStateChunk::kReservedMidiConfig] = "old";
    instance.controller.AddReservedStateKeys(saved);
    EXPECT_EQ(saved.mDataParameters.count(HostStateChunk::kReservedMidiConfig), 0u);

    midi.MarkCurrentConfigModified(false);
    JuceKorvaneLib::PresetData unsaved;
    instance.controller.AddReservedStateKeys(unsaved);
    EXPECT_NE(unsaved.mDataParameters[HostStateChunk::kReservedMidiConfig].find("<"), std::string::npos);
}

// Over a database with playlists, a bank select opens the playlist (MSB) and
// the song (LSB) of its number and a program change loads the item of its
// number counted from that song.
TEST(HostStatePlaylist, BankSelectAndProgramChangeLoadAPlaylistItem)
{
    static std::atomic<int32_t> next{3400};
    FixtureInstrument instrument(next);
    auto [discrete, vst, internal] = instrument.Adders();
    uint32_t program = 0;
    for (int c = 0; c < 16; ++c)
    {
        ParamDescriptor d = Control("VST_ProgramChange_" + std::to_string(c));
        d.mVstFlags = VstFlags::kIsProgramChange;
        const uint32_t id = vst(d);
        if (c == 0)
            program = id;
    }
    constexpr int32_t kFirstHelper = 100;
    instrument.set.SetFirstMIDIHelper(kFirstHelper);

    Library library;
    Instance instance(library, instrument.id);
    ASSERT_NE(instance.playlists, nullptr);
    auto* index = dynamic_cast<JuceKorvaneLib::PresetDatabaseIndex*>(instance.browser->GetPresetIndex());
    ASSERT_NE(index, nullptr);
    auto presetFile = [&](const std::string& name) {
        JuceKorvaneLib::PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPack = "Bank";
        preset.mId.mInstrumentId = 66;
        const fs::path file = library.root / "Presets" / "Quirvel V" / "User" / "Bank" / name;
        EXPECT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(file, preset));
        index->GetModel().WritePreset(preset.mId, file.generic_string(), 1000);
        return std::pair{preset, file.generic_string()};
    };
    const auto pad = presetFile("Pad");
    const auto lead = presetFile("Lead");
    const auto bass = presetFile("Bass");
    std::string error;
    std::string name = "Gig";
    ASSERT_TRUE(instance.playlists->CreatePlaylist(name, error, false, {{pad.first, pad.second}})) << error;
    name = "Set";
    ASSERT_TRUE(instance.playlists->CreatePlaylist(name, error, false, {{lead.first, lead.second}})) << error;
    std::string song = "Encore";
    ASSERT_TRUE(instance.playlists->AddSong("Set", song, error, false)) << error;
    instance.playlists->AddPresetFilesToSong({{bass.second, -1}, {pad.second, -1}}, "Set", song);
    instance.playlists->SetCurrentPlaylist("");

    auto send = [&](uint32_t id, int byte) {
        EXPECT_EQ(instance.controller.setParamNormalized(id, byte / 127.0), Steinberg::kResultOk);
    };
    send(kFirstHelper + 0, 1);   // MSB: the second playlist
    send(kFirstHelper + 32, 1);  // LSB: its second song
    send(program, 1);            // the second item of that song
    EXPECT_EQ(instance.playlists->GetCurrentPlaylist(), "Set");
    const int32_t current = instance.playlists->GetCurrentItem();
    ASSERT_GE(current, 0);
    const auto& item = instance.playlists->GetItems()[static_cast<size_t>(current)];
    EXPECT_FALSE(item.isSong);
    EXPECT_EQ(item.preset.songName, "Encore");
    EXPECT_NE(item.preset.filePath.find("Pad"), std::string::npos) << item.preset.filePath;
}

// A part removed from the keyboard goes at once: the browser over the
// preset database asks for the empty path in that part, on the live set,
// with the read flags of a load (less the sanitising one), before the call
// returns; another value removes nothing.
TEST(HostStatePlaylist, AKeyboardRemovesAPartOfTheCurrentPresetAtOnce)
{
    Library library;
    Instance instance(library);
    // The browser's database reports to the preset manager, as once the
    // manager has taken the browser over.
    instance.browser->GetPresetIndex()->AttachPresetManager(instance.controller.GetPresetManager());
    auto out = std::make_unique<OutputMidiManager>();
    out->Definitions().push_back({"Tastrel Essential mk3", 0, {}, {}, {}});
    out->SetCurrentControllerName("Tastrel Essential mk3");
    instance.controller.SetOutputMidiManager(std::move(out));
    instance.controller.SetUpOutputHWManager();
    OutputHWManager* keyboard = instance.controller.GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    JuceKorvaneLib::PresetLoader* loader = instance.controller.GetPresetManager()->GetPresetLoader();
    ASSERT_NE(loader, nullptr);
    JuceKorvaneLib::PresetData& current = instance.controller.GetPresetManager()->GetCurrentPreset();
    current.mId.mName = "Duo";
    current.mId.mMode = 1;
    current.mChildren.resize(2);

    // Nothing for a part that is not 1 or 2.
    keyboard->RemoveSlotOnCurrentPreset(0);
    EXPECT_FALSE(loader->IsRequestStored());

    keyboard->RemoveSlotOnCurrentPreset(2);
    ASSERT_TRUE(loader->IsRequestStored()) << "the removal waits for the loader's thread";
    const JuceKorvaneLib::PresetLoadRequest request = loader->GetCurrentRequest();
    EXPECT_EQ(request.setIndex, 0) << "the removal is not asynchronous";
    EXPECT_EQ(request.slot, 2);
    EXPECT_TRUE(request.path.empty());
    EXPECT_EQ(request.readOption, 3 & ~2);
}

// The older program's projects are taken over when this instance's population
// of the database starts: the projects folder is archived and removed, and a
// second population finds nothing left to take.
TEST(HostStatePlaylist, TheOlderProgramsProjectsAreTakenOverWhenThePopulationStarts)
{
    Library library;
    const fs::path projects = library.root / "Resources" / "projects";
    fs::create_directories(projects);
    std::ofstream(projects / "project_info.xml") << "<info/>";
    std::ofstream(projects / "Demo Playlist.kplst") << "not read: the demo project is skipped";
    Instance instance(library);
    ASSERT_NE(instance.playlists, nullptr);
    auto* index = dynamic_cast<JuceKorvaneLib::PresetDatabaseIndex*>(instance.browser->GetPresetIndex());
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(fs::exists(projects)) << "nothing is taken over before the population starts";
    // The end of another instance's population takes over nothing either.
    index->GetBrowser().FinishPopulation();
    EXPECT_TRUE(fs::exists(projects));

    using Decision = JuceKorvaneLib::PresetDatabaseScanner::Decision;
    ASSERT_EQ(index->GetScanner().Initialize(false), Decision::Scan);
    EXPECT_FALSE(fs::exists(projects));
    const fs::path backup = library.root / "Resources" / "ProjectsBackup.zip";
    ASSERT_TRUE(fs::exists(backup));
    const auto written = fs::last_write_time(backup);
    ASSERT_EQ(index->GetScanner().Initialize(false), Decision::Scan);
    EXPECT_EQ(fs::last_write_time(backup), written);
}

}  // namespace
