#include "jucekorvanelib/TutoEditor/TutoEditorController.h"

#include "jucekorvanelib/TutoEditor/TutoExportZip.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sstream>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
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
    fs::path temporary = path;
    temporary += ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            throw std::runtime_error("cannot write " + temporary.string());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out.good()) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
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
    : mTutoAction(tutoAction), mZoneSelection(zoneSelection)
{
}

std::string TutoEditorController::TutoFolder() const
{
    return mTutoAction != nullptr ? mTutoAction->GetTutoFolder() : std::string();
}

void TutoEditorController::ShowMessage(const std::string& text)
{
    CLog::Log("gui", kLogWarning, "[TutoEditorController] ", text);
    mLastMessage = text;
    if (mMessageSink)
        mMessageSink(text);
}

bool TutoEditorController::LoadTutoFromPath(const std::string& path)
{
    std::string text = ReadFileToString(path);
    if (text.empty()) {
        ShowMessage("Can't read " + path);
        return false;
    }
    std::unique_ptr<XmlDocument> document;
    try {
        document = std::make_unique<XmlDocument>(std::move(text), false, path);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        return false;
    }
    mSteps.clear();
    mDocument = std::move(document);
    int id = 0;
    if (mDocument->mRoot != nullptr) {
        for (XmlNode* screen = mDocument->mRoot->first_node("screen"); screen != nullptr;
             screen = screen->next_sibling("screen"), ++id) {
            try {
                mSteps.emplace_back(id, screen, mZoneSelection);
            } catch (const std::exception& e) {
                CLog::Log("gui", kLogError, "[TutoEditorController] screen ", id, " of ", path, ": ", e.what());
            }
        }
    }
    mCurrentTutoPath = path;
    const int listed = mTutoAction != nullptr ? mTutoAction->GetTutoIdFromName(fs::path(path).stem().string()) : -1;
    mCurrentTutoIndex = listed >= 0 ? listed : kUnlistedTuto;
    mLoaded = true;
    return true;
}

bool TutoEditorController::SaveUnguarded()
{
    std::error_code error;
    if (mCurrentTutoPath.empty() || !fs::exists(mCurrentTutoPath, error) || mDocument == nullptr)
        return false;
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
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
            name == "..") {
            ShowMessage("A tutorial name can't hold a path: " + name);
            return false;
        }
        const fs::path path = folder / (name + ".xml");
        if (fs::exists(fs::symlink_status(path)))
            return false;
        std::string content = kTemplate;
        if (duplicate && mLoaded && !mCurrentTutoPath.empty()) {
            SaveUnguarded();
            content = ReadFileToString(mCurrentTutoPath);
        }
        WriteFileReplacing(path, content);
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

void TutoEditorController::SavePresetForStep(std::size_t stepIndex)
{
    if (stepIndex >= mSteps.size() || !mPresetWriter || mDocument == nullptr)
        return;
    try {
        const std::string written = mPresetWriter();
        fs::create_directories(mStepPresetFolder);
        const std::string name = fs::path(mCurrentTutoPath).stem().string() + "_Step" + std::to_string(stepIndex + 1);
        const fs::path target = fs::path(mStepPresetFolder) / name;
        fs::remove(target);
        std::error_code error;
        fs::rename(written, target, error);
        if (error) {
            fs::copy_file(written, target, fs::copy_options::overwrite_existing);
            fs::remove(written, error);
        }
        mSteps[stepIndex].SetPreset(mStepPresetSubfolder + "\\" + name, mDocument->document);
    } catch (const std::exception& e) {
        ShowMessage(std::string("Saving the step's preset failed: ") + e.what());
    }
}

void TutoEditorController::DeleteTutorial()
{
    try {
        if (!mCurrentTutoPath.empty())
            fs::remove(mCurrentTutoPath);
    } catch (const std::exception& e) {
        ShowMessage(std::string("Delete failed: ") + e.what());
        return;
    }
    mSteps.clear();
    mCurrentTutoPath.clear();
    mCurrentTutoIndex = 0;
    mDocument = std::make_unique<XmlDocument>("<rootnode/>", false, "new");
    mLoaded = false;
}

void TutoEditorController::InitSpellChecker()
{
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
    if (aff.empty() || dic.empty() || !fs::exists(aff, error) || !fs::exists(dic, error))
        return;
    auto checker = std::make_unique<SpellChecker>(aff, dic);
    if (!checker->IsLoaded())
        return;
    if (!own.empty())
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
    std::strftime(text, sizeof text, "%d-%B_%H-%M-%S", &local);
    return text;
}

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
        SaveUnguarded();
        const std::vector<std::string> names =
            mTutoAction != nullptr ? mTutoAction->GetTutoNames() : std::vector<std::string>{};
        if (!all) {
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
        if (!mStepPresetFolder.empty() && fs::is_directory(mStepPresetFolder))
            for (const fs::directory_entry& e : fs::directory_iterator(mStepPresetFolder))
                fs::copy(e.path(), target / "presets" / e.path().filename(), fs::copy_options::recursive);
        fs::path zip = target;
        zip += ".zip";
        std::string error;
        if (!ZipFolderContents(target, zip, error))
            ShowMessage("Export: no zip file: " + error);
    } catch (const std::exception& e) {
        ShowMessage(std::string("Export failed: ") + e.what());
    }
}

void TutoEditorController::RewriteZoneTags(std::string& text, std::size_t start) const
{
    if (text.empty() || mZoneSelection == nullptr)
        return;
    static const std::string kTag = "<zone ";
    std::size_t at = text.find(kTag, start);
    for (const TutoZone& zone : mZoneSelection->GetZones()) {
        if (at == std::string::npos)
            return;
        if (zone.reference != nullptr && zone.parentName.empty()) {
            const std::size_t close = text.find("/>", at);
            if (close != std::string::npos) {
                const juce::Rectangle<int>& r = zone.unscaledRect;
                const std::string tag = "<zone x=\"" + std::to_string(r.getX()) + "\" y=\"" +
                                        std::to_string(r.getY()) + "\" w=\"" + std::to_string(r.getWidth()) +
                                        "\" h=\"" + std::to_string(r.getHeight()) + "\" id=\"" + zone.id +
                                        "\" parent=\"" + zone.reference->getName().toStdString() +
                                        "\" offset-y=\"" + std::to_string(zone.offsetY) + "\" /";
                text.replace(at, close + 1 - at, tag);
            }
        }
        at = text.find(kTag, at + kTag.size());
    }
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
