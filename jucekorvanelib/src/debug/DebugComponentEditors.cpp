#include "jucekorvanelib/debug/DebugComponentEditors.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/debug/DebugToolNames.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib::Debug {

using DeclarativeUI::SmartComponent;

namespace {

juce::Colour ToolTextColour()
{
    return AColour::GetInstance().GetColour("popupmenu-text");
}

} // namespace

void SetUpToolTitle(SmartComponent& title, SmartComponent& parent, const std::string& text)
{
    title.SetTextColour(ToolTextColour());
    title.SetTextDisplay(true);
    title.SetFont(juce::Font(16.0f), false);
    title.SetText(text);
    title.setVisible(true);
    parent.addAndMakeVisible(title);
}

// ------------------------------------------------------------------ one row

ComponentAttributeEditor::ComponentAttributeEditor(const std::string& attribute)
    : SmartComponent(attribute), mLabel(attribute + "_label")
{
    mLabel.SetTextColour(ToolTextColour());
    mLabel.SetTextDisplay(true);
    mLabel.SetText(attribute);
    mLabel.setBounds(0, 0, 100, 40);
    mField.setBounds(100, 10, 250, 20);
    addAndMakeVisible(mLabel);
    addAndMakeVisible(mField);
}

ComponentAttributeEditor::~ComponentAttributeEditor() = default;

// ------------------------------------------------------------------ editor base

DebugComponentEditor::DebugComponentEditor(const std::string& name, const std::vector<std::string>& rows)
    : ISmartComponentListener(name), SmartComponent(name), mTitle(name + "_title")
{
    for (const std::string& row : rows)
    {
        mRows.push_back(std::make_unique<ComponentAttributeEditor>(row));
        mRows.back()->GetField().addListener(this);
        addAndMakeVisible(*mRows.back());
    }
    SetUpToolTitle(mTitle, *this, name);
}

DebugComponentEditor::~DebugComponentEditor()
{
    if (mTarget != nullptr)
        mTarget->RemoveListener(this);
    for (auto& row : mRows)
        row->GetField().removeListener(this);
}

void DebugComponentEditor::SetTarget(SmartComponent* target)
{
    if (target != nullptr)
    {
        mTarget = target;
        mTarget->AddListener(this);
    }
    else
    {
        if (mTarget != nullptr)
            mTarget->RemoveListener(this);
        mTarget = nullptr;
    }
    RefreshFields();
}

void DebugComponentEditor::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mTarget)
        mTarget = nullptr;
}

ComponentAttributeEditor* DebugComponentEditor::GetRow(const std::string& row) const
{
    for (const auto& r : mRows)
        if (r->GetComponentName() == row)
            return r.get();
    return nullptr;
}

void DebugComponentEditor::SetFieldText(const std::string& row, const std::string& text)
{
    if (ComponentAttributeEditor* r = GetRow(row))
        r->GetField().setText(text, true);
}

std::string DebugComponentEditor::GetFieldText(const std::string& row) const
{
    const ComponentAttributeEditor* r = GetRow(row);
    return r != nullptr ? const_cast<ComponentAttributeEditor*>(r)->GetField().getText().toStdString() : std::string();
}

int DebugComponentEditor::EvaluateField(const std::string& row) const
{
    const std::string text = GetFieldText(row);
    if (text.empty())
        return 0;
    return static_cast<int>(std::trunc(ArithmeticExpression::Evaluate(text, ArithmeticExpression::OrderedValues{})));
}

void DebugComponentEditor::LayOutRows()
{
    mTitle.setBounds(25, 0, getWidth(), 50);
    int y = 50;
    for (auto& row : mRows)
    {
        row->setBounds(50, y, std::max(row->getWidth(), 350), 40);
        y += row->getHeight();
    }
}

void DebugComponentEditor::resized()
{
    LayOutRows();
}

// ------------------------------------------------------------------ mover

SmartComponentMover::SmartComponentMover(const std::string& name)
    : DebugComponentEditor(name, {"title", "x", "y", "w", "h"})
{
}

void SmartComponentMover::RefreshFields()
{
    if (mTarget == nullptr)
    {
        for (const char* row : {"title", "x", "y", "w", "h"})
            SetFieldText(row, "");
        return;
    }
    SetFieldText("title", mTarget->GetComponentName());
    SetFieldText("x", std::to_string(mTarget->getX()));
    SetFieldText("y", std::to_string(mTarget->getY()));
    SetFieldText("w", std::to_string(mTarget->getWidth()));
    SetFieldText("h", std::to_string(mTarget->getHeight()));
}

void SmartComponentMover::onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent& e)
{
    if (mTarget != nullptr && e.mods.isShiftDown())
    {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        mDragOrigin = mTarget->getPosition();
    }
    else
    {
        // The focus goes to the nearest enclosing component that wants it.
        setWantsKeyboardFocus(false);
        grabKeyboardFocus();
    }
    RefreshFields();
}

void SmartComponentMover::MoveTargetTo(int x, int y)
{
    auto* parent = dynamic_cast<SmartComponent*>(mTarget->getParentComponent());
    if (parent == nullptr)
        return;
    const int w = mTarget->getWidth();
    const int h = mTarget->getHeight();
    x = std::max(0, std::min(x, parent->getWidth() - w));
    y = std::max(0, std::min(y, parent->getHeight() - h));
    mTarget->setBounds(x, y, w, h);
    parent->PlaceChild(mTarget, x, y, w, h);
}

