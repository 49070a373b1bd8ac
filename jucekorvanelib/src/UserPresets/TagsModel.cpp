/*
 * Changes to a tag go through a TagFile opened over the browser's model, and what follows depends
 * on the change: a reload of the rows, a posted refresh of the view, a new browse tree or an
 * updated preset list. Of gives each controller one model and loads its rows once; later callers
 * get the same rows until something calls Reload. Lookups by internal name run over those loaded
 * rows, not over the database. The view is reached only by messages posted to the message thread,
 * so a caller returns before its list redraws.
 */
#include "jucekorvanelib/UserPresets/TagsModel.h"

#include <juce_events/juce_events.h>

#include "basictools/Log.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The browser's list mode that shows the presets of one tag.
constexpr int32_t kTagsMode = 2;

}  // namespace

TagsModel::TagsModel(DatabaseBrowserController& controller) : mController(controller) {}

TagsModel& TagsModel::Of(DatabaseBrowserController& controller)
{
    if (controller.GetTagsModel() == nullptr) {
        // The model has to be owned by a shared_ptr, because PostRefresh and PostHighlight take
        // weak_from_this, which yields an empty pointer for an object without a shared owner.
        controller.SetTagsModel(std::make_shared<TagsModel>(controller));
        controller.GetTagsModel()->Reload();
    }
    return *controller.GetTagsModel();
}

void TagsModel::Reload()
{
    mTags.clear();
    std::string sql = "SELECT DISTINCT t.name, t.display_name, t.color, t.show_in_menu FROM Tags_V2 t ";
    // Outside edit mode hidden tags are not loaded, so FindTag answers nullopt for them although
    // their row exists. A change of mEditMode takes effect at the next Reload.
    if (!mEditMode)
        sql += "WHERE t.show_in_menu = 1 ";
    sql += "ORDER BY t.idx";
    mController.RunQuery(SqlPiece(sql), [this](const Database::Row& row) {
        if (row.ColumnCount() >= 4)
            mTags.push_back({row.GetText(0), row.GetText(1), row.GetText(2), row.GetInt(3) != 0});
        return true;
    });
}

std::optional<size_t> TagsModel::FindTag(const std::string& name) const
{
    for (size_t i = 0; i < mTags.size(); ++i)
        if (mTags[i].name == name)
            return i;
    return std::nullopt;
}

std::string TagsModel::GetSelectedTagDisplayName() const
{
    if (mSelectedTag == kLiked)
        return kLiked;
    if (mSelectedTag.empty())
        return {};
    const std::optional<size_t> found = FindTag(mSelectedTag);
    return found ? mTags[*found].display_name : std::string();
}

void TagsModel::PostRefresh(bool rebuild)
{
    // The message may run after the model is destroyed, so it carries a weak pointer. mView is
    // read only when it runs, so a view that was cleared in the meantime is not called.
    const std::weak_ptr<TagsModel> weak = weak_from_this();
    juce::MessageManager::callAsync([weak, rebuild] {
        if (const std::shared_ptr<TagsModel> model = weak.lock())
            if (model->mView != nullptr)
                model->mView->Refresh(rebuild);
    });
}

void TagsModel::PostHighlight(const std::string& name)
{
    const std::weak_ptr<TagsModel> weak = weak_from_this();
    // The name travels with the message and not its index: a Reload before the message runs can
    // shift the rows, and the lookup then uses the new ones.
    juce::MessageManager::callAsync([weak, name] {
        if (const std::shared_ptr<TagsModel> model = weak.lock())
            if (model->mView != nullptr)
                model->mView->Highlight(model->FindTag(name));
    });
}

void TagsModel::RefreshTaggedList()
{
    if (mController.GetModel().GetQueryState().listMode == kTagsMode)
        mController.UpdatePresetList(true, true);
}

