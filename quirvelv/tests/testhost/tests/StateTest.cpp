// The host state of the real instrument: what a project saves and restores.
// The chunk is the preset file format with a few reserved entries; a
// restored instance holds the same values, plays the same sound and writes
// the same chunk back; damaged, foreign and oversized chunks are refused
// while the instance keeps its sound.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "testhost/Signal.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class State : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        module = std::make_unique<testhost::RawModule>(plugintests::RealBundle());
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    std::unique_ptr<testhost::RawInstance> Make()
    {
        auto made = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        EXPECT_TRUE(made->Start());
        return made;
    }

    std::unique_ptr<testhost::RawInstance> MakeRunning()
    {
        auto made = Make();
        EXPECT_EQ(made->SetupProcessing(48000.0, 256), kResultOk);
        EXPECT_EQ(made->SetActive(true), kResultOk);
        EXPECT_EQ(made->SetProcessing(true), kResultOk);
        return made;
    }

    ParamID Id(testhost::RawInstance& instance, const std::string& title)
    {
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance.controller->getParameterInfo(i, info);
            if (testhost::ToAscii(info.title) == title)
                return info.id;
        }
        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }

    // Sets values as a host does: to the controller, and to the processor
    // with the next block.
    void SetParams(testhost::RawInstance& instance, const std::map<std::string, double>& values)
    {
        testhost::ParameterChanges changes;
        for (const auto& [name, value] : values) {
            const ParamID id = Id(instance, name);
            ASSERT_EQ(instance.controller->setParamNormalized(id, value), kResultOk);
            changes.Add(id, 0, value);
        }
        instance.Process(256, nullptr, &changes);
    }

    // Blocks at the host tempo `bpm` until the instrument's "Tempo" shows it
    // (or five seconds have passed): the engine writes the host's tempo back,
    // and what it reports reaches the controller in order.
    void PlayAt(testhost::RawInstance& instance, double bpm)
    {
        instance.tempo = bpm;
        const ParamID tempo = Id(instance, "Tempo");
        const double shown = (bpm * 10.0 - 300.0) / 2100.0;
        for (int i = 0; i < 500; ++i) {
            instance.Process(256);
            if (std::fabs(instance.controller->getParamNormalized(tempo) - shown) < 1e-6)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the host tempo " << bpm << " never showed in \"Tempo\"";
    }

    // Blocks as a host runs them at 120 beats per minute, until everything
    // the engine reported about them has reached the controller: a detour
    // through another tempo, whose report comes after theirs.
    void Settle(testhost::RawInstance& instance)
    {
        PlayAt(instance, 131.0);
        PlayAt(instance, 120.0);
    }

    // A chord, held, then released.
    static testhost::Channels Play(testhost::RawInstance& instance)
    {
        const std::vector<testhost::NoteEvent> notes = {
            {0, true, 60, 0.8f}, {0, true, 64, 0.8f}, {6000, false, 60, 0.0f}, {6000, false, 64, 0.0f}};
        return instance.Render(9600, {256}, {}, notes);
    }

    static double Energy(const testhost::Channels& channels)
    {
        double sum = 0.0;
        for (const auto& c : channels)
            for (const float x : c)
                sum += static_cast<double>(x) * x;
        return sum;
    }

    // Orders of magnitude between two sounds' energies. The instrument is not
    // sample-exact from one play to the next (free-running modulation), so a
    // sound counts as the same within a quarter of a decade, and the edits
    // below move it by far more.
    static double Decades(const testhost::Channels& a, const testhost::Channels& b)
    {
        return std::fabs(std::log10(Energy(a) / Energy(b)));
    }

    static bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text)
    {
        return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
    }

    // Where two chunks first differ, with some text around it.
    static std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        const size_t from = i > 80 ? i - 80 : 0;
        auto part = [&](const std::vector<std::uint8_t>& v) {
            return std::string(v.begin() + static_cast<long>(std::min(from, v.size())),
                               v.begin() + static_cast<long>(std::min(i + 80, v.size())));
        };
        return "at " + std::to_string(i) + ":\n" + part(a) + "\n" + part(b);
    }

    std::unique_ptr<testhost::RawModule> module;
};

TEST_F(State, ChunkIsThePresetArchiveWithTheReservedEntries)
{
    auto instance = Make();
    const auto chunk = instance->GetState();
    ASSERT_GT(chunk.size(), 25u);
    EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 25), "22 serialization::archive");
    EXPECT_EQ(chunk.back(), '\n');
    struct Entry {
        const char* text;
        bool present;
    };
    const Entry entries[] = {
        {"__STATE__RESERVED__MODIFIED", true},
        {"__STATE__RESERVED__MIDICONFIG", true}, // always in a plug-in host
        {"__STATE__RESERVED__LIKED", false},     // the browser shows no liked view
        {"__STATE__RESERVED__PL__UUID", false},  // no playlist
        {"__STATE__RESERVED__STAGE_VIEW", false},
        {"5 STATE", true},                       // an unnamed preset is saved as "STATE"
    };
    for (const Entry& e : entries)
        EXPECT_EQ(Contains(chunk, e.text), e.present) << e.text;
}

TEST_F(State, RestoreIntoAFreshInstanceGivesTheSameValuesSoundAndChunk)
{
    auto first = MakeRunning();
    const std::map<std::string, double> values = {{"Master Volume", 0.3}, {"Vcf Cutoff", 0.2}, {"Vcf Resonance", 0.7}};
    SetParams(*first, values);
    const auto chunk = first->GetState();
    const auto firstSound = Play(*first);

    auto second = MakeRunning();
    ASSERT_EQ(second->SetState(chunk), kResultOk);
    for (const auto& [name, value] : values)
        EXPECT_NEAR(second->controller->getParamNormalized(Id(*second, name)), value, 1e-6) << name;
    // State written after a restore equals, byte for byte, the chunk restored.
    const auto again = second->GetState();
    EXPECT_EQ(again, chunk) << FirstDifference(again, chunk);
    const auto secondSound = Play(*second);
    ASSERT_EQ(firstSound.size(), secondSound.size());
    ASSERT_GT(Energy(firstSound), 0.0);
    EXPECT_LT(Decades(secondSound, firstSound), 0.25);

    // A default instance sounds different: the restore did carry the sound.
    auto plain = MakeRunning();
    EXPECT_GT(Decades(Play(*plain), firstSound), 1.0);
}

