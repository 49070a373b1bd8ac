#pragma once
// The "Export" tab: buttons that start the pack exports and imports of the
// controller as tasks, after asking for a file or folder where they need
// one, and the choice of the export folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// What a file or folder chooser of the sound-design tabs asks for.
struct ChooserRequest
{
    enum Kind
    {
        kOpenFile,
        kSaveFile,
        kFolder
    };
    std::string title;
    juce::File start;
    std::string pattern;
    Kind kind = kOpenFile;
};

class TabExport : public juce::Component, public juce::Button::Listener
{
public:
    explicit TabExport(SoundDesignerModeController& controller);
    ~TabExport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    // Shows the export folder the controller has now.
    void visibilityChanged() override;

    // The buttons in the order of their captions below.
    juce::TextButton& GetButton(const std::string& caption);
    const std::vector<std::unique_ptr<juce::TextButton>>& GetButtons() const { return mButtons; }
    juce::Label& GetActionsLabel() { return mActionsLabel; }
    juce::Label& GetFolderLabel() { return mFolderLabel; }
    juce::Label& GetPathLabel() { return mPathLabel; }

    // Asks for a file or a folder (the system's dialog, modal); an empty
    // text when cancelled. Replaceable, so that a run needs no dialog.
    std::function<std::string(const ChooserRequest&)> mChoose;
    // Shows the factory-bank menu at the button; the chosen item id, below 1
    // when dismissed. Replaceable as above.
    std::function<int(juce::PopupMenu&, juce::Component&)> mShowMenu;

private:
    std::string Choose(const ChooserRequest& request);

    SDLookAndFeel mLookAndFeel;
    juce::Label mPathLabel;
    std::vector<std::unique_ptr<juce::TextButton>> mButtons;
    juce::Label mActionsLabel;
    juce::Label mFolderLabel;
    std::unique_ptr<juce::FileChooser> mFileChooser;
    SoundDesignerModeController* mController;
    juce::Colour mBackground = juce::Colour::fromString("FF27272d");
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
