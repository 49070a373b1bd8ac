/*
 * Drives the tutorial editor: it holds the parsed document, the steps built on its screens, the
 * current step's index, and the selected components and signal targets derived from that step.
 * Document and steps are replaced together, because each step points into the document's tree.
 * Edits change the members of a step; saving first collects the drawn zones, then lets every step
 * rewrite its screen, and finally writes the whole tree to disk. A change of step refreshes the
 * zone overlay, rebuilds the selection and notifies the observers. kNoStep stands for "no current
 * step" and has to lie outside the step list, since most index checks compare against its size.
 */
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"

#include "jucekorvanelib/TutoEditor/TutoExportZip.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sstream>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

namespace fs = std::filesystem;

const char* const TutoEditorController::kTemplate =
    "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>";

namespace {

// Writes `bytes` beside `path` and renames the written file over it.
void WriteFileReplacing(const fs::path& path, const std::string& bytes)
{
    // The temporary file sits in the same folder, for example "intro.xml.saving" beside
    // "intro.xml", so the rename stays within one file system. Until the rename succeeds the old
    // file is untouched.
    fs::path temporary = path;
    temporary += ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            throw std::runtime_error("cannot write " + temporary.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the check makes a late write error, such as a full disk, show up in the
        // stream state here instead of being lost in the destructor.
        out.flush();
        if (!out.good()) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    // The block above has ended, so the stream is closed before the file is renamed.
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot replace", temporary, path, error);
    }
}

}  // namespace

TutoEditorController::TutoEditorController(TutorialAction* tutoAction, TutoZoneSelection* zoneSelection)
    : DeclarativeUI::ISmartComponentListener("Tuto Editor Listener"), DeclarativeUI::SmartComponent("Tuto Editor"),
      mTutoAction(tutoAction),
      mZoneSelection(zoneSelection)
{
}

std::string TutoEditorController::TutoFolder() const
{
    // The player keeps the folder as the GUI description writes it.
    return mTutoAction != nullptr ? Platform::ToNativePath(mTutoAction->GetTutoFolder()) : std::string();
}

// Works without a sink too: the text is still logged and kept in mLastMessage.
void TutoEditorController::ShowMessage(const std::string& text)
{
    CLog::Log("gui", kLogWarning, "[TutoEditorController] ", text);
    mLastMessage = text;
    if (mMessageSink)
        mMessageSink(text);
}

bool TutoEditorController::LoadTutoFromPath(const std::string& path)
{
    // An empty file is treated like an unreadable one.
    std::string text = ReadFileToString(path);
    if (text.empty()) {
        ShowMessage("Can't read " + path);
        return false;
    }
    // The new document is parsed into a local variable first. If it can't be read or parsed, the
    // tutorial that is open now stays fully usable.
    std::unique_ptr<XmlDocument> document;
    try {
        document = std::make_unique<XmlDocument>(std::move(text), false, path);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        return false;
    }
    // The highlights are switched off while the lists still name the components. The steps then
    // have to go before mDocument is replaced, because their screen pointers lead into the old
    // document.
    SetHighlight(mSelectedComponents, false);
    SetSignalOutlines(false);
    mSelectedComponents.clear();
    mSignalTargets.clear();
    mSteps.clear();
    mCurrentStep = kNoStep;
    mDocument = std::move(document);
    int id = 0;
    if (mDocument->mRoot != nullptr) {
        // The id counts screens in the file and also advances past one that fails to load. With
        // three screens and a bad second one, the steps at indexes 0 and 1 have ids 0 and 2, so an
        // id must be looked up with FindStep and not used as an index.
        for (XmlNode* screen = mDocument->mRoot->first_node("screen"); screen != nullptr;
             screen = screen->next_sibling("screen"), ++id) {
            try {
                mSteps.emplace_back(id, screen, mZoneSelection);
            } catch (const std::exception& e) {
                CLog::Log("gui", kLogError, "[LoadTutoFromPath] Failed to load tutorial", path, " : ", e.what());
            }
        }
    }
    mCurrentTutoPath = path;
    // The list entry of this very file: a listed tutorial's name on a file
    // elsewhere is not that tutorial.
    ResolveCurrentTutoIndex();
    mLoaded = true;
    mCurrentStep = mSteps.empty() ? kNoStep : 0;
    RefreshAfterStepChange(false);
    return true;
}