// Save, reload, save gives the chunk saved: the values the engine writes back
// on its first blocks (every step's automation state, the host's tempo) are
// the ones a new instance starts with, so a chunk saved before any block and
// one saved after blocks are the same, and a reload changes neither.
TEST_F(State, SaveReloadSaveGivesTheSameChunk)
{
    auto fresh = MakeRunning();
    const auto beforeBlocks = fresh->GetState();
    ASSERT_GT(beforeBlocks.size(), 25u);
    auto played = MakeRunning();
    Settle(*played);
    const auto afterBlocks = played->GetState();
    EXPECT_TRUE(afterBlocks == beforeBlocks) << FirstDifference(afterBlocks, beforeBlocks);

    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& chunk;
    };
    for (const Case& c : {Case{"saved before any block", beforeBlocks}, Case{"saved after blocks", afterBlocks}}) {
        auto other = MakeRunning();
        ASSERT_EQ(other->SetState(c.chunk), kResultOk) << c.what;
        Settle(*other);
        const auto again = other->GetState();
        EXPECT_TRUE(again == c.chunk) << c.what << ", into another instance: " << FirstDifference(again, c.chunk);
    }
    // Into the instance that wrote it, before it played and after.
    ASSERT_EQ(fresh->SetState(beforeBlocks), kResultOk);
    Settle(*fresh);
    const auto reloaded = fresh->GetState();
    EXPECT_TRUE(reloaded == beforeBlocks) << "into itself: " << FirstDifference(reloaded, beforeBlocks);
    ASSERT_EQ(fresh->SetState(reloaded), kResultOk);
    Settle(*fresh);
    const auto twice = fresh->GetState();
    EXPECT_TRUE(twice == reloaded) << "twice: " << FirstDifference(twice, reloaded);
}

TEST_F(State, PresetFileHandedBackThroughTheHostSoundsAsSaved)
{
    auto first = MakeRunning();
    SetParams(*first, {{"Vcf Cutoff", 0.15}});
    const auto chunk = first->GetState();
    const std::string path = testhost::UseTempProgramData() + "/saved.preset";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()),
                                                static_cast<std::streamsize>(chunk.size()));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto second = MakeRunning();
    ASSERT_EQ(second->SetState(file), kResultOk);
    EXPECT_NEAR(second->controller->getParamNormalized(Id(*second, "Vcf Cutoff")), 0.15, 1e-6);
    const auto saved = Play(*first);
    EXPECT_LT(Decades(Play(*second), saved), 0.25);
    auto plain = MakeRunning();
    EXPECT_GT(Decades(Play(*plain), saved), 1.0);
}

TEST_F(State, DamagedChunksAreRefusedAndTheSoundStays)
{
    auto instance = MakeRunning();
    SetParams(*instance, {{"Vcf Cutoff", 0.25}});
    const auto before = Play(*instance);
    const auto good = instance->GetState();
    const std::string text(good.begin(), good.end());
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> damaged;
    damaged.push_back({"cut before the line feed", {good.begin(), good.end() - 1}});
    damaged.push_back({"cut in half", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}});
    {
        auto b = good;
        b[26] = 'x'; // the library version
        damaged.push_back({"header mutated", b});
    }
    {
        auto b = good;
        const size_t at = text.find("5 STATE");
        b[at] = '9'; // a name length beyond the name
        damaged.push_back({"length mutated", b});
    }
    {
        std::vector<std::uint8_t> b(std::size_t(70) << 20, '2'); // far longer than any chunk
        std::copy(good.begin(), good.end(), b.begin());
        damaged.push_back({"oversized", std::move(b)});
    }
    // The host-visible values, all of them (the chunk itself also holds
    // values the engine reports while it plays).
    auto values = [&] {
        std::vector<double> v;
        for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance->controller->getParameterInfo(i, info);
            v.push_back(instance->controller->getParamNormalized(info.id));
        }
        return v;
    };
    const auto held = values();
    for (const auto& [what, bytes] : damaged) {
        EXPECT_EQ(instance->SetState(bytes), kResultFalse) << what;
        EXPECT_EQ(values(), held) << what;
        EXPECT_TRUE(Contains(instance->GetState(), "5 STATE")) << what;
    }
    EXPECT_NEAR(instance->controller->getParamNormalized(Id(*instance, "Vcf Cutoff")), 0.25, 1e-6);
    EXPECT_LT(Decades(Play(*instance), before), 0.25);
}

// The value stored for `name` in a chunk: the number after its entry.
std::string StoredValue(const std::string& chunk, const std::string& name, size_t* at = nullptr, size_t* length = nullptr)
{
    const std::string key = " " + std::to_string(name.size()) + " " + name + " ";
    const size_t entry = chunk.find(key);
    if (entry == std::string::npos)
        return {};
    const size_t from = entry + key.size();
    const size_t to = chunk.find_first_of(" \n", from);
    if (at != nullptr)
        *at = from;
    if (length != nullptr)
        *length = to - from;
    return chunk.substr(from, to - from);
}

