// The sample browser of the plug-in's editor end to end, as a DAW built on
// JUCE opens it: a copy of the real bundle whose GUI file shows a sample
// browser over the oscillator's sample path, and a user bank of the
// product's samples folder (in the test's own program-data folder) holding
// sine tones written by libsndfile. The pointer of the X server's test
// extension opens the bank and picks a tone; the instance must then play
// that tone (its level and its pitch), the host's state must keep the
// choice through the stored sample record, a second instance given that
// state must play the same tone, and a preset saved with the tone (through
// the instance's remote console) must bring it back after another pick.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

#include "ConsoleDriveSupport.h"
#include "EditorDriveSupport.h"
#include "RuntimeFolder.h"
#include "testhost/Signal.h"
#include "testsupport/Artefacts.h"

namespace {

namespace fs = std::filesystem;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The user bank list at (200, 0) and the sample list at (400, 0), 200 wide,
// rows 30 high with their names centred; a selected row's name is green.
constexpr int kUserListX = 200;
constexpr int kSampleListX = 400;
constexpr int kRowHeight = 30;
constexpr uint32_t kSelectedText = 0x00FF00;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="600" h="300"/>
  </resolutions>
  <components x="0" y="0" w="600" h="300" bg-color="FF000000">
    <samplebrowser title="sb" x="0" y="0" w="600" h="300" param="Osc1SamplePath" default-bank="Init"
                   default-sample="" default-user-bank="Tones">
      <zoomablecomponent title="sb_FactoryBankList_zoom" x="0" y="0" w="200" h="240" attached_comp="sb_FactoryBankList" zooming="0">
        <samplebanklist title="sb_FactoryBankList" x="0" y="0" w="200" h="240" text-color-selected="FF00FF00"/>
      </zoomablecomponent>
      <zoomablecomponent title="sb_UserBankList_zoom" x="200" y="0" w="200" h="240" attached_comp="sb_UserBankList" zooming="0">
        <samplebanklist title="sb_UserBankList" x="0" y="0" w="200" h="240" text-color-selected="FF00FF00"/>
      </zoomablecomponent>
      <zoomablecomponent title="sb_SampleList_zoom" x="400" y="0" w="200" h="240" attached_comp="sb_SampleList" zooming="0">
        <samplelist title="sb_SampleList" x="0" y="0" w="200" h="240" text-color-selected="FF00FF00"/>
      </zoomablecomponent>
      <smartcomponent title="sb_Close" x="0" y="250" w="10" h="10"/>
      <smartcomponent title="sb_ImportFolder" x="20" y="250" w="10" h="10"/>
      <smartcomponent title="sb_ImportSample" x="40" y="250" w="10" h="10"/>
    </samplebrowser>
    <message-popup title="MessagePopup" x="300" y="250" w="300" h="50" visible="0">
      <smartcomponent title="MessagePopup Title" x="0" y="0" w="300" h="20"/>
      <smartcomponent title="MessagePopup Message" x="0" y="20" w="300" h="30"/>
    </message-popup>
  </components>
</rootnode>
)";

constexpr double kRate = 48000.0;
// The sample oscillator plays a sample at its own speed on C4.
constexpr int kRootNote = 60;
// The sample type among the oscillator's 24 types.
constexpr float kSampleType = 16.0f / 23.0f;

// The bytes libsndfile puts before the frames of a mono unsigned 8-bit WAV
// file (the file of no frames).
std::uintmax_t WavHeaderBytes(const fs::path& probe)
{
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(probe.string().c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file != nullptr)
        sf_close(file);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(probe, ec);
    fs::remove(probe, ec);
    return size;
}