// Returns false without a message when no document is open or its file no longer exists: saving
// only replaces a file that is there. Other failures leave as exceptions, which the callers catch
// and report.
bool TutoEditorController::SaveUnguarded()
{
    std::error_code error;
    if (mCurrentTutoPath.empty() || !fs::exists(mCurrentTutoPath, error) || mDocument == nullptr)
        return false;
    // This has to run before the steps are written: it fills in each drawn zone's reference and
    // offset and copies the zones into the current step, where WriteToScreen picks them up.
    AttachZones();
    for (StepController& step : mSteps)
        step.WriteToScreen(mDocument->document);
    WriteFileReplacing(mCurrentTutoPath, XmlNodeToString(&mDocument->document));
    return true;
}

bool TutoEditorController::Save()
{
    try {
        return SaveUnguarded();
    } catch (const std::exception& e) {
        ShowMessage(std::string("Save failed: ") + e.what());
        return false;
    }
}

bool TutoEditorController::NewTutorial(const std::string& name, bool duplicate)
{
    try {
        const fs::path folder = TutoFolder();
        if (folder.empty() || !fs::is_directory(folder))
            return true;
        // The name becomes a file name in the tutorial folder, so a separator would put the file
        // somewhere else.
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
            name == "..") {
            ShowMessage("A tutorial name can't hold a path: " + name);
            return false;
        }
        const fs::path path = folder / (name + ".xml");
        // symlink_status does not follow links, so even a link whose target is gone counts as
        // existing and is not replaced.
        if (fs::exists(fs::symlink_status(path)))
            return false;
        std::string content = kTemplate;
        if (duplicate && mLoaded && !mCurrentTutoPath.empty()) {
            // Saving first brings unsaved edits into the file that is about to be read as the
            // copy's content.
            SaveUnguarded();
            content = ReadFileToString(mCurrentTutoPath);
        }
        WriteFileReplacing(path, content);
        // The open tutorial is saved before LoadTutoFromPath discards its steps. The list is
        // reloaded before loading as well, so that ResolveCurrentTutoIndex can find the new file
        // in it.
        SaveUnguarded();
        if (mTutoAction != nullptr)
            mTutoAction->ReloadTutorials();
        LoadTutoFromPath(path.string());
        return true;
    } catch (const std::exception& e) {
        ShowMessage(std::string("New tutorial failed: ") + e.what());
        return false;
    }
}

void TutoEditorController::SavePresetForStep()
{
    const std::size_t stepIndex = mCurrentStep;
    if (stepIndex >= mSteps.size() || !mPresetWriter || mDocument == nullptr)
        return;
    try {
        // The writer returns the path of the preset file it produced; an empty path means that it
        // failed.
        const std::string written = mPresetWriter();
        if (written.empty()) {
            ShowMessage("The current state could not be written as a preset");
            return;
        }
        fs::create_directories(mStepPresetFolder);
        // The number counts from 1: the step at index 2 of "intro.xml" gets the preset
        // "intro_Step3". The number follows the step's position at this moment and not its id.
        const std::string name = fs::path(mCurrentTutoPath).stem().string() + "_Step" + std::to_string(stepIndex + 1);
        const fs::path target = fs::path(mStepPresetFolder) / name;
        fs::remove(target);
        std::error_code error;
        fs::rename(written, target, error);
        // A rename fails between file systems, so copying and then deleting the source covers that
        // case. A source that can't be deleted is not treated as an error.
        if (error) {
            fs::copy_file(written, target, fs::copy_options::overwrite_existing);
            fs::remove(written, error);
        }
        // The screen gets the subfolder and name, not the full path. This changes only the
        // document in memory; the tutorial file follows at the next save.
        mSteps[stepIndex].SetPreset(mStepPresetSubfolder + "\\" + name, mDocument->document);
    } catch (const std::exception& e) {
        ShowMessage(std::string("Saving the step's preset failed: ") + e.what());
    }
}

void TutoEditorController::DeleteTutorial()
{
    try {
        // A file that is already gone is no error for fs::remove. Any real failure returns below
        // with the tutorial still open and unchanged.
        if (!mCurrentTutoPath.empty())
            fs::remove(mCurrentTutoPath);
    } catch (const std::exception& e) {
        ShowMessage(std::string("Delete failed: ") + e.what());
        return;
    }
    SetHighlight(mSelectedComponents, false);
    SetSignalOutlines(false);
    mSelectedComponents.clear();
    mSignalTargets.clear();
    mSteps.clear();
    mCurrentStep = kNoStep;
    mCurrentTutoPath.clear();
    mCurrentTutoIndex = 0;
    // Leaves an empty document instead of a null one. It is assigned after the steps are cleared,
    // since they pointed into the old tree; mLoaded stays false, which keeps NewStep from adding
    // to it.
    mDocument = std::make_unique<XmlDocument>("<rootnode/>", false, "new");
    mLoaded = false;
    NotifyObservers();
}

