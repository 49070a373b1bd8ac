// The factory bank as a musician meets it: every preset played as a
// JUCE-based host plays a preset file (48 kHz) on a held C major chord and on
// a bass note sits in the bank's level window, stays finite, is wide where its
// kind calls for it and sounds unlike every other preset; a new instance opens on the init
// preset; installing the bank keeps the user's files; an installed bundle is
// only read, so that a user who ran it first without a bank leaves nothing
// behind that hides another user's bank; every name fits the unit, and a
// renamed preset leaves no row behind after an install and the next scan.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "platform/LocalIpc.h"
#include "testhost/JuceHost.h"
#include "testhost/Signal.h"
#include "testhost/Spectrum.h"
#include "testsupport/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

using namespace Steinberg;
using namespace Steinberg::Vst;
using Korvane::JuceKorvaneLib::PresetData;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kFrames = 48000; // one second per render

fs::path BuiltBank() { return fs::path(QV_TEST_FACTORY_DIR) / "Quirvel V"; }

std::vector<std::uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> FactoryFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(BuiltBank() / "Factory" / "Factory"))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

double Db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

// JUCE is shut down after the last test, before the process's exit handlers
// run.
class JuceEnvironment : public ::testing::Environment {
public:
    void TearDown() override { testhost::ShutdownJuce(); }
};
const auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Power-weighted mean frequency of a band profile (Hz): a preset driven
// into distortion moves it up.
double Centroid(const std::vector<double>& bands)
{
    double weighted = 0.0, total = 0.0, centre = 60.0 * std::pow(2.0, 1.0 / 12.0);
    for (const double b : bands) {
        const double power = std::pow(10.0, b / 10.0);
        weighted += centre * power;
        total += power;
        centre *= std::pow(2.0, 1.0 / 6.0);
    }
    return weighted / total;
}


// Mean square of one channel through the K-weighting of loudness meters (a
// high shelf of +4 dB above about 1.5 kHz, then a high-pass at about 38 Hz;
// the 48 kHz coefficients of the usual two biquads).
double KWeightedMeanSquare(const std::vector<float>& x)
{
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Run(double in)
        {
            const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            return out;
        }
    };
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    double sum = 0.0;
    for (const float sample : x) {
        const double y = highPass.Run(shelf.Run(sample));
        sum += y * y;
    }
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

// What a musician plays of a preset: notes at MIDI velocity 100 after a
// quarter second of silence, held, then let go and listened to.
struct Played {
    std::vector<int> pitches;
    double hold = 0.0; // seconds
    double tail = 0.0; // seconds after the notes are let go
};
constexpr double kSilence = 0.25;
constexpr float kVelocity = 100.0f / 127.0f;
const Played kChord{{60, 64, 67}, 2.5, 2.0};
const Played kBass{{36}, 1.5, 1.5};

size_t OnsetFrame() { return static_cast<size_t>(kSilence * kRate); }
size_t ReleaseFrame(const Played& played) { return OnsetFrame() + static_cast<size_t>(played.hold * kRate); }

// One preset file as a JUCE-based host plays it when a musician picks it:
// the file's bytes set as the component state, a few blocks for its values
// to reach the engine, then before each render the instance prepared again
// as the host does for an offline render (released, set offline, prepared),
// the transport started at 0 and the chord, then the bass note, played.
struct HostRenders {
    testhost::Channels chord, bass;
};
HostRenders PlayAsHost(juce::AudioPluginInstance& instance, testhost::Transport& transport, const fs::path& file)
{
    const std::vector<std::uint8_t> state = testhost::ComponentState(Bytes(file));
    instance.setPlayHead(&transport);
    instance.setStateInformation(state.data(), static_cast<int>(state.size()));
    testhost::RenderJuce(instance, kBlock * 4, kBlock);
    const auto play = [&](const Played& played) {
        instance.releaseResources();
        instance.setNonRealtime(true);
        instance.prepareToPlay(kRate, kBlock);
        transport.samples = 0;
        std::vector<testhost::NoteEvent> events;
        for (const int pitch : played.pitches) {
            events.push_back({static_cast<int>(OnsetFrame()), true, pitch, kVelocity});
            events.push_back({static_cast<int>(ReleaseFrame(played)), false, pitch, 0.0f});
        }
        const size_t total = ReleaseFrame(played) + static_cast<size_t>(played.tail * kRate);
        return testhost::RenderJuce(instance, static_cast<int>(total), kBlock, events);
    };
    HostRenders renders;
    renders.chord = play(kChord);
    renders.bass = play(kBass);
    return renders;
}

// What the bank's level table shows of one render: level, loudness and
// stereo image of the held notes, peak from the note-on to the end of the
// release.
struct Level {
    double rms = 0.0;         // dBFS, both channels
    double loudness = 0.0;    // K-weighted level, dBFS (a 1 kHz sine reads as its RMS)
    double peak = 0.0;        // dBFS
    double correlation = 1.0; // of left and right; 1 when one of them is silent
};

testhost::Channels Held(const testhost::Channels& audio, const Played& played)
{
    testhost::Channels held;
    for (const auto& channel : audio)
        held.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(OnsetFrame()),
                          channel.begin() + static_cast<std::ptrdiff_t>(ReleaseFrame(played)));
    return held;
}

Level Measure(const testhost::Channels& audio, const Played& played)
{
    const testhost::Channels held = Held(audio, played);
    Level level;
    level.rms = Db(testhost::Rms(held));
    level.peak = Db(testhost::Peak(audio, OnsetFrame()));
    level.loudness = 10.0 * std::log10(
        std::max(0.5 * (KWeightedMeanSquare(held[0]) + KWeightedMeanSquare(held[1])), 1e-24));
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (size_t i = 0; i < held[0].size(); ++i) {
        lr += static_cast<double>(held[0][i]) * held[1][i];
        ll += static_cast<double>(held[0][i]) * held[0][i];
        rr += static_cast<double>(held[1][i]) * held[1][i];
    }
    if (ll > 1e-12 && rr > 1e-12)
        level.correlation = lr / std::sqrt(ll * rr);
    return level;
}

