#include "jucekorvanelib/SoundDesignManager/TabPresetValidator.h"

#include <algorithm>
#include <map>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundDesignManager/BottomInfoBar.h"
#include "jucekorvanelib/SoundDesignManager/ValidationReport.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

const juce::Colour kListBackground(0xff27272d);

}  // namespace

std::string GetFixHelp(int code)
{
    for (const auto& [fixCode, text] : PresetIssueFixTexts())
        if (fixCode == code)
            return "[HELP] " + text;
    return {};
}

bool IsFixableCode(int code)
{
    return code >= 0 && code <= kIssueHardwareMappings;
}

// ------------------------------------------------------------ container

void PresetValidatorContainer::Add(std::unique_ptr<GroupPresetToValidate> group)
{
    addAndMakeVisible(*group);
    mGroups.push_back(std::move(group));
}

void PresetValidatorContainer::Clear()
{
    removeAllChildren();
    mGroups.clear();
}

int PresetValidatorContainer::GetSummedHeight() const
{
    int height = 0;
    for (const auto& group : mGroups)
        height += group->getHeight();
    return height;
}

// ------------------------------------------------------------ lines

CustomLabelListener::CustomLabelListener(GroupPresetToValidate& group, int row) : mRow(row), mGroup(group) {}

void CustomLabelListener::mouseDown(const juce::MouseEvent& event)
{
    mGroup.OnLinePressed(mRow, event, mFilePath);
}

LinePresetToValidate::LinePresetToValidate(GroupPresetToValidate& group, const PresetIssue& issue, int row,
                                           bool fixOffered)
    : mGroup(group), mIssue(issue), mLabel(group, row)
{
    mLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(mLabel);
    if (fixOffered)
    {
        mFix = std::make_unique<juce::TextButton>("Fix");
        mFix->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
        mFix->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        mFix->setLookAndFeel(&mLookAndFeel);
        mFix->addListener(this);
        addAndMakeVisible(*mFix);
    }
    SetIssue(issue, row);
}

LinePresetToValidate::~LinePresetToValidate()
{
    if (mFix)
        mFix->setLookAndFeel(nullptr);
}

void LinePresetToValidate::SetIssue(const PresetIssue& issue, int row)
{
    mIssue = issue;
    mLabel.mRow = row;
    mLabel.mFilePath = issue.mFilePath;
    mLabel.setText(issue.mText, juce::dontSendNotification);
}

void LinePresetToValidate::resized()
{
    mLabel.setBounds(getLocalBounds());
    if (mFix)
        mFix->setBounds(getWidth() - 30, getHeight() / 16, 30, getHeight() - getHeight() / 8);
}

void LinePresetToValidate::buttonClicked(juce::Button* button)
{
    if (button == mFix.get())
        mGroup.FixLine(mIssue);
}

// ------------------------------------------------------------ groups

GroupPresetToValidate::GroupPresetToValidate(TabPresetValidator& tab, int code, std::vector<PresetIssue> issues,
                                             bool fixOffered, SoundDesignerModeController& controller, int width,
                                             int referenceHeight)
    : mTab(tab), mController(controller), mCode(code), mIssues(std::move(issues))
{
    IPresetManager* manager = controller.GetPresetManager();
    mFixOffered = fixOffered && IsFixableCode(code) && manager != nullptr && manager->IsSoundDesignMode() &&
                  !mIssues.empty();
    const char* title = code >= 0 && code < kPresetIssueCodeCount ? PresetIssueTitles[static_cast<size_t>(code)] : "";
    mTitle.setText(std::string(title) + " (" + std::to_string(mIssues.size()) + ") ", juce::dontSendNotification);
    mTitle.setFont(juce::Font(20.0f));
    mTitle.setColour(juce::Label::textColourId, juce::Colours::white);
    mHelp = GetFixHelp(code);
    mList.setModel(this);
    mList.setRowHeight(kRowHeight);
    mList.setOutlineThickness(1);
    mList.setColour(juce::ListBox::outlineColourId, juce::Colour(0xff808080));
    mList.setColour(juce::ListBox::backgroundColourId, kListBackground);
    mList.setMultipleSelectionEnabled(false);
    mList.getVerticalScrollBar().setLookAndFeel(&mLookAndFeel);
    mList.getViewport()->setScrollBarThickness(10);
    mToggle.setLookAndFeel(&mLookAndFeel);
    mToggle.setToggleState(true, juce::dontSendNotification);
    mToggle.addListener(this);
    addAndMakeVisible(mToggle);
    addAndMakeVisible(mTitle);
    addAndMakeVisible(mList);
    if (mFixOffered)
    {
        mFixAll.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff008000));
        mFixAll.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        mFixAll.setLookAndFeel(&mLookAndFeel);
        mFixAll.addListener(this);
        mFixAll.addMouseListener(this, false);
        addAndMakeVisible(mFixAll);
    }
    const int rows = static_cast<int>(mIssues.size());
    const int height = rows * kRowHeight >= referenceHeight ? kGap + referenceHeight / 2
                                                            : kHeaderHeight + kGap + rows * kRowHeight;
    setSize(width - 20, height);
    mList.updateContent();
}

