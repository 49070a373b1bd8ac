// The updater's window in this process, against the loopback update
// service: its layout, what it shows while downloading and after a failed
// install, and its screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CommandLine.h"
#include "UpdateTestSupport.h"
#include "UpdaterLookAndFeel.h"
#include "UpdaterWindow.h"
#include "updatemanager/InstallThread.h"
#include "testsupport/Artefacts.h"
#include "testsupport/Gate.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WaitFor.h"

using namespace Korvane::Updater;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
using Korvane::TestSupport::ScopedEnv;
namespace UM = Korvane::UpdateManager;
namespace sfs = std::filesystem;

namespace {

// Each test gets its own downloads folder, release server and log. Publish puts a release on the
// server, Open starts the update, and Pump runs the message loop, which the window's timer needs
// because the test body occupies the message thread. The window reports its end through closed,
// relaunch and updateSucceeded.
class Window : public ::testing::Test
{
public:
    // Reads dir.path while constructing downloads, so dir has to stay declared before it.
    Window() : downloads("XDG_DOWNLOAD_DIR", (dir.path / "Downloads").c_str())
    {
        // GoogleTest builds a new fixture for each test; the static local limits this call to once
        // per process.
        static const bool xReady = [] {
            ReportXErrorsInsteadOfExiting();
            return true;
        }();
        (void)xReady;
        lookAndFeel.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff00bcfa));
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    }
    ~Window() override
    {
        // The window goes first, while the install thread and the default look still exist. JUCE
        // keeps just a pointer to the default look, so it is cleared before the lookAndFeel member
        // dies.
        window.reset();
        UM::InstallThread::Destroy();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    // The checksum and size come from bytes, not from file, so a reply that is held or cut still
    // belongs to a release described in full. The name goes unescaped into both the JSON and the
    // path, so it must be plain text such as setup.sh.
    void Publish(const std::string& name, const HttpsReply& file, const std::string& bytes)
    {
        server.Set("/files/" + name, file);
        server.Set("/api/resources/soft/QV/linux/latest",
                   HttpsReply::File(R"({"resources":[{"product_sku":"QV","name":"Quirvel V","permalink":")" +
                                    server.BaseUrl() + "/files/" + name +
                                    R"(","version":"2.0.0","resources_site_link":"s","checksum":")" + Md5Of(bytes) +
                                    R"(","size":)" + std::to_string(bytes.size()) + "}]}"));
    }
    void Open()
    {
        window = std::make_unique<UpdaterWindow>("QV", server.BaseUrl(), std::map<std::string, std::string>{});
        // The callback just sets a flag; the window stays alive after closing, so tests can still
        // read its label and results.
        window->onClose = [this] { closed = true; };
        ASSERT_TRUE(window->BeginUpdate());
    }
    // Runs the message loop until done() holds (or for a long while).
    bool Pump(const std::function<bool()>& done)
    {
        // Up to 3000 rounds of 10 ms, about 30 seconds. The condition is tested before each round
        // and once more at the end, so done() must tolerate repeated calls.
        for (int i = 0; i < 3000 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return done();
    }
    juce::String Label() const { return window->panel.messageLabel.getText(); }
    // Files anywhere in the updater's downloads folder.
    int DownloadedFiles() const
    {
        const sfs::path folder = dir.path / "Downloads/Korvane Updater";
        int files = 0;
        if (sfs::exists(folder))
            for (const auto& entry : sfs::recursive_directory_iterator(folder))
                files += entry.is_regular_file() ? 1 : 0;
        return files;
    }

    // Members die in reverse order: JUCE is declared first so that it outlives the look and the
    // window.
    juce::ScopedJuceInitialiser_GUI juce;
    TempDir dir;
    ScopedEnv downloads;
    LogCapture log;
    HttpsTestServer server;
    UpdaterLookAndFeel lookAndFeel;
    std::unique_ptr<UpdaterWindow> window;
    bool closed = false;
};