void TutoEditorController::InitSpellChecker()
{
    // Dropping the old checker first means that each early return leaves spell checking off, which
    // SpellCheck recognises by the null pointer.
    mSpellChecker.reset();
    const auto resolve = [](const std::string& name) {
        std::string folder;
        return Resources::GetInstance().FindFile(name, folder) ? Platform::ToNativePath(folder + name)
                                                               : std::string();
    };
    const std::string aff = resolve("dictionary/en_US.aff");
    const std::string dic = resolve("dictionary/en_US.dic");
    const std::string own = resolve("dictionary/en_US_korvane.dic");
    std::error_code error;
    // Without the English dictionary in the resources the editor works
    // without spell checking (the product's bundle carries it).
    if (aff.empty() || dic.empty() || !fs::exists(aff, error) || !fs::exists(dic, error))
        return;
    auto checker = std::make_unique<SpellChecker>(aff, dic);
    if (!checker->IsLoaded())
        return;
    // The checker is handed over only once it has loaded and has been given the additional
    // dictionary, so SpellCheck never sees a half-prepared one.
    checker->AddDictionary(own);
    mSpellChecker = std::move(checker);
}

void TutoEditorController::SpellCheck(const std::string& text)
{
    if (mSpellChecker == nullptr)
        return;
    std::istringstream words(text);
    std::string word;
    static const std::string kStripped = "?,;:!+&-.";
    // Words are split at white space, and one trailing punctuation mark is dropped, so "knob," is
    // checked as "knob". A lone mark becomes empty and is skipped. Warnings are added to those
    // already in mSpellWarnings; nothing here clears them.
    while (words >> word) {
        if (!word.empty() && kStripped.find(word.back()) != std::string::npos)
            word.pop_back();
        if (word.empty() || mSpellChecker->Spell(word))
            continue;
        std::string line = word + " -> ";
        for (const std::string& s : mSpellChecker->Suggest(word))
            line += s + " ";
        mSpellWarnings.push_back(std::move(line));
    }
}

void TutoEditorController::ReloadTutorialList()
{
    if (mTutoAction != nullptr)
        mTutoAction->ReloadTutorials();
}

std::string TutoEditorController::MakeTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    // Uses only characters that suit a file name, with dashes in place of colons. In the C locale,
    // 5 March at 14:07:09 gives "05-March_14-07-09".
    std::strftime(text, sizeof text, "%d-%B_%H-%M-%S", &local);
    return text;
}

// Moves the files out of the tutorial folder instead of just copying them: afterwards it holds
// only its subfolders. A missing folder is created, and then there is nothing to back up.
void TutoEditorController::BackupTutorials()
{
    try {
        const fs::path folder = TutoFolder();
        if (folder.empty())
            return;
        if (!fs::is_directory(folder)) {
            fs::create_directory(folder);
            return;
        }
        // Counting first avoids creating a backup folder when there is no tutorial. Once there is
        // one, all files are moved, not only the ".xml" ones.
        int tutorials = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            tutorials += e.is_regular_file() && e.path().extension() == ".xml" ? 1 : 0;
        if (tutorials == 0)
            return;
        const fs::path backup = folder.parent_path() / ("tutorials_backup_" + MakeTimestamp());
        fs::create_directory(backup);
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            if (e.is_directory())
                continue;
            // Without an overwrite option the copy throws if the target exists. The original is
            // removed only after its copy succeeded, so an error part way leaves each file in at
            // least one of the two folders.
            fs::copy_file(e.path(), backup / e.path().filename(), fs::copy_options::none);
            fs::remove(e.path());
        }
    } catch (const std::exception& e) {
        ShowMessage(std::string("Backup failed: ") + e.what());
    }
}