// Projects and presets written while the destination choosers, the effect
// types and oscillator 2's types were plain fractions or other texts hold the
// same numbers: loaded now, each keeps its value and so its meaning, and the
// host reads the same value for the host-visible ones.
TEST_F(State, ChunksOfEarlierValuesLoadToTheSameValues)
{
    auto instance = MakeRunning();
    const auto fresh = instance->GetState();
    std::string chunk(fresh.begin(), fresh.end());
    struct Stored {
        const char* name;
        const char* value; // as the earlier description wrote it
    };
    const Stored stored[] = {
        {"GUI_Mx_ColId_0", "0.068965517"},       // column 10 of 145
        {"GUI_Mx_ColId_8", "1"},                 // the last column
        {"GUI_Macro1_Dest_2", "0.94482756"},     // column 137: the first effect parameter
        {"GUI_Seq_Autom_Dest_1", "0.4893617"},   // lane destination 23 of 47
        {"FX2_Type", "0.75"},                    // the multiband compressor
        {"Osc2_Type", "0.55172414"},             // the multimode filter
    };
    for (const Stored& s : stored) {
        size_t at = 0;
        size_t length = 0;
        ASSERT_FALSE(StoredValue(chunk, s.name, &at, &length).empty()) << s.name;
        chunk.replace(at, length, s.value);
    }
    const std::vector<std::uint8_t> earlier(chunk.begin(), chunk.end());
    for (bool asPresetFile : {false, true}) {
        std::vector<std::uint8_t> bytes = earlier;
        if (asPresetFile) {
            const std::string path = testhost::UseTempProgramData() + "/earlier.preset";
            std::ofstream(path, std::ios::binary).write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        auto other = MakeRunning();
        ASSERT_EQ(other->SetState(bytes), kResultOk) << asPresetFile;
        const auto saved = other->GetState();
        const std::string again(saved.begin(), saved.end());
        for (const Stored& s : stored)
            EXPECT_NEAR(std::stod(StoredValue(again, s.name)), std::stod(s.value), 1e-6)
                << s.name << (asPresetFile ? " (preset file)" : " (host state)");
        EXPECT_NEAR(other->controller->getParamNormalized(Id(*other, "FX2 Type")), 0.75, 1e-6);
        EXPECT_NEAR(other->controller->getParamNormalized(Id(*other, "Osc2 Type")), 16.0 / 29.0, 1e-6);
    }
}

// A host reads its parameters back right after setState, before the
// instance has applied the state on its message thread: it reads what the
// applied state gives them, the values of earlier versions converted as the
// load converts them. What the host writes after a setState comes after the
// state, and of two states set one after the other the second stays.
TEST_F(State, AHostReadsAndWritesRightAfterARestoreAsAfterItsApplication)
{
    auto source = MakeRunning();
    SetParams(*source, {{"Master Volume", 0.3}, {"Vcf Cutoff", 0.2}, {"Vcf Resonance", 0.7}});
    const auto edited = source->GetState();
    std::string text(edited.begin(), edited.end());
    size_t at = 0;
    size_t length = 0;
    ASSERT_FALSE(StoredValue(text, "FX2_Type", &at, &length).empty());
    text.replace(at, length, "0.75"); // a value of an earlier version
    const std::vector<std::uint8_t> earlier(text.begin(), text.end());
    const auto plain = MakeRunning()->GetState();

    auto instance = MakeRunning();
    auto values = [&] {
        std::vector<double> v;
        for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance->controller->getParameterInfo(i, info);
            v.push_back(instance->controller->getParamNormalized(info.id));
        }
        return v;
    };
    auto firstDifference = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return "parameter " + std::to_string(i) + ": " + std::to_string(a[i]) + " / " + std::to_string(b[i]);
        return std::string("sizes ") + std::to_string(a.size()) + " / " + std::to_string(b.size());
    };
    for (const auto* chunk : {&earlier, &plain, &earlier}) {
        ASSERT_EQ(instance->SetStateOnly(*chunk), kResultOk);
        const auto read = values();
        instance->GetState(); // the state is in place once the chunk is written
        const auto applied = values();
        EXPECT_TRUE(read == applied) << firstDifference(read, applied);
    }
    EXPECT_NEAR(instance->controller->getParamNormalized(Id(*instance, "FX2 Type")), 0.75, 1e-6);

    // Writes right after a restore, and a second restore right after the
    // first: the last word stays, in the instance and in its next chunk.
    const ParamID cutoff = Id(*instance, "Vcf Cutoff");
    const ParamID resonance = Id(*instance, "Vcf Resonance");
    const double plainResonance = [&] {
        auto other = MakeRunning();
        return other->controller->getParamNormalized(Id(*other, "Vcf Resonance"));
    }();
    ASSERT_EQ(instance->SetStateOnly(plain), kResultOk);
    ASSERT_EQ(instance->controller->setParamNormalized(cutoff, 0.55), kResultOk);
    ASSERT_EQ(instance->controller->setParamNormalized(resonance, 0.45), kResultOk);
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 0.55, 1e-6);
    ASSERT_EQ(instance->SetStateOnly(earlier), kResultOk);
    EXPECT_NEAR(instance->controller->getParamNormalized(resonance), 0.7, 1e-6);
    ASSERT_EQ(instance->controller->setParamNormalized(cutoff, 0.65), kResultOk);
    const auto saved = instance->GetState();
    const std::string savedText(saved.begin(), saved.end());
    EXPECT_NEAR(std::stod(StoredValue(savedText, "Vcf_Cutoff")), 0.65, 1e-6);
    EXPECT_NEAR(std::stod(StoredValue(savedText, "Vcf_Resonance")), 0.7, 1e-6);
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 0.65, 1e-6);
    EXPECT_NEAR(instance->controller->getParamNormalized(resonance), 0.7, 1e-6);
    EXPECT_NE(plainResonance, 0.7);
}

// A state applied over another one plays as the same state applied over the
// instance's first values: the load leaves nothing of the state before it in
// the engine, whatever values the two states share. (A load restarts the
// engine's free-running parts: each instance loads its last state at the
// same block.)
TEST_F(State, AStateOverAnotherPlaysAsTheSameStateOverTheFirstValues)
{
    auto make = [&](const std::map<std::string, double>& values) {
        auto source = MakeRunning();
        SetParams(*source, values);
        return source->GetState();
    };
    const auto wanted = make({{"Vcf Cutoff", 0.35}, {"Vcf Resonance", 0.6}, {"Master Volume", 0.5}});
    const auto before = make({{"Vcf Cutoff", 0.8}, {"Vcf Resonance", 0.6}, {"Osc1 Volume", 0.2}});
    // Eight blocks, the state `last` (over `first` when given), eight blocks, the notes.
    auto played = [&](const std::vector<std::uint8_t>* first, const std::vector<std::uint8_t>& last) {
        auto made = MakeRunning();
        if (first != nullptr) {
            EXPECT_EQ(made->SetState(*first), kResultOk);
        }
        made->Render(256 * 8, {256});
        EXPECT_EQ(made->SetState(last), kResultOk);
        made->Render(256 * 8, {256});
        return Play(*made);
    };
    const auto expected = played(nullptr, wanted);
    ASSERT_GT(Energy(expected), 0.0);
    ASSERT_NE(expected, played(nullptr, before)) << "the two states sound the same: the comparison would tell nothing";
    const auto over = played(&before, wanted);
    ASSERT_EQ(over.size(), expected.size());
    for (size_t c = 0; c < over.size(); ++c) {
        ASSERT_EQ(over[c].size(), expected[c].size());
        size_t first = over[c].size();
        for (size_t i = 0; i < over[c].size() && first == over[c].size(); ++i)
            if (over[c][i] != expected[c][i])
                first = i;
        EXPECT_EQ(first, over[c].size()) << "channel " << c << " differs from frame " << first;
    }
}

