// The sound store of the product's editor end to end, as a DAW built on JUCE
// opens it: a copy of the real bundle, a loopback HTTPS store (its test CA
// trusted through the HTTPS client's CA-file setting, its address in the
// store address setting) serving a catalogue of one owned pack and the
// pack's archive (real preset files of the product, a WAV sample written by
// libsndfile). The Store tab clicked with the X test pointer asks for the
// catalogue and shows the pack's tile; the Cart button opens the cart popup
// and its Close button shuts it; a click on the tile opens the pack's page
// and fetches its content (checked against the catalogue's size and
// SHA-256); a click on one of its presets auditions it in the instance's
// preview mode (it plays two octaves up); the page's Install button puts
// the pack into the user's folders and the preset database, and the page
// and the tile then read "Installed"; leaving the store ends the preview
// mode, the Presets page lists the pack beside the user's own preset (saved
// before the store opened), and the instance finds the installed presets
// and loads them.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Before the X headers, whose macros clash with its names.
#include "testsupport/HttpsTestServer.h"

#include "ConsoleDriveSupport.h"
#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "XTestClient.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/Signal.h"
#include "testhost/TestEnv.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The editor at 100 %: the Store tab (the ninth) and, on the Store page
// (from y = 102), the first tile of the packs list and the pack page's
// action button.
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
const juce::Point<int> kStoreTab{8 + 8 * 132 + 64, 85};
const juce::Point<int> kPresetsTab{8 + 6 * 132 + 64, 85};
const juce::Rectangle<int> kFirstTile{8, 102 + 114, 190, 100};
// Its pack's name.
const juce::Rectangle<int> kFirstTileName{8 + 8, 102 + 114 + 6, 130, 20};
const juce::Point<int> kActionButton{604 + 8 + 80, 102 + 26 + 132 + 14};
// The preset toolbar's previous and next buttons.
const juce::Point<int> kToolbarPrevious{300 + 13, 4 + 3 + 11};
const juce::Point<int> kToolbarNext{300 + 334 + 13, 4 + 3 + 11};
// The second row of the pack's preset list.
const juce::Point<int> kSecondPresetRow{604 + 100, 102 + 236 + 22 + 11};
// The first tile's action button and its download place (the download
// toggle's arrow to install, the downloaded mark once installed); the pack
// page's action button.
const juce::Rectangle<int> kFirstTileButton{8 + 8, 102 + 114 + 70, 100, 22};
const juce::Rectangle<int> kFirstTileMark{8 + 150, 102 + 114 + 70, 22, 22};
const juce::Rectangle<int> kActionButtonArea{604 + 8, 102 + 26 + 132, 160, 28};
// The icons of the first tile and of the pack page.
const juce::Rectangle<int> kFirstTileIcon{8 + 144, 102 + 114 + 6, 28, 28};
const juce::Rectangle<int> kPackPageIcon{604 + 8, 102 + 26 + 4, 44, 44};
// The Presets page: its banks and types lists (items 24 high, 4 apart) and
// its result list (rows 22 high, the names on their left).
const juce::Rectangle<int> kBanksList{12, 102 + 30, 216, 70};
const juce::Rectangle<int> kTypesList{12, 102 + 202, 216, 120};
constexpr int kResultsX = 248;
constexpr int kResultsY = 102 + 116;
constexpr int kResultRowHeight = 22;
// The colours of a tile's arrow (to install) and downloaded mark, and of
// the label of a disabled button of the default skin.
constexpr uint32_t kTileArrow = 0xFFFFFF;
constexpr int kArrowDistance = 120;
constexpr uint32_t kTileTick = 0xFF8A3C;
constexpr uint32_t kDisabledLabel = 0x9FD8FF;
// The Cart button above the packs and the cart popup's Close button.
const juce::Point<int> kCartButton{476 + 54, 102 + 28 + 13};
const juce::Point<int> kCartClose{388 + 100, 102 + 58 + 274 + 11};

constexpr double kRate = 48000.0;
constexpr int kNote = 60;  // C4

