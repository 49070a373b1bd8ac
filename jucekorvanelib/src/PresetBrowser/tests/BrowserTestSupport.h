#pragma once
// Small real preset databases for the browser controller's tests: preset
// files written by the preset writer in a temporary presets folder, their
// rows written by the model's own writer, and recording doubles of the
// browser widget, the filter lists and the preset manager.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include "PresetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

namespace BrowserTest {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

// What a preset of the test databases carries.
struct Spec
{
    std::string name{};
    std::string pack = "Bank";
    bool factory = false;
    std::string type = "Bass";
    std::string subtype{};
    std::string designer = "Designer";
    std::string comment{};
    std::vector<std::string> styles{};  // characteristics of the group "Styles"
    int32_t instrument = 66;
    int32_t mode = 0;
    bool favorite = false;
    std::string artist{};
};

// A filter list that records what the category shows it.
struct RecordingList : IFilterListView
{
    void FillWithNames(const std::vector<std::string>& names, int32_t, bool) override
    {
        shown = names;
        ++fills;
    }
    void HighlightItem(int32_t index, float) override { highlighted = index; }
    std::string GetImageFolder() const override { return imageFolder; }
    void RemoveFromParent() override { ++removed; }
    std::vector<std::string> shown;
    int fills = 0;
    int highlighted = -2;
    int removed = 0;
    std::string imageFolder;
};

// The browser widget as a recorder.
struct RecordingBrowser : IPresetBrowserView
{
    void ShowResults(const std::vector<PresetListEntry>& entries) override
    {
        rows.clear();
        for (const auto& entry : entries)
            rows.push_back(entry.identity.mName);
        ++shows;
    }
    void SelectRow(int32_t index, bool) override { selectedRow = index; }
    void ClearResultSelection(int32_t) override { selectedRow = -1; }
    void EmitShowHideResultButton(bool show) override { resultButton.push_back(show); }
    void ClosePanels() override { ++closes; }
    void ShowSteppedRow(int32_t index, float) override { steppedRow = index; }
    void ScrollResultListToTop() override { ++scrollsToTop; }
    void FirePresetChanged() override { ++presetChanges; }
    bool IsBrowserShowing() const override { return showing; }
    void FireShowEvents() override { ++showEvents; }
    void OnResultListSelectionChanged() override { ++selectionEvents; }
    void CloseBrowsingState() override { ++browsingClosed; }
    bool IsLikedOrPlaylistButtonOn() const override { return likedOrPlaylistOn; }
    void UpdateKeyboardFlag(bool browsing) override { keyboardFlags.push_back(browsing); }
    int selectionEvents = 0;
    int browsingClosed = 0;
    bool likedOrPlaylistOn = false;
    std::vector<bool> keyboardFlags;
    std::vector<std::string> rows;
    int presetChanges = 0;
    bool showing = true;
    int showEvents = 0;
    int scrollsToTop = 0;
    int shows = 0;
    int selectedRow = -2;
    int steppedRow = -2;
    std::vector<bool> resultButton;
    int closes = 0;
};

// A preset manager that keeps the load requests instead of loading.
struct RecordingManager : BasicPresetManager
{
    void RequestPresetLoad(const PresetLoadRequest& request) override { requests.push_back(request); }
    using BasicPresetManager::AddUsageEvent;
    void AddUsageEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                       int32_t) override
    {
        events.push_back(category + "/" + event + "/" + content.dump());
    }
    // The browsing and category parameters as the browser sets them.
    void SetReservedParam11(float value) override { browsingValues.push_back(value); }
    void SetReservedParam12FromIndex(float index) override { categoryValues.push_back(index); }
    void NotifyBrowserKey() override { ++browserKeys; }
    int browserKeys = 0;
    std::vector<PresetLoadRequest> requests;
    std::vector<std::string> events;  // category/event/content
    std::vector<float> browsingValues;
    std::vector<float> categoryValues;
};

// A temporary presets folder with its database and a browser controller.
class Fixture
{
public:
    Fixture() : model(std::make_unique<PresetBrowserModel>(DatabasePath(), std::vector<std::string>{"Quirvel V"}))
    {
        model->AddInstruments({66});
        Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::SetSource([this] { return nowNs; });
    }
    ~Fixture() { Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::Reset(); }

    std::string DatabasePath() const { return (dir.Path() / "db.db3").string(); }

    // Writes the preset file and its row; answers the stored path.
    std::string Add(const Spec& spec, PresetBrowserModel* into = nullptr)
    {
        PresetData data;
        data.mId.mName = spec.name;
        data.mId.mPack = spec.pack;
        data.mId.mIsFactory = spec.factory;
        data.mId.mInstrumentId = spec.instrument;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mVariationIndex = 0;
        data.mId.mSoundDesigner = spec.designer;
        data.mId.mArtist = spec.artist;
        data.mId.mType = spec.type;
        data.mId.mSubtype = spec.subtype;
        data.mId.mComment = spec.comment;
        data.mId.mMode = spec.mode;
        data.mId.mIsFavorite = spec.favorite;
        data.mId.mProductIds = {spec.instrument};
        if (!spec.styles.empty())
            data.mId.mCharacteristics = {{"Styles", spec.styles}};
        const fs::path file = GetPresetFilePath(data.mId, dir.Path() / "Quirvel V", spec.factory);
        PresetData::WritePresetFile(file, data);
        PresetBrowserModel& target = into != nullptr ? *into : *model;
        if (!spec.styles.empty())
            target.InsertCharacteristics({{"Styles", {spec.styles.begin(), spec.styles.end()}}});
        const std::string path = GetNormalizedPath(file.string(), true);
        target.WritePreset(data.mId, path, 1700000000);
        return path;
    }

    // The controller over the fixture's database, its filters set up.
    std::unique_ptr<DatabaseBrowserController> MakeController(IPresetManager* manager = nullptr)
    {
        auto controller = std::make_unique<DatabaseBrowserController>(*model, nullptr, manager);
        controller->InitFilters();
        return controller;
    }

    static std::vector<std::string> Names(const DatabaseBrowserController& controller)
    {
        std::vector<std::string> names;
        for (const auto& id : controller.GetResultList())
            names.push_back(id.mName);
        return names;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    PresetTest::TempDir dir;
    std::unique_ptr<PresetBrowserModel> model;
    int64_t nowNs = 0;
};

}  // namespace BrowserTest