// A state that names another instrument, one whose load fix-ups migrate a
// selector ("Algorithm") that the state does not hold: what the state holds
// loads, what it leaves out takes its default, and the instance writes its
// state again.
TEST_F(State, AStateOfAnotherInstrumentWithoutTheParameterItsFixUpsMigrateLoads)
{
    auto source = MakeRunning();
    SetParams(*source, {{"Vcf Cutoff", 0.25}, {"Vcf Resonance", 0.7}});
    const auto saved = source->GetState();
    std::string text(saved.begin(), saved.end());
    // The identity's instrument, after its name and bank.
    const std::string own = "5 STATE 5 STATE 66 ";
    const size_t id = text.find(own);
    ASSERT_NE(id, std::string::npos);
    text.replace(id, own.size(), "5 STATE 5 STATE 25 ");
    ASSERT_EQ(text.find(" 9 Algorithm "), std::string::npos);
    // The resonance left out: its entry renamed to one no instrument has.
    size_t at = 0;
    ASSERT_FALSE(StoredValue(text, "Vcf_Resonance", &at).empty());
    const std::string key = "Vcf_Resonance";
    text.replace(text.rfind(key, at), key.size(), "Vcf_Resonanc_");
    const std::vector<std::uint8_t> foreign(text.begin(), text.end());

    auto instance = MakeRunning();
    const double defaultResonance = instance->controller->getParamNormalized(Id(*instance, "Vcf Resonance"));
    ASSERT_NE(defaultResonance, 0.7);
    ASSERT_EQ(instance->SetState(foreign), kResultOk);
    EXPECT_NEAR(instance->controller->getParamNormalized(Id(*instance, "Vcf Cutoff")), 0.25, 1e-6);
    EXPECT_NEAR(instance->controller->getParamNormalized(Id(*instance, "Vcf Resonance")), defaultResonance, 1e-6);
    const auto again = instance->GetState();
    EXPECT_TRUE(Contains(again, "5 STATE")) << "no state written after the load";
    EXPECT_NEAR(std::stod(StoredValue(std::string(again.begin(), again.end()), "Vcf_Cutoff")), 0.25, 1e-6);
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using namespace Steinberg;
using namespace Steinberg::Vst;

using Korvane::JuceKorvaneLib::PresetData;

fs::path BuiltBank() { return fs::path(QV_TEST_FACTORY_DIR) / "Quirvel V"; }

std::vector<std::uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

// Instances on the factory bank as the install command lays it out, with a
// log of the state, init and database lines.
class SavedState : public ::testing::Test {
protected:
    void SetUp() override
    {
        presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
        ASSERT_TRUE(fs::exists(BuiltBank() / "presets.featured.xml")) << "no factory bank in " << BuiltBank();
        Install(presets);
        bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("savedstate"));
        fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset");
        logFile = fs::path(testhost::MakeTempFolder("savedstatelog")) / "state.log";
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf")
            << "LogInRelease 1\nOutputFile " << logFile.string()
            << "\nExtendedFilename 0\nstate info\ninit info\ndatabase error\nmidi info\n";
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    // As the install command lays the bank out beside the user's presets.
    static void Install(const fs::path& into)
    {
        const std::string command = "bash \"" QV_TEST_SOURCE_DIR "/scripts/install-factory-presets.sh\" \"" +
                                    BuiltBank().parent_path().string() + "\" \"" + into.string() +
                                    "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::unique_ptr<testhost::RawInstance> MakeRunning()
    {
        auto made = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        EXPECT_TRUE(made->Start());
        EXPECT_EQ(made->SetupProcessing(48000.0, 512), kResultOk);
        EXPECT_EQ(made->SetActive(true), kResultOk);
        EXPECT_EQ(made->SetProcessing(true), kResultOk);
        made->tempo = 120.0;
        return made;
    }

    static std::map<std::string, ParamID> Ids(testhost::RawInstance& instance)
    {
        std::map<std::string, ParamID> ids;
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance.controller->getParameterInfo(i, info);
            ids[testhost::ToAscii(info.title)] = info.id;
        }
        return ids;
    }

    static std::map<std::string, double> Values(testhost::RawInstance& instance)
    {
        std::map<std::string, double> values;
        for (const auto& [title, id] : Ids(instance))
            values[title] = instance.controller->getParamNormalized(id);
        return values;
    }

    // A C-E-G chord held for 1.5 s, released for 0.5 s.
    static testhost::Channels Chord(testhost::RawInstance& instance)
    {
        instance.Render(512 * 4, {512});
        return instance.Render(96000, {512}, {},
                               {{0, true, 60, 0.8f}, {0, true, 64, 0.8f}, {0, true, 67, 0.8f},
                                {72000, false, 60, 0.0f}, {72000, false, 64, 0.0f}, {72000, false, 67, 0.0f}});
    }

    std::string Log() const
    {
        const auto bytes = FileBytes(logFile);
        return {bytes.begin(), bytes.end()};
    }

    fs::path presets;
    fs::path logFile;
    std::string bundle;
    std::unique_ptr<testhost::RawModule> module;
};

// A host's own view of the parameters, as a host that keeps one does: it
// starts from the defaults the parameters list, follows the edits the
// plug-in performs and reads every value again when the plug-in asks for a
// restart; the values that changed on a restart go to the processing with
// the next block. It saves its view beside the chunk and, on reopen, sets its
// view back before the chunk.
class ViewingHost : public testhost::HostObject<IComponentHandler> {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (view.count(id) != 0) {
            view[id] = value;
            pending[id] = value;
        }
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        if ((flags & kParamValuesChanged) == 0 || controller == nullptr)
            return kResultOk;
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, value] : view) {
            const double now = controller->getParamNormalized(id);
            if (now != value)
                pending[id] = now;
            value = now;
        }
        return kResultOk;
    }

    // Lists the writable parameters with their defaults, then takes the role
    // of the instance's component handler.
    void Attach(testhost::RawInstance& instance)
    {
        controller = instance.controller;
        {
            std::lock_guard<std::mutex> lock(mutex);
            view.clear();
            for (int32 i = 0; i < controller->getParameterCount(); ++i) {
                ParameterInfo info{};
                controller->getParameterInfo(i, info);
                if ((info.flags & ParameterInfo::kIsReadOnly) == 0 && (info.flags & ParameterInfo::kIsProgramChange) == 0)
                    view[info.id] = info.defaultNormalizedValue;
            }
        }
        controller->setComponentHandler(this);
    }
    void Detach()
    {
        if (controller != nullptr)
            controller->setComponentHandler(nullptr);
        controller = nullptr;
    }
    // One block with the changes not yet handed over.
    // Hands the writes collected since the last block to the next one; with
    // none, no block is played (see Settle: the blocks played before a chord
    // must not depend on how long the host waited).
    void Pump(testhost::RawInstance& instance)
    {
        testhost::ParameterChanges changes;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pending.empty())
                return;
            for (const auto& [id, value] : pending)
                changes.Add(id, 0, value);
            pending.clear();
        }
        instance.Process(512, nullptr, &changes);
    }
    // The parameters whose value in the view is not the plug-in's (empty
    // when they agree).
    std::string Disagreements()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string text;
        for (const auto& [id, value] : view) {
            const double own = controller->getParamNormalized(id);
            if (std::fabs(own - value) > 1e-6)
                text += " " + std::to_string(id) + ": host " + std::to_string(value) + " plug-in " + std::to_string(own);
        }
        return text;
    }
    std::map<ParamID, double> View()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return view;
    }
    // Sets a saved view on the instance, as the host restores its own
    // record of the values before the plug-in's chunk.
    void Restore(testhost::RawInstance& instance, const std::map<ParamID, double>& saved)
    {
        testhost::ParameterChanges changes;
        for (const auto& [id, value] : saved) {
            instance.controller->setParamNormalized(id, value);
            changes.Add(id, 0, value);
            std::lock_guard<std::mutex> lock(mutex);
            view[id] = value;
        }
        instance.Process(512, nullptr, &changes);
    }