GroupPresetToValidate::~GroupPresetToValidate()
{
    mList.setModel(nullptr);
    mList.getVerticalScrollBar().setLookAndFeel(nullptr);
    mToggle.setLookAndFeel(nullptr);
    mFixAll.setLookAndFeel(nullptr);
}

void GroupPresetToValidate::paintListBoxItem(int, juce::Graphics& g, int, int, bool selected)
{
    if (selected)
        g.fillAll(juce::Colours::white);
}

juce::Component* GroupPresetToValidate::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    if (row < 0 || row >= static_cast<int>(mIssues.size()))
    {
        delete existing;
        return nullptr;
    }
    auto* line = dynamic_cast<LinePresetToValidate*>(existing);
    if (line == nullptr)
    {
        delete existing;
        line = new LinePresetToValidate(*this, mIssues[static_cast<size_t>(row)], row, mFixOffered);
    }
    else
        line->SetIssue(mIssues[static_cast<size_t>(row)], row);
    line->GetLabel().setColour(juce::Label::textColourId, selected ? juce::Colours::black : juce::Colours::white);
    return line;
}

void GroupPresetToValidate::selectedRowsChanged(int lastRowSelected)
{
    if (lastRowSelected >= 0)
        mTab.DeselectAllBut(this);
}

void GroupPresetToValidate::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mToggle.setBounds(0, 4, kToggleSize, kToggleSize);
    mFixAll.setBounds(w - kFixAllWidth, 0, kFixAllWidth, kHeaderHeight);
    mTitle.setBounds(kToggleSize, 0, w - 80, kHeaderHeight);
    if (!mList.isVisible())
        return;
    const int rows = getNumRows();
    const int listHeight = rows * kRowHeight < h - kHeaderHeight ? rows * kRowHeight + 2 : h - kHeaderHeight;
    mList.setBounds(kToggleSize, kHeaderHeight, w - kToggleSize, listHeight);
}

void GroupPresetToValidate::OnLinePressed(int row, const juce::MouseEvent& event, const std::string& path)
{
    mList.selectRowsBasedOnModifierKeys(row, event.mods, false);
    if (event.getNumberOfClicks() == 2)
        mTab.OpenPreset(path);
}

void GroupPresetToValidate::FixLine(PresetIssue& issue)
{
    // The fix rebuilds the tab, which deletes this group: work on a copy.
    PresetIssue copy = issue;
    SoundDesignerModeController& controller = mController;
    controller.Guarded([&controller, &copy] {
        controller.FixIssue(copy);
        controller.CommitFix(copy, true);
    });
}