void TutoEditorController::Export(const std::string& folder, bool all)
{
    try {
        // The export copies files from disk, so pending edits have to be written first.
        SaveUnguarded();
        const std::vector<std::string> names =
            mTutoAction != nullptr ? mTutoAction->GetTutoNames() : std::vector<std::string>{};
        if (!all) {
            // Stops when the open file has no entry in the list, because the exported file is
            // named after that entry and not after its path.
            if (mCurrentTutoIndex < 0 || static_cast<std::size_t>(mCurrentTutoIndex) >= names.size()) {
                ShowMessage("Export refused: the open tutorial is not in the tutorial list.");
                return;
            }
            fs::copy_file(mCurrentTutoPath,
                          fs::path(folder) / (names[static_cast<std::size_t>(mCurrentTutoIndex)] + ".xml"),
                          fs::copy_options::overwrite_existing);
            return;
        }
        const fs::path target = fs::path(folder) / ("export_tutorials_" + MakeTimestamp());
        fs::create_directory(target);
        fs::create_directory(target / "presets");
        for (const Tutorial& t : mTutoAction != nullptr ? mTutoAction->GetTutorials() : std::vector<Tutorial>{})
            fs::copy_file(t.path, target / (t.name + ".xml"), fs::copy_options::overwrite_existing);
        // The step presets go along in "presets", whether or not an exported tutorial refers to
        // them.
        if (!mStepPresetFolder.empty() && fs::is_directory(mStepPresetFolder))
            for (const fs::directory_entry& e : fs::directory_iterator(mStepPresetFolder))
                fs::copy(e.path(), target / "presets" / e.path().filename(), fs::copy_options::recursive);
        fs::path zip = target;
        // Appends to the folder name instead of replacing an extension. If zipping fails, the
        // problem is only reported; the copies were already made above.
        zip += ".zip";
        std::string error;
        if (!ZipFolderContents(target, zip, error))
            ShowMessage("Export: no zip file: " + error);
    } catch (const std::exception& e) {
        ShowMessage(std::string("Export failed: ") + e.what());
    }
}

