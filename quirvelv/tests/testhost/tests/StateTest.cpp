// The host state of the real instrument: what a project saves and restores.
// The chunk is the preset file format with a few reserved entries; a
// restored instance holds the same values, plays the same sound and writes
// the same chunk back; damaged, foreign and oversized chunks are refused
// while the instance keeps its sound.
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "testhost/Signal.h"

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