void TagsModel::AddTagToPresets(const std::vector<std::string>& paths, const std::string& tag)
{
    ModelRecordFileHost host(mController.GetModel());
    TagFile file(tag, host);
    // Read before any preset is added, since the comparison further down needs the earlier state.
    // Only a change from hidden to shown rebuilds the list and the browse tree.
    const bool wasShown = file.GetRecord().show_in_menu;
    for (const std::string& path : paths)
        file.AddPreset(path);
    if (file.UpdateDatabase())
        file.Save(false);
    // A hidden tag that gets its first preset comes back into the list.
    if (!wasShown && file.GetRecord().show_in_menu) {
        Reload();
        PostRefresh(true);
        mController.BuildBrowseTree();
    }
    // Logged after the possible Reload, so a tag that has just come back into the menu is found in
    // the rows and its colour goes into the event.
    LogTagEvent("Tag Added", tag, paths.size());
    RefreshTaggedList();
}

void TagsModel::RemoveTagFromPresets(const std::vector<std::string>& paths, const std::string& tag)
{
    ModelRecordFileHost host(mController.GetModel());
    TagFile file(tag, host);
    for (const std::string& path : paths)
        file.RemovePreset(path);
    if (file.UpdateDatabase())
        file.Save(false);
    LogTagEvent("Tag Removed", tag, paths.size());
    RefreshTaggedList();
}

void TagsModel::AddDroppedPresets(const std::vector<std::string>& paths, const std::string& tag)
{
    ModelRecordFileHost host(mController.GetModel());
    TagFile file(tag, host);
    for (std::string path : paths) {
        // Dropped paths may use backslashes; "Bank\Pad" is added as "Bank/Pad". The loop takes
        // each path by value so that the caller's list stays as it was.
        std::replace(path.begin(), path.end(), '\\', '/');
        file.AddPreset(path);
    }
    if (file.UpdateDatabase())
        file.Save(false);
    RefreshTaggedList();
}

void TagsModel::LogTagEvent(const std::string& event, const std::string& tag, size_t presets) const
{
    IPresetManager* manager = mController.GetPresetManager();
    if (manager == nullptr)
        return;
    // A tag that is not among the loaded rows, such as a hidden one outside edit mode, is logged
    // with an empty colour.
    const std::optional<size_t> found = FindTag(tag);
    const nlohmann::json content = {{"color", found ? mTags[*found].color : std::string()}};
    for (size_t i = 0; i < presets; ++i)
        manager->AddUsageEvent("Tag", event, content, 1);
}

bool TagsModel::RenameTag(const std::string& tag, const std::string& oldDisplay, const std::string& newDisplay,
                          std::string& error)
{
    // An unchanged name has to succeed before the checks below, which would otherwise find the
    // tag's own display name and refuse it as already taken.
    if (oldDisplay == newDisplay)
        return true;
    PresetBrowserModel& model = mController.GetModel();
    if (model.GetTagNameFromDisplayName(oldDisplay).empty()) {
        error = "This tag does not exist";
        return false;
    }
    if (!model.GetTagNameFromDisplayName(newDisplay).empty()) {
        error = "This tag already exists";
        return false;
    }
    if (const NameValidity validity = GetNameValidity(newDisplay); validity != NameValidity::Valid) {
        error = GetNameValidityMessage(validity, "Tag");
        return false;
    }
    ModelRecordFileHost host(model);
    // The file is opened by the internal name, which stays the same; only the display name
    // changes. Every refusal has returned by now, so a refused rename writes nothing.
    TagFile file(tag, host);
    file.SetDisplayName(newDisplay);
    file.Save(false);
    Reload();
    PostRefresh(true);
    mController.BuildBrowseTree();
    return true;
}

bool TagsModel::ToggleShownInMenu(const std::string& tag)
{
    ModelRecordFileHost host(mController.GetModel());
    TagFile file(tag, host);
    const bool shown = !file.GetRecord().show_in_menu;
    file.GetRecord().show_in_menu = shown;
    // The key id must be numeric text, as std::stoll throws on anything else, and that happens
    // before the file is saved.
    mController.GetModel().SetTagShownInMenu(std::stoll(file.GetKeyId()), shown);
    file.Save(false);
    // The loaded row is changed in place instead of reloading, so a tag switched off keeps its row
    // in the list being edited.
    if (const std::optional<size_t> found = FindTag(tag))
        mTags[*found].show_in_menu = shown;
    return shown;
}

}  // namespace Korvane::JuceKorvaneLib