// The engine plays a sample file as the unit's raw format, whatever header
// it has: signed 12-bit samples packed two in three bytes, 32,000 of them a
// second. The tone is a WAV file of unsigned 8-bit frames whose payload is
// that packing of two seconds of a sine at half of full scale, starting on a
// three-byte boundary of the file: only the header's few groups (under a
// millisecond) are not the tone.
void WriteTone(const fs::path& path, double frequency)
{
    fs::create_directories(path.parent_path());
    const std::uintmax_t header = WavHeaderBytes(path.parent_path() / "probe.wav");
    std::vector<unsigned char> payload((3 - header % 3) % 3, 0);
    std::vector<int> samples(64000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(std::lround(16383.0 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / 32000.0))) &
                     0xFFF0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const unsigned s0 = static_cast<unsigned>(samples[i]) & 0xFFFFu;
        const unsigned s1 = static_cast<unsigned>(samples[i + 1]) & 0xFFFFu;
        payload.push_back(static_cast<unsigned char>(s0 >> 8));
        payload.push_back(static_cast<unsigned char>(s1 >> 8));
        payload.push_back(static_cast<unsigned char>(((s0 >> 4) & 0x0Fu) | (((s1 >> 4) & 0x0Fu) << 4)));
    }
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr) << " " << path;
    EXPECT_EQ(sf_write_raw(file, payload.data(), static_cast<sf_count_t>(payload.size())),
              static_cast<sf_count_t>(payload.size()));
    sf_close(file);
}

// The share of a signal's energy at one frequency (1 for a pure sine there).
double ShareAt(const std::vector<float>& x, std::size_t from, std::size_t to, double frequency)
{
    const double w = 2.0 * M_PI * frequency / kRate;
    double re = 0.0, im = 0.0, energy = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        re += x[i] * std::cos(w * static_cast<double>(i));
        im -= x[i] * std::sin(w * static_cast<double>(i));
        energy += static_cast<double>(x[i]) * x[i];
    }
    const double n = static_cast<double>(to - from);
    return energy > 0.0 ? 2.0 * (re * re + im * im) / (n * energy) : 0.0;
}

// What a held C4 sounds like: level, pitch and the share of the energy at that pitch.
struct Heard {
    double rms = 0.0;
    double frequency = 0.0;
    double share = 0.0;
};

Heard Listen(juce::AudioPluginInstance& instance)
{
    const int frames = static_cast<int>(kRate * 0.4);
    const testhost::Channels out =
        testhost::RenderJuce(instance, frames, 256, {{0, true, kRootNote, 1.0f}, {frames - 1, false, kRootNote, 0.0f}});
    testhost::RenderJuce(instance, static_cast<int>(kRate * 0.5), 256);  // the release
    const std::size_t from = static_cast<std::size_t>(frames / 4);
    const std::size_t to = static_cast<std::size_t>(frames - 256);
    Heard heard;
    heard.rms = testhost::Rms(out, from);
    heard.frequency = testhost::Frequency(out[0], from, to, kRate);
    heard.share = heard.frequency > 0.0 ? ShareAt(out[0], from, to, heard.frequency) : 0.0;
    return heard;
}

