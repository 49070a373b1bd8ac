#include "jucekorvanelib/SoundDesignManager/TabExport.h"

#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

struct ButtonPlace
{
    const char* caption;
    int column;
    int row;  // -1: top right
};

constexpr ButtonPlace kButtons[] = {
    {"Export to Yaml", 0, 1},
    {"Export to InApp", 1, 1},
    {"Export to .CSV", 2, 1},
    {"Export Comments", 3, 1},
    {"Export Artists", 4, 1},
    {"Spell Issues", 5, 1},
    {"Import As Factory", 1, 3},
    {"Import As Default", 0, 3},
    {"Import Comments", 3, 3},
    {"Export all params\nto .CSV", 0, 5},
    {"Export diff between\npresets to .CSV", 1, 5},
    {"Select Folder", -1, -1},
};

}  // namespace

TabExport::TabExport(SoundDesignerModeController& controller) : mController(&controller)
{
    for (const ButtonPlace& place : kButtons)
    {
        auto button = std::make_unique<juce::TextButton>(place.caption);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        button->setLookAndFeel(&mLookAndFeel);
        button->addListener(this);
        addAndMakeVisible(*button);
        mButtons.push_back(std::move(button));
    }
    mActionsLabel.setText("Actions on presets selected in the result list:", juce::dontSendNotification);
    mActionsLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mActionsLabel.setLookAndFeel(&mLookAndFeel);
    addAndMakeVisible(mActionsLabel);
    mController->ApplyExportFolderRule();
    mFolderLabel.setText("Export Folder: " + mController->mExportFolder, juce::dontSendNotification);
    mFolderLabel.setJustificationType(juce::Justification::centred);
    mFolderLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mFolderLabel.setLookAndFeel(&mLookAndFeel);
    // Shown, so that the folder the exports go to is always in sight.
    addAndMakeVisible(mFolderLabel);
    // The two package exports are kept out of sight.
    GetButton("Export to Yaml").setVisible(false);
    GetButton("Export to InApp").setVisible(false);

    mChoose = [this](const ChooserRequest& request) {
        mFileChooser = std::make_unique<juce::FileChooser>(request.title, request.start, request.pattern, true);
        bool chosen = false;
        if (request.kind == ChooserRequest::kFolder)
            chosen = mFileChooser->browseForDirectory();
        else if (request.kind == ChooserRequest::kSaveFile)
            chosen = mFileChooser->browseForFileToSave(true);
        else
            chosen = mFileChooser->browseForFileToOpen();
        return chosen ? mFileChooser->getResult().getFullPathName().toStdString() : std::string();
    };
    mShowMenu = [](juce::PopupMenu& menu, juce::Component& target) {
        return menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&target));
    };
}

TabExport::~TabExport()
{
    for (auto& button : mButtons)
        button->setLookAndFeel(nullptr);
    mActionsLabel.setLookAndFeel(nullptr);
    mFolderLabel.setLookAndFeel(nullptr);
}

juce::TextButton& TabExport::GetButton(const std::string& caption)
{
    for (auto& button : mButtons)
        if (button->getButtonText().toStdString() == caption)
            return *button;
    throw std::out_of_range("No button " + caption);
}

void TabExport::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void TabExport::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int u = h / 16;
    const int c = w / 6;
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        const ButtonPlace& place = kButtons[i];
        if (place.row < 0)
            mButtons[i]->setBounds(w / 2, 0, w / 2, h / 32);
        else
            mButtons[i]->setBounds(place.column * c, place.row * u, c, u);
    }
    mFolderLabel.setBounds(0, 0, w / 2, h / 32);
    mActionsLabel.setBounds(0, 5 * u - (3 * u) / 4, w / 2, h / 32);
}

void TabExport::visibilityChanged()
{
    if (isVisible())
        mFolderLabel.setText("Export Folder: " + mController->mExportFolder, juce::dontSendNotification);
}

std::string TabExport::Choose(const ChooserRequest& request)
{
    return mChoose ? mChoose(request) : std::string();
}

void TabExport::buttonClicked(juce::Button* button)
{
    SoundDesignerModeController& controller = *mController;
    const std::string caption = button->getButtonText().toStdString();
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    using Operation = void (SoundDesignerModeController::*)();
    static const std::vector<std::pair<std::string, Operation>> exports = {
        {"Export to Yaml", &SoundDesignerModeController::ExportToYaml},
        {"Export to InApp", &SoundDesignerModeController::ExportToInApp},
        {"Export to .CSV", &SoundDesignerModeController::ExportToCsv},
        {"Export Comments", &SoundDesignerModeController::ExportComments},
        {"Export Artists", &SoundDesignerModeController::ExportArtists},
        {"Spell Issues", &SoundDesignerModeController::ExportSpellIssues},
    };
    for (const auto& [name, operation] : exports)
        if (caption == name)
        {
            controller.RunTask([&controller, operation = operation] { (controller.*operation)(); });
            return;
        }
    if (caption == "Import As Default")
    {
        const std::string file = Choose({"Choose a exported file...", here, "*", ChooserRequest::kOpenFile});
        if (file.empty())
            return;
        controller.mImportFilePath = file;
        controller.RunTask([&controller] { controller.ImportAsDefault(); });
    }
    else if (caption == "Import As Factory")
    {
        const std::vector<std::string>& banks = GetFactoryBankNames(kOwnProductId);
        juce::PopupMenu menu;
        for (size_t i = 0; i < banks.size(); ++i)
            menu.addItem(static_cast<int>(i) + 1, banks[i]);
        const int chosen = mShowMenu ? mShowMenu(menu, *button) : 0;
        if (chosen < 1 || static_cast<size_t>(chosen) > banks.size())
            return;
        const std::string file = Choose({"Choose an exported file...", here, "*", ChooserRequest::kOpenFile});
        if (file.empty())
            return;
        controller.mImportFilePath = file;
        controller.mImportFactoryBank = banks[static_cast<size_t>(chosen) - 1];
        controller.RunTask([&controller] { controller.ImportAsFactory(); });
    }
    else if (caption == "Import Comments")
    {
        const std::string file = Choose({"Choose the comments file...", here, "*", ChooserRequest::kOpenFile});
        if (file.empty())
            return;
        controller.mImportFilePath = file;
        controller.RunTask([&controller] { controller.ImportComments(); });
    }
    else if (caption == "Select Folder")
    {
        const std::string folder = Choose({"Choose a directory...", here, "*", ChooserRequest::kFolder});
        if (folder.empty())
            return;
        mPathLabel.setText("Export path: " + folder, juce::dontSendNotification);
        controller.SetExportFolder(folder);
        mFolderLabel.setText("Export Folder: " + controller.mExportFolder, juce::dontSendNotification);
    }
    else
    {
        const bool diff = caption == "Export diff between\npresets to .CSV";
        controller.ApplyExportFolderRule();
        const juce::File proposed =
            juce::File(controller.mExportFolder).getChildFile(diff ? "presets_diff.csv" : "presets.csv");
        const std::string file = Choose({"Export params to...", proposed, "*.csv", ChooserRequest::kSaveFile});
        if (file.empty())
            return;
        controller.RunTask([&controller, file, diff] { controller.ExportPresetsToCsv(file, diff); });
    }
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
