#pragma once
// Helpers of the sample browser tests: a sample root in a temporary folder,
// small WAV files written by libsndfile and a capture of log lines.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace SampleBrowserTest {

// Runs the message loop until every message posted before the call has been
// handled (a marker posted behind them has run); false when that takes longer
// than ten seconds.
bool DeliverPostedMessages();

// A fresh folder removed with everything in it when the object goes.
class TempRoot
{
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::filesystem::path& Path() const { return mPath; }
    std::string Str() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};

// A mono 16-bit WAV file of `frames` frames written by libsndfile; creates
// the folders; answers the path.
std::filesystem::path WriteWav(const std::filesystem::path& path, int frames = 16);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);
// How a row of either family of lists places and colours its parts: the
// boxes ("x y w h") of its text, remove button and icon, their glyph
// heights, and the remove button's text colour away from and under the
// pointer.
struct RowParts
{
    std::string text, remove, icon;
    float removeGlyph = 0.0f, iconGlyph = 0.0f;
    uint32_t removeOff = 0, removeHover = 0;
};
RowParts ReadRowParts(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent& row,
                      Korvane::JuceKorvaneLib::Button* remove,
                      Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* icon);

// The pointer comes over a row's group at (x, y) of `at` (or leaves it
// there), as the toolkit reports it to the group; handled at once.
void Hover(Korvane::JuceKorvaneLib::MouseEnterGroup& group, juce::Component& at, bool inside, int x = 5, int y = 5);

// The names of the entries of a folder, hidden ones included, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

// A samples manager that only knows its root folder.
class RootOnlyManager : public Korvane::JuceKorvaneLib::ISamplesManager
{
public:
    explicit RootOnlyManager(std::string root) : mRoot(std::move(root)) {}
    bool AddSamplesFolder(const std::string&, int32_t&) override { return false; }
    int32_t GetSampleFullPath(const AudioSample&, std::string&) override { return 0; }
    bool SetSamplesFolder(int32_t, const std::string&) override { return false; }
    int32_t ApplySample(const AudioSample&, uint32_t, bool, std::string&) override { return 0; }
    int32_t SetSampleFromPath(const std::string&, uint32_t, bool) override { return 0; }
    int32_t SetProcessorPath(const std::string&, uint32_t) override { return 0; }
    std::string GetRootFolder() override { return mRoot; }
    AudioSample GetAudioSample(uint32_t) override { return {}; }
    const std::vector<uint32_t>& GetSampleParamIds() override { return mIds; }
    const std::vector<std::string>& GetExtensions() override { return mExtensions; }

private:
    std::string mRoot;
    std::vector<uint32_t> mIds;
    std::vector<std::string> mExtensions{".wav"};
};

// The editor's message popup of the fixture descriptions.
inline constexpr const char* kPopup =
    "<message-popup title=\"MessagePopup\" x=\"0\" y=\"0\" w=\"300\" h=\"150\">"
    "<smartcomponent title=\"MessagePopup Title\" x=\"0\" y=\"0\" w=\"300\" h=\"20\"/>"
    "<smartcomponent title=\"MessagePopup Message\" x=\"0\" y=\"20\" w=\"300\" h=\"60\"/>"
    "</message-popup>";

// Lines written under the given categories while it lives.
class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(const std::vector<std::string>& categories);
    ~LogCapture() override;
    void OnNewLine(const std::string& line) override { mLines.push_back(line); }
    int Count(const std::string& text) const;
    const std::vector<std::string>& Lines() const { return mLines; }

private:
    std::vector<std::string> mLines;
};

} // namespace SampleBrowserTest