constexpr const char* kPack = "Night Drive";
struct PackPreset {
    const char* name;
    float coarseTune;  // 0.75: +24 semitones
};
constexpr PackPreset kPackPresets[] = {{"Warm Pad", 0.75f}, {"Deep", 0.5f}};
// The user's own preset, saved before the store opens.
constexpr const char* kUserBank = "My Sounds";
constexpr const char* kUserPreset = "Mellow Keys";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// A short sine as a 16-bit WAV file, written by libsndfile.
std::string WavBytes(const fs::path& scratch)
{
    const fs::path path = scratch / "loop.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return {};
    std::vector<float> tone(4000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
    sf_write_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);
    return ReadText(path);
}

// The pack's archive: its presets under the product's factory folder, its
// pack file and one sample.
std::string PackArchive(const fs::path& scratch, const std::string& wav)
{
    juce::ZipFile::Builder builder;
    std::vector<std::string> keep;  // the entries' bytes live until the archive is written
    keep.reserve(8);
    const auto add = [&](const std::string& name, std::string bytes) {
        keep.push_back(std::move(bytes));
        builder.addEntry(new juce::MemoryInputStream(keep.back().data(), keep.back().size(), false), 9,
                         juce::String(name), juce::Time());
    };
    for (const PackPreset& p : kPackPresets) {
        Korvane::JuceKorvaneLib::PresetData data;
        data.mId.mName = p.name;
        data.mId.mPack = kPack;
        data.mId.mIsFactory = true;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = "Pad";
        // A store pack's presets name its product id.
        data.mId.mProductIds = {7};
        data.mParameters["Osc1_CoarseTune"] = p.coarseTune;
        const fs::path file = scratch / "presets" / p.name;
        fs::create_directories(file.parent_path());
        if (!Korvane::JuceKorvaneLib::PresetData::WritePresetFile(file, data))
            return {};
        add("Presets/" + Korvane::JuceKorvaneLib::GetOwnProductDisplayName() + "/" + Korvane::JuceKorvaneLib::GetPresetFilePath(data.mId, "", true).generic_string(),
            ReadText(file));
    }
    add(std::string("Presets/") + kPack + ".json", "{\"version\":\"1\",\"is_preview\":false}");
    // A pack's samples come under the product's samples folder name.
    add("Samples/" + Korvane::JuceKorvaneLib::GetOwnProductDisplayName() + "/" + kPack + "/loop.wav", wav);
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

// The pack's icon: a plain square of this colour.
constexpr uint32_t kIconColour = 0xD02040;
std::string IconPng()
{
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    image.clear(image.getBounds(), juce::Colour(0xFF000000u | kIconColour));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::string Catalogue(const std::string& base, const std::string& zip, const std::string& icon)
{
    return std::string("{\"catalogue_version\":1,\"packs\":[{\"pack_id\":7,\"name\":\"") + kPack +
           "\",\"icon\":{\"url\":\"" + base + "/icons/7.png\",\"size\":" + std::to_string(icon.size()) +
           ",\"sha256\":\"" + Sha256Hex(icon) + "\"}" +
           ",\"product_key\":\"quirvelv\",\"description\":\"Warm pads\",\"price\":\"€ 19\","
           "\"second_price\":\"€ 19\",\"flag2\":1,"
           "\"text1\":\"Pads for the night\",\"content_hash\":\"h1\",\"demo_songs\":[[\"" + base +
           "/demo.wav\",\"Night Drive Demo\",\"demo.wav\",\"\"]],"
           "\"genres\":{\"Ambient\":[\"Drone\"]},"
           "\"metadata\":{\"preset_count\":2,\"previewable\":[\"Warm Pad\"],\"all_presets\":[\"Warm Pad\",\"Deep\"]},"
           "\"archives\":{\"pack\":{\"url\":\"" +
           base + "/packs/night.zip\",\"size\":" + std::to_string(zip.size()) + ",\"sha256\":\"" + Sha256Hex(zip) +
           "\"}}}]}";
}

// The first file of that name below the folders (links not followed);
// empty when there is none.
fs::path FindFile(const std::vector<fs::path>& roots, const std::string& name)
{
    for (const fs::path& root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() == name && it->is_regular_file())
                return it->path();
    }
    return {};
}

// What a folder holds, one path a line, for a failure's message.
std::string Listing(const fs::path& root)
{
    std::string text;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        text += it->path().string() + "\n";
    if (ec)
        text += "(" + ec.message() + ")\n";
    return text;
}

// The pitch of a held C4.
double PitchHeard(juce::AudioPluginInstance& instance)
{
    const int frames = static_cast<int>(kRate * 0.4);
    const testhost::Channels out =
        testhost::RenderJuce(instance, frames, 256, {{0, true, kNote, 1.0f}, {frames - 1, false, kNote, 0.0f}});
    testhost::RenderJuce(instance, static_cast<int>(kRate * 0.5), 256);  // the release
    const auto from = static_cast<std::size_t>(frames / 4);
    const auto to = static_cast<std::size_t>(frames - 256);
    if (testhost::Rms(out, from) < 1e-4)
        return 0.0;
    return testhost::Frequency(out[0], from, to, kRate);
}

class SoundStoreEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The store's settings are read by the plug-in when it first needs
        // them: set before the bundle is loaded.
        ::setenv("KORVANE_UPDATE_CA_FILE", Korvane::TestSupport::TestCertificates().caCert.c_str(), 1);
        testhost::UseTempProgramData();
        const std::string folder = testhost::MakeTempFolder("soundstore");
        bundle = testhost::CopyBundle(plugintests::RealBundle(), folder);
        logFile = (fs::path(folder) / "gui.log").string();
        std::ofstream(fs::path(bundle) / "Contents" / "Resources" / "log.conf")
            << "OutputFile " << logFile << "\nExtendedFilename 0\ngui notice\nsoundstore debug\ninternal notice\n"
            << "database notice\npreset notice\n";
    }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        const fs::path scratch = testhost::MakeTempFolder("soundstore-pack");
        wav = WavBytes(scratch);
        ASSERT_FALSE(wav.empty());
        zip = PackArchive(scratch, wav);
        ASSERT_FALSE(zip.empty());
        const std::string icon = IconPng();
        server.Set("/catalogue.json", HttpsReply::File(Catalogue(server.BaseUrl(), zip, icon)));
        server.Set("/icons/7.png", HttpsReply::File(icon));
        server.Set("/packs/night.zip", HttpsReply::File(zip));
        server.Set("/demo.wav", HttpsReply::File(wav));
        ::setenv("KORVANE_STORE_URL", server.BaseUrl().c_str(), 1);
        std::string error;
        instance = host.Create(bundle, kRate, 256, error);
        ASSERT_NE(instance, nullptr) << error;
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
        ::unsetenv("KORVANE_STORE_URL");
        if (HasFailure())
            std::cout << "The plug-in's log:\n" << ReadText(logFile);
    }

    // Runs the host's message loop until `done` holds or `limitMs` of wall
    // time have passed (generous: a passing run ends as soon as it holds).
    // Every half second the editor's windows are woken, so that a pointer or
    // key event waiting in a toolkit's queue is read (see
    // XClient::WakeWindowsAt).
    bool PumpUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        const auto start = std::chrono::steady_clock::now();
        auto nextWake = start + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= start + std::chrono::milliseconds(limitMs))
                return false;
            if (now >= nextWake && window != nullptr) {
                x.WakeWindowsAt(window->GetWindow(), {kWidth / 2, 85});
                nextWake = now + std::chrono::milliseconds(500);
            }
            testhost::KeepGoingOnXErrors();
            testhost::PumpMessages(20);
        }
        return true;
    }
    void Click(juce::Point<int> at)
    {
        x.MoveTo(x.ToScreen(window->GetWindow(), at.x, at.y));
        testhost::PumpMessages(60);
        x.Button(true);
        testhost::PumpMessages(60);
        x.Button(false);
        x.WakeWindowsAt(window->GetWindow(), at);
    }
    // Clicks again (a first click may only activate the window) until `done`,
    // for 30 s of wall time at most.
    bool ClickUntil(juce::Point<int> at, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            Click(at);
            if (PumpUntil(done, 5000))
                return true;
        }
        return false;
    }
    int RequestsOf(const std::string& target) const
    {
        int n = 0;
        for (const auto& r : server.Requests())
            n += r.target == target ? 1 : 0;
        return n;
    }
    juce::Image Shot() { return x.Snapshot(window->GetWindow(), kWidth, kHeight); }
    // Light pixels (a tile's text) inside an area of the editor.
    int LightPixels(const juce::Rectangle<int>& area)
    {
        const juce::Image shot = Shot();
        if (!shot.isValid())
            return -1;
        int light = 0;
        for (int py = area.getY(); py < area.getBottom(); ++py)
            for (int px = area.getX(); px < area.getRight(); ++px)
                if (shot.getPixelAt(px, py).getBrightness() > 0.8f)
                    ++light;
        return light;
    }
    // The pixels of an area within a distance (the sum over red, green and
    // blue) of a colour.
    static int PixelsNear(const juce::Image& shot, const juce::Rectangle<int>& area, uint32_t rgb, int distance)
    {
        const juce::Colour c(0xFF000000u | rgb);
        int n = 0;
        for (int py = area.getY(); py < area.getBottom(); ++py)
            for (int px = area.getX(); px < area.getRight(); ++px) {
                const juce::Colour p = shot.getPixelAt(px, py);
                n += std::abs(p.getRed() - c.getRed()) + std::abs(p.getGreen() - c.getGreen()) +
                             std::abs(p.getBlue() - c.getBlue()) <=
                         distance
                         ? 1
                         : 0;
            }
        return n;
    }
    // The width of a label's ink in a button: the columns from the first to
    // the last holding a pixel far from the button's own colour (taken at
    // its left edge, halfway down); 0 without any.
    static int InkWidth(const juce::Image& shot, const juce::Rectangle<int>& button)
    {
        const juce::Colour bg = shot.getPixelAt(button.getX() + 2, button.getCentreY());
        int first = -1;
        int last = -1;
        for (int px = button.getX() + 2; px < button.getRight() - 2; ++px)
            for (int py = button.getY() + 2; py < button.getBottom() - 2; ++py) {
                const juce::Colour p = shot.getPixelAt(px, py);
                if (std::abs(p.getRed() - bg.getRed()) + std::abs(p.getGreen() - bg.getGreen()) +
                        std::abs(p.getBlue() - bg.getBlue()) >
                    150) {
                    first = first < 0 ? px : first;
                    last = px;
                    break;
                }
            }
        return first < 0 ? 0 : last - first + 1;
    }
    // The result rows of the Presets page that show a name, counted from
    // the top until a row without one.
    int ResultRows()
    {
        const juce::Image shot = Shot();
        int rows = 0;
        for (; rows < 14; ++rows) {
            const juce::Rectangle<int> name{kResultsX + 8, kResultsY + rows * kResultRowHeight + 3, 140,
                                            kResultRowHeight - 6};
            int light = 0;
            for (int py = name.getY(); py < name.getBottom(); ++py)
                for (int px = name.getX(); px < name.getRight(); ++px)
                    light += shot.getPixelAt(px, py).getBrightness() > 0.7f ? 1 : 0;
            if (light <= 8)
                break;
        }
        return rows;
    }
    // The items a filter list of the Presets page shows: on each line of
    // items, the runs of light text more than a word's gap apart.
    int ListItems(const juce::Rectangle<int>& list)
    {
        const juce::Image shot = Shot();
        int items = 0;
        for (int top = list.getY(); top + 24 <= list.getBottom(); top += 28) {
            int gap = 1000;
            for (int px = list.getX(); px < list.getRight(); ++px) {
                bool ink = false;
                for (int py = top; py < top + 24 && !ink; ++py)
                    ink = shot.getPixelAt(px, py).getBrightness() > 0.7f;
                if (ink && gap > 10)
                    ++items;
                gap = ink ? 0 : gap + 1;
            }
        }
        return items;
    }
    std::string Log() const { return ReadText(logFile); }

    testhost::XClient x;
    testhost::JuceHost host;
    HttpsTestServer server;
    std::string wav;
    std::string zip;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
    remotetests::RuntimeFolder runtime;
    Korvane::IPC::IPCClient client{"soundstore-test", nullptr};
    static inline std::string bundle;
    static inline std::string logFile;
};