void GroupPresetToValidate::buttonClicked(juce::Button* button)
{
    if (button == &mToggle)
    {
        const int w = getWidth();
        if (mList.isVisible())
            mExpandedHeight = getHeight();
        mList.setVisible(!mList.isVisible());
        const int rows = getNumRows();
        if (mList.isVisible())
        {
            if (rows * kRowHeight >= mExpandedHeight - 30)
            {
                mList.setBounds(kToggleSize, kHeaderHeight, w - kToggleSize, mExpandedHeight - 30);
                setSize(w, mExpandedHeight);
            }
            else
            {
                mList.setBounds(kToggleSize, kHeaderHeight, w - kToggleSize, rows * kRowHeight);
                setSize(w, rows * kRowHeight + 30);
            }
        }
        else
        {
            mList.setBounds(0, 0, 0, 0);
            setSize(w, kHeaderHeight);
        }
        if (mOnHeightChanged)
            mOnHeightChanged();
        repaint();
        return;
    }
    if (button == &mFixAll)
    {
        std::vector<PresetIssue> issues = mIssues;
        SoundDesignerModeController& controller = mController;
        controller.Guarded([&controller, &issues] { controller.FixIssues(issues); });
    }
}

void GroupPresetToValidate::mouseEnter(const juce::MouseEvent& event)
{
    if (event.eventComponent == &mFixAll && !mHelp.empty() && mController.mBottomInfoBar != nullptr)
        mController.mBottomInfoBar->ShowHelp(mHelp);
}

void GroupPresetToValidate::mouseExit(const juce::MouseEvent& event)
{
    if (event.eventComponent == &mFixAll && !mHelp.empty() && mController.mBottomInfoBar != nullptr)
        mController.mBottomInfoBar->HideHelp();
}

// ------------------------------------------------------------ tab

TabPresetValidator::TabPresetValidator(SoundDesignerModeController& controller, int width, int height)
    : mController(controller)
{
    for (juce::GroupComponent* frame : {&mWarningsFrame, &mErrorsFrame, &mChecksFrame})
    {
        frame->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xff808080));
        frame->setColour(juce::GroupComponent::textColourId, juce::Colours::white);
        frame->setTextLabelPosition(juce::Justification::centred);
        addChildComponent(*frame);
    }
    mChecksFrame.setVisible(true);
    for (juce::Viewport* viewport : {&mWarningsViewport, &mErrorsViewport})
    {
        viewport->setScrollBarThickness(10);
        viewport->getVerticalScrollBar().setLookAndFeel(&mLookAndFeel);
        viewport->getHorizontalScrollBar().setLookAndFeel(&mLookAndFeel);
        addChildComponent(*viewport);
    }
    mWarningsViewport.setViewedComponent(&mWarningsContainer, false);
    mErrorsViewport.setViewedComponent(&mErrorsContainer, false);
    static const char* const names[] = {"Macros", "Mod Wheel", "Velocity", "Aftertouch", "MPE", "Macro 1 Mono"};
    for (const char* name : names)
    {
        auto toggle = std::make_unique<juce::ToggleButton>(name);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        toggle->setColour(juce::ToggleButton::tickColourId, juce::Colours::white);
        toggle->addListener(this);
        mChecksFrame.addAndMakeVisible(*toggle);
        mChecks.push_back(std::move(toggle));
    }
    mExport.setLookAndFeel(&mLookAndFeel);
    mExport.addListener(this);
    addAndMakeVisible(mExport);
    mWideThreshold = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                         ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getWidth() / 2
                         : 0;
    setSize(width, height);
    mController.AddObserver(this);
}

TabPresetValidator::~TabPresetValidator()
{
    mErrorsContainer.Clear();
    mWarningsContainer.Clear();
    mExport.setLookAndFeel(nullptr);
    for (juce::Viewport* viewport : {&mWarningsViewport, &mErrorsViewport})
    {
        viewport->getVerticalScrollBar().setLookAndFeel(nullptr);
        viewport->getHorizontalScrollBar().setLookAndFeel(nullptr);
    }
}

void TabPresetValidator::OnTaskEnded(const int& currentTab)
{
    if (currentTab == 0)
        Rebuild();
}

void TabPresetValidator::Fill(PresetValidatorContainer& container, const PresetIssueList& list)
{
    const int width = getWidth() - 30;
    int y = 0;
    for (const auto& [code, issues] : list.mIssues)
    {
        if (issues.empty())
            continue;
        auto group = std::make_unique<GroupPresetToValidate>(*this, code, issues, IsFixableCode(code), mController,
                                                             width, getHeight() / 2);
        group->setBounds(0, y, width, group->getHeight());
        y += group->getHeight();
        group->mOnHeightChanged = [this] { resized(); };
        container.Add(std::move(group));
    }
    container.setSize(width, y);
}