// Level per band of sixth-octave bands from 60 Hz to 15 kHz (dB, mean
// removed), averaged over the frames of the held chord's first second after
// its first eighth of a second (a slow swell and a snap that decays to a
// low sustain differ there; over the whole hold they even out).
std::vector<double> BandProfile(const testhost::Channels& audio)
{
    return testhost::BandShape(audio, OnsetFrame() + 6000, OnsetFrame() + static_cast<size_t>(kRate), kRate);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Pads, strings, ensembles and effects sound wide: their chord must not
// reach both ears alike.
bool CallsForWidth(const PresetData& preset)
{
    const std::string& type = preset.mId.mType;
    const std::string& subtype = preset.mId.mSubtype;
    return type == "Pad" || type == "Strings" || type == "Sound Effects" ||
           subtype.find("Ensemble") != std::string::npos || subtype.find("Choir") != std::string::npos;
}

class FactoryBank : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string data = testhost::UseTempProgramData();
        presets = fs::path(data) / "Korvane" / "Presets";
        ASSERT_TRUE(fs::exists(BuiltBank() / "presets.featured.xml")) << "no factory bank in " << BuiltBank();
        // As the install command does: the bank beside the user's presets.
        Install();
        bundle = BundleCopy("factorybundle");
        // The controller's account of the preset it opens on (the log takes
        // the process's standard output with it).
        if (LogsToFile()) {
            logFile = fs::path(testhost::MakeTempFolder("factorylog")) / "bank.log";
            std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf")
                << "OutputFile " << logFile.string() << "\nExtendedFilename 0\nstate info\ninit info\n";
        }
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    // A copy of the bundle without a presets folder in its resources (one
    // there would be read in place of the program-data one).
    static std::string BundleCopy(const std::string& tag)
    {
        const std::string copy = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder(tag));
        fs::remove_all(fs::path(copy) / "Contents" / "Resources" / "preset");
        return copy;
    }

    void Install()
    {
        const std::string command = "bash \"" QV_TEST_SOURCE_DIR "/scripts/install-factory-presets.sh\" \"" +
                                    BuiltBank().parent_path().string() + "\" \"" + presets.string() +
                                    "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::unique_ptr<testhost::RawInstance> MakeRunning()
    {
        auto made = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        EXPECT_TRUE(made->Start());
        EXPECT_EQ(made->SetupProcessing(kRate, kBlock), kResultOk);
        EXPECT_EQ(made->SetActive(true), kResultOk);
        EXPECT_EQ(made->SetProcessing(true), kResultOk);
        made->tempo = 120.0; // the arpeggiator and the sequencer follow the host
        return made;
    }

    std::map<std::string, ParamID> Ids(testhost::RawInstance& instance)
    {
        std::map<std::string, ParamID> ids;
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance.controller->getParameterInfo(i, info);
            ids[testhost::ToAscii(info.title)] = info.id;
        }
        return ids;
    }

    // A held C-E-G chord as heard: level (dBFS) and band profile.
    struct Heard {
        double rms = 0.0;
        std::vector<double> bands;
    };
    // The preset loaded, a few blocks for its values to reach the engine,
    // with `prepareAgain` the instance prepared again as a host does before
    // an offline render (deactivated, set up offline, activated), then the
    // chord, held.
    Heard Play(testhost::RawInstance& instance, const fs::path& file, bool prepareAgain = false)
    {
        const std::vector<testhost::NoteEvent> chord = {{0, true, 60, 0.8f}, {0, true, 64, 0.8f}, {0, true, 67, 0.8f}};
        EXPECT_EQ(instance.SetState(Bytes(file)), kResultOk);
        instance.Render(kBlock * 4, {kBlock});
        if (prepareAgain) {
            EXPECT_EQ(instance.SetProcessing(false), kResultOk);
            EXPECT_EQ(instance.SetActive(false), kResultOk);
            EXPECT_EQ(instance.SetupProcessing(kRate, kBlock, Steinberg::Vst::kSample32, Steinberg::Vst::kOffline),
                      kResultOk);
            EXPECT_EQ(instance.SetActive(true), kResultOk);
            EXPECT_EQ(instance.SetProcessing(true), kResultOk);
        }
        const testhost::Channels out = instance.Render(kFrames, {kBlock}, {}, chord);
        return Heard{Db(testhost::Rms(out)), testhost::BandShape(out, 6000, out[0].size(), kRate)};
    }

    // The bank in name order in one instance against each preset in an
    // instance of its own (below), with or without the host's re-prepare
    // after each state.
    void ExpectTheRowToSoundAsEachPresetAlone(bool prepareAgain);

    virtual bool LogsToFile() const { return false; }

    std::string Log() const
    {
        const auto bytes = Bytes(logFile);
        return {bytes.begin(), bytes.end()};
    }

    fs::path presets;
    fs::path logFile;
    std::string bundle;
    std::unique_ptr<testhost::RawModule> module;
};

