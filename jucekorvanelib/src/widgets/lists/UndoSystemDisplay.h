#pragma once
// The undo history in the editor. "undosystemdisplay" drives its three
// child buttons: "Undo" and "Redo" are enabled when the history allows the
// step, their tooltips name the transaction concerned, and a click takes one
// step; "ShowHistory" is only watched. "undosystemdisplaylist" lists every
// state of the history, from "Initial State" to the latest transaction, with
// the current one selected; selecting another row moves the history there.
// Both reach the history through the undo-system getter of the editor's
// preset manager and follow every change of it, whoever made it. Without a
// getter (or, for the display, without one of its buttons: a child of that
// name that is no declarative button counts as missing) a widget stays
// inert.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"

namespace Korvane::JuceKorvaneLib {

class Button;
class IPresetManager;

// The controller's undo-system getter that a preset manager hands out; null
// without a manager or a controller.
IUndoSystemGetter* UndoSystemGetterOf(IPresetManager* presetManager);

// The tooltip text of a history step: the text itself when it is shorter than
// maxLength bytes, else its first keptLength bytes (fewer when the cut would
// fall inside a UTF-8 character) followed by "...".
std::string CutTooltipText(const std::string& text, std::size_t maxLength, std::size_t keptLength);

class UndoSystemDisplay : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IUndoSystem::Listener
{
public:
    static constexpr int kDefaultTooltipMaxLength = 150;

    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    UndoSystemDisplay(const std::string& title, IUndoSystemGetter* getter, int tooltipMaxLength);
    ~UndoSystemDisplay() override;

    void UpdateAfterChildrenLoading() override;
    // Buttons enabled by the history and tooltips naming the steps.
    void OnUndoSystemChanged() override;
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // False when the getter or a button is missing: the display does nothing.
    bool IsActive() const { return mActive; }
    std::size_t GetTooltipMaxLength() const { return mMaxLength; }
    std::size_t GetTooltipKeptLength() const { return mKeptLength; }

private:
    void Deactivate();

    IUndoSystemGetter* mGetter;
    Button* mUndo = nullptr;
    Button* mRedo = nullptr;
    Button* mShowHistory = nullptr;
    std::size_t mMaxLength = 0;
    std::size_t mKeptLength = 0;
    bool mActive = false;
};

struct SUndoSystemDisplayListRow
{
    std::string text;
    std::string GetCellText(int column) const { return column == 0 ? text : std::string(); }
};

class UndoSystemDisplayList : public ResultList,
                              public SRows<SUndoSystemDisplayListRow>,
                              public IUndoSystem::Listener
{
public:
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    UndoSystemDisplayList(const std::string& title, const Attributes& attributes, IUndoSystemGetter* getter);
    ~UndoSystemDisplayList() override;

    // One row per state, the current one selected.
    void OnUndoSystemChanged() override;
    void OnRowsChanged() override;
    // One selected row moves the history to that state.
    void NotifySelectionChanged(const std::vector<int>& rows) override;
    // Texts brighten from 0.6 on the first row to full brightness on the
    // last; a single row is at full brightness.
    void AdjustRowColours(juce::Colour& first, juce::Colour& others, int row) override;

    void SetTextGradient(bool on) { mTextGradient = on; }
    bool HasTextGradient() const { return mTextGradient; }
    // The brightness factor of a row.
    float RowBrightness(int row) const;

private:
    IUndoSystemGetter* mGetter;
    bool mTextGradient = true;
};

}  // namespace Korvane::JuceKorvaneLib
