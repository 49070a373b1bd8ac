#pragma once
// The colour tags as the preset browser shows and uses them: the tag rows
// loaded from the database (those in the menu, or all of them while the
// list is edited), the selected tag ("Liked" for the liked presets, empty
// for all sounds), and the changes, each made through the tag's file: tag
// and untag presets, rename a tag, switch it in or out of the menu. The
// browser controller keeps the model; the tags list is its view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PreferenceKeys.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;

struct TagEntry
{
    std::string name;
    std::string display_name;
    std::string color;
    bool show_in_menu = false;
};

class TagsModel : public std::enable_shared_from_this<TagsModel>
{
public:
    // The selection that stands for the liked presets: the liked playlist's name.
    static constexpr const char* kLiked = kLikedPlaylistName;

    // What the model tells its list after a change (posted to the message
    // thread; nothing when the list has gone by then).
    class IView
    {
    public:
        virtual ~IView() = default;
        virtual void Refresh(bool rebuild) = 0;
        // The highlighted tag (none: no highlight).
        virtual void Highlight(std::optional<size_t> index) = 0;
    };

    explicit TagsModel(DatabaseBrowserController& controller);

    // The controller's model, made and installed on first use.
    static TagsModel& Of(DatabaseBrowserController& controller);

    // The rows of Tags_V2 in their order: the menu's, or all in edit mode.
    void Reload();
    std::optional<size_t> FindTag(const std::string& name) const;
    // "Liked", the selected tag's display name, or empty.
    std::string GetSelectedTagDisplayName() const;
    const std::vector<TagEntry>& GetTags() const { return mTags; }

    // Each throws CException for a name that is not a built-in tag (the
    // tag file cannot be made); nothing is changed then.
    void AddTagToPresets(const std::vector<std::string>& paths, const std::string& tag);
    void RemoveTagFromPresets(const std::vector<std::string>& paths, const std::string& tag);
    // False with the reason when the name cannot be taken.
    bool RenameTag(const std::string& tag, const std::string& oldDisplay, const std::string& newDisplay,
                   std::string& error);
    // Edit mode: the tag goes in or out of the menu; its new state.
    bool ToggleShownInMenu(const std::string& tag);
    // Tagging dropped presets: the file and the rows only.
    void AddDroppedPresets(const std::vector<std::string>& paths, const std::string& tag);
    // One usage event per preset, with the tag's colour.
    void LogTagEvent(const std::string& event, const std::string& tag, size_t presets) const;

    void SetView(IView* view) { mView = view; }
    IView* GetView() const { return mView; }
    // A Refresh of the view, posted to the message thread.
    void PostRefresh(bool rebuild);
    // The view highlights the tag of that name (FindTag; none for another
    // text), posted to the message thread.
    void PostHighlight(const std::string& name);
    DatabaseBrowserController& GetController() const { return mController; }

    bool mEditMode = false;
    std::string mSelectedTag;

private:
    void RefreshTaggedList();

    DatabaseBrowserController& mController;
    IView* mView = nullptr;
    std::vector<TagEntry> mTags;
};

}  // namespace Korvane::JuceKorvaneLib
