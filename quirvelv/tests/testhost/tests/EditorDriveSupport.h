// The fixture of the tests that drive the plug-in's editor with the pointer
// of the test's own X server (XTestClient.h): a copy of the stub bundle whose
// GUI file is the test's own, an instance of it in the JUCE host, the one
// parameter whose host side the test records, and the host's message loop run
// until something holds. The test opens the editor window itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testsupport/DisplayEnvironment.h"
#include "XTestClient.h"

namespace testhost {

// What the host hears of one parameter: "begin", "end" and "value" in the
// order they come, and the values the plug-in reports.
class Recorder : public juce::AudioProcessorParameter::Listener {
public:
    void parameterValueChanged(int, float value) override
    {
        journal.push_back("value");
        values.push_back(value);
    }
    void parameterGestureChanged(int, bool starting) override { journal.push_back(starting ? "begin" : "end"); }
    std::vector<std::string> journal;
    std::vector<float> values;
};

// A test's fixture derives from it and names its Setup.
class EditorDrive : public ::testing::Test {
protected:
    struct Setup {
        const char* tag;        // names the temporary folder of the bundle's copy
        const char* gui;        // the text of the copy's GUI file
        const char* parameter;  // the recorded parameter, by the name the host shows
        juce::Point<int> wakeAt;  // the point of the editor whose windows PumpUntil wakes
        // The bundle copied (the stub one unless given), and what the test
        // adds to the copy's files besides the GUI file.
        const char* bundleDir = nullptr;
        std::function<void(const std::filesystem::path& resources)> prepare = {};
    };
    explicit EditorDrive(const Setup& s) : setup(s) {}

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        testhost::UseTempProgramData();
        const std::string& copy = BundleCopy(setup);
        ASSERT_FALSE(copy.empty()) << "the stub bundle has no GUI file to replace";
        std::string error;
        instance = host.Create(copy, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        for (auto* p : instance->getParameters())
            if (p->getName(100) == setup.parameter)
                parameter = p;
        ASSERT_NE(parameter, nullptr) << setup.parameter;
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        if (parameter != nullptr)
            parameter->removeListener(&recorder);
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    // Runs the host's message loop until `done` holds or `limitMs` have
    // passed; answers whether it holds. Every half second without it the
    // windows under the wake point are woken (see XClient::WakeWindowsAt).
    bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000)
    {
        const auto start = std::chrono::steady_clock::now();
        auto nextWake = start + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= start + std::chrono::milliseconds(limitMs))
                return false;
            if (now >= nextWake && window != nullptr) {
                x.WakeWindowsAt(window->GetWindow(), setup.wakeAt);
                nextWake = now + std::chrono::milliseconds(500);
            }
            testhost::PumpMessages(10);
        }
        return true;
    }

    // The colour at a point of the editor once the screen shows `expected`
    // there (ten seconds at most: a window just resized on a busy machine
    // shows nothing until its first paint); answers the last colour read.
    // Every half second without it the windows under the wake point are
    // woken, so a pointer event that waits in a toolkit's queue is read.
    uint32_t ColourAt(int px, int py, uint32_t expected)
    {
        uint32_t seen = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt) {
            if (attempt % 5 == 4)
                x.WakeWindowsAt(window->GetWindow(), setup.wakeAt);
            testhost::PumpMessages(100);
            seen = x.PixelAt(window->GetWindow(), px, py);
            if (seen == expected)
                break;
        }
        return seen;
    }

    // Whether the journal holds `entry`, and how many times.
    bool Has(const char* entry) const
    {
        return std::find(recorder.journal.begin(), recorder.journal.end(), entry) != recorder.journal.end();
    }
    int Count(const char* entry) const
    {
        return static_cast<int>(std::count(recorder.journal.begin(), recorder.journal.end(), entry));
    }

    XClient x;
    JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* parameter = nullptr;
    std::unique_ptr<EditorWindow> window;
    Recorder recorder;

    // The folder of the bundle's copy the instance was made from.
    const std::string& BundleFolder() const { return BundleCopy(setup); }

private:
    // One copy of the bundle per tag for the whole program, made by the first
    // test that asks (a repeated run opens it again): the plug-in code of a
    // copy stays loaded once opened, so a copy for every test would copy the
    // bundle and load the plug-in once more each time. Empty when the stub
    // bundle has no GUI file to replace.
    static const std::string& BundleCopy(const Setup& s)
    {
        static std::map<std::string, std::string> copies;
        auto found = copies.find(s.tag);
        if (found == copies.end()) {
            const char* bundle = s.bundleDir != nullptr ? s.bundleDir : QV_TEST_STUB_BUNDLE_DIR;
            std::string made = testhost::CopyBundle(testhost::FindBundle(bundle), testhost::MakeTempFolder(s.tag));
            const auto resources = std::filesystem::path(made) / "Contents" / "Resources";
            const auto file = resources / "Quirvel V_gui.xml";
            if (std::filesystem::exists(file)) {
                std::ofstream(file, std::ios::trunc) << s.gui;
                if (s.prepare)
                    s.prepare(resources);
            } else {
                made.clear();
            }
            found = copies.emplace(s.tag, std::move(made)).first;
        }
        return found->second;
    }

    const Setup setup;
};

}  // namespace testhost