private:
    std::mutex mutex;
    IEditController* controller = nullptr;
    std::map<ParamID, double> view;
    std::map<ParamID, double> pending;
};

// A fresh instance opens on the init preset, whose values differ from the
// parameters' defaults: a host that starts from the listed defaults comes to
// read the init preset's values, so what it saves, shows and plays back on
// reopen is the init preset, and the reopened project holds the same values.
TEST_F(SavedState, AHostStartingFromTheListedDefaultsComesToReadTheInstancesOwnValues)
{
    auto fresh = MakeRunning();
    ViewingHost host;
    host.Attach(*fresh);
    std::string disagreements;
    const bool agreed = Korvane::TestSupport::WaitFor(
        [&] {
            host.Pump(*fresh);
            disagreements = host.Disagreements();
            return disagreements.empty();
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(5));
    EXPECT_TRUE(agreed) << "the host's values are not the instance's:" << disagreements;
    const auto saved = host.View();
    const auto chunk = fresh->GetState();
    const auto freshSound = Chord(*fresh);
    host.Detach();

    auto reopened = MakeRunning();
    ViewingHost again;
    again.Attach(*reopened);
    again.Restore(*reopened, saved);
    ASSERT_EQ(reopened->SetState(chunk), kResultOk);
    const bool same = Korvane::TestSupport::WaitFor(
        [&] {
            again.Pump(*reopened);
            disagreements = again.Disagreements();
            return disagreements.empty() && again.View() == saved;
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(5));
    EXPECT_TRUE(same) << "reopened, the host's values changed:" << disagreements;
    const auto reopenedSound = Chord(*reopened);
    again.Detach();
    EXPECT_NEAR(Db(testhost::Rms(reopenedSound)), Db(testhost::Rms(freshSound)), 0.5);
}


// The level (dBFS) and the brightness of a render: the level of its first
// difference against its own level, which moves with the balance of high and
// low partials (a filter, a type, a mix) and not with a phase.
struct Heard {
    double level = 0.0;
    double brightness = 0.0;
    std::vector<double> envelope;
};

Heard Listen(const testhost::Channels& audio)
{
    Heard heard;
    double sum = 0.0;
    double slope = 0.0;
    size_t n = 0;
    for (const auto& c : audio)
        for (size_t i = 1; i < c.size(); ++i, ++n) {
            sum += static_cast<double>(c[i]) * c[i];
            const double d = static_cast<double>(c[i]) - c[i - 1];
            slope += d * d;
        }
    heard.level = Db(std::sqrt(sum / static_cast<double>(std::max<size_t>(n, 1))));
    heard.brightness = Db(std::sqrt(slope / std::max(sum, 1e-30)));
    // 250 ms windows over the held chord.
    for (size_t from = 0; from + 12000 <= 72000; from += 12000) {
        double w = 0.0;
        for (const auto& c : audio)
            for (size_t i = from; i < from + 12000; ++i)
                w += static_cast<double>(c[i]) * c[i];
        heard.envelope.push_back(Db(std::sqrt(w / (12000.0 * static_cast<double>(audio.size())))));
    }
    return heard;
}

// Within what a listener takes for the same sound: the instrument's
// free-running parts (LFOs, drift) start where the instance's blocks left
// them, so two plays of one state are not sample-identical; they stay within
// 0.5 dB in level and brightness and 1.5 dB in each quarter second of the
// held chord, while the edits and presets below move these by several dB.
void ExpectSameSound(const Heard& got, const Heard& wanted, const std::string& what)
{
    EXPECT_NEAR(got.level, wanted.level, 0.5) << what << ": level";
    EXPECT_NEAR(got.brightness, wanted.brightness, 0.5) << what << ": brightness";
    ASSERT_EQ(got.envelope.size(), wanted.envelope.size()) << what;
    for (size_t i = 0; i < got.envelope.size(); ++i)
        EXPECT_NEAR(got.envelope[i], wanted.envelope[i], 1.5) << what << ": envelope at " << i * 250 << " ms";
}

// A host's write, as a host makes it: to the controller and with the next
// block to the processing, one block per write.
void Write(testhost::RawInstance& instance, ParamID id, double value)
{
    ASSERT_EQ(instance.controller->setParamNormalized(id, value), kResultOk);
    testhost::ParameterChanges changes;
    changes.Add(id, 0, value);
    instance.Process(512, nullptr, &changes);
}

// Blocks until everything the engine reported about earlier blocks has
// reached the controller (bounded): a host tempo the engine writes back
// into "Tempo", round and back. The instrument's oscillators run free, also
// between notes: a chord sounds according to how many blocks the instance
// played before it (the init preset's detuned pair moves its first quarter
// second by up to 5 dB over a few seconds). So where two instances' chords
// are compared closely, the engine plays a fixed number of blocks here and
// the wait for the controller plays none: a wait that played a block at
// each look let the oscillators run on for as long as a loaded machine kept
// the message thread, and a reopened state sounded up to 2 dB off the one
// saved. A preset just loaded from the list reports its values only after
// the blocks of its load, which take as long as they take: there the wait
// plays a block at each look.
enum class SettleBlocks { kFixed, kUntilReported };
void Settle(testhost::RawInstance& instance, ParamID tempo, SettleBlocks blocks = SettleBlocks::kFixed)
{
    for (const double bpm : {131.0, 120.0}) {
        instance.tempo = bpm;
        if (blocks == SettleBlocks::kFixed)
            for (int block = 0; block < 4; ++block)
                instance.Process(512);
        const double shown = (bpm * 10.0 - 300.0) / 2100.0;
        const bool reported = Korvane::TestSupport::WaitFor(
            [&] {
                if (blocks == SettleBlocks::kUntilReported)
                    instance.Process(512);
                return std::fabs(instance.controller->getParamNormalized(tempo) - shown) < 1e-6;
            },
            std::chrono::milliseconds(5000), std::chrono::milliseconds(5));
        if (blocks == SettleBlocks::kFixed) {
            EXPECT_TRUE(reported) << "the engine's tempo never reached the controller";
        }
    }
}

// A state saved is the sound it gives back: for a fresh instance, one with
// edits a musician makes (oscillator types and the values set right after
// them, volumes, filter, release, an effect) and factory presets, the host
// reads the state's values back when the state is set on a new instance, on
// the running one and when it was saved as a user preset and is loaded from
// the preset list; the new instance and the loaded preset play as the saved
// instance did.
TEST_F(SavedState, AStateSavedPlaysAsItDidWhereverItIsLoaded)
{
    // The user presets go into a second presets folder, with the factory
    // bank, that an instance of another copy of the module lists afresh.
    const fs::path otherData = testhost::MakeTempFolder("savedstatedata");
    const fs::path otherPresets = otherData / "Korvane" / "Presets";
    Install(otherPresets);
    const fs::path user = otherPresets / "Quirvel V" / "User" / "Mine";
    fs::create_directories(user);
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, double>> edits;  // in order
        std::string factory;                                // a factory preset set as the state first
        // Loaded from the preset list into an instance that played another
        // sound, the super unison of effect 3 in "Moss Hall" starts its taps
        // at other phases (drawn anew at each of its resets, then running
        // free), which moves the held chord by 2 to 3 dB in level: the sound
        // of such a case is compared in the new instance, and as a user
        // preset only by its values.
        bool soundAsUserPreset = true;
    };
    const std::vector<Case> cases = {
        {"fresh", {}, ""},
        {"edited",
         {{"Osc1 Type", 3.0 / 23.0}, {"Osc1 Param1", 0.7}, {"Osc2 Type", 5.0 / 29.0}, {"Osc2 Volume", 1.0},
          {"Osc2 Param1", 0.8}, {"Osc1 Volume", 0.0}, {"Vcf Cutoff", 0.55}, {"Vcf Resonance", 0.4},
          {"Env Release", 0.3}, {"FX1 Enable", 1.0}},
         ""},
        {"Vibrato Flute", {}, "Vibrato Flute"},
        {"Moss Hall, edited", {{"Osc2 Type", 2.0 / 29.0}, {"Osc2 Volume", 0.9}, {"Vcf Cutoff", 0.35}}, "Moss Hall", false},
    };
    std::vector<Heard> heard;
    std::vector<std::map<std::string, double>> hostValues;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = MakeRunning();
        const auto ids = Ids(*source);
        if (!c.factory.empty()) {
            ASSERT_EQ(source->SetState(FileBytes(BuiltBank() / "Factory" / "Factory" / c.factory)), kResultOk);
        }
        for (const auto& [name, value] : c.edits) {
            ASSERT_TRUE(ids.count(name)) << name;
            Write(*source, ids.at(name), value);
        }
        Settle(*source, ids.at("Tempo"));
        // The host keeps what it wrote.
        for (const auto& [name, value] : c.edits) {
            EXPECT_NEAR(source->controller->getParamNormalized(ids.at(name)), value, 1e-4) << name;
        }
        const auto values = Values(*source);
        const auto chunk = source->GetState();
        const Heard played = Listen(Chord(*source));

        // In a new instance.
        auto reopened = MakeRunning();
        ASSERT_EQ(reopened->SetState(chunk), kResultOk);
        Settle(*reopened, ids.at("Tempo"));
        for (const auto& [name, value] : Values(*reopened)) {
            EXPECT_NEAR(value, values.at(name), 1e-4) << "reopened: " << name;
        }
        ExpectSameSound(Listen(Chord(*reopened)), played, "reopened");

        // Into the running instance: the values (what it plays then also
        // depends on what the instance played before, see the issue of
        // loads over other sounds).
        ASSERT_EQ(source->SetState(chunk), kResultOk);
        Settle(*source, ids.at("Tempo"));
        for (const auto& [name, value] : Values(*source)) {
            EXPECT_NEAR(value, values.at(name), 1e-4) << "set again: " << name;
        }

        // Saved as a user preset (a chunk is a preset file), for the second
        // part below.
        const fs::path saved = fs::path(testhost::MakeTempFolder("savedchunk")) / "chunk";
        std::ofstream(saved, std::ios::binary)
            .write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(saved, preset, 0));
        preset.mId.mName = "Aaa Saved " + std::to_string(heard.size());
        preset.mId.mPack = "Mine";
        std::erase_if(preset.mDataParameters,
                      [](const auto& entry) { return entry.first.rfind("__STATE__RESERVED__", 0) == 0; });
        ASSERT_TRUE(PresetData::WritePresetFile(user / preset.mId.mName, preset));
        heard.push_back(played);
        hostValues.push_back(values);
    }

    // The user presets loaded from the preset list into a running instance,
    // by program change: they come first in the list, by name.
    const Korvane::TestSupport::ScopedEnv otherUser("KORVANE_PROGRAMDATA", otherData.c_str());
    const std::string other = testhost::CopyBundle(bundle, testhost::MakeTempFolder("savedstateother"));
    testhost::RawModule again(other);
    ASSERT_TRUE(again.Loaded()) << again.Error();
    for (size_t k = 0; k < heard.size(); ++k) {
        SCOPED_TRACE(cases[k].what + ", user preset");
        testhost::RawInstance loading(again, plugintests::InstrumentCid());
        ASSERT_TRUE(loading.Start());
        ASSERT_EQ(loading.SetupProcessing(48000.0, 512), kResultOk);
        ASSERT_EQ(loading.SetActive(true), kResultOk);
        ASSERT_EQ(loading.SetProcessing(true), kResultOk);
        loading.tempo = 120.0;
        const auto ids = Ids(loading);
        ParamID program = 0;
        for (int32 i = 0; i < loading.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            loading.controller->getParameterInfo(i, info);
            if ((info.flags & ParameterInfo::kIsProgramChange) != 0 && info.unitId == 1)
                program = info.id;
        }
        const std::string name = "Aaa Saved " + std::to_string(k);
        // A program change that comes before the instance lists its presets
        // selects nothing, and the instance says so; it is sent again only
        // then. Each one it takes loads the preset anew, so one sent again
        // while the first is still loading would reload the preset in the
        // middle of the chord below and cut its notes.
        const std::string dropped = "Nothing to select for preset " + std::to_string(k);
        const auto drops = [&] {
            const std::string log = Log();
            size_t count = 0;
            for (size_t at = log.find(dropped); at != std::string::npos; at = log.find(dropped, at + 1))
                ++count;
            return count;
        };
        size_t seen = drops();
        Write(loading, program, static_cast<double>(k) / 127.0);
        const bool loaded = Korvane::TestSupport::WaitFor(
            [&] {
                if (const size_t now = drops(); now > seen) {
                    seen = now;
                    Write(loading, program, static_cast<double>(k) / 127.0);
                }
                for (int b = 0; b < 10; ++b)
                    loading.Process(512);
                const auto bytes = loading.GetState();
                return std::string(bytes.begin(), bytes.end()).find(" " + std::to_string(name.size()) + " " + name + " ") !=
                       std::string::npos;
            },
            std::chrono::milliseconds(10000), std::chrono::milliseconds(20));
        ASSERT_TRUE(loaded) << name << " never loaded";
        Settle(loading, ids.at("Tempo"), SettleBlocks::kUntilReported);
        for (const auto& [title, value] : Values(loading)) {
            if (title.rfind("VST_ProgramChange", 0) != 0) {
                EXPECT_NEAR(value, hostValues[k].at(title), 1e-4) << title;
            }
        }
        // A preset load leaves the free-running modulation where it was, so
        // the chord starts at another phase of it: up to 0.6 dB apart in
        // level over runs of the fresh state, hence a wider window here.
        const Heard got = Listen(Chord(loading));
        if (cases[k].soundAsUserPreset) {
            EXPECT_NEAR(got.level, heard[k].level, 1.0) << "user preset: level";
            EXPECT_NEAR(got.brightness, heard[k].brightness, 1.0) << "user preset: brightness";
        }
        EXPECT_EQ(loading.Terminate(), kResultOk);
    }
    // The factory bank's featured list names presets the database holds.
    EXPECT_EQ(Log().find("from presets.featured.xml not found in db"), std::string::npos) << Log();
}