// Pairs the zone tags found from start onwards with the selection's zones purely by order: the
// first tag belongs to the first zone, and so on. The text must therefore list the zones in the
// same order.
void TutoEditorController::RewriteZoneTags(std::string& text, std::size_t start) const
{
    if (text.empty() || mZoneSelection == nullptr)
        return;
    static const std::string kTag = "<zone ";
    std::size_t at = text.find(kTag, start);
    for (const TutoZone& zone : mZoneSelection->GetZones()) {
        if (at == std::string::npos)
            return;
        // Rewrites only a zone that was attached to a component without having had a parent name.
        // Other zones keep their tag but still use up one, which keeps the pairing in step.
        if (zone.reference != nullptr && zone.parentName.empty()) {
            const std::size_t close = text.find("/>", at);
            if (close != std::string::npos) {
                const juce::Rectangle<int>& r = zone.unscaledRect;
                const std::string tag = "<zone x=\"" + std::to_string(r.getX()) + "\" y=\"" +
                                        std::to_string(r.getY()) + "\" w=\"" + std::to_string(r.getWidth()) +
                                        "\" h=\"" + std::to_string(r.getHeight()) + "\" id=\"" + zone.id +
                                        "\" parent=\"" + zone.reference->getName().toStdString() +
                                        "\" offset-y=\"" + std::to_string(zone.offsetY) + "\" /";
                // The replaced span ends with the "/" and the new tag does too, so the original
                // ">" stays in place and closes it.
                text.replace(at, close + 1 - at, tag);
            }
        }
        // Searching resumes just behind the tag's opening, which holds even though the replacement
        // may have changed the tag's length.
        at = text.find(kTag, at + kTag.size());
    }
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor

namespace Korvane::JuceKorvaneLib::TutoEditor {

// Leaves the GUI as it looks without the editor: highlights off and the zone overlay hidden. The
// component pointers must still be valid here, which onSmartComponentDeleted takes care of by
// dropping the ones that are deleted.
TutoEditorController::~TutoEditorController()
{
    SetHighlight(mSelectedComponents, false);
    SetSignalOutlines(false);
    mSignalTargets.clear();
    if (mZoneSelection != nullptr)
        mZoneSelection->setVisible(false);
}

void TutoEditorController::AddObserver(TutoCompObserver* observer)
{
    // Null and repeated registrations are ignored, so an observer is told once per notification.
    if (observer != nullptr && std::find(mObservers.begin(), mObservers.end(), observer) == mObservers.end())
        mObservers.push_back(observer);
}

void TutoEditorController::RemoveObserver(TutoCompObserver* observer)
{
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

void TutoEditorController::NotifyObservers()
{
    // An observer may rebuild another view; walk a copy.
    const std::vector<TutoCompObserver*> observers = mObservers;
    // An observer that is removed during the walk is still in the copy, so it has to stay alive
    // until the loop has ended.
    for (TutoCompObserver* observer : observers)
        observer->Update();
}

void TutoEditorController::LoadTutoFromName(const std::string& name)
{
    if (mTutoAction == nullptr) {
        CLog::Log("gui", kLogError, "[LoadTutoFromName] mTutoAction is null");
        return;
    }
    const auto& tutorials = mTutoAction->GetTutorials();
    if (tutorials.empty())
        return;
    const int id = mTutoAction->GetTutoIdFromName(name);
    // An unknown name or an id outside the list falls back to the first tutorial.
    const std::size_t index = id >= 0 && static_cast<std::size_t>(id) < tutorials.size() ? static_cast<std::size_t>(id) : 0;
    LoadTutoFromPath(tutorials[index].path);
}

namespace {

juce::Component* FindDescendantNamed(juce::Component& parent, const std::string& name)
{
    // Searches depth first: a child and everything below it come before the next sibling, and the
    // first match wins. The parent's own name is not compared.
    for (juce::Component* child : parent.getChildren()) {
        if (child->getName().toStdString() == name)
            return child;
        if (juce::Component* found = FindDescendantNamed(*child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

void TutoEditorController::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SetSharedContext(shared);
    InitAfterAllGUILoaded();
}

// Does nothing until a shared context is set; the overload above sets it first. The components
// looked up here may be null when the GUI has none of that name, and AttachZones tests each before
// using it.
void TutoEditorController::InitAfterAllGUILoaded()
{
    if (mShared == nullptr)
        return;
    mRootComponent = mShared->mRootComponent;
    mToolbarContainer = FindComponent("Toolbar_Container");
    mMainViewport = FindComponent("Main Viewport");
    mBottomBar = FindComponent("Toolbar_bottom_BG");
}

bool TutoEditorController::WriteTutorialText(const std::string& path, const std::string& text)
{
    try {
        // The path arrives in the form the GUI uses and is converted before it reaches the file
        // system.
        WriteFileReplacing(Platform::ToNativePath(path), text);
        return true;
    } catch (const std::exception& e) {
        ShowMessage(std::string("Writing the tutorial failed: ") + e.what());
        return false;
    }
}

// Gives each zone without a reference the component it should move with. A stored parent name
// decides first, then the toolbar, the bottom bar and finally the main viewport. Zones that
// already have a reference keep it along with their offset.
void TutoEditorController::AttachZones()
{
    if (mZoneSelection == nullptr || mRootComponent == nullptr)
        return;
    const float s = mRootComponent->GetScaleFactor();
    for (TutoZone& zone : mZoneSelection->Zones()) {
        if (zone.reference != nullptr)
            continue;
        const int y = zone.scaledRect.getY();
        const int h = zone.scaledRect.getHeight();
        if (!zone.parentName.empty()) {
            // If no component bears the name, the reference stays null and the zone keeps its
            // parent name, which is then what WriteToScreen saves.
            zone.reference = FindDescendantNamed(*mRootComponent, zone.parentName);
        } else if (mToolbarContainer != nullptr && y <= mToolbarContainer->getBottom() / 2) {
            // Only a zone starting in the upper part of the window belongs to the toolbar: with
            // the toolbar's bottom edge at 80, y may be at most 40.
            zone.reference = mToolbarContainer;
        } else if (const float m = mBottomBar != nullptr ? static_cast<float>(mBottomBar->getHeight()) + 10.0f * s : 0.0f;
                   mBottomBar != nullptr && static_cast<float>(h) <= m &&
                   static_cast<float>(y + h) >= static_cast<float>(mRootComponent->getHeight()) - m) {
            zone.reference = mBottomBar;
        } else if (mMainViewport != nullptr) {
            zone.reference = mMainViewport;
        }
        if (zone.reference != nullptr) {
            // The offset is the distance from the reference's top edge, converted back to unscaled
            // units: y 300, top 100 and scale 2 give 100.
            const int top = mRootComponent->getLocalPoint(zone.reference, juce::Point<int>()).getY();
            zone.offsetY = static_cast<int>(static_cast<float>(y - top) / s);
        }
    }
    // Saving reads the zones of the step, not those of the selection, so the attached zones are
    // copied over. The address test skips the copy when both are the same vector.
    if (mCurrentStep < mSteps.size() && &mSteps[mCurrentStep].mZones != &mZoneSelection->Zones())
        mSteps[mCurrentStep].mZones = mZoneSelection->GetZones();
}

int TutoEditorController::ResolveCurrentTutoIndex()
{
    mCurrentTutoIndex = kUnlistedTuto;
    if (mTutoAction != nullptr && !mCurrentTutoPath.empty()) {
        const auto& tutorials = mTutoAction->GetTutorials();
        std::error_code error;
        // The loop ends before kUnlistedTuto, so a real position can't be mistaken for that
        // marker. Comparing the strings settles the simple case; fs::equivalent also recognises
        // one file under two spellings, and with the error argument a missing file simply doesn't
        // match.
        for (std::size_t i = 0; i < tutorials.size() && i < kUnlistedTuto; ++i)
            if (tutorials[i].path == mCurrentTutoPath ||
                fs::equivalent(Platform::ToNativePath(tutorials[i].path), mCurrentTutoPath, error)) {
                mCurrentTutoIndex = static_cast<int>(i);
                break;
            }
    }
    return mCurrentTutoIndex;
}

// Ids don't follow the order of the steps: inserting and moving steps changes their indexes but
// not their ids.
std::size_t TutoEditorController::FindStep(int id) const
{
    for (std::size_t i = 0; i < mSteps.size(); ++i)
        if (mSteps[i].mId == id)
            return i;
    return kNoStep;
}

DeclarativeUI::SmartComponent* TutoEditorController::FindComponent(const std::string& name) const
{
    if (mShared == nullptr)
        return nullptr;
    const auto found = mShared->mComponents.find(name);
    return found != mShared->mComponents.end() ? found->second : nullptr;
}

// Copies the zones drawn on the overlay into the step they belong to. It has to run before
// mCurrentStep changes, or they would end up in the wrong step.
void TutoEditorController::KeepDrawnZones()
{
    if (mZoneSelection != nullptr && mCurrentStep < mSteps.size())
        mSteps[mCurrentStep].mZones = mZoneSelection->GetZones();
}

// Shows the zones of the step that is now current, then updates selection and observers in the
// requested order. When the observers go first, they still see the selection lists of the previous
// state.
void TutoEditorController::RefreshAfterStepChange(bool notifyBeforeSelection)
{
    if (mZoneSelection != nullptr) {
        if (mCurrentStep < mSteps.size())
            mZoneSelection->SetZones(mSteps[mCurrentStep].mZones);
        mZoneSelection->RenderOverlay();
        mZoneSelection->repaint();
    }
    if (notifyBeforeSelection) {
        NotifyObservers();
        RebuildSelection();
    } else {
        RebuildSelection();
        NotifyObservers();
    }
}

void TutoEditorController::NewStep()
{
    if (!mLoaded || mDocument == nullptr || mDocument->mRoot == nullptr)
        return;
    // The new step goes right behind the current one, or to the end when there is none.
    const std::size_t at = mCurrentStep < mSteps.size() ? mCurrentStep + 1 : mSteps.size();
    StepController step(static_cast<int>(mSteps.size()), mDocument->document, mZoneSelection);
    // The pointer is taken now because moving the step into the vector sets its mScreen to null.
    // The node itself doesn't move.
    XmlNode* screen = step.mScreen;
    XmlNode* following = at < mSteps.size() ? mSteps[at].mScreen : nullptr;
    // insert_node needs a child of the root as its position, so any other case appends. The
    // screen's place in the tree has to match the step's place in mSteps, since saving writes the
    // tree's order.
    if (following != nullptr && following->parent() == mDocument->mRoot)
        mDocument->mRoot->insert_node(following, screen);
    else
        mDocument->mRoot->append_node(screen);
    mSteps.insert(mSteps.begin() + static_cast<std::ptrdiff_t>(at), std::move(step));
    mCurrentStep = at;
    RefreshAfterStepChange(true);
}

void TutoEditorController::SelectStep(int id)
{
    const std::size_t found = FindStep(id);
    if (found == kNoStep)
        return;
    KeepDrawnZones();
    mCurrentStep = found;
    RefreshAfterStepChange(false);
}

void TutoEditorController::RemoveStep(int id)
{
    const std::size_t found = FindStep(id);
    if (found == kNoStep)
        return;
    XmlNode* screen = mSteps[found].mScreen;
    // Unlinking takes the screen out of the saved file; its memory stays in the document's pool.
    // It must happen before the erase, which destroys the step that holds the pointer.
    if (screen != nullptr && mDocument != nullptr && screen->parent() != nullptr)
        screen->parent()->remove_node(screen);
    mSteps.erase(mSteps.begin() + static_cast<std::ptrdiff_t>(found));
    // When the current step goes, the one before it becomes current, or the new first step if it
    // was the first.
    if (mCurrentStep == found) {
        if (found == 0)
            mCurrentStep = mSteps.empty() ? kNoStep : 0;
        else
            mCurrentStep = found - 1;
    } else if (mCurrentStep != kNoStep && mCurrentStep > found) {
        // The steps behind the removed one moved up by one: with step 4 current and step 2
        // removed, the same step is now at index 3.
        --mCurrentStep;
    }
    NotifyObservers();
    RebuildSelection();
    if (mZoneSelection != nullptr) {
        if (mCurrentStep < mSteps.size())
            mZoneSelection->SetZones(mSteps[mCurrentStep].mZones);
        mZoneSelection->RenderOverlay();
        mZoneSelection->repaint();
    }
}

namespace {

// Moves `screen` behind its next sibling element.
void MoveScreenLater(XmlNode* screen)
{
    if (screen == nullptr || screen->parent() == nullptr)
        return;
    // The neighbour is looked up before the removal, because an unlinked node has no siblings. In
    // A B C, moving A finds B, removes A and inserts it before C, giving B A C; without a C it is
    // appended.
    XmlNode* next = screen->next_sibling();
    if (next == nullptr)
        return;
    XmlNode* parent = screen->parent();
    parent->remove_node(screen);
    XmlNode* after = next->next_sibling();
    if (after != nullptr)
        parent->insert_node(after, screen);
    else
        parent->append_node(screen);
}

}  // namespace

void TutoEditorController::MoveCurrentStepUp()
{
    if (mCurrentStep >= mSteps.size() || mCurrentStep == 0)
        return;
    // Moving the previous screen later is the same as moving this one earlier, so one helper
    // serves both directions. Tree and mSteps have to change together, or the saved order would
    // differ from the one shown.
    MoveScreenLater(mSteps[mCurrentStep - 1].mScreen);
    std::swap(mSteps[mCurrentStep - 1], mSteps[mCurrentStep]);
    // The index follows the moved step, so the same step stays current and the zone overlay needs
    // no new zones.
    --mCurrentStep;
    NotifyObservers();
    RebuildSelection();
}

void TutoEditorController::MoveCurrentStepDown()
{
    if (mCurrentStep + 1 >= mSteps.size())
        return;
    MoveScreenLater(mSteps[mCurrentStep].mScreen);
    std::swap(mSteps[mCurrentStep], mSteps[mCurrentStep + 1]);
    ++mCurrentStep;
    NotifyObservers();
    RebuildSelection();
}

void TutoEditorController::SetHighlight(const std::vector<DeclarativeUI::SmartComponent*>& components, bool on)
{
    for (DeclarativeUI::SmartComponent* component : components) {
        component->SetDebugHighlight(on);
        component->repaint();
    }
}

void TutoEditorController::SetSignalOutlines(bool on, int onlyRow)
{
    for (auto& [row, target] : mSignalTargets) {
        if (target.mComponent == nullptr)
            continue;
        // A negative onlyRow means all rows. With a row given, that row is lit and the others are
        // switched off in the same pass.
        target.mComponent->SetDebugHighlight(on && (onlyRow < 0 || row == onlyRow));
        target.mComponent->repaint();
    }
}

// Makes highlights and overlay fit the mode. A component can be both selected and a signal target,
// and both use the same highlight, so in each mode the set to be cleared comes before the set to
// be lit; the other way round, the clearing would undo part of it.
void TutoEditorController::ApplyMode()
{
    switch (mMode) {
    case TutoEditMode::None:
        SetHighlight(mSelectedComponents, false);
        SetSignalOutlines(false);
        break;
    case TutoEditMode::ComponentSelection:
        SetSignalOutlines(false);
        SetHighlight(mSelectedComponents, true);
        break;
    case TutoEditMode::ZoneEditing:
        SetHighlight(mSelectedComponents, false);
        SetSignalOutlines(false);
        break;
    case TutoEditMode::SignalTargetSelection:
        SetHighlight(mSelectedComponents, false);
        SetSignalOutlines(true, mSignalRow);
        break;
    }
    if (mZoneSelection != nullptr) {
        const bool editing = mMode == TutoEditMode::ZoneEditing;
        mZoneSelection->setVisible(editing);
        // Brings the overlay above the other components without taking the keyboard focus.
        if (editing)
            mZoneSelection->toFront(false);
    }
}

// Derives the selected components and signal targets from the current step. Names without a
// component in the GUI are left out here but stay in the step, so they are still saved.
void TutoEditorController::RebuildSelection()
{
    mSelectedComponents.clear();
    mSignalTargets.clear();
    StepController* step = GetCurrentStep();
    if (step == nullptr)
        return;
    for (const auto* list : {&step->mComponents, &step->mListeners})
        for (const std::string& name : *list)
            if (DeclarativeUI::SmartComponent* component = FindComponent(name))
                mSelectedComponents.push_back(component);
    int row = 0;
    for (const auto& [name, slot] : step->mSignals) {
        if (row >= kMaxSignalRows)
            break;
        // The row number advances only when a component was found, so rows run from 0 without
        // gaps, in the order of the names.
        if (DeclarativeUI::SmartComponent* component = FindComponent(name))
            mSignalTargets[row++] = SignalTarget{name, slot, component};
    }
}

DeclarativeUI::SmartComponent* TutoEditorController::GetSignalComponent(int row) const
{
    const auto found = mSignalTargets.find(row);
    return found != mSignalTargets.end() ? found->second.mComponent : nullptr;
}

// Keeps the rows on display and the step's own map in agreement. The step's entry is created if it
// doesn't exist yet, even when no row bears the name.
void TutoEditorController::SetSignalSlot(const std::string& name, int slot)
{
    for (auto& [row, target] : mSignalTargets)
        if (target.mName == name)
            target.mSlot = slot;
    if (StepController* step = mLoaded ? GetCurrentStep() : nullptr)
        step->mSignals[name] = slot;
}

void TutoEditorController::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (!mLoaded || component == nullptr)
        return;
    StepController* step = GetCurrentStep();
    const std::string name = component->GetComponentName();
    if (mMode == TutoEditMode::ComponentSelection) {
        const auto found = std::find(mSelectedComponents.begin(), mSelectedComponents.end(), component);
        if (found == mSelectedComponents.end()) {
            component->SetDebugHighlight(true);
            component->repaint();
            // The name is added only if neither list has it: a component that is already a
            // listener should not become a component entry as well.
            if (step != nullptr && std::find(step->mComponents.begin(), step->mComponents.end(), name) ==
                                       step->mComponents.end() &&
                std::find(step->mListeners.begin(), step->mListeners.end(), name) == step->mListeners.end())
                step->mComponents.push_back(name);
            mSelectedComponents.push_back(component);
        } else {
            component->SetDebugHighlight(false);
            component->repaint();
            if (step != nullptr) {
                // Selection covers both lists, so deselecting removes the name from both.
                std::erase(step->mComponents, name);
                std::erase(step->mListeners, name);
            }
            mSelectedComponents.erase(found);
        }
    } else if (mMode == TutoEditMode::SignalTargetSelection && dynamic_cast<Button*>(component) != nullptr) {
        const auto row = mSignalTargets.find(mSignalRow);
        DeclarativeUI::SmartComponent* previous = row != mSignalTargets.end() ? row->second.mComponent : nullptr;
        if (previous != nullptr) {
            previous->SetDebugHighlight(false);
            previous->repaint();
        }
        // Clicking the row's present target again clears the row and removes its signal from the
        // step.
        if (previous == component) {
            mSignalTargets.erase(row);
            if (step != nullptr)
                step->mSignals.erase(name);
        } else {
            // A button serves one row at most, because the step's map has room for one slot per
            // name. A click on another row's target changes no assignment.
            bool elsewhere = false;
            for (const auto& [r, target] : mSignalTargets)
                elsewhere = elsewhere || (r != mSignalRow && target.mComponent == component);
            if (!elsewhere) {
                // A newly chosen target starts with slot 1, "SwitchOff"; SetSignalSlot then
                // records it in the step too.
                mSignalTargets[mSignalRow] = SignalTarget{name, 1, component};
                SetSignalSlot(name, 1);
            }
        }
    }
    // Applying the mode again brings the highlights back in line with the lists just changed,
    // before the observers read them.
    ApplyMode();
    NotifyObservers();
}

// Forgets a component that is going away, since the selection, the targets and the destructor use
// these pointers later. The step keeps the name, so the saved tutorial is not affected.
void TutoEditorController::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == static_cast<DeclarativeUI::SmartComponent*>(mZoneSelection))
        mZoneSelection = nullptr;
    std::erase(mSelectedComponents, component);
    for (auto it = mSignalTargets.begin(); it != mSignalTargets.end();)
        it = it->second.mComponent == component ? mSignalTargets.erase(it) : std::next(it);
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