void TabPresetValidator::Rebuild()
{
    mErrorsContainer.Clear();
    mWarningsContainer.Clear();
    PresetIssueList errors;
    PresetIssueList warnings;
    {
        const std::lock_guard<std::mutex> lock(mController.mMutex);
        errors = mController.mErrors;
        warnings = mController.mWarnings;
    }
    if (warnings.CountIssues() > 0)
        Fill(mWarningsContainer, warnings);
    if (errors.CountIssues() > 0)
        Fill(mErrorsContainer, errors);
    if (errors.CountIssues() > 0 || warnings.CountIssues() > 0)
        resized();
}

void TabPresetValidator::DeselectAllBut(GroupPresetToValidate* keep)
{
    for (PresetValidatorContainer* container : {&mErrorsContainer, &mWarningsContainer})
        for (const auto& group : container->GetGroups())
            if (group.get() != keep)
                group->GetList().deselectAllRows();
}

void TabPresetValidator::OpenPreset(const std::string& path)
{
    mController.Guarded([this, &path] { mController.GetBrowser().LoadPresetFromPath(0, 0, path, 3); });
}

void TabPresetValidator::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void TabPresetValidator::PlaceSection(juce::GroupComponent& frame, juce::Viewport& viewport,
                                      PresetValidatorContainer& container, juce::Rectangle<int> area)
{
    const bool shown = !container.GetGroups().empty();
    frame.setVisible(shown);
    viewport.setVisible(shown);
    container.setVisible(shown);
    if (!shown)
        return;
    frame.setBounds(area);
    viewport.setBounds(area.getX() + 15, area.getY() + 15, area.getWidth() - 15, area.getHeight() - 30);
    int y = 0;
    for (const auto& group : container.GetGroups())
    {
        group->setBounds(0, y, area.getWidth() - 30, group->getHeight());
        y += group->getHeight();
    }
    container.setBounds(15, 15, area.getWidth() - 30, y);
}

void TabPresetValidator::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int top = h - kBottomStrip;
    const bool errors = !mErrorsContainer.GetGroups().empty();
    const bool warnings = !mWarningsContainer.GetGroups().empty();
    const bool wide = w >= mWideThreshold;
    if (errors && warnings)
    {
        if (wide)
        {
            PlaceSection(mErrorsFrame, mErrorsViewport, mErrorsContainer, {0, 0, w / 2, top});
            PlaceSection(mWarningsFrame, mWarningsViewport, mWarningsContainer, {w / 2, 0, w / 2, top});
        }
        else
        {
            PlaceSection(mErrorsFrame, mErrorsViewport, mErrorsContainer, {0, 0, w, top / 2});
            PlaceSection(mWarningsFrame, mWarningsViewport, mWarningsContainer, {0, top / 2 - 20, w, top / 2});
        }
    }
    else
    {
        PlaceSection(mErrorsFrame, mErrorsViewport, mErrorsContainer, {0, 0, w, top});
        PlaceSection(mWarningsFrame, mWarningsViewport, mWarningsContainer, {0, 0, w, top});
    }
    mChecksFrame.setBounds(0, top, w, 50);
    const int a = (w - 16) / 6;
    for (size_t i = 0; i < mChecks.size(); ++i)
        mChecks[i]->setBounds(8 + static_cast<int>(i) * a, 18, a, 24);
    mExport.setBounds(0, h - 40, w, 40);
}

void TabPresetValidator::buttonClicked(juce::Button* button)
{
    if (button == &mExport)
    {
        ExportValidationReportWithDialog(mController);
        return;
    }
    bool* const flags[] = {&mController.mCheckMacros, &mController.mCheckModWheel, &mController.mCheckVelocity,
                           &mController.mCheckAftertouch, &mController.mCheckMpe, &mController.mCheckMacro1Mono};
    for (size_t i = 0; i < mChecks.size(); ++i)
        if (button == mChecks[i].get())
            *flags[i] = button->getToggleState();
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