// The bank plays at one level as a musician stepping through it hears it:
// each preset in an instance of its own, played as a JUCE-based host plays a
// preset file (PlayAsHost). The held chord (C4 E4 G4, 2.5 s) of every preset
// lies within kWindowDb of the bank's median level (RMS of both channels);
// chord and bass note (C2) peak, release included, below the master
// limiter's threshold (-1 dBFS) and above the bank's floor; pads and their
// kin are wide, and no two presets are the same sound. The table it prints
// is the bank's level sheet (FactoryBank.txt is levelled from it); its
// K-weighted loudness is shown beside the level but not held to a window:
// it reads bass-heavy presets 3 to 4 dB lower and bright ones 4 dB higher
// than they sit in level, so a preset in both windows would have to leave
// the level window or go past the peak ceiling.
TEST_F(FactoryBank, EveryPresetSitsInTheLevelWindowAndSoundsUnlikeTheOthers)
{
    constexpr double kWindowDb = 3.0;
    constexpr double kCeilingDb = -1.0;
    constexpr double kFloorPeakDb = -18.0;
    // Voices panned apart by a third of the spread range give about 0.93.
    constexpr double kWideCorrelation = 0.95;
    const std::vector<fs::path> files = FactoryFiles();
    EXPECT_GE(files.size(), 64u);
    testhost::JuceHost host;
    const std::vector<juce::PluginDescription> found = host.Scan(BundleCopy("factoryjuce"));
    const auto description =
        std::find_if(found.begin(), found.end(), [](const auto& d) { return d.isInstrument; });
    ASSERT_NE(description, found.end()) << "JUCE finds no instrument in the bundle";
    struct Row {
        std::string name;
        bool wide = false;
        Level chord, note;
    };
    std::vector<Row> rows;
    std::vector<std::vector<double>> profiles;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(file, preset, 0));
        std::string error;
        const auto instance = host.Create(*description, kRate, kBlock, error);
        ASSERT_NE(instance, nullptr) << error;
        testhost::Transport transport(kRate);
        const HostRenders renders = PlayAsHost(*instance, transport, file);
        instance->releaseResources();
        ASSERT_TRUE(testhost::AllFinite(renders.chord));
        ASSERT_TRUE(testhost::AllFinite(renders.bass));
        rows.push_back(Row{file.filename().string(), CallsForWidth(preset), Measure(renders.chord, kChord),
                           Measure(renders.bass, kBass)});
        profiles.push_back(BandProfile(renders.chord));
    }
    ASSERT_FALSE(rows.empty());
    std::vector<double> levels, loudness;
    for (const Row& row : rows) {
        levels.push_back(row.chord.rms);
        loudness.push_back(row.chord.loudness);
    }
    const double medianLevel = Median(levels);
    const double medianLoudness = Median(loudness);

    std::printf("%-24s %7s %7s %7s %7s %7s %6s %6s %s\n", "preset", "chRMS", "chordK", "chPeak", "noteRMS",
                "ntPeak", "corr", "centHz", "stereo");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::printf("%-24s %7.1f %7.1f %7.1f %7.1f %7.1f %6.2f %6.0f %s%s\n", row.name.c_str(), row.chord.rms,
                    row.chord.loudness, row.chord.peak, row.note.rms, row.note.peak, row.chord.correlation,
                    Centroid(profiles[i]), row.chord.correlation < kWideCorrelation ? "yes" : "no",
                    row.wide ? " (wide)" : "");
    }
    std::printf("bank: chord level %.1f .. %.1f dBFS, median %.1f; loudness %.1f .. %.1f, median %.1f\n",
                *std::min_element(levels.begin(), levels.end()), *std::max_element(levels.begin(), levels.end()),
                medianLevel, *std::min_element(loudness.begin(), loudness.end()),
                *std::max_element(loudness.begin(), loudness.end()), medianLoudness);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.chord.rms, medianLevel, kWindowDb) << "chord level against the bank's median";
        for (const Level* level : {&row.chord, &row.note}) {
            const char* what = level == &row.chord ? "chord" : "note";
            EXPECT_LE(level->peak, kCeilingDb) << what;
            EXPECT_GE(level->peak, kFloorPeakDb) << what;
        }
        if (row.wide) {
            EXPECT_LT(row.chord.correlation, kWideCorrelation) << "a preset that calls for width plays mono";
        }
    }
    // No two files are the same sound under two names.
    constexpr double kFloorDb = 1.0;
    for (size_t a = 0; a < profiles.size(); ++a)
        for (size_t b = a + 1; b < profiles.size(); ++b)
            EXPECT_GT(testhost::ShapeDistance(profiles[a], profiles[b]), kFloorDb)
                << files[a].filename() << " and " << files[b].filename() << " sound alike";
}

// The preset with its oscillators tuned and shaped a little apart (`step`
// semitones and a tenth of their first control for the first, three times as
// much for the second): played before the preset, it leaves the phases that
// run free across notes at other places than the preset's own notes do.
fs::path Detuned(const fs::path& file, int step)
{
    PresetData preset;
    EXPECT_TRUE(PresetData::ReadPresetFile(file, preset, 0));
    const auto move = [&](const char* name, float by, float from) {
        const auto it = preset.mParameters.find(name);
        preset.mParameters[name] = std::fmod((it != preset.mParameters.end() ? it->second : from) + by, 1.0f);
    };
    const float semitone = 1.0f / 96.0f;
    move("Osc1_CoarseTune", semitone * static_cast<float>(step), 0.5f);
    move("Osc2_CoarseTune", 3.0f * semitone * static_cast<float>(step), 0.5f);
    move("Osc1_Param1", 0.1f * static_cast<float>(step), 0.0f);
    move("Osc2_Param1", 0.3f * static_cast<float>(step), 0.0f);
    const fs::path out = fs::path(testhost::MakeTempFolder("detuned")) / file.filename();
    EXPECT_TRUE(PresetData::WritePresetFile(out, preset));
    return out;
}

// The bank played as a musician goes through it, on both roads a host takes
// (the state set and played, and set, prepared again and played): one
// instance loads every preset in turn over the chord still held from the one
// before, then plays the chord again; each preset sounds as it does in an
// instance of its own. A load lets go of every key and restarts the voices,
// glide and the arpeggiator's and sequencer's clocks, and the same values
// reach the engine whatever came before. What runs free across a load is
// left to chance: oscillators whose phases never restart, the string
// exciter's noise from the process-wide generator, the super unison's tap
// phases drawn anew at every reset. A fresh instance always starts them at
// the same place, so two fresh instances agree to a tenth of a dB while the
// same preset loaded again into its own instance moves by up to 2.6 dB and a
// quarter in centroid. So each preset's own instance loads it again a few
// times, and the range these plays span is what chance gives that preset;
// the preset in the row must lie inside it, widened by the spread of the
// measure itself. A sound left over from the preset before (a note that
// glides from it, an arpeggio that no longer starts, a voice still held, a
// value the load did not send) moves it outside.
void FactoryBank::ExpectTheRowToSoundAsEachPresetAlone(bool prepareAgain)
{
    constexpr int kReplays = 6;
    // The spread of the measure itself, over presets whose own plays agree
    // to 0.05 dB: their row play lay at most 0.12 dB and 2.5 % away.
    constexpr double kFloorDb = 0.15;
    constexpr double kFloorCentroid = 0.03;
    const std::vector<fs::path> files = FactoryFiles();
    ASSERT_GE(files.size(), 64u);
    {
        auto row = MakeRunning();
        std::printf("%s\n%-24s %15s %15s %7s %7s\n", prepareAgain ? "prepared again" : "played as set", "preset",
                    "own plays dB", "own plays Hz", "row dB", "row Hz");
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string());
            // The preset in an instance of its own, then loaded again there
            // after another play of it tuned apart, several times.
            auto own = MakeRunning();
            double loDb = 1e9, hiDb = -1e9, loHz = 1e9, hiHz = -1e9;
            for (int k = 0; k <= kReplays; ++k) {
                if (k > 0) {
                    Play(*own, Detuned(file, k), prepareAgain);
                    own->Render(2560 * k, {kBlock});
                }
                const Heard play = Play(*own, file, prepareAgain);
                loDb = std::min(loDb, play.rms);
                hiDb = std::max(hiDb, play.rms);
                loHz = std::min(loHz, Centroid(play.bands));
                hiHz = std::max(hiHz, Centroid(play.bands));
            }
            const Heard after = Play(*row, file, prepareAgain);
            const double afterHz = Centroid(after.bands);
            std::printf("%-24s %7.2f %7.2f %7.0f %7.0f %7.2f %7.0f\n", file.filename().c_str(), loDb, hiDb, loHz, hiHz,
                        after.rms, afterHz);
            // A sample of what chance gives underestimates its range: the
            // row may lie as far outside the own plays as they spread.
            const double levelMargin = kFloorDb + (hiDb - loDb);
            const double centroidMargin = kFloorCentroid + (hiHz - loHz) / loHz;
            EXPECT_GE(after.rms, loDb - levelMargin) << "chord level after the preset before it";
            EXPECT_LE(after.rms, hiDb + levelMargin) << "chord level after the preset before it";
            EXPECT_GE(afterHz, loHz * (1.0 - centroidMargin)) << "chord centroid after the preset before it";
            EXPECT_LE(afterHz, hiHz * (1.0 + centroidMargin)) << "chord centroid after the preset before it";
        }
    }
}