TEST_F(Window, PanelLayoutAt500By120)
{
    UpdaterPanel panel("main", {}, {});
    panel.setBounds(0, 0, 500, 120);
    EXPECT_EQ(panel.messageLabel.getBounds(), juce::Rectangle<int>(0, 0, 500, 60));
    EXPECT_EQ(panel.progressBar.getBounds(), juce::Rectangle<int>(25, 55, 450, 40));
    // The buttons sit 70 pixels from either edge (320 + 110 = 430, and 500 - 430 = 70). They share
    // the strip from y 65 to 95 with the progress bar, which is why the bar and the buttons are
    // shown in turn.
    EXPECT_EQ(panel.launchInstallerButton.getBounds(), juce::Rectangle<int>(70, 65, 110, 30));
    EXPECT_EQ(panel.quitButton.getBounds(), juce::Rectangle<int>(320, 65, 110, 30));
    EXPECT_TRUE(panel.progressBar.isVisible());
    EXPECT_FALSE(panel.launchInstallerButton.isVisible());
    EXPECT_FALSE(panel.quitButton.isVisible());
}

// A product that cannot be updated ends the start before any window shows:
// BeginUpdate answers false, nothing is relaunched, and only the log keeps
// the reason.
TEST_F(Window, AProductThatCannotBeUpdatedShowsNoWindow)
{
    struct Case
    {
        const char* what;
        // A function rather than a string: two cases set the reply for the same path, so each must
        // do so just before its own window is made.
        std::function<std::string()> serverUrl;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"no connection", [] { return std::string("https://127.0.0.1:1"); }, "Update failed: no connection to"},
        {"unknown to the service",
         [this] {
             server.Set("/api/resources/soft/QV/linux/latest", HttpsReply::File(R"({"resources":[]})"));
             return server.BaseUrl();
         },
         "lists no release of QV"},
        {"download that does not start",
         [this] {
             // A release whose file has no name to be stored under.
             server.Set("/api/resources/soft/QV/linux/latest",
                        HttpsReply::File(R"({"resources":[{"product_sku":"QV","name":"Quirvel V","permalink":")" +
                                         server.BaseUrl() + R"(/files/","version":"2.0.0",)" +
                                         R"("resources_site_link":"s","checksum":"","size":10}]})"));
             return server.BaseUrl();
         },
         "Update failed: the download of QV"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window = std::make_unique<UpdaterWindow>("QV", c.serverUrl(), std::map<std::string, std::string>{});
        window->onClose = [this] { closed = true; };
        EXPECT_FALSE(window->BeginUpdate());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->isTimerRunning());
        EXPECT_FALSE(window->relaunch);
        EXPECT_FALSE(window->updateSucceeded);
        // One log serves all the cases, so each looks for a text of its own.
        EXPECT_TRUE(log.Contains(c.logged)) << "the log misses \"" << c.logged << "\"";
        EXPECT_EQ(DownloadedFiles(), 0);
        window.reset();
    }
    // The flag is not reset between cases, so one check at the end shows that no refused start
    // called onClose.
    EXPECT_FALSE(closed);
}

TEST_F(Window, ShowsTheDownloadThenInstallsAndEnds)
{
    // The last line is a shell comment of 400000 characters: it makes the download large without
    // changing what the script does.
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n#" + std::string(400000, 'x') + "\n";
    HttpsReply held = HttpsReply::File(script);
    // The server stops at 150000 of slightly more than 400000 bytes, so progress rests just under
    // 0.375, between the 0.2 and 0.5 tested below.
    held.holdAfter = 150000;
    held.hold = std::make_shared<Korvane::TestSupport::Gate>();
    Publish("setup.sh", held, script);
    Open();
    EXPECT_EQ(window->getName(), "Auto Update");
    ASSERT_TRUE(Pump([&] { return window->panel.progress > 0.2 && Label() == "Downloading latest version..."; }));
    EXPECT_LT(window->panel.progress, 0.5);
    window->panel.progressBar.repaint();
    // JUCE's progress bar moves its drawn value towards the real one from a timer, so it needs
    // some message loop time before the picture is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    Korvane::TestSupport::PaintAndSave(*window, "widgets/updater_downloading.png");
    held.hold->Open();
    ASSERT_TRUE(Pump([&] { return closed; }));
    EXPECT_TRUE(sfs::exists(dir / "installed"));
    EXPECT_TRUE(window->relaunch);
    EXPECT_TRUE(window->updateSucceeded);
}