// A host that collects the values written between two blocks hands them to
// the processing together, the way Ardour does: oscillator and effect types
// with values of the same slots in one block. The values the host wrote are
// what the instance plays and reports, so the project reopened (the state,
// then the host's saved view set back) and the state loaded back into the
// running instance (a user preset of the host) play as the project did.
// A type's recall once put its start values over the values written with
// it: the project played without the second oscillator, then with it once
// reopened (3 dB apart).
TEST_F(SavedState, ValuesAHostWritesInOneBlockPlayAsWrittenAndReopenAsPlayed)
{
    const std::vector<std::pair<std::string, double>> edits = {
        {"Osc1 Type", 3.0 / 23.0}, {"Osc1 Volume", 0.45},   {"Osc2 Type", 5.0 / 29.0}, {"Osc2 Volume", 0.6},
        {"Osc2 FineTune", 0.57},   {"Vcf Cutoff", 0.58},    {"Vcf Resonance", 0.4},    {"Env Release", 0.2},
        {"FX1 Enable", 1.0},       {"FX1 Type", 2.0 / 12.0}};
    auto source = MakeRunning();
    const auto ids = Ids(*source);
    ViewingHost host;
    host.Attach(*source);
    std::string disagreements;
    auto agree = [&](ViewingHost& h, testhost::RawInstance& instance) {
        return Korvane::TestSupport::WaitFor(
            [&] {
                h.Pump(instance);
                disagreements = h.Disagreements();
                return disagreements.empty();
            },
            std::chrono::milliseconds(5000), std::chrono::milliseconds(5));
    };
    ASSERT_TRUE(agree(host, *source)) << "the host's values are not the instance's:" << disagreements;
    std::map<ParamID, double> written;
    for (const auto& [name, value] : edits) {
        ASSERT_TRUE(ids.count(name)) << name;
        written[ids.at(name)] = value;
    }
    host.Restore(*source, written);
    Settle(*source, ids.at("Tempo"));
    EXPECT_TRUE(agree(host, *source)) << "after the edits:" << disagreements;
    for (const auto& [name, value] : edits) {
        EXPECT_NEAR(source->controller->getParamNormalized(ids.at(name)), value, 1e-4) << name;
    }
    const auto saved = host.View();
    const auto chunk = source->GetState();
    const Heard played = Listen(Chord(*source));
    host.Detach();

    // Reopened as Ardour reopens a session: the instance set up, its state
    // set on the component and then on the controller before it is
    // activated, then the values the host saved beside the chunk.
    auto reopened = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
    ASSERT_TRUE(reopened->Start());
    reopened->tempo = 120.0;
    ViewingHost again;
    again.Attach(*reopened);
    ASSERT_EQ(reopened->SetupProcessing(48000.0, 512), kResultOk);
    ASSERT_EQ(reopened->SetStateOnly(chunk), kResultOk);
    ASSERT_EQ(reopened->SetStateOnly(chunk), kResultOk);
    ASSERT_EQ(reopened->SetActive(true), kResultOk);
    ASSERT_EQ(reopened->SetProcessing(true), kResultOk);
    again.Restore(*reopened, saved);
    Settle(*reopened, ids.at("Tempo"));
    EXPECT_TRUE(agree(again, *reopened)) << "reopened:" << disagreements;
    for (const auto& [id, value] : again.View()) {
        EXPECT_NEAR(value, saved.at(id), 1e-6) << "reopened, the host's value of " << id;
    }
    ExpectSameSound(Listen(Chord(*reopened)), played, "reopened");
    again.Detach();

    // Loaded back over the sound it plays, the flanger of effect 1 restarts
    // its sweep at another phase: the quarter seconds move by up to 2 dB,
    // the whole by a few tenths.
    ASSERT_EQ(source->SetState(chunk), kResultOk);
    const Heard back = Listen(Chord(*source));
    EXPECT_NEAR(back.level, played.level, 0.5) << "the state loaded back: level";
    EXPECT_NEAR(back.brightness, played.brightness, 0.5) << "the state loaded back: brightness";
}