// The controller's part of a state JUCE keeps for a VST3 instance: after
// an 8-byte header, an XML document whose "IEditController" element holds
// the bytes in JUCE's base-64 form.
std::string ControllerState(const std::vector<std::uint8_t>& state)
{
    if (state.size() <= 8)
        return {};
    const auto xml = juce::parseXML(juce::String::fromUTF8(reinterpret_cast<const char*>(state.data()) + 8,
                                                           static_cast<int>(state.size() - 8)));
    const juce::XmlElement* controller = xml != nullptr ? xml->getChildByName("IEditController") : nullptr;
    juce::MemoryBlock block;
    if (controller == nullptr || !block.fromBase64Encoding(controller->getAllSubText().trim()))
        return {};
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The user bank of the product's samples folder that the tones go into.
fs::path UserBank()
{
    return fs::path(testhost::UseTempProgramData()) / "Korvane" / "Samples" / "Quirvel V" / "User" / "Tones";
}

class SampleBrowserEditor : public testhost::EditorDrive {
protected:
    SampleBrowserEditor() : EditorDrive({"samplebrowser", kGui, "Osc1 Type", {300, 280}, QV_TEST_BUNDLE_DIR}) {}

    // Asks until the reply is the expected one (the preset database takes a
    // saved preset in on a worker of its own), ten seconds at most.
    std::string AskUntil(const std::string& line, const std::string& expected)
    {
        std::string reply;
        for (int attempt = 0; attempt < 100; ++attempt) {
            reply = testhost::AskConsole(client, line);
            if (reply == expected)
                break;
            testhost::PumpMessages(100);
        }
        return reply;
    }

    void SetUp() override
    {
        WriteTone(UserBank() / "Sine 1000.wav", 1000.0);
        WriteTone(UserBank() / "Sine 1500.wav", 1500.0);
        EditorDrive::SetUp();
    }

    // Whether the row of a list shows its name in the selected colour.
    bool RowSelected(int listX, int row)
    {
        const juce::Image shot = x.Snapshot(window->GetWindow(), 600, 240);
        if (!shot.isValid())
            return false;
        for (int py = row * kRowHeight + 4; py < (row + 1) * kRowHeight - 4; ++py)
            for (int px = listX + 40; px < listX + 160; ++px) {
                const juce::Colour c = shot.getPixelAt(px, py);
                if (c.getGreen() > 0xc0 && c.getRed() < 0x40 && c.getBlue() < 0x40)
                    return true;
            }
        return false;
    }
    // Whether a row of a list shows a name (light pixels in its middle band).
    bool RowShown(int listX, int row)
    {
        const juce::Image shot = x.Snapshot(window->GetWindow(), 600, 240);
        if (!shot.isValid())
            return false;
        for (int py = row * kRowHeight + 6; py < (row + 1) * kRowHeight - 6; ++py)
            for (int px = listX + 20; px < listX + 180; ++px)
                if (shot.getPixelAt(px, py).getBrightness() > 0.5f)
                    return true;
        return false;
    }
    // Clicks the middle of a row, again until it shows selected.
    bool ClickRow(int listX, int row)
    {
        const juce::Point<int> at = x.ToScreen(window->GetWindow(), listX + 100, row * kRowHeight + kRowHeight / 2);
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            testhost::PumpMessages(50);
            x.Button(true);
            testhost::PumpMessages(50);
            x.Button(false);
            if (PumpUntil([&] { return RowSelected(listX, row); }, 3000))
                return true;
        }
        return false;
    }
    // Listens until the instance plays a steady tone near `frequency`: the
    // engine reads the file on a worker of its own, so that a listen can
    // begin before the sample is there or while another one still plays; the
    // tone counts once two listens in a row agree on its level and pitch.
    // At most 20 s; the last listen otherwise, with a failure saying so.
    Heard ListenForSteadyTone(juce::AudioPluginInstance& which, double frequency)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto near = [frequency](const Heard& h) {
            return h.rms > 1e-3 && std::abs(h.frequency - frequency) < frequency * 0.01;
        };
        Heard previous = Listen(which);
        for (;;) {
            const Heard heard = Listen(which);
            const bool steady = near(heard) && near(previous) && std::abs(heard.rms - previous.rms) < heard.rms * 0.05 &&
                                std::abs(heard.frequency - previous.frequency) < frequency * 0.005;
            if (steady)
                return heard;
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "waited 20 s for a steady tone at " << frequency << " Hz; the last listen heard "
                              << heard.frequency << " Hz at RMS " << heard.rms;
                return heard;
            }
            previous = heard;
            testhost::PumpMessages(100);
        }
    }

    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"samplebrowser-test", nullptr};
};