TEST_F(FactoryBank, PresetsLoadedInARowSoundAsInAnInstanceOfTheirOwn)
{
    ExpectTheRowToSoundAsEachPresetAlone(false);
}

TEST_F(FactoryBank, PresetsLoadedInARowAndPreparedAgainSoundAsInAnInstanceOfTheirOwn)
{
    ExpectTheRowToSoundAsEachPresetAlone(true);
}

// What the host shows of a preset does not depend on what came before it:
// one instance loads the bank in name order, and after each preset every
// parameter the host sees (the macros computed from their targets
// included) holds the value it holds in an instance that loaded only that
// preset.
TEST_F(FactoryBank, PresetsLoadedInARowLeaveTheHostTheValuesOfAnInstanceOfTheirOwn)
{
    const std::vector<fs::path> files = FactoryFiles();
    ASSERT_GE(files.size(), 64u);
    auto row = MakeRunning();
    const std::map<std::string, ParamID> ids = Ids(*row);
    const auto values = [&ids](testhost::RawInstance& instance) {
        std::map<std::string, double> v;
        for (const auto& [name, id] : ids)
            v[name] = instance.controller->getParamNormalized(id);
        return v;
    };
    const auto differing = [](const std::map<std::string, double>& a, const std::map<std::string, double>& b) {
        std::string names;
        for (const auto& [name, value] : a)
            if (std::abs(value - b.at(name)) > 1e-6)
                names += " " + name + " " + std::to_string(value) + " (alone " + std::to_string(b.at(name)) + ")";
        return names;
    };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto own = MakeRunning();
        ASSERT_EQ(own->SetState(Bytes(file)), kResultOk);
        own->Render(kBlock * 4, {kBlock});
        ASSERT_EQ(row->SetState(Bytes(file)), kResultOk);
        row->Render(kBlock * 4, {kBlock});
        // Values computed from others reach the controller on its own
        // thread: both instances are given the time to show them.
        std::map<std::string, double> alone, after;
        WaitFor(
            [&] {
                alone = values(*own);
                after = values(*row);
                return differing(after, alone).empty();
            },
            std::chrono::seconds(5));
        EXPECT_EQ(differing(after, alone), "");
    }
}

// A host prepares an instance again after it set its state: before an
// offline bounce, after a change of block size, when a session's instance is
// activated. Every preset set and then prepared again (deactivated, set up
// for an offline render, activated) plays the chord as it does set alone,
// and so does a row through the bank in one instance prepared again after
// every preset. The restart of the render draws new random phases (the
// super unison's taps, the oscillators): over the bank that moves a chord by
// up to 1.5 dB and 2 dB in one band. In the row, arpeggios and sequences also
// start at another place of the host's transport, as in the row above
// (up to about 3 dB). An oscillator or effect slot put back on its type's
// start values by the restart moved chords by 3 to 8 dB.
TEST_F(FactoryBank, APresetPreparedAgainAfterItsStateSoundsAsSet)
{
    constexpr double kLevelDb = 2.0;
    constexpr double kRowLevelDb = 3.0;
    constexpr double kSpectrumDb = 4.0;
    const std::vector<fs::path> files = FactoryFiles();
    ASSERT_GE(files.size(), 64u);
    auto row = MakeRunning();
    std::printf("%-24s %7s %7s %6s %7s %6s\n", "preset", "set", "again", "bands", "in row", "bands");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Heard set = Play(*MakeRunning(), file);
        const Heard again = Play(*MakeRunning(), file, true);
        const Heard inRow = Play(*row, file, true);
        const double againBands = testhost::ShapeDistance(set.bands, again.bands);
        const double rowBands = testhost::ShapeDistance(set.bands, inRow.bands);
        std::printf("%-24s %7.1f %7.1f %6.1f %7.1f %6.1f\n", file.filename().c_str(), set.rms, again.rms, againBands,
                    inRow.rms, rowBands);
        EXPECT_NEAR(again.rms, set.rms, kLevelDb) << "chord level once prepared again";
        EXPECT_LT(againBands, kSpectrumDb) << "chord spectrum once prepared again";
        EXPECT_NEAR(inRow.rms, set.rms, kRowLevelDb) << "chord level prepared again after the preset before it";
        EXPECT_LT(rowBands, kSpectrumDb) << "chord spectrum prepared again after the preset before it";
    }
}

class FactoryBankWithLog : public FactoryBank {
protected:
    bool LogsToFile() const override { return true; }
};

TEST_F(FactoryBankWithLog, ANewInstanceOpensOnTheInitPreset)
{
    PresetData init;
    ASSERT_TRUE(PresetData::ReadPresetFile(BuiltBank() / "Factory" / "Factory" / "Init", init, 0));
    auto instance = MakeRunning();
    const auto ids = Ids(*instance);
    // The init preset's own values, away from the parameters' defaults.
    for (const auto& [title, name] : std::map<std::string, std::string>{
             {"Osc2 Volume", "Osc2_Volume"}, {"Gen NoteMode", "Gen_NoteMode"}, {"Osc1 Param1", "Osc1_Param1"}}) {
        ASSERT_TRUE(ids.count(title)) << title;
        ASSERT_TRUE(init.mParameters.count(name)) << name;
        EXPECT_NEAR(instance->controller->getParamNormalized(ids.at(title)), init.mParameters.at(name), 1e-6)
            << title;
    }
    const testhost::Channels out =
        instance->Render(kFrames / 2, {kBlock}, {}, {{0, true, 60, 0.8f}, {0, true, 64, 0.8f}, {0, true, 67, 0.8f}});
    const double peak = Db(testhost::Peak(out));
    EXPECT_GE(peak, -18.0);
    EXPECT_LE(peak, -1.0);
    EXPECT_EQ(instance->Terminate(), kResultOk);
    instance.reset();
    const std::string log = Log();
    EXPECT_NE(log.find("[InitDefaultPreset] Bank: Preset:Quirvel V/Factory/Factory/Init"), std::string::npos) << log;
    EXPECT_EQ(log.find("Load default preset failed"), std::string::npos) << log;
}