// A host that holds a lock of its own while it sets a state (on the
// component, then on the controller) and takes the same lock when the
// instance asks it to read the values again, as Ardour does when it loads a
// user preset or a session. The instance asks only from a thread of its own,
// so each call returns with its state in place, and the host reads the new
// values once it lets go. Asked from the message thread, the request waited
// for the host's lock while the host waited for the message thread: each
// second call waited out the whole bound (5 s).
TEST_F(SavedState, AHostThatLocksItsCallbacksWhileSettingAStateIsNotHeldUp)
{
    class LockingHost : public testhost::HostObject<IComponentHandler> {
    public:
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) ||
                FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
                *obj = static_cast<IComponentHandler*>(this);
                addRef();
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
        tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
        tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
        tresult PLUGIN_API restartComponent(int32 flags) override
        {
            std::lock_guard<std::mutex> held(lock);
            if ((flags & kParamValuesChanged) != 0)
                ++restarts;
            return kResultOk;
        }
        std::mutex lock;
        std::atomic<int> restarts{0};
    };
    auto instance = MakeRunning();
    LockingHost host;
    instance->controller->setComponentHandler(&host);
    for (const char* name : {"Vibrato Flute", "Moss Hall"}) {
        SCOPED_TRACE(name);
        const auto chunk = FileBytes(BuiltBank() / "Factory" / "Factory" / name);
        const int before = host.restarts.load();
        {
            std::lock_guard<std::mutex> loading(host.lock);
            ASSERT_EQ(instance->SetStateOnly(chunk), kResultOk);
            ASSERT_EQ(instance->SetStateOnly(chunk), kResultOk);
        }
        EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] { return host.restarts.load() > before; },
                                                  std::chrono::milliseconds(5000), std::chrono::milliseconds(5)))
            << "the host never heard of the state's values";
    }
    instance->controller->setComponentHandler(nullptr);
    EXPECT_EQ(Log().find("The host state was not in place"), std::string::npos) << Log();
}