TEST_F(SampleBrowserEditor, APickedSampleIsPlayedAndComesBackFromTheStateAndFromASavedPreset)
{
    parameter->setValueNotifyingHost(kSampleType);
    // No sample yet: the sample oscillator is silent.
    EXPECT_LT(Listen(*instance).rms, 1e-4);

    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The user bank, then its second sample ("Sine 1500" after "Sine 1000").
    ASSERT_TRUE(ClickRow(kUserListX, 0)) << "the user bank did not open";
    ASSERT_TRUE(ClickRow(kSampleListX, 1)) << "the sample was not loaded back into the browser";
    Korvane::TestSupport::SaveArtefactPng(x.Snapshot(window->GetWindow(), 600, 300),
                                          "screens/testhost_samplebrowser_picked.png");

    const Heard heard = ListenForSteadyTone(*instance, 1500.0);
    RecordProperty("picked_rms", std::to_string(heard.rms));
    // The tone at half of full scale through the init sound's levels (about
    // -40 dB RMS; silence is below -80 dB), at its own pitch and nothing else.
    EXPECT_GT(heard.rms, 0.005);
    EXPECT_LT(heard.rms, 0.05);
    EXPECT_NEAR(heard.frequency, 1500.0, 15.0);
    EXPECT_GT(heard.share, 0.9);

    // The state keeps the sample record, relative to the samples folder;
    // the engine's absolute path is not kept.
    const std::vector<std::uint8_t> state = testhost::GetJuceState(*instance);
    const std::string bytes = ControllerState(state);
    ASSERT_FALSE(bytes.empty()) << "no controller state in the host's state";
    EXPECT_NE(bytes.find("User/Tones/Sine 1500.wav"), std::string::npos);
    EXPECT_EQ(bytes.find((UserBank() / "Sine 1500.wav").string()), std::string::npos);

    // A second instance given that state plays the same tone.
    window.reset();
    std::string error;
    auto second = host.Create(instance->getPluginDescription(), kRate, 256, error);
    ASSERT_NE(second, nullptr) << error;
    second->setStateInformation(state.data(), static_cast<int>(state.size()));
    testhost::PumpMessages(200);
    const Heard again = ListenForSteadyTone(*second, 1500.0);
    EXPECT_NEAR(again.rms, heard.rms, heard.rms * 0.2);
    EXPECT_NEAR(again.frequency, 1500.0, 15.0);
    EXPECT_GT(again.share, 0.9);
    // The host delivers the instance's pending calls (a restored state asks
    // the host to restart the component) before the instance goes.
    testhost::PumpMessages(300);
    second.reset();
    testhost::PumpMessages(100);

    // A preset saved with the tone, another tone picked, the preset loaded:
    // the saved tone plays again.
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    EXPECT_EQ(testhost::AskConsole(client, "saveas Tones Picked"), "saved");
    ASSERT_TRUE(ClickRow(kSampleListX, 0)) << "the other sample was not loaded back into the browser";
    const Heard other = ListenForSteadyTone(*instance, 1000.0);
    EXPECT_NEAR(other.frequency, 1000.0, 10.0);
    EXPECT_EQ(AskUntil("load Picked Tones", ""), "");
    const Heard loaded = ListenForSteadyTone(*instance, 1500.0);
    EXPECT_NEAR(loaded.frequency, 1500.0, 15.0);
    EXPECT_NEAR(loaded.rms, heard.rms, heard.rms * 0.2);
    EXPECT_GT(loaded.share, 0.9);
    EXPECT_TRUE(PumpUntil([&] { return RowSelected(kSampleListX, 1); }, 5000))
        << "the browser does not show the loaded preset's sample";
    testhost::PumpMessages(300);
}


// A bank chosen with the pointer takes the keys: with the pointer moved off
// the lists, Up and Down step the user banks ("Tones" first as the default
// user bank, then "Strings"; Down wraps from the last to the first) and the
// sample list follows the bank (two tones, then one).
TEST_F(SampleBrowserEditor, AChosenBankTakesTheKeysThatStepTheBanks)
{
    WriteTone(UserBank().parent_path() / "Strings" / "Sine 500.wav", 500.0);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    x.Focus(static_cast<Window>(reinterpret_cast<uintptr_t>(window->GetWindow().getWindowHandle())));
    testhost::PumpMessages(200);

    ASSERT_TRUE(ClickRow(kUserListX, 1)) << "the bank \"Strings\" was not chosen";
    EXPECT_TRUE(PumpUntil([&] { return RowShown(kSampleListX, 0) && !RowShown(kSampleListX, 1); }, 5000))
        << "the sample list does not show the one tone of \"Strings\"";
    // The pointer rests where no list is.
    x.MoveTo(x.ToScreen(window->GetWindow(), 590, 290));
    testhost::PumpMessages(100);

    struct Step {
        const char* key;
        int bank;     // the selected row of the user banks
        int samples;  // the rows of the sample list
    };
    for (const Step& step : {Step{"Up", 0, 2}, Step{"Down", 1, 1}, Step{"Down", 0, 2}}) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(x.PressKey(step.key, nullptr)) << "the X server types no such key";
        x.WakeWindowsAt(window->GetWindow(), {kUserListX + 100, kRowHeight / 2});
        EXPECT_TRUE(PumpUntil([&] { return RowSelected(kUserListX, step.bank) && !RowSelected(kUserListX, 1 - step.bank); },
                              5000))
            << "the key did not reach the bank list";
        EXPECT_TRUE(PumpUntil([&] { return RowShown(kSampleListX, step.samples - 1) && !RowShown(kSampleListX, step.samples); },
                              5000))
            << "the sample list does not follow the bank";
    }
}

}  // namespace