TEST_F(FactoryBank, FeaturedPathsResolveAndFilesReadBackAsWritten)
{
    std::ifstream in(presets / "Quirvel V" / "presets.featured.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> paths;
    for (size_t at = text.find("path=\""); at != std::string::npos; at = text.find("path=\"", at + 1)) {
        const size_t end = text.find('"', at + 6);
        paths.push_back(text.substr(at + 6, end - at - 6));
    }
    ASSERT_GE(paths.size(), 4u);
    EXPECT_EQ(paths.front(), "Quirvel V/Factory/Factory/Init");
    for (const std::string& path : paths) {
        PresetData read;
        EXPECT_TRUE(PresetData::ReadPresetFile(presets / path, read, 0)) << path;
        EXPECT_EQ(read.mId.mName, fs::path(path).filename().string()) << path;
        EXPECT_FALSE(read.mId.mType.empty()) << path;
        EXPECT_FALSE(read.mId.mSubtype.empty()) << path;
        EXPECT_FALSE(read.mId.mSoundDesigner.empty()) << path;
        EXPECT_FALSE(read.mId.mCharacteristics.empty()) << path;
    }
    // Every installed file is the built one and reads back, through the
    // plug-in's reader, as the factory preset of this instrument it names.
    for (const fs::path& file : FactoryFiles()) {
        const fs::path installed = presets / "Quirvel V" / "Factory" / "Factory" / file.filename();
        EXPECT_EQ(Bytes(file), Bytes(installed)) << file;
        PresetData built, read;
        ASSERT_TRUE(PresetData::ReadPresetFile(file, built, 0)) << file;
        ASSERT_TRUE(PresetData::ReadPresetFile(installed, read, 0)) << installed;
        EXPECT_TRUE(read == built) << installed;
        EXPECT_EQ(read.mId.mName, file.filename().string());
        EXPECT_EQ(read.mId.mPack, "Factory") << file;
        EXPECT_TRUE(read.mId.mIsFactory) << file;
        EXPECT_EQ(read.mId.mInstrumentId, 66) << file;
        EXPECT_EQ(read.mId.mInstrumentVersion, "5.0.0.6875") << file;
        EXPECT_FALSE(read.mParameters.empty()) << file;
    }
}

TEST_F(FactoryBank, AReinstallUpdatesFactoryFilesAndKeepsTheUsers)
{
    const fs::path bank = presets / "Quirvel V" / "Factory" / "Factory";
    const fs::path user = presets / "Quirvel V" / "User" / "Mine";
    const fs::path userInBank = bank / "My Own";
    struct Case {
        fs::path path;
        std::string before;
        bool kept;
    };
    // A user's preset, a user's file in the factory folder, a factory file
    // edited in place (the installer's own: brought back), and a user's file
    // where a factory file of a later bank would go (not the installer's).
    fs::create_directories(user.parent_path());
    const std::vector<Case> cases = {{user, "user preset", true},
                                     {userInBank, "user file in the bank", true},
                                     {bank / "Init", "edited", false}};
    for (const Case& c : cases)
        std::ofstream(c.path, std::ios::binary) << c.before;
    const fs::path list = presets / "Quirvel V" / "Factory" / ".factory-files";
    // A factory file the installer never wrote here counts as the user's.
    const auto listBytes = Bytes(list);
    std::string listed(listBytes.begin(), listBytes.end());
    const std::string taken = "Factory/Factory/Mono Drive\n";
    ASSERT_NE(listed.find(taken), std::string::npos);
    listed.erase(listed.find(taken), taken.size());
    std::ofstream(list, std::ios::trunc) << listed;
    std::ofstream(bank / "Mono Drive", std::ios::binary) << "taken by the user";

    Install();
    for (const Case& c : cases) {
        const auto bytes = Bytes(c.path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()) == c.before, c.kept) << c.path;
    }
    EXPECT_EQ(Bytes(bank / "Init"), Bytes(BuiltBank() / "Factory" / "Factory" / "Init"));
    const auto taken2 = Bytes(bank / "Mono Drive");
    EXPECT_EQ(std::string(taken2.begin(), taken2.end()), "taken by the user");
}

// --- an installed bundle is only read ------------------------------------

// The bundle a child run of this program plays from (see RunAsFirstUser).
constexpr const char* kInstalledBundleVariable = "QV_TEST_INSTALLED_BUNDLE";

// Every entry of a folder tree with what it holds: a file's size and a hash
// of its bytes, a folder, a link's target.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).generic_string();
        if (it->is_symlink()) {
            entries[name] = "link " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[name] = "folder";
        } else {
            const auto bytes = Bytes(it->path());
            std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
            for (const std::uint8_t b : bytes)
                hash = (hash ^ b) * 1099511628211ull;
            entries[name] = std::to_string(bytes.size()) + " bytes, " + std::to_string(hash);
        }
    }
    return entries;
}

std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after)
{
    std::string text;
    for (const auto& [name, what] : after)
        if (!before.count(name))
            text += "  added " + name + " (" + what + ")\n";
        else if (before.at(name) != what)
            text += "  changed " + name + "\n";
    for (const auto& [name, what] : before)
        if (!after.count(name))
            text += "  removed " + name + "\n";
    return text;
}

// Takes the write permission from every entry of a tree (as an install for
// all users leaves it), and gives it back to the owner when it goes, so that
// the tree can be removed.
class ReadOnlyTree {
public:
    explicit ReadOnlyTree(const fs::path& root) : mRoot(root) { Set(false); }
    ~ReadOnlyTree() { Set(true); }
    ReadOnlyTree(const ReadOnlyTree&) = delete;
    ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;

private:
    void Set(bool writable)
    {
        std::vector<fs::path> paths{mRoot};
        for (const auto& entry : fs::recursive_directory_iterator(mRoot))
            if (!entry.is_symlink())
                paths.push_back(entry.path());
        const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        for (const fs::path& path : paths)
            fs::permissions(path, writable ? fs::perms::owner_write : write,
                            writable ? fs::perm_options::add : fs::perm_options::remove);
    }
    fs::path mRoot;
};

