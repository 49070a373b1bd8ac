#pragma once
// The tutorial editor's hold on the open tutorial file: its parsed document
// and its steps, and the operations that write to disk (saving, new,
// duplicate, delete, backup before the parser regenerates the folder, and
// export). A file-system error never leaves an operation: it ends in a
// message for the toolbar. A tutorial file is written beside its target and
// renamed over it, so a failed save keeps the previous file.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/TutoEditor/StepController.h"

namespace Korvane::JuceKorvaneLib {
class TutorialAction;
class TutoZoneSelection;
}

namespace Korvane::JuceKorvaneLib::TutoEditor {

class TutoEditorController
{
public:
    // The index of a tutorial that is not in the player's list.
    static constexpr int kUnlistedTuto = 255;
    using MessageSink = std::function<void(const std::string&)>;

    TutoEditorController(TutorialAction* tutoAction, TutoZoneSelection* zoneSelection);

    // Where the toolbar shows the operations' messages.
    void SetMessageSink(MessageSink sink) { mMessageSink = std::move(sink); }
    // Where the steps' preload presets lie, and that folder relative to the
    // presets root as the steps name it.
    void SetStepPresetFolder(std::string folder, std::string subfolder = "Tutorials")
    {
        mStepPresetFolder = std::move(folder);
        mStepPresetSubfolder = std::move(subfolder);
    }
    // Writes the current state as a preset file and answers its path (the
    // preset manager's part).
    void SetPresetWriter(std::function<std::string()> writer) { mPresetWriter = std::move(writer); }
    // Moves the written preset to "<tutorial>_Step<N>" in the step preset
    // folder (N the step's 1-based position) and makes it the step's preset.
    void SavePresetForStep(std::size_t stepIndex);

    // Parses the file and makes one step per screen; a screen that cannot be
    // read is logged and left out.
    bool LoadTutoFromPath(const std::string& path);
    // Writes every step into the document and the document to the open file.
    bool Save();
    // False when the name is taken or not a plain file name.
    bool NewTutorial(const std::string& name, bool duplicate);
    void DeleteTutorial();
    void BackupTutorials();
    void Export(const std::string& folder, bool all);
    // Rewrites the "<zone " tags of `text` from `start` on with the zone
    // layer's zones attached to a component.
    void RewriteZoneTags(std::string& text, std::size_t start) const;
    static std::string MakeTimestamp();

    // Builds the spell checker from "dictionary/en_US.aff" and ".dic" of the
    // resources folders, with the product's "dictionary/en_US_korvane.dic"
    // added; none when either of the first two is missing.
    void InitSpellChecker();
    bool HasSpellChecker() const { return mSpellChecker != nullptr; }
    // Appends a line "word -> suggestion suggestion " for each rejected word.
    void SpellCheck(const std::string& text);
    std::vector<std::string>& SpellWarnings() { return mSpellWarnings; }
    // Lets the player read its tutorial folder again.
    void ReloadTutorialList();

    std::string TutoFolder() const;
    const std::string& GetCurrentTutoPath() const { return mCurrentTutoPath; }
    int GetCurrentTutoIndex() const { return mCurrentTutoIndex; }
    bool IsLoaded() const { return mLoaded; }
    std::vector<StepController>& Steps() { return mSteps; }
    XmlDocument* Document() const { return mDocument.get(); }
    // The last message given to the toolbar.
    const std::string& GetLastMessage() const { return mLastMessage; }

    // The first line of every new tutorial file.
    static const char* const kTemplate;

private:
    void ShowMessage(const std::string& text);
    bool SaveUnguarded();

    TutorialAction* mTutoAction = nullptr;
    TutoZoneSelection* mZoneSelection = nullptr;
    std::unique_ptr<XmlDocument> mDocument;
    std::vector<StepController> mSteps;
    std::string mCurrentTutoPath;
    std::string mStepPresetFolder;
    std::string mStepPresetSubfolder = "Tutorials";
    std::function<std::string()> mPresetWriter;
    int mCurrentTutoIndex = 0;
    bool mLoaded = false;
    MessageSink mMessageSink;
    std::unique_ptr<SpellChecker> mSpellChecker;
    std::vector<std::string> mSpellWarnings;
    std::string mLastMessage;
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