TEST_F(SoundStoreEditor, TheStoreTabListsThePackWhichInstallsAndItsPresetsLoad)
{
    const double before = PitchHeard(*instance);
    ASSERT_NEAR(before, 261.6, 261.6 * 0.03);

    testhost::KeepGoingOnXErrors();
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    ASSERT_EQ(testhost::OpenConsole(*instance), Steinberg::kResultOk);
    ASSERT_EQ(testhost::AskConsole(client, "set \"GUI Size\" 1").rfind("\"GUI Size\" -> ", 0), 0u);
    ASSERT_TRUE(PumpUntil([&] { return window->GetEditor()->getWidth() == kWidth; }));
    // The user's own preset, in a bank of theirs.
    ASSERT_EQ(testhost::AskConsole(client, std::string("saveas \"") + kUserBank + "\" \"" + kUserPreset + "\""),
              "saved");
    EXPECT_NE(testhost::AskConsole(client, std::string("list_presets user \"") + kUserBank + "\"").find(kUserPreset),
              std::string::npos);
    testhost::PumpMessages(500);
    EXPECT_EQ(RequestsOf("/catalogue.json"), 0) << "the store is asked only once it is opened";

    // The Store tab: the catalogue is asked for and its pack shows a tile.
    ASSERT_TRUE(ClickUntil(kStoreTab, [&] { return RequestsOf("/catalogue.json") > 0; }))
        << "no catalogue request reached the store";
    // The name is written at the editor's scale: at 100 % two thirds of its
    // declared 14, some two dozen light pixels; none without a name.
    EXPECT_TRUE(PumpUntil([&] { return LightPixels(kFirstTileName) > 12; }))
        << LightPixels(kFirstTileName) << " light pixels in the tile's name";
    // The tile shows the pack's icon from the catalogue.
    EXPECT_TRUE(PumpUntil([&] { return PixelsNear(Shot(), kFirstTileIcon, kIconColour, 40) > 200; }))
        << PixelsNear(Shot(), kFirstTileIcon, kIconColour, 40) << " pixels of the icon's colour on the tile";
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_soundstore_tiles.png");

    // The Cart button opens the cart over the packs, its Close button shuts it.
    // (Its corner shows the popup's colour of the default skin.)
    constexpr uint32_t kCartColour = 0x3A3A46;
    const auto cartShown = [&] {
        return (x.PixelAt(window->GetWindow(), 388 + 2, 102 + 58 + 2) & 0xFFFFFFu) == kCartColour;
    };
    EXPECT_FALSE(cartShown());
    EXPECT_TRUE(ClickUntil(kCartButton, cartShown))
        << "the cart did not open: " << std::hex << x.PixelAt(window->GetWindow(), 388 + 2, 102 + 58 + 2);
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_soundstore_cart.png");
    EXPECT_TRUE(ClickUntil(kCartClose, [&] { return !cartShown(); })) << "the cart did not close";

    // The tile opens the pack's page, which fetches the pack's content.
    EXPECT_TRUE(ClickUntil(kFirstTile.getCentre().translated(-30, -20),
                           [&] { return RequestsOf("/packs/night.zip") > 0; }))
        << "the pack's archive was not asked for";
    // The pack's demo song goes to the instance's preview player, which
    // connects to the store for it. (Its streams are the toolkit's over
    // libcurl, which trusts the system's roots only: the test CA's server is
    // refused at the handshake, so a connection is all that is seen here.)
    EXPECT_TRUE(PumpUntil([&] { return RequestsOf("/demo.wav") > 0 || server.HandshakeFailures() > 0; }))
        << "waited 30 s for the demo song's request";
    testhost::PumpMessages(1500);
    EXPECT_GT(PixelsNear(Shot(), kPackPageIcon, kIconColour, 40), 500) << "no icon on the pack's page";
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_soundstore_pack.png");

    // A click on the pack's "Warm Pad" (its presets by name: Deep, Warm Pad)
    // auditions it from the download: the instance is in preview mode and
    // plays it two octaves up.
    // The instance's "Preview Mode" as its console reads it; -1 without one.
    const auto previewMode = [&] {
        const std::string reply = testhost::AskConsole(client, "get \"Preview Mode\"");
        const std::string head = "Preview Mode: ";
        return reply.rfind(head, 0) == 0 ? std::atof(reply.c_str() + head.size()) : -1.0;
    };
    EXPECT_EQ(previewMode(), 0.0);
    EXPECT_TRUE(ClickUntil(kSecondPresetRow, [&] {
        return testhost::AskConsole(client, "get_preset") == std::string("Warm Pad\n") + kPack;
    })) << testhost::AskConsole(client, "get_preset");
    EXPECT_EQ(previewMode(), 1.0) << "auditioning is the instance's preview mode";
    EXPECT_NEAR(PitchHeard(*instance), before * 4.0, before * 4.0 * 0.03);
    // The preset toolbar's previous and next buttons step through the
    // pack's preset list while the store is shown: "Deep", then "Warm Pad"
    // again, each selected in the list (its row's colour, right of the
    // texts) and loaded once the steps pause.
    const auto rowColour = [&](int row) {
        return x.PixelAt(window->GetWindow(), 604 + 566, 102 + 236 + row * 22 + 11) & 0xFFFFFFu;
    };
    const struct
    {
        juce::Point<int> button;
        std::string preset;
    } steps[] = {{kToolbarPrevious, std::string("Deep\n") + kPack}, {kToolbarNext, std::string("Warm Pad\n") + kPack}};
    uint32_t rowColours[2][2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const auto& step = steps[i];
        EXPECT_TRUE(ClickUntil(step.button, [&] { return testhost::AskConsole(client, "get_preset") == step.preset; }))
            << step.preset << ": " << testhost::AskConsole(client, "get_preset");
        PumpUntil([&] {
            rowColours[i][0] = rowColour(0);
            rowColours[i][1] = rowColour(1);
            return rowColours[i][0] != rowColours[i][1];
        });
    }
    EXPECT_NE(rowColours[0][0], rowColours[0][1]);
    EXPECT_EQ(rowColours[0][0], rowColours[1][1]) << "the first row was not selected, then the second";
    EXPECT_EQ(rowColours[0][1], rowColours[1][0]);
    EXPECT_EQ(previewMode(), 1.0) << "the toolbar's steps audition the pack's presets";

    // Install: the pack's file and its sample are in the user's folders,
    // the instance lists the presets and loads the one two octaves up.
    // The user's folders: the presets beside the plug-in's resources, the
    // samples in the program-data folder.
    const std::vector<fs::path> userFolders = {fs::path(bundle) / "Contents" / "Resources",
                                               testhost::UseTempProgramData()};
    const std::string packFile = std::string(kPack) + ".json";
    EXPECT_TRUE(FindFile(userFolders, packFile).empty()) << "installed before its Install button";
    // Before it: the page's enabled button reads "Install", the tile's
    // "Owned" beside the arrow that installs the pack.
    const juce::Image offered = Shot();
    const int installWidth = InkWidth(offered, kActionButtonArea);
    const int ownedWidth = InkWidth(offered, kFirstTileButton);
    EXPECT_GT(installWidth, 20) << "no label on the page's button";
    EXPECT_GT(ownedWidth, 20) << "no label on the tile's button";
    EXPECT_EQ(PixelsNear(offered, kActionButtonArea, kDisabledLabel, 60), 0) << "the page's button is disabled";
    // The arrow is a "v" written at the editor's scale, as the tile's other
    // texts: at 100 % two thirds of its declared 20, its strokes a few
    // pixels of white or nearly.
    EXPECT_GT(PixelsNear(offered, kFirstTileMark, kTileArrow, kArrowDistance), 3) << "no arrow on the tile";
    EXPECT_EQ(PixelsNear(offered, kFirstTileMark, kTileTick, 60), 0) << "a tick on the tile";
    EXPECT_TRUE(ClickUntil(kActionButton, [&] { return !FindFile(userFolders, packFile).empty(); }))
        << "no " << packFile << " in the user's folders:\n"
        << Listing(userFolders[0]) << Listing(userFolders[1]);
    const fs::path sample = FindFile(userFolders, "loop.wav");
    ASSERT_FALSE(sample.empty()) << "the pack's sample was not installed";
    // In the product's samples folder (the root of its samples managers),
    // at the depth the pack gives it.
    EXPECT_EQ(sample.parent_path().filename(), kPack);
    EXPECT_EQ(sample.parent_path().parent_path(), fs::path(testhost::UseTempProgramData()) / "Korvane" / "Samples" /
                                                      Korvane::JuceKorvaneLib::GetOwnProductDisplayName())
        << sample;
    EXPECT_EQ(ReadText(sample), wav) << sample;
    const std::string listed = testhost::AskConsole(client, std::string("list_presets all \"") + kPack + "\"");
    for (const PackPreset& p : kPackPresets) {
        EXPECT_NE(listed.find(p.name), std::string::npos) << p.name << " not listed:\n" << listed;
        Korvane::JuceKorvaneLib::PresetDataId id;
        id.mName = p.name;
        id.mPack = kPack;
        const fs::path file = Korvane::JuceKorvaneLib::GetPresetFilePath(id, "", true).filename();
        EXPECT_FALSE(FindFile(userFolders, file.string()).empty()) << file << " not in the user's folders";
    }
    // The page and the tiles follow the install: the page's button reads
    // "Installed", disabled (the label of "Install" and its "ed", not
    // "Installing..."), and the tile "Installed" with a tick for its arrow.
    std::string shown;
    const auto installedShown = [&] {
        const juce::Image shot = Shot();
        const int page = InkWidth(shot, kActionButtonArea);
        const int tile = InkWidth(shot, kFirstTileButton);
        const int disabled = PixelsNear(shot, kActionButtonArea, kDisabledLabel, 60);
        const int tick = PixelsNear(shot, kFirstTileMark, kTileTick, 60);
        const int arrow = PixelsNear(shot, kFirstTileMark, kTileArrow, kArrowDistance);
        shown = "page label " + std::to_string(page) + " px (Install: " + std::to_string(installWidth) +
                "), disabled label " + std::to_string(disabled) + " px, tile label " + std::to_string(tile) +
                " px (Owned: " + std::to_string(ownedWidth) + "), tick " + std::to_string(tick) + " px, arrow " +
                std::to_string(arrow) + " px";
        return disabled > 10 && page > installWidth * 1.15 && page < installWidth * 1.5 &&
               tile > ownedWidth * 1.1 && tick > 10 && arrow == 0;
    };
    EXPECT_TRUE(PumpUntil(installedShown)) << "waited 30 s for the install to show: " << shown;
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_soundstore_installed.png");

    // Leaving the store for the Presets tab ends the preview mode.
    EXPECT_TRUE(ClickUntil(kPresetsTab, [&] { return previewMode() == 0.0; })) << "still in preview mode";

    // The Presets page lists the user's library and the pack: both banks,
    // their presets' types and the three presets by name, each row loading
    // its preset when clicked.
    EXPECT_TRUE(PumpUntil(
        [&] { return ResultRows() == 3 && ListItems(kBanksList) == 2 && ListItems(kTypesList) >= 1; }))
        << ResultRows() << " result rows, " << ListItems(kBanksList) << " banks, " << ListItems(kTypesList)
        << " types";
    const std::string rows[] = {std::string("Deep\n") + kPack, std::string(kUserPreset) + "\n" + kUserBank,
                                std::string("Warm Pad\n") + kPack};
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(ClickUntil({kResultsX + 60, kResultsY + row * kResultRowHeight + kResultRowHeight / 2},
                               [&] { return testhost::AskConsole(client, "get_preset") == rows[row]; }))
            << "row " << row << ": " << testhost::AskConsole(client, "get_preset");

    // The Presets page previews the store's packs; a click on a tile there
    // makes no pack current while the store is not shown: the page stays.
    const juce::Rectangle<int> homeTile{996 + 8, 102 + 322 + 8, 184, 100};
    EXPECT_TRUE(PumpUntil([&] { return LightPixels(homeTile) > 40; })) << "no store pack on the Presets page";
    Korvane::TestSupport::SaveArtefactPng(Shot(), "screens/testhost_soundstore_home.png");
    const auto tabColour = [&](int tabX) { return x.PixelAt(window->GetWindow(), tabX + 6, 76) & 0xFFFFFFu; };
    const uint32_t activeTab = tabColour(800);
    ASSERT_NE(tabColour(1064), activeTab);
    Click(homeTile.getCentre().translated(-30, -20));

    testhost::AskConsole(client, "load \"Deep\" \"" + std::string(kPack) + "\"");
    EXPECT_TRUE(PumpUntil([&] { return testhost::AskConsole(client, "get_preset") == std::string("Deep\n") + kPack; }));
    // The loads above ran after the tile's click on the same thread.
    EXPECT_EQ(tabColour(800), activeTab) << "a tile of the preview brought the store up";
    EXPECT_NE(tabColour(1064), activeTab);
    testhost::AskConsole(client, std::string("load \"Warm Pad\" \"") + kPack + "\"");
    EXPECT_TRUE(PumpUntil([&] {
        return testhost::AskConsole(client, "get_preset") == std::string("Warm Pad\n") + kPack;
    })) << testhost::AskConsole(client, "get_preset");
    // The loaded preset reaches the engine on its own time: rendered until
    // it plays two octaves up, for 30 s of wall time at most.
    double after = 0.0;
    PumpUntil([&] {
        after = PitchHeard(*instance);
        return std::abs(after - before * 4.0) <= before * 0.1;
    });
    EXPECT_NEAR(after, before * 4.0, before * 4.0 * 0.03);
}

}  // namespace