// A transfer broken off every 64 KiB is tried six times, then given up:
// nothing of it is left in the downloads folder.
TEST_F(Window, AGivenUpDownloadLeavesNoFile)
{
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n#" + std::string(1 << 20, 'x') + "\n";
    HttpsReply cut = HttpsReply::File(script);
    // Six tries of 64 KiB bring 384 KiB at most, so a file of over 1 MiB could not be completed
    // even if each try continued the last.
    cut.cutAfter = 64 * 1024;
    Publish("big.sh", cut, script);
    Open();
    ASSERT_TRUE(Pump([&] { return closed; })) << "waited for the update to be given up; label: " << Label();
    EXPECT_EQ(Label(), "Update failed.");
    int tries = 0;
    for (const auto& request : server.Requests())
        tries += request.target == "/files/big.sh";
    EXPECT_EQ(tries, 6);
    // A relaunch does not imply success: giving up also asks for one, and updateSucceeded tells
    // the two apart.
    EXPECT_TRUE(window->relaunch);
    EXPECT_FALSE(window->updateSucceeded);
    EXPECT_EQ(DownloadedFiles(), 0);
    EXPECT_FALSE(sfs::exists(dir / "installed"));
}

// Nothing resumes a download once the window is closed (the next start
// downloads afresh): the part fetched so far goes with it.
TEST_F(Window, ClosingTheWindowRemovesTheDownloadUnderWay)
{
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n#" + std::string(400000, 'x') + "\n";
    HttpsReply held = HttpsReply::File(script);
    held.holdAfter = 150000;
    held.hold = std::make_shared<Korvane::TestSupport::Gate>();
    Publish("setup.sh", held, script);
    Open();
    ASSERT_TRUE(Pump([&] { return window->panel.progress > 0.2; }));
    // Once the server waits at the gate, the transfer cannot finish by itself, so the partial file
    // is there to be counted.
    ASSERT_TRUE(held.hold->WaitEntered());
    ASSERT_EQ(DownloadedFiles(), 1) << "the part fetched so far";
    // The close stops the transfer, which notices it at its next chunk.
    const auto downloader = window->manager.GetProduct({"QV", "soft"}).downloader;
    // The gate must open from a second thread because closeButtonPressed occupies this one.
    // Waiting for mKeepRunning to drop to 0 keeps the remaining bytes from arriving before the
    // stop and completing the download.
    std::thread opener([&] {
        Korvane::TestSupport::WaitFor([&] { return downloader->mKeepRunning.load() == 0; });
        held.hold->Open();
    });
    window->closeButtonPressed();
    // The lambda refers to locals of this test, and destroying a thread not yet joined would
    // terminate the process.
    opener.join();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->updateSucceeded);
    EXPECT_EQ(DownloadedFiles(), 0);
}

// A product the manager no longer knows ends the update with a relaunch;
// the message goes to standard output, with no line end.
TEST_F(Window, AProductTheManagerNoLongerKnowsFailsTheUpdate)
{
    const std::string script = "#!/bin/sh\nexit 0\n";
    Publish("setup.sh", HttpsReply::File(script), script);
    Open();
    // The key is swapped after a normal start and the timer callback is called by hand, so the
    // message loop gets no turn in between.
    window->productKey = {"Gone", UM::kProductKindSoft};
    std::ostringstream out;
    std::streambuf* const old = std::cout.rdbuf(out.rdbuf());
    window->timerCallback();
    // Put back before any assertion can leave the test, since std::cout would otherwise keep
    // pointing at the buffer of a destroyed local.
    std::cout.rdbuf(old);
    // The logger's console lines share standard output: look at what follows.
    const std::string text = "Error: Product Gone not found";
    const std::size_t at = out.str().find(text);
    ASSERT_NE(at, std::string::npos) << out.str();
    // If the message ends the output, substr gives an empty string, which also passes as having no
    // line end.
    EXPECT_NE(out.str().substr(at + text.size(), 1), "\n") << out.str();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(window->relaunch);
    EXPECT_FALSE(window->updateSucceeded);
    ASSERT_TRUE(Pump([&] { return Label() == "Update failed."; }));
}

