#pragma once
// Helpers of the tutorial tests: a host double (preferences, modified mark,
// usage events, start flag) with a preset-browser double that records the
// presets it is asked to load, a builder fixture that registers the
// tutorial elements and writes tutorial files under the resources folder,
// and a component carrying slots of every signature that records what
// reached them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/Tutorials/ITutorialHost.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace TutorialTest {

using namespace BuilderTest;

// Records every load; answers `loads` (true unless a test says otherwise).
class RecordingBrowser : public IPresetBrowserController
{
public:
    std::vector<PresetDataId> GetResultList() const override { return {}; }
    int32_t GetCurrentIndex() const override { return 0; }
    PresetDataId GetCurrentPresetId() const override { return {}; }
    std::vector<std::string> GetInstrumentKeys() const override { return {}; }
    IPlaylistAccess* GetPlaylistController() override { return nullptr; }
    bool LoadPreset(int32_t) override { return false; }
    bool LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags) override
    {
        requests.push_back(std::to_string(kind) + "/" + std::to_string(slot) + "/" + path + "/" +
                           std::to_string(flags));
        return loads;
    }
    bool PresetExists(const std::string&) override { return false; }
    bool BankExists(const std::string&) override { return false; }
    std::vector<PresetCandidate> FindPresetsByName(const std::string&, const std::string&, int32_t) override
    {
        return {};
    }
    std::vector<std::string> CompletePresetNames(const std::string&, const std::string&, int32_t) override
    {
        return {};
    }
    std::vector<std::string> CompleteBankNames(const std::string&, const std::string&, int32_t) override { return {}; }
    std::vector<std::string> CompleteInstrumentNames(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t, const std::string&, int32_t, const std::string&,
                                                        int32_t, const std::string&, const std::vector<std::string>&,
                                                        bool) const override
    {
        return {};
    }
    bool DeleteUserBank(const std::string&) override { return false; }
    void TriggerToolbarSave(int32_t) override {}

    std::vector<std::string> requests;
    bool loads = true;
};

class FakeHost : public ITutorialHost
{
public:
    std::optional<float> GetPreference(const std::string& name) override
    {
        const auto it = preferences.find(name);
        return it == preferences.end() ? std::nullopt : std::optional<float>(it->second);
    }
    void SetPreference(const std::string& name, float value) override { preferences[name] = value; }
    bool IsPresetModified() override { return modified; }
    bool IsStartOfferSuppressed() override { return suppressed; }
    void ReportUsageEvent(const std::string& category, const std::string& event, const std::string& value) override
    {
        events.push_back(category + "/" + event + "/" + value);
    }
    bool IsEffect() override { return false; }
    IPresetBrowserController* GetPresetBrowser() override { return withBrowser ? &browser : nullptr; }

    std::map<std::string, float> preferences;
    bool modified = false;
    bool suppressed = false;
    bool withBrowser = true;
    std::vector<std::string> events;
    RecordingBrowser browser;
};

// A builder test whose resources folder holds the tutorial files the test
// writes; the tutorial elements and the player are registered with the
// fixture's host.
class TutorialFixture : public BuilderFixture
{
protected:
    void SetUp() override;
    void RegisterTutorials();
    // Writes gui_xml/tutorials/<relative>.
    std::string WriteTutorial(const std::string& relative, const std::string& text) const;
    std::string TutoFolder() const { return folder->Path("gui_xml/tutorials"); }
    // A "set"-free screen: cond next, with the given title and extra content.
    static std::string Screen(const std::string& title, const std::string& inner = {},
                              const std::string& attributes = {});
    static std::string File(const std::string& content) { return "<rootnode>" + content + "</rootnode>"; }
    // A text style element of the list panel or the text display.
    static std::string Style(const char* name, int size, int textY, const char* extra = "");
    // The editor of the tour: a panel "Panel" with a knob "Cutoff Knob", the
    // list panel, the overlay, the step box with its title, viewport, text
    // display, counter and buttons, the two message popups and the player
    // "Tutorial" with the given attributes.
    bool BuildTourEditor(const std::string& actionAttributes, const std::string& extraComponents = {},
                         const std::string& extraActions = {});

    FakeHost host;
};

// A component with one slot per signature, each writing "<slot>(<args>)"
// into `calls`.
class SlotTarget : public SmartComponent
{
public:
    SlotTarget();
    std::vector<std::string> calls;
};

}  // namespace TutorialTest
