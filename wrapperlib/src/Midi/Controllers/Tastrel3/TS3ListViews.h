#pragma once
// The scrolling lists of a Tastrel mk3: the encoder moves the cursor over
// the rows and its release chooses the row. The playlists, the preset menu
// (edit, add, replace or remove parts, keyboard settings) and the filter
// page of preset browsing (types, subtypes of a type, instruments, genres,
// banks) are lists of this kind.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "wrapperlib/Midi/Controllers/SysexScreen.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"

namespace Korvane::JuceKorvaneLib {
struct BrowseDisplay;
}

namespace Korvane::WrapperLib {

using BrowseEntry = JuceKorvaneLib::BrowseDisplay;

template <class T>
class TS3ListView : public SysexScreen
{
public:
    using List = TS3Format::ListScreen<T>;

    TS3ListView(std::string name, const std::string& title, OutputHWManager* manager);

    void DisplayImpl() override { mList.FullRefresh(); }
    bool HandleEvent(const SysexEvent& event) override;
    void UpdateContent(bool display) override { (void)display; }
    // The encoder was let go on row `index`; true when the row was taken.
    virtual bool SelectElement(uint64_t index) { return (void)index, false; }

    const List& GetList() const { return mList; }

protected:
    List mList;
    boost::signals2::signal<void()> mCloseRequested;
};

extern template class TS3ListView<std::monostate>;
extern template class TS3ListView<std::function<bool()>>;

// The playlists of the playlist model, read once.
class TS3PlaylistView : public TS3ListView<std::monostate>
{
public:
    // Throws without a preset browser controller.
    TS3PlaylistView(std::string name, OutputHWManager* manager);
    bool SelectElement(uint64_t index) override;
};

// The preset menu, titled with the loaded preset's name.
class TS3MoreMenu : public TS3ListView<std::function<bool()>>
{
public:
    TS3MoreMenu(std::string name, OutputHWManager* manager, bool isMulti);

    void UpdateContent(bool display) override;
    bool SelectElement(uint64_t index) override;
    void RefreshTitle();
    bool IsMulti() const { return mIsMulti; }

private:
    bool mIsMulti = false;
    boost::signals2::scoped_connection mShownConnection;
    boost::signals2::scoped_connection mPresetShownConnection;
};

// The filter page of preset browsing.
class TS3BrowseFiltersScreen : public TS3ListView<std::monostate>
{
public:
    enum Mode : int32_t
    {
        kTypes = 0,
        kSubtypes = 1,
        kInstruments = 2,
        kGenres = 3,
        kBanks = 4,
    };

    TS3BrowseFiltersScreen(std::string name, OutputHWManager* manager);

    void UpdateContent(bool display) override;
    void DisplayImpl() override;
    bool HandleEvent(const SysexEvent& event) override;
    bool SelectElement(uint64_t index) override { return (void)index, true; }

    void SetFilteringModeFromString(const std::string& name);
    void SetSelected(const std::string& text);
    void OnFilterInfo(const BrowseEntry& info);
    void Rebuild();

    Mode GetMode() const { return mMode; }
    const std::string& GetSelectedType() const { return mSelectedType; }
    bool HasEntries() const { return mHasEntries; }
    std::string ModeTitle() const;

private:
    std::vector<std::string> FilterList() const;

    Mode mMode = kTypes;
    std::string mSelectedType;
    bool mHasEntries = false;
    boost::signals2::scoped_connection mShownConnection;
    boost::signals2::scoped_connection mEntryConnection;
};

} // namespace Korvane::WrapperLib