TEST_F(Window, AFailedInstallOffersTheInstallerAndQuit)
{
    // Each start appends one line to runs, so the file's content counts the starts; exit code 3
    // makes each one fail.
    const std::string script = "#!/bin/sh\necho run >> '" + dir / "runs" + "'\nexit 3\n";
    Publish("setup.sh", HttpsReply::File(script), script);
    Open();
    ASSERT_TRUE(Pump([&] { return Label() == "Install failed."; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_FALSE(window->panel.progressBar.isVisible());
    EXPECT_TRUE(window->panel.launchInstallerButton.isVisible());
    EXPECT_TRUE(window->panel.quitButton.isVisible());
    EXPECT_FALSE(closed);
    // The silent run and its interactive retry.
    EXPECT_EQ(ReadBytes(dir / "runs"), "run\nrun\n");
    Korvane::TestSupport::PaintAndSave(*window, "widgets/updater_install_failed.png");

    // "Launch Installer" runs it again with its own interface; then "Quit"
    // ends without relaunch.
    window->panel.launchInstallerButton.triggerClick();
    ASSERT_TRUE(Pump([&] { return ReadBytes(dir / "runs") == "run\nrun\nrun\n"; }));
    // The script writes its line before it exits, so the file alone does not show that the
    // installer has ended; the status does.
    ASSERT_TRUE(Pump([&] { return window->manager.GetProduct({"QV", "soft"}).installer.status ==
                                  UM::kStatusInstallError; }));
    window->panel.quitButton.triggerClick();
    ASSERT_TRUE(Pump([&] { return closed; }));
    EXPECT_FALSE(window->relaunch);
    EXPECT_FALSE(window->updateSucceeded);
}

} // namespace

namespace {

// Both cases start from an installed 1.0.0 and an unrelated file beside it. A whole archive must
// replace the release's folder, a damaged one must leave the old version readable, and neither may
// touch the other file.
TEST_F(Window, AZipReleaseUnpacksIntoItsOwnFolderOrLeavesItAsItWas)
{
    struct Case
    {
        const char* what;
        bool damaged;
    };
    for (const Case c : {Case{"whole", false}, Case{"damaged in its middle", true}})
    {
        SCOPED_TRACE(c.what);
        // Same order as in the destructor, so the second case starts without a window or install
        // thread from the first.
        window.reset();
        UM::InstallThread::Destroy();
        closed = false;
        const sfs::path folder = dir.path / "Downloads/Korvane Updater";
        sfs::remove_all(folder);
        dir.Write("Downloads/Korvane Updater/Quirvel V/version", "1.0.0");
        dir.Write("Downloads/Korvane Updater/mine.txt", "the user's own");
        std::string zip = ZipWriter::Make({{"Quirvel V/version", "2.0.0"}, {"Quirvel V/data.bin", std::string(5000, 'd')}});
        // The byte is changed before Publish computes the checksum, so the damaged archive matches
        // its release and passes as a download. The error then comes from unpacking, hence
        // "Install failed." and not "Update failed.".
        if (c.damaged)
            zip[zip.size() / 2] ^= 0x5a;
        Publish("release.zip", HttpsReply::File(zip), zip);
        Open();
        if (c.damaged)
        {
            ASSERT_TRUE(Pump([&] { return Label() == "Install failed."; }));
            EXPECT_EQ(ReadBytes((folder / "Quirvel V/version").string()), "1.0.0");
            // The old version file alone would not prove a clean failure: data.bin exists only in
            // the new release, so finding it would mean a partial unpack.
            EXPECT_FALSE(sfs::exists(folder / "Quirvel V/data.bin"));
        }
        else
        {
            ASSERT_TRUE(Pump([&] { return closed; }));
            EXPECT_TRUE(window->updateSucceeded);
            EXPECT_EQ(ReadBytes((folder / "Quirvel V/version").string()), "2.0.0");
            EXPECT_EQ(ReadBytes((folder / "Quirvel V/data.bin").string()), std::string(5000, 'd'));
        }
        EXPECT_EQ(ReadBytes((folder / "mine.txt").string()), "the user's own");
    }
}

} // namespace
