#pragma once
// The row buttons of the playlist views: a playlist of the playlists menu, a
// song row and a preset row of the playlist editor (the preset row draws its
// number, name and type columns), and the song and preset buttons of the
// stage view. Each carries a copy of the record it shows.
#include <cstdint>
#include <string>

#include "jucekorvanelib/Json/PlaylistRecords.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class PlaylistDetailComponent : public Button
{
public:
    PlaylistDetailComponent(const std::string& name, PlaylistEntry entry);
    ~PlaylistDetailComponent() override = default;
    const PlaylistEntry& GetEntry() const { return mEntry; }

private:
    PlaylistEntry mEntry;
};

class SongDetailComponent : public Button
{
public:
    SongDetailComponent(const std::string& name, PlaylistSong song);
    ~SongDetailComponent() override = default;
    const PlaylistSong& GetSong() const { return mSong; }

private:
    PlaylistSong mSong;
};

class PresetsDetailComponent : public Button
{
public:
    PresetsDetailComponent(const std::string& name, PlaylistPresetInfo preset, uint32_t greyColour);
    ~PresetsDetailComponent() override = default;
    const PlaylistPresetInfo& GetPreset() const { return mPreset; }
    // The width of the number column: "9999" in the font plus 20 scaled pixels.
    static int NumberColumnWidth(const juce::Font& font, float scale);

    void PaintContent(juce::Graphics& g) override;

private:
    PlaylistPresetInfo mPreset;
    uint32_t mGreyColour;
};

// A song button of the stage view.
class PlaylistLiveItem : public Button
{
public:
    explicit PlaylistLiveItem(const std::string& name) : Button(name, false) {}
    ~PlaylistLiveItem() override = default;
};

// A preset button of the stage view: its song and its place in the song.
class PresetLiveComponent : public Button
{
public:
    PresetLiveComponent(const std::string& name, int32_t songIndex, int32_t presetIndex)
        : Button(name, false), mSongIndex(songIndex), mPresetIndex(presetIndex)
    {
    }
    ~PresetLiveComponent() override = default;
    int32_t GetSongIndex() const { return mSongIndex; }
    int32_t GetPresetIndex() const { return mPresetIndex; }

private:
    int32_t mSongIndex;
    int32_t mPresetIndex;
};

}  // namespace Korvane::JuceKorvaneLib