void SmartComponentMover::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    if (mTarget == nullptr || component != mTarget || !e.mods.isShiftDown())
        return;
    if (dynamic_cast<SmartComponent*>(mTarget->getParentComponent()) == nullptr)
        return;
    const juce::Point<int> offset = e.getOffsetFromDragStart();
    MoveTargetTo(mDragOrigin.x + offset.x, mDragOrigin.y + offset.y);
    RefreshFields();
}

bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    if (mTarget == nullptr || !hasKeyboardFocus(true))
        return false;
    int dx = 0;
    int dy = 0;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey)
        dx = -1;
    else if (code == juce::KeyPress::rightKey)
        dx = 1;
    else if (code == juce::KeyPress::upKey)
        dy = -1;
    else if (code == juce::KeyPress::downKey)
        dy = 1;
    else
        return false;
    MoveTargetTo(mTarget->getX() + dx, mTarget->getY() + dy);
    return true;
}

void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (mTarget == nullptr)
        return;
    // A text that is not an expression leaves the bounds as they were; the
    // message is shown in place of the title until the next good one.
    try
    {
        const int x = EvaluateField("x");
        const int y = EvaluateField("y");
        const int w = EvaluateField("w");
        const int h = EvaluateField("h");
        mTarget->setBounds(x, y, w, h);
        mLastError.clear();
        mTitle.SetText(GetComponentName());
    }
    catch (const std::exception& e)
    {
        mLastError = e.what();
        const std::string firstLine = mLastError.substr(0, mLastError.find('\n'));
        CLog::Log("gui", kLogError, "Component Mover: ", firstLine);
        mTitle.SetText(GetComponentName() + " - " + firstLine);
    }
    mTitle.repaint();
}

// ------------------------------------------------------------------ parameter editor

SmartComponentParamEditor::SmartComponentParamEditor(const std::string& name)
    : DebugComponentEditor(name, {ToolNames::kParamEditorFields.begin(), ToolNames::kParamEditorFields.end()})
{
}

void SmartComponentParamEditor::RefreshFields()
{
    auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(mTarget);
    DeclarativeUI::IParameterController* controller =
        view != nullptr && !view->GetEntries().empty() ? view->GetParameterControllerAt(0) : nullptr;
    if (controller == nullptr)
    {
        for (const char* row : ToolNames::kParamEditorFields)
            SetFieldText(row, "");
        return;
    }
    const std::string name = controller->GetName();
    SetFieldText(ToolNames::kParam, name);
    const auto named = mDisplayNames.find(name);
    SetFieldText(ToolNames::kDisplayName, named != mDisplayNames.end() ? named->second : controller->GetDisplayName());
    if (controller->IsData())
    {
        SetFieldText(ToolNames::kValue, "<data>");
    }
    else
    {
        std::ostringstream value;
        value << std::fixed << std::setprecision(4) << controller->GetValue();
        SetFieldText(ToolNames::kValue, value.str());
    }
    mParamName = name;
}

void SmartComponentParamEditor::ApplyDisplayName(const std::string& text)
{
    if (mTarget == nullptr || mParamName.empty())
        return;
    mDisplayNames.emplace(mParamName, text);
}

void SmartComponentParamEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    const ComponentAttributeEditor* row = GetRow(ToolNames::kDisplayName);
    if (row != nullptr && &editor == &const_cast<ComponentAttributeEditor*>(row)->GetField())
        ApplyDisplayName(editor.getText().toStdString());
}

void SmartComponentParamEditor::textEditorFocusLost(juce::TextEditor& editor)
{
    textEditorReturnKeyPressed(editor);
}

void SmartComponentParamEditor::resized()
{
    LayOutRows();
    for (auto& row : mRows)
        addAndMakeVisible(*row);
}

// ------------------------------------------------------------------ log levels

LogLevelEditor::LogLevelEditor(const std::string& name)
    : SmartComponent(name),
      ISmartComponentListener(name),
      mTitle(name + "_inTitle"),
      mCategory(std::make_unique<ComponentAttributeEditor>("Category")),
      mLevel(std::make_unique<ComponentAttributeEditor>("Level")),
      mButton(std::make_unique<Button>("UpdateButton", false))
{
    SetUpToolTitle(mTitle, *this, name);
    addAndMakeVisible(*mCategory);
    addAndMakeVisible(*mLevel);
    mButton->SetText("Update log level");
    mButton->SetInactiveText("Update log level");
    mButton->SetBackgroundColour(AColour::GetInstance().GetColour("popupmenu-bg"));
    mButton->SetTextColour(ToolTextColour());
    mButton->AddListener(this);
    addAndMakeVisible(*mButton);
}

LogLevelEditor::~LogLevelEditor()
{
    mButton->RemoveListener(this);
}

void LogLevelEditor::ApplyLevel()
{
    const std::string category = mCategory->GetField().getText().toStdString();
    const std::string level = mLevel->GetField().getText().toStdString();
    if (category.empty() || level.empty())
        return;
    CLog::GetInstance().SetCategoryLevel(category, CLog::GetLevelFromName(level));
}

void LogLevelEditor::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mButton.get())
        ApplyLevel();
}

void LogLevelEditor::resized()
{
    mTitle.setBounds(25, 0, getWidth(), 50);
    mCategory->setBounds(50, 50, getWidth(), 40);
    mLevel->setBounds(50, 90, getWidth(), 40);
    mButton->setBounds(150, 130, 250, 40);
}

} // namespace Korvane::JuceKorvaneLib::Debug
