#pragma once
// A velocity-curve editor with a small librarian of curves: a list button
// opens a menu of the curves found in the "Factory" and "User" folders of
// the velocity profiles, then "Save As"; choosing a curve loads its points
// into the editor, "Save As" asks for a name and writes the editor's points
// into the user folder, and the mark at the right of a user row deletes its
// file. A curve file is a small XML file "<name>.vel" of
// "velocity-curve-point" elements with "x" and "y" in [0, 1].
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class Button;
class DeprecatedBasicCurveEditor;
class KorvaneDialog;
class OkCancelDialog;
struct VelocityCurveMenu;

// One row of the curve menu: the curve's name and, for a user curve, the
// delete mark.
class VelocityCurvePopupItem : public DeclarativeUI::SmartComponent
{
public:
    VelocityCurvePopupItem(const std::string& name, bool deletable);
    ~VelocityCurvePopupItem() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;

    juce::Font mFont;
    bool mDeletable = false;
    bool mIsCurrent = false;
    uint32_t mHighlightTextColour = 0;
    VelocityCurveMenu* mMenu = nullptr;
};

// The menu of one opening, with its rows.
struct VelocityCurveMenu
{
    juce::PopupMenu mMenu;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> mItems;
    bool mDeleteRequested = false;
    juce::Font mFont;
    uint32_t mHoverColour = 0;
    uint32_t mNormalTextColour = 0;
    uint32_t mHighlightTextColour = 0;
    int mRowHeight = 52;
    int mRowWidth = 200;
    std::string mUserFolder;

    void AddCurveItem(int id, const std::string& name, bool deletable, bool current);
    // Deletes the file of the row of that id (a user row only) and the row.
    void DeleteUserCurve(int id);
};

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kExtension = "vel";
    static constexpr std::size_t kMaxNameLength = 32;

    explicit BrowsableVelocityEditor(const std::string& name);
    ~BrowsableVelocityEditor() override;

    // "browsablevelocityeditor": "browser-text-color", "browser-hover-color".
    static BrowsableVelocityEditor* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The folder of the velocity profiles: "resources/vel_profiles/" beside
    // the resources folder.
    static std::string PresetRoot();
    // Why a typed name cannot be a curve file name; empty when it can.
    static std::string NameProblem(const std::string& name);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    void ScanCurveFiles();
    void AddCurveName(const std::string& name, bool user);
    void LoadProfile(const std::string& name, bool user, int index);
    // The Ok of the save dialog: writes the curve under the typed name; false
    // keeps the dialog open (with the reason shown in it).
    bool SaveVelocityCurveFile(KorvaneDialog* dialog);
    // Writes the editor's points as the user curve of that name; false, with
    // the file left as it was, when the name is refused or the file cannot
    // be written.
    bool SaveCurve(const std::string& name, std::string& problem);
    void OpenSaveDialog();

    const std::vector<std::string>& GetCurveNames() const { return mCurveNames; }
    const std::vector<bool>& GetCurveIsUser() const { return mCurveIsUser; }
    const std::string& GetCurrentName() const { return mCurrentName; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    OkCancelDialog* GetSaveDialog() const { return mSaveDialog.get(); }
    DeprecatedBasicCurveEditor* GetCurveEditor() const { return mCurveEditor; }

private:
    void ShowMenu();

    DeprecatedBasicCurveEditor* mCurveEditor = nullptr;
    Button* mListButton = nullptr;
    std::vector<std::string> mCurveNames;
    std::vector<bool> mCurveIsUser;
    std::string mCurrentName;
    int mCurrentIndex = -1;
    std::string mExtension = kExtension;
    float mRowHeightRatio = 1.0f;
    uint32_t mBrowserTextColour = 0;
    uint32_t mBrowserHoverColour = 0;
    std::unique_ptr<OkCancelDialog> mSaveDialog;
};

}  // namespace Korvane::JuceKorvaneLib
