#pragma once
// Shared helpers of the preset tests: a log line collector, a scratch folder,
// archive text helpers.
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "basictools/Log.h"

namespace PresetTest {

// Collects every log line while alive; turns the preset channels on.
class LogCapture : public CLog::Output
{
public:
    LogCapture();
    ~LogCapture() override;
    void OnNewLine(const std::string& line) override;
    bool Contains(const std::string& text) const;
    size_t Count(const std::string& text) const;
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
};

// A fresh folder removed with its content at the end.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& part) const { return mPath / part; }

private:
    std::filesystem::path mPath;
};

// Points the process's presets root (GetPresetsRootFolder) at a folder while
// alive: the resources folder becomes one whose "preset" leads there.
class ScopedPresetsRoot
{
public:
    explicit ScopedPresetsRoot(const std::filesystem::path& root);
    ~ScopedPresetsRoot();
    ScopedPresetsRoot(const ScopedPresetsRoot&) = delete;
    ScopedPresetsRoot& operator=(const ScopedPresetsRoot&) = delete;

private:
    TempDir mResources;
    std::string mPrevious;
};

// Length-prefixed string token as the archive writes it.
std::string Str(const std::string& text);
// Tokens joined with single blanks, a line feed at the end.
std::string Line(std::initializer_list<std::string> tokens);
// Whole archive text of a record.
std::string ArchiveOf(Korvane::JuceKorvaneLib::PresetData data);
// Record read from archive text (throws on error).
Korvane::JuceKorvaneLib::PresetData FromArchive(const std::string& text);
std::string ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const std::string& bytes);
std::string IntBytes(int32_t value);
int32_t BytesInt(const std::string& bytes);

// The parameter wrapper of an instrument without parameters: presets carry
// no values either way.
class NoParamsWrapper : public Korvane::JuceKorvaneLib::IPresetParamWrapper
{
public:
    explicit NoParamsWrapper(Korvane::JuceKorvaneLib::IPresetManager* manager = nullptr)
        : IPresetParamWrapper(manager)
    {
    }
    void ApplyParamValue(Korvane::JuceKorvaneLib::PresetData&, int32_t, int32_t) override {}
    void StoreParamValue(Korvane::JuceKorvaneLib::PresetData&, int32_t, int32_t) override {}
    std::string GetParamDisplayName(int32_t) override { return {}; }
    std::string GetParamName(int32_t) override { return {}; }
    int32_t GetParamPart(int32_t) override { return 0; }
    std::vector<int32_t> GetPresetParamIds(int32_t, int32_t) override { return {}; }
};

} // namespace PresetTest
