#pragma once
// What the playlist and tag files need of the preset browser: its database
// model (rows and the library folder), the registration of a preset file
// and the removal of a preset with its file, and the next free song name.
// ModelRecordFileHost gives them over a model alone.
#include <cstdint>
#include <filesystem>
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"

namespace Korvane::JuceKorvaneLib {

namespace JsonData {
struct Playlist;
}

class IRecordFileHost
{
public:
    virtual ~IRecordFileHost() = default;
    virtual PresetBrowserModel& GetModel() = 0;
    // Registers (inserts or replaces) the preset file's rows and answers its
    // key; date 0 takes the file's last-write time. ownTransaction: in a
    // transaction of its own unless the thread holds one already.
    virtual int64_t AddPresetFile(const PresetDataId& id, const std::string& path, uint64_t date,
                                  bool ownTransaction);
    // Deletes the preset's rows and its file.
    virtual void DeletePreset(const std::string& key, const std::string& fullPath);
    // The name a new song of the playlist gets.
    virtual std::string GetNextSongName(const JsonData::Playlist& playlist);
};

class ModelRecordFileHost : public IRecordFileHost
{
public:
    explicit ModelRecordFileHost(PresetBrowserModel& model) : mModel(model) {}
    PresetBrowserModel& GetModel() override { return mModel; }

private:
    PresetBrowserModel& mModel;
};

// The library folder (the folder of the database file) as generic text.
std::string LibraryFolderText(const PresetBrowserModel& model);
// True when the path, with links and "..", resolves to an entry strictly
// below the folder. Paths read from files go through it before they are
// read, written or removed.
bool ResolvesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace Korvane::JuceKorvaneLib
