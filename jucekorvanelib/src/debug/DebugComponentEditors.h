#pragma once
// The component tools of the debug window: a row of one attribute (a label
// and a text field), the base of the editors that follow one picked
// component, the mover (title and bounds, Shift+drag, arrow keys, typed
// bounds), the parameter editor and the log-level editor.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {
class Button;
}

namespace Korvane::JuceKorvaneLib::Debug {

// Gives a tool's title its look and adds it to `parent`.
void SetUpToolTitle(DeclarativeUI::SmartComponent& title, DeclarativeUI::SmartComponent& parent,
                    const std::string& text);

class ComponentAttributeEditor : public DeclarativeUI::SmartComponent
{
public:
    explicit ComponentAttributeEditor(const std::string& attribute);
    ~ComponentAttributeEditor() override;

    juce::TextEditor& GetField() { return mField; }
    DeclarativeUI::SmartComponent& GetLabel() { return mLabel; }

private:
    DeclarativeUI::SmartComponent mLabel;
    juce::TextEditor mField;
};

class DebugComponentEditor : public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::SmartComponent,
                             public juce::TextEditor::Listener
{
public:
    DebugComponentEditor(const std::string& name, const std::vector<std::string>& rows);
    ~DebugComponentEditor() override;

    virtual void RefreshFields() = 0;

    // With a component: follow it; with none: leave the old one. Refreshes.
    void SetTarget(DeclarativeUI::SmartComponent* target);
    DeclarativeUI::SmartComponent* GetTarget() const { return mTarget; }
    // The target is being deleted: forget it without touching it.
    void ForgetTarget() { mTarget = nullptr; }
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void SetFieldText(const std::string& row, const std::string& text);
    std::string GetFieldText(const std::string& row) const;
    // The row's text as an arithmetic expression, truncated toward zero; 0
    // without the row or for an empty text. Throws on a malformed text.
    int EvaluateField(const std::string& row) const;
    ComponentAttributeEditor* GetRow(const std::string& row) const;

    void resized() override;

protected:
    // Title and rows one below the other (every row of at least 350 pixels).
    void LayOutRows();

    DeclarativeUI::SmartComponent* mTarget = nullptr;
    std::vector<std::unique_ptr<ComponentAttributeEditor>> mRows;
    DeclarativeUI::SmartComponent mTitle;
};

class SmartComponentMover : public DebugComponentEditor
{
public:
    explicit SmartComponentMover(const std::string& name);

    void RefreshFields() override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // The message of the last typed bounds that could not be read (empty
    // after a good one); also shown in the mover's title row.
    const std::string& GetLastError() const { return mLastError; }

private:
    // Moves the target to (x, y) inside its parent and records the place.
    void MoveTargetTo(int x, int y);

    juce::Point<int> mDragOrigin;
    std::string mLastError;
};

class SmartComponentParamEditor : public DebugComponentEditor
{
public:
    explicit SmartComponentParamEditor(const std::string& name);

    void RefreshFields() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    // The first text given for a parameter stays.
    void ApplyDisplayName(const std::string& text);
    void resized() override;

private:
    std::string mParamName;
    std::map<std::string, std::string> mDisplayNames;
};

class LogLevelEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit LogLevelEditor(const std::string& name);
    ~LogLevelEditor() override;

    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void resized() override;
    // What the button does: the typed category gets the typed level.
    void ApplyLevel();

    ComponentAttributeEditor& GetCategoryRow() { return *mCategory; }
    ComponentAttributeEditor& GetLevelRow() { return *mLevel; }
    Button& GetUpdateButton() { return *mButton; }

private:
    DeclarativeUI::SmartComponent mTitle;
    std::unique_ptr<ComponentAttributeEditor> mCategory;
    std::unique_ptr<ComponentAttributeEditor> mLevel;
    std::unique_ptr<Button> mButton;
};

} // namespace Korvane::JuceKorvaneLib::Debug