// A program change loads the preset of its number in the preset list, as a
// host normalises it over a channel's list of 128 programs (number / 127):
// neighbouring numbers load neighbouring presets and the last preset of the
// factory bank is reached, through the first channel's list and the last.
TEST_F(SavedState, ProgramsOfAChannelsListLoadThePresetsOfTheirNumbers)
{
    auto instance = MakeRunning();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(BuiltBank() / "Factory" / "Factory"))
        names.push_back(e.path().filename().string());
    // The list's order: by name, whatever the case.
    const auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return t;
    };
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return lower(a) < lower(b); });
    std::map<int32, ParamID> programOfUnit;
    for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        instance->controller->getParameterInfo(i, info);
        if ((info.flags & ParameterInfo::kIsProgramChange) != 0)
            programOfUnit[info.unitId] = info.id;
    }
    ASSERT_TRUE(programOfUnit.count(1) && programOfUnit.count(16));
    const auto holds = [&](const std::string& name) {
        const auto bytes = instance->GetState();
        return std::string(bytes.begin(), bytes.end()).find(" " + std::to_string(name.size()) + " " + name + " ") !=
               std::string::npos;
    };
    const int last = static_cast<int>(names.size()) - 1;
    for (const int32 unit : {1, 16})
        for (const int number : {0, 1, 2, 3, last - 1, last}) {
            SCOPED_TRACE("program " + std::to_string(number) + " of unit " + std::to_string(unit));
            const bool loaded = Korvane::TestSupport::WaitFor(
                [&] {
                    Write(*instance, programOfUnit.at(unit), number / 127.0);
                    for (int b = 0; b < 4; ++b)
                        instance->Process(512);
                    return holds(names[static_cast<size_t>(number)]);
                },
                std::chrono::milliseconds(10000), std::chrono::milliseconds(10));
            EXPECT_TRUE(loaded) << names[static_cast<size_t>(number)] << " not loaded";
        }
}
}  // namespace