// The first user: a host's scanner or a first run, under a program-data
// folder without presets. Run by
// InstalledBundle.IsOnlyReadAndAnotherUserGetsTheFactoryBank in a child
// process of its own (skipped otherwise); the instance plays a note and
// stays until its preset database and tags are written.
TEST(InstalledBundle, RunAsFirstUser)
{
    const char* bundle = std::getenv(kInstalledBundleVariable);
    if (bundle == nullptr)
        GTEST_SKIP() << "run by IsOnlyReadAndAnotherUserGetsTheFactoryBank";
    const char* programData = std::getenv("KORVANE_PROGRAMDATA");
    ASSERT_NE(programData, nullptr);
    testhost::RawModule module(bundle);
    ASSERT_TRUE(module.Loaded()) << module.Error();
    auto instance = std::make_unique<testhost::RawInstance>(module, plugintests::InstrumentCid());
    ASSERT_TRUE(instance->Start());
    ASSERT_EQ(instance->SetupProcessing(kRate, kBlock), kResultOk);
    ASSERT_EQ(instance->SetActive(true), kResultOk);
    ASSERT_EQ(instance->SetProcessing(true), kResultOk);
    instance->Render(kFrames / 2, {kBlock}, {}, {{0, true, 60, 0.8f}});
    // Wherever the instance keeps them: its database and its tags.
    const std::vector<fs::path> roots = {fs::path(programData) / "Korvane" / "Presets",
                                         fs::path(bundle) / "Contents" / "Resources" / "preset"};
    const auto written = [&roots] {
        for (const fs::path& root : roots) {
            std::error_code ec;
            if (fs::exists(root / "db.db3", ec) && !fs::is_empty(root / "Shared" / "Tags", ec) && !ec)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(written, std::chrono::seconds(30)))
        << "waited 30 s for the instance's preset database and tags";
    EXPECT_EQ(instance->SetProcessing(false), kResultOk);
    EXPECT_EQ(instance->SetActive(false), kResultOk);
    EXPECT_EQ(instance->Terminate(), kResultOk);
}

// One installed, read-only bundle and two users, each with a program-data
// folder of its own: the first without a bank, the second with the factory
// bank installed. The first user's run leaves the bundle as it was (run as
// root here, the permissions alone would not stop a write: the snapshot of
// the tree does), and the second user's instance opens on the init preset
// and its browser lists the whole bank.
TEST(InstalledBundle, IsOnlyReadAndAnotherUserGetsTheFactoryBank)
{
    const fs::path bundle =
        testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("installedbundle"));
    // As installed: without what runs of the build's bundle may have left
    // in its resources.
    for (const char* made : {"preset", "tmp", "HardwarePresets"})
        fs::remove_all(bundle / "Contents" / "Resources" / made);
    ASSERT_FALSE(Snapshot(bundle).empty());
    const ReadOnlyTree readOnly(bundle);
    const auto before = Snapshot(bundle);

    // The first user, in a process of its own (the plug-in reads its
    // program-data folder once per process).
    const fs::path firstUser = testhost::MakeTempFolder("firstuser");
    fs::create_directories(firstUser / "home");
    fs::create_directories(firstUser / "data");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kInstalledBundleVariable) + "=\"" + bundle.string() +
                                "\" KORVANE_PROGRAMDATA=\"" + (firstUser / "data").string() + "\" HOME=\"" +
                                (firstUser / "home").string() + "\" \"" + self +
                                "\" --gtest_filter=InstalledBundle.RunAsFirstUser"
                                " >\"" + (firstUser / "run.txt").string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    const auto said = Bytes(firstUser / "run.txt");
    ASSERT_EQ(status, 0) << std::string(said.begin(), said.end());
    EXPECT_EQ(Snapshot(bundle), before) << "the first user's run changed the bundle:\n"
                                        << Differences(before, Snapshot(bundle));

    // The second user, with the factory bank installed in its own folder.
    const fs::path secondUser = testhost::MakeTempFolder("seconduser");
    fs::create_directories(secondUser / "home");
    const fs::path presets = secondUser / "data" / "Korvane" / "Presets";
    const std::string install = "bash \"" QV_TEST_SOURCE_DIR "/scripts/install-factory-presets.sh\" \"" +
                                BuiltBank().parent_path().string() + "\" \"" + presets.string() +
                                "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    const Korvane::TestSupport::ScopedEnv data("KORVANE_PROGRAMDATA", (secondUser / "data").c_str());
    const Korvane::TestSupport::ScopedEnv home("HOME", (secondUser / "home").c_str());
    const remotetests::RuntimeFolder runtime;
    {
        testhost::RawModule module(bundle.string());
        ASSERT_TRUE(module.Loaded()) << module.Error();
        auto instance = std::make_unique<testhost::RawInstance>(module, plugintests::InstrumentCid());
        ASSERT_TRUE(instance->Start());
        ASSERT_EQ(instance->SetupProcessing(kRate, kBlock), kResultOk);
        ASSERT_EQ(instance->SetActive(true), kResultOk);
        ASSERT_EQ(instance->SetProcessing(true), kResultOk);
        PresetData init;
        ASSERT_TRUE(PresetData::ReadPresetFile(BuiltBank() / "Factory" / "Factory" / "Init", init, 0));
        std::map<std::string, ParamID> ids;
        for (int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance->controller->getParameterInfo(i, info);
            ids[testhost::ToAscii(info.title)] = info.id;
        }
        for (const auto& [title, name] : std::map<std::string, std::string>{
                 {"Osc2 Volume", "Osc2_Volume"}, {"Gen NoteMode", "Gen_NoteMode"}, {"Osc1 Param1", "Osc1_Param1"}}) {
            ASSERT_TRUE(ids.count(title)) << title;
            EXPECT_NEAR(instance->controller->getParamNormalized(ids.at(title)), init.mParameters.at(name), 1e-6)
                << "the second user's instance is not on the init preset: " << title;
        }
        const double peak = Db(testhost::Peak(instance->Render(
            kFrames / 2, {kBlock}, {}, {{0, true, 60, 0.8f}, {0, true, 64, 0.8f}, {0, true, 67, 0.8f}})));
        EXPECT_GE(peak, -18.0);
        EXPECT_LE(peak, -1.0);

        // The browser lists every preset of the bank, once its scan is done.
        ASSERT_EQ(plugintests::SendHostData(instance->controller, 2), kResultOk);
        Korvane::IPC::IPCClient client{"installed-bundle-test", nullptr};
        std::string listed;
        const size_t expected = FactoryFiles().size();
        // One line per preset; the reply ends with its line feed.
        const auto countLines = [](const std::string& text) {
            size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
            if (!text.empty() && text.back() != '\n')
                ++lines;
            return lines;
        };
        const bool all = WaitFor(
            [&] {
                listed.clear();
                if (client.SendRequest("list_presets factory", true).code != Korvane::IPC::IPCErrorCode::Ok ||
                    client.GetReply(listed).code != Korvane::IPC::IPCErrorCode::Ok)
                    return false;
                return countLines(listed) == expected;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(all) << "waited 30 s for the browser to list the " << expected << " factory presets:\n"
                         << listed;
        EXPECT_NE(listed.find("\"Init\" \"Factory\" \"Quirvel V\""), std::string::npos) << listed;
        EXPECT_EQ(instance->SetProcessing(false), kResultOk);
        EXPECT_EQ(instance->SetActive(false), kResultOk);
        EXPECT_EQ(instance->Terminate(), kResultOk);
    }
    EXPECT_EQ(Snapshot(bundle), before) << "the second user's run changed the bundle:\n"
                                        << Differences(before, Snapshot(bundle));
}

// --- names ----------------------------------------------------------------

// Every preset of the bank has a name the unit holds whole (13 characters)
// and that every preset file check accepts; the file is named after it.
TEST(FactoryBankNames, EveryNameFitsTheUnitAndPassesTheNameChecks)
{
    const std::vector<fs::path> files = FactoryFiles();
    ASSERT_EQ(files.size(), 65u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        PresetData read;
        ASSERT_TRUE(PresetData::ReadPresetFile(file, read, 0));
        EXPECT_EQ(read.mId.mName, file.filename().string());
        EXPECT_LE(read.mId.mName.size(), 13u);
        Korvane::JuceKorvaneLib::PresetIssueList issues;
        read.CheckPresetFileName(issues, file.filename().string());
        EXPECT_EQ(issues.CountIssues(), 0);
        for (const auto& [code, list] : issues.mIssues)
            for (const auto& issue : list)
                ADD_FAILURE() << "issue " << code << ": " << issue.mText;
    }
}

// Presets the bank renamed: their names of an earlier bank and now.
const std::vector<std::pair<std::string, std::string>> kRenamed = {
    {"Phaser Tide Pad", "Phaser Tide"}, {"Pulse Sequence", "Pulse Steps"}, {"High Pass Whistle", "Whistle Pad"}};

// The earlier bank: the built one with the renamed presets under their
// former names (in the file, its name and the lists), as its build wrote it.
fs::path EarlierBank()
{
    const fs::path out = testhost::MakeTempFolder("earlierbank");
    fs::copy(BuiltBank(), out / "Quirvel V", fs::copy_options::recursive);
    const fs::path bank = out / "Quirvel V" / "Factory" / "Factory";
    const auto rewrite = [](const fs::path& path, const std::string& from, const std::string& to) {
        const auto bytes = Bytes(path);
        std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
    };
    for (const auto& [before, now] : kRenamed) {
        PresetData preset;
        EXPECT_TRUE(PresetData::ReadPresetFile(bank / now, preset, 0)) << now;
        preset.mId.mName = before;
        EXPECT_TRUE(PresetData::WritePresetFile(bank / before, preset)) << before;
        fs::remove(bank / now);
        rewrite(out / "Quirvel V" / "Factory" / ".factory-files", "Factory/Factory/" + now + "\n",
                "Factory/Factory/" + before + "\n");
        rewrite(out / "Quirvel V" / "presets.featured.xml", "Factory/Factory/" + now + "\"",
                "Factory/Factory/" + before + "\"");
    }
    return out;
}

void InstallBank(const fs::path& built, const fs::path& presets)
{
    const std::string command = "bash \"" QV_TEST_SOURCE_DIR "/scripts/install-factory-presets.sh\" \"" +
                                built.string() + "\" \"" + presets.string() + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The factory presets an instance's browser lists (its remote console's
// "list_presets factory"), once every name of `names` is among them: the
// scan drops the rows of files gone before it adds those of new files.
std::string ListFactoryPresets(const std::string& bundle, const std::vector<std::string>& names)
{
    testhost::RawModule module(bundle);
    EXPECT_TRUE(module.Loaded()) << module.Error();
    if (!module.Loaded())
        return {};
    auto instance = std::make_unique<testhost::RawInstance>(module, plugintests::InstrumentCid());
    EXPECT_TRUE(instance->Start());
    EXPECT_EQ(plugintests::SendHostData(instance->controller, 2), kResultOk);
    Korvane::IPC::IPCClient client{"factory-names-test", nullptr};
    std::string listed;
    const bool all = WaitFor(
        [&] {
            listed.clear();
            if (client.SendRequest("list_presets factory", true).code != Korvane::IPC::IPCErrorCode::Ok ||
                client.GetReply(listed).code != Korvane::IPC::IPCErrorCode::Ok)
                return false;
            return std::all_of(names.begin(), names.end(), [&listed](const std::string& name) {
                return listed.find("\"" + name + "\" \"Factory\"") != std::string::npos;
            });
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(all) << "waited 30 s for the browser to list the bank:\n" << listed;
    EXPECT_EQ(instance->Terminate(), kResultOk);
    return listed;
}

constexpr const char* kListingVariable = "QV_TEST_FACTORY_LISTING";

// The names of the factory rows of the presets folder's database, sorted.
std::vector<std::string> FactoryRows(const fs::path& presets)
{
    Korvane::JuceKorvaneLib::Database db((presets / "db.db3").string());
    std::vector<std::string> names;
    db.Execute("SELECT pi.name FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE p.name = 'Factory'",
               {}, [&names](const Korvane::JuceKorvaneLib::Database::Row& row) {
                   names.push_back(row.GetText(0));
                   return true;
               });
    std::sort(names.begin(), names.end());
    return names;
}

// The earlier bank's scan in a process of its own (the plug-in scans its
// presets once per process). Run by
// FactoryBankNames.ARenamedPresetLeavesNoRowAfterTheNextScan (skipped
// otherwise): lists the earlier bank into the file the variable names.
TEST(FactoryBankNames, ScanTheEarlierBank)
{
    const char* listing = std::getenv(kListingVariable);
    if (listing == nullptr)
        GTEST_SKIP() << "run by ARenamedPresetLeavesNoRowAfterTheNextScan";
    std::vector<std::string> names;
    for (const auto& [before, now] : kRenamed)
        names.push_back(before);
    std::ofstream(listing) << ListFactoryPresets(std::getenv(kInstalledBundleVariable), names);
}

// A user's database scanned with an earlier bank, then the bank installed
// over it with presets renamed: the next scan lists the new names and no
// row of the former ones is left (the install removed the files it wrote
// that the bank no longer has), the featured list names the new files.
TEST(FactoryBankNames, ARenamedPresetLeavesNoRowAfterTheNextScan)
{
    const fs::path user = testhost::MakeTempFolder("renameduser");
    fs::create_directories(user / "home");
    const fs::path presets = user / "data" / "Korvane" / "Presets";
    const std::string bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("renamed"));
    fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset");
    const Korvane::TestSupport::ScopedEnv data("KORVANE_PROGRAMDATA", (user / "data").c_str());
    const Korvane::TestSupport::ScopedEnv home("HOME", (user / "home").c_str());
    const remotetests::RuntimeFolder runtime;

    InstallBank(EarlierBank(), presets);
    const fs::path bank = presets / "Quirvel V" / "Factory" / "Factory";
    ASSERT_TRUE(fs::exists(bank / "Phaser Tide Pad"));
    const fs::path listing = user / "earlier.txt";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kInstalledBundleVariable) + "=\"" + bundle + "\" " + kListingVariable +
                                "=\"" + listing.string() + "\" \"" + self +
                                "\" --gtest_filter=FactoryBankNames.ScanTheEarlierBank >\"" +
                                (user / "run.txt").string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    const auto said = Bytes(user / "run.txt");
    ASSERT_EQ(status, 0) << std::string(said.begin(), said.end());
    const auto earlierBytes = Bytes(listing);
    const std::string earlier(earlierBytes.begin(), earlierBytes.end());
    for (const auto& [before, now] : kRenamed) {
        EXPECT_NE(earlier.find("\"" + before + "\""), std::string::npos) << before << " in\n" << earlier;
        EXPECT_EQ(earlier.find("\"" + now + "\""), std::string::npos) << now << " in\n" << earlier;
    }

    EXPECT_EQ(FactoryRows(presets).size(), FactoryFiles().size());
    // The earlier scan ran a while before this install: one that ended
    // seconds ago stands for the next instance's, which then scans nothing.
    {
        Korvane::JuceKorvaneLib::Database db((presets / "db.db3").string());
        ASSERT_EQ(db.Execute("UPDATE Status SET timestamp = timestamp - 600 WHERE name = 'DBUpdate'"),
                  Korvane::JuceKorvaneLib::Database::kOk);
    }

    InstallBank(BuiltBank().parent_path(), presets);
    std::vector<std::string> names;
    for (const fs::path& file : FactoryFiles())
        names.push_back(file.filename().string());
    const std::string listed = ListFactoryPresets(bundle, names);
    EXPECT_EQ(static_cast<size_t>(std::count(listed.begin(), listed.end(), '\n')), names.size()) << listed;
    // The database holds one row per file of the bank, and no other.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FactoryRows(presets), names);
    const auto featuredBytes = Bytes(presets / "Quirvel V" / "presets.featured.xml");
    const std::string featured(featuredBytes.begin(), featuredBytes.end());
    for (const auto& [before, now] : kRenamed) {
        SCOPED_TRACE(before);
        EXPECT_EQ(listed.find("\"" + before + "\""), std::string::npos) << listed;
        EXPECT_FALSE(fs::exists(bank / before));
        EXPECT_TRUE(fs::exists(bank / now));
        EXPECT_EQ(featured.find("/" + before + "\""), std::string::npos) << featured;
    }
    EXPECT_NE(featured.find("Quirvel V/Factory/Factory/Pulse Steps\""), std::string::npos) << featured;
}

// The bank writer refuses a table it cannot trust, naming the line: a name
// the instrument does not have, a list position counted against the wrong
// number of items, a continuous value written as a list position and back,
// a type or a characteristic outside the preset vocabulary, a name longer
// than the unit holds.
TEST(FactoryBankWriter, RefusesWhatTheDescriptionOrTheVocabularyDoesNotHave)
{
    const std::string header = "preset Init\n  featured\n  type = Keys\n  subtype = Classic Synth Keys\n"
                               "  designer = Quirvel Factory\n";
    const std::string tags = "  characteristics = Characteristics,Synth\n";
    struct Case {
        const char* what;
        std::string table;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"good", header + tags + "  FX1_Type = 3/12\n  LFO1_Rate = 0.4\n", ""},
        {"unknown name", header + tags + "  FX1_Typ = 3/12\n", ":7: no parameter of that name"},
        {"list length", header + tags + "  FX1_Type = 3/11\n", ":7: FX1_Type has 13 items, not 12"},
        {"list as number", header + tags + "  Osc1_Type = 0.5\n", ":7: Osc1_Type is a list"},
        {"number as list", header + tags + "  Vcf_Cutoff = 1/2\n", ":7: Vcf_Cutoff is continuous"},
        {"out of range", header + tags + "  Vcf_Cutoff = 1.5\n", ":7: a normalized value lies in [0, 1]"},
        {"engine feedback", header + tags + "  Seq_CurentStep = 0.5\n", ":7: a preset does not keep"},
        {"subtype", "preset Init\n  featured\n  type = Keys\n  subtype = Choir\n  designer = Q\n" + tags,
         ":1: \"Keys\" / \"Choir\" is no type"},
        {"characteristic", header + "  characteristics = Styles,Loud\n", ":1: \"Styles\": \"Loud\" is no"},
        {"name too long",
         "preset Phaser Tide Pad\n  featured\n  type = Keys\n  subtype = Classic Synth Keys\n  designer = Q\n" + tags,
         ":1: not a preset name: Phaser Tide Pad (13 characters max for instrument Quirvel V)"},
    };
    const fs::path folder = testhost::MakeTempFolder("bankwriter");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path table = folder / "bank.txt";
        std::ofstream(table, std::ios::trunc) << c.table;
        const fs::path log = folder / "log.txt";
        const std::string command = std::string("\"") + QV_TEST_BANK_WRITER + "\" \"" + table.string() + "\" \"" +
                                    QV_TEST_SOURCE_DIR + "/quirvelv/resources/Quirvel V.xml\" \"" +
                                    (folder / "out").string() + "\" >\"" + log.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        const auto bytes = Bytes(log);
        const std::string said(bytes.begin(), bytes.end());
        if (std::string(c.message).empty()) {
            EXPECT_EQ(status, 0) << said;
            EXPECT_TRUE(fs::exists(folder / "out" / "Quirvel V" / "Factory" / "Factory" / "Init"));
        } else {
            EXPECT_NE(status, 0) << said;
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        }
    }
}

}  // namespace

