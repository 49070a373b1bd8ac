/*
 * Shows the MIDI controller assignments as a list of rows with their own cell widgets: a channel
 * menu, a CC field and two range sliders. User edits go from the widgets to the manager, and the
 * manager's notifications come back to the list, which adds, marks or rebuilds rows. A widget may
 * still be running when its notification arrives, so the rebuild of an existing row waits for a
 * timer tick and finds the row by serial number. In controller edit mode the same list shows the
 * fallback configuration, and each notification handler skips calls meant for the other mode.
 */
#include "jucekorvanelib/Midi/MidiAssignmentResultList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kListSource = "jucekorvanelib\\src\\Midi\\MidiAssignmentResultList";
// White at alpha 0x16, which is 22 of 255 or about 9 percent, so the row's own painting stays
// visible behind the selector cells.
constexpr uint32_t kCellBackground = 0x16ffffffu;
constexpr uint32_t kTransparentBar = 0x00ffffffu;

// One table feeds both the list and its header, so their columns keep the same order and widths.
struct ColumnSpec
{
    const char* title;
    float width;
    int headerJustification;
    int cellJustification;
};

// The widths are shares that add up to 1: 0.1 + 0.15 + 0.35 + 0.2 + 0.2. The order matters,
// because the layout code and GetCellText address these columns by the fixed indices 0 to 4.
constexpr ColumnSpec kColumns[] = {
    {"Ch", 0.1f, 36, 36},
    {"CC", 0.15f, 36, 36},
    {"Control", 0.35f, 33, 33},
    {"Min", 0.2f, 33, 36},
    {"Max", 0.2f, 33, 36},
};

}  // namespace

// ------------------------------------------------------------ row style

MidiAssignmentRowStyle MidiAssignmentRowStyle::Read(const XmlNode* node, const std::string& title,
                                                    DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Captures node, style, shared and title once, so that each colour below is looked up in the
    // same place and needs just its attribute name.
    const auto colour = [&](const char* name) {
        return AColour::GetRequiredColourAttribute(name, node, style, shared, title);
    };
    const auto number = [&](const char* name) {
        return GetRequiredAttributeValue<float>(name, node, style, shared.mNumericConstants, title, 3.4e38f);
    };
    MidiAssignmentRowStyle s;
    s.sliderMargin = GetRequiredAttributeValue<int>("slider-margin", node, style, shared.mNumericConstants, title,
                                                    INT_MAX);
    s.sliderEmptyColour = colour("slider-empty-color");
    s.sliderFillColour = colour("slider-fill-color");
    s.sliderBorderColour = colour("slider-border-color");
    s.sliderBorderThickness = number("slider-border-thickness");
    s.sliderTextColour = colour("slider-text-color");
    s.sliderBackgroundTransparency = number("slider-background-transparency");
    // This one goes through the plain bool reader with false as the default, while the others use
    // the readers for required attributes.
    s.controllerEditMode = GetBoolAttribute("controller-edit-mode", node, style, false, shared.mNumericConstants);
    return s;
}

// Moves the row's assignment to another controller and channel, freeing both ends first. Example:
// parameter 12 on CC 7 moves to CC 10, held by parameter 30. Parameter 30 is released, then 12 is
// released, then 12 is assigned to CC 10 and gets its old range back. The manager must not be
// null, which both callers check, and mCC and mChannel must still name the old place.
void MidiAssignementWidgetBase::MoveAssignmentTo(int32_t cc, int32_t channel, bool lookupEditMode,
                                                 bool notifyEveryStep)
{
    // Taken as a copy before anything is released, because the parameter and its range are needed
    // again after the old assignment is gone.
    const MidiAssignmentInfo row = mManager->GetMidiAssignment(mCC, mChannel, false);
    const int32_t rowParam = row.assigned ? row.paramId : -1;
    const MidiAssignmentInfo other = mManager->GetMidiAssignment(cc, channel, lookupEditMode);
    // The parameter that holds the target is released first, so the controller is free when the
    // row's parameter takes it. An unoccupied target skips this step.
    if (other.assigned && other.paramId != -1)
        mManager->SetMIDICCAssigned(other.paramId, -1, -1, mEditMode, notifyEveryStep);
    mManager->SetMIDICCAssigned(rowParam, -1, -1, mEditMode, notifyEveryStep);
    // The host hears of the new assignment in any case.
    mManager->SetMIDICCAssigned(rowParam, cc, channel, mEditMode, true);
    // The range is addressed by controller and channel, so it is written last, under the new pair.
    mManager->SetMIDICCMinMax(row.min, row.max, cc, channel, mEditMode);
}

// ------------------------------------------------------------ channel selector

MidiAssignementChannel::MidiAssignementChannel(const std::string& name, IMidiAssignmentManager* manager, int32_t cc,
                                               int32_t channel, bool editMode)
    : SmartComponent(name), MidiAssignementWidgetBase(manager, cc, channel, editMode)
{
}

// Item ids run from 1 because a dismissed menu yields 0. An id is therefore the channel number as
// shown, and picking "5" passes channel 4 on. A disabled selector, as in controller edit mode,
// still runs the base handling but opens no menu.
void MidiAssignementChannel::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (!isEnabled())
        return;
    juce::PopupMenu menu;
    for (int k = 1; k <= MidiAssignmentConfig::kNbChannels; ++k)
        menu.addItem(k, juce::String(k));
    const int choice = DeclarativeUI::RunPopupMenu(
        menu, juce::PopupMenu::Options().withTargetComponent(this).withItemThatMustBeVisible(4));
    if (choice > 0)
        OnChannelChosen(choice - 1);
}

// Choosing the current channel does nothing. mChannel changes after the move, since
// MoveAssignmentTo reads the old assignment through it.
void MidiAssignementChannel::OnChannelChosen(int32_t newChannel)
{
    if (newChannel == mChannel || mManager == nullptr)
        return;
    // Raised for the whole move: the manager's notification reaches the list while this method is
    // on the stack, and the list keeps a row's selectors alive as long as one of them reports that
    // it is updating. Without it, this object would be destroyed in the middle of its own call.
    mUpdating = true;
    // The controller goes in by value, so it survives the list setting this selector's CC to -1
    // when the old assignment is released.
    MoveAssignmentTo(mCC, newChannel, mEditMode, false);
    mChannel = newChannel;
    mUpdating = false;
}

// ------------------------------------------------------------ CC field

namespace {

// In controller edit mode the number is for display: the field takes no typing and shows no text
// cursor.
TextBoxAttributes CCFieldAttributes(bool editMode)
{
    TextBoxAttributes a;
    a.editable = !editMode;
    a.useIBeamCursor = !editMode;
    // The typed text is read on Return and focus loss only.
    a.immediateTextUpdate = false;
    return a;
}

}  // namespace

MidiAssignementCC::MidiAssignementCC(const std::string& name, IMidiAssignmentManager* manager, int32_t cc,
                                     int32_t channel, bool editMode)
    : TextBox(name, CCFieldAttributes(editMode)), MidiAssignementWidgetBase(manager, cc, channel, editMode),
      mShownText(std::to_string(cc))
{
    // Three digits are enough for 0 to 127. Larger entries such as 200 can still be typed and are
    // limited when the text is read.
    SetInputRestrictions(3, kDecimalCharacters);
    SetText(mShownText);
}

MidiAssignementCC::~MidiAssignementCC()
{
    // A focus lost while the field goes away is no edit.
    GetEditor().removeListener(this);
}

// Turns the typed text into a controller number. atoi gives 0 for an empty field, and the clamp
// turns 200 into 127.
void MidiAssignementCC::ReadTypedNumber()
{
    // A row whose assignment went away has no CC left to move.
    if (mCC == -1)
        return;
    const std::string typed = GetEditor().getText().toStdString();
    const int32_t cc = std::clamp(std::atoi(typed.c_str()), 0, 127);
    OnCCChosen(cc);
}

// The base class handles the key first, then the number is read. If the focus is lost afterwards,
// the text is read a second time, but OnCCChosen finds the same number and returns.
void MidiAssignementCC::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorReturnKeyPressed(editor);
    ReadTypedNumber();
}

void MidiAssignementCC::textEditorFocusLost(juce::TextEditor& editor)
{
    TextBox::textEditorFocusLost(editor);
    ReadTypedNumber();
}

// Puts back the last accepted number, not the typed one. The false argument keeps the editor from
// sending a text change for it.
void MidiAssignementCC::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorEscapeKeyPressed(editor);
    GetEditor().setText(juce::String(mShownText), false);
}

// An unchanged number does nothing, which makes repeated reads of the same text harmless. Unlike a
// channel move, this one asks for a notification at each step.
void MidiAssignementCC::OnCCChosen(int32_t newCC)
{
    if (newCC == mCC || mManager == nullptr)
        return;
    // Tells the list that this field is the origin of the change, so it is kept until the call has
    // returned.
    mUpdating = true;
    MoveAssignmentTo(newCC, mChannel, false, true);
    // Set after the move, which needs the old number, and after the list has set it to -1 for the
    // released assignment.
    mCC = newCC;
    // The accepted number becomes the one that Escape restores.
    mShownText = std::to_string(newCC);
    GetEditor().setText(juce::String(mShownText), false);
    mUpdating = false;
}

// ------------------------------------------------------------ range sliders

MidiMinMaxSlider::MidiMinMaxSlider(const std::string& name, IMidiAssignmentManager* manager,
                                   IParameterController* controller, int32_t cc, int32_t channel, int kind,
                                   bool editMode)
    : IUncontrolledSlider(name), mManager(manager), mController(controller), mCC(cc), mChannel(channel),
      mKind(kind), mEditMode(editMode)
{
    // The starting value is read from the manager, so a slider made for a rebuilt row shows the
    // stored range at once.
    RefreshFromModel();
}

// Returns both ends of the range, because a slider stands for one end but the manager sets them
// together. Without a manager, or without an entry in the fallback configuration, the full range 0
// to 1 is returned.
std::pair<float, float> MidiMinMaxSlider::CurrentRange() const
{
    if (mManager == nullptr)
        return {0.0f, 1.0f};
    if (!mEditMode)
    {
        const MidiAssignmentInfo info = mManager->GetMidiAssignment(mCC, mChannel, false);
        return {info.min, info.max};
    }
    const MidiAssignmentConfig& fallback = mManager->GetMidiConfig(true);
    // The entry is checked before its range is read, as the row's controller may have left the
    // fallback configuration meanwhile.
    if (!fallback.HasCCEntry(mCC, mChannel))
        return {0.0f, 1.0f};
    return {fallback.GetMin(mCC, mChannel), fallback.GetMax(mCC, mChannel)};
}

void MidiMinMaxSlider::RefreshFromModel()
{
    const auto [min, max] = CurrentRange();
    // Kind 0 is the lower end of the range; other values stand for the upper end.
    mCurrent = mKind == 0 ? min : max;
    UpdateText();
}

// Rounds the value to a MIDI step before storing it. Example: 0.5 * 127 is 63.5, which rounds to
// 64, so 64/127 or about 0.504 is kept.
void MidiMinMaxSlider::SetValue(float value)
{
    const float q = std::round(value * 127.0f) * (1.0f / 127.0f);
    // Read before the write, so that the end this slider does not stand for can be handed back
    // unchanged.
    const auto [min, max] = CurrentRange();
    if (mManager != nullptr)
    {
        if (mKind == 0)
            mManager->SetMIDICCMinMax(q, max, mCC, mChannel, mEditMode);
        else
            mManager->SetMIDICCMinMax(min, q, mCC, mChannel, mEditMode);
    }
    // Kept locally as well, so the slider follows the drag even when there is no manager to store
    // the value.
    mCurrent = q;
    UpdateText();
}

// Gives the range end in the parameter's own terms: the normalized value goes through the
// controller's mapping, and the unit is appended. Without a mapping the normalized number itself
// is formatted, and without a controller the text is empty.
std::string MidiMinMaxSlider::GetValueText() const
{
    if (mController == nullptr)
        return {};
    const MappingTools::MappingHolder* mapping = mController->GetMapping();
    const double plain = mapping != nullptr ? mapping->ToPlain(mCurrent) : mCurrent;
    return FormatValueText(plain, mapping != nullptr ? mapping->maxDecimals : -1) + mController->GetUnit();
}

void MidiMinMaxSlider::UpdateText()
{
    SetText(GetValueText());
    repaint();
}

// ------------------------------------------------------------ rows

MidiAssignmentRow::~MidiAssignmentRow() = default;

// Texts for the cells, with an empty string where a widget shows the value. A row waiting for a
// controller shows dashes for channel and CC.
std::string MidiAssignmentRow::GetCellText(int column) const
{
    switch (column)
    {
        case 0:
            // Channels count from 0 inside and from 1 on screen, so channel 0 reads "1". -1 means
            // none.
            return channel == -1 ? "-" : std::to_string(channel + 1);
        case 1:
            // An assigned number is shown by the CC field lying over the cell, so the text here
            // stays empty and is not drawn twice.
            return cc == -1 ? "-" : std::string();
        case 2:
            return controller != nullptr ? controller->GetName() : std::string();
        case 3:
        case 4:
            return {};
        default:
            throw CException("Out of bound column index in MidiAssignmentResultList", kListSource, 84);
    }
}

// ------------------------------------------------------------ the list

MidiAssignmentResultList::MidiAssignmentResultList(const std::string& name, const Attributes& attributes,
                                                   IPresetManager* presetManager, IMidiAssignmentManager* manager,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   const MidiAssignmentRowStyle& style, DeclarativeUI::SShared* shared)
    : ResultList(name, attributes, nullptr),
      IViewControlled(generator, manager != nullptr ? manager->GetAssignmentParamId() : -1, this),
      ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager), mManager(manager),
      mGenerator(generator), mShared(shared), mStyle(style), mDeleteAllowed(!style.controllerEditMode)
{
    // The list is its own row model: the base class asks this object for the cell texts.
    SetRowModel(this);
    if (mManager != nullptr)
        mManager->AddListener(static_cast<MidiConfigManager::IListener*>(this));
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(static_cast<IPresetManager::IListener*>(this));
    std::vector<Column>& columns = GetColumns();
    // The base class's columns are replaced. Titles are left out here because the header component
    // carries them.
    columns.clear();
    for (const ColumnSpec& spec : kColumns)
    {
        Column c;
        c.widthRatio = spec.width;
        c.justification = spec.cellJustification;
        columns.push_back(c);
    }
    SetExtraRows(0);
    // Runs for the whole life of the list. A tick with nothing pending returns at once.
    startTimer(kTimerPendingUpdate, kPendingUpdateMs);
}

// The list signs off from its sources before its rows go, so no notification meets a
// half-destroyed list. The rows and the pending controller are released here, while the list they
// were created for still exists.
MidiAssignmentResultList::~MidiAssignmentResultList()
{
    // Null when the button was never found or was deleted earlier, since onSmartComponentDeleted
    // clears it.
    if (mAssignButton != nullptr)
        mAssignButton->RemoveListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(static_cast<IPresetManager::IListener*>(this));
    if (mManager != nullptr)
        mManager->RemoveListener(static_cast<MidiConfigManager::IListener*>(this));
    stopTimer(kTimerPendingUpdate);
    mPending = {};
    mRows.clear();
}

SmartComponent* MidiAssignmentResultList::Create(const DeclarativeUI::ElementRequest& r)
{
    DeclarativeUI::SShared& shared = r.builder.GetShared();
    // An editor without a plug-in controller edits the process's manager.
    IMidiAssignmentManager* manager = r.builder.GetMidiAssignmentManager();
    if (manager == nullptr)
        manager = &BasicMidiAssignmentManager::GetInstance();
    const Attributes attributes = GetResultListAttributes(r.node, r.title, shared);
    const MidiAssignmentRowStyle style = MidiAssignmentRowStyle::Read(r.node, r.title, shared);
    // The builder is also passed as the generator from which the list later makes its parameter
    // controllers.
    return new MidiAssignmentResultList(r.title, attributes, shared.mPresetManager, manager, &r.builder, style,
                                        &shared);
}

// Returns null without a generator or for a negative id. Callers have to expect that: a row
// without a controller has an empty name and the id -1.
std::unique_ptr<IParameterController> MidiAssignmentResultList::MakeController(int32_t paramId)
{
    if (mGenerator == nullptr || paramId < 0)
        return nullptr;
    return std::unique_ptr<IParameterController>(mGenerator->CreateParameterController(paramId, this, this));
}

// Used for the first layout and for later moves, so it can be repeated on the same slider. With a
// column at x 100, width 80 and margin 4, the slider lies at 104 and is 72 wide. One pixel of the
// row height is left free between rows.
void MidiAssignmentResultList::LayoutSliderCell(MidiMinMaxSlider& slider, int column, int y)
{
    const int h = GetRowHeight();
    const Column& c = GetColumns()[static_cast<std::size_t>(column)];
    slider.setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    slider.mBarColour = juce::Colour(kTransparentBar);
    slider.SetTextColour(mStyle.sliderTextColour);
    // The range is written at half the row's height.
    slider.GetTextDrawable().SetScaledFontSize(static_cast<float>(h / 2));
    slider.setBounds(c.x + mStyle.sliderMargin, y, c.width - 2 * mStyle.sliderMargin, h - 1);
    // Added once; on later layouts the slider is already a child and is merely shown.
    if (slider.getParentComponent() != this)
        addAndMakeVisible(slider);
    slider.setVisible(true);
}

void MidiAssignmentResultList::ApplyRowFont(MidiAssignementCC& field)
{
    // The number is drawn at the size of the cell texts beside it (the text
    // box's own default size is larger), and edited in the same font, in the
    // middle of its cell.
    const juce::Font font = GetRowFont();
    field.GetTextDrawable().SetScaledFontSize(font.getHeight());
    field.SetFont(font, false);
    field.UpdateChildrenBounds();
}

// Full setup of the two selector cells, done once when the row is made. Later layouts in
// PlaceRowWidgets move them without touching these settings.
void MidiAssignmentResultList::LayoutSelectorCells(MidiAssignementChannel& selector, MidiAssignementCC& field, int y)
{
    const int h = GetRowHeight();
    const Column& channelColumn = GetColumns()[0];
    const Column& ccColumn = GetColumns()[1];
    const bool edit = mStyle.controllerEditMode;

    selector.SetBackgroundColour(juce::Colour(kCellBackground));
    selector.setBounds(channelColumn.x, y, channelColumn.width, h - 1);
    // A disabled selector opens no menu, which is how the channel is locked in controller edit
    // mode.
    selector.setEnabled(!edit);

    field.setBounds(ccColumn.x, y, ccColumn.width, h);
    ApplyRowFont(field);
    field.SetTextColour(GetTextDrawable().GetTextColour());
    field.SetBackgroundColour(juce::Colour(kCellBackground));
    field.GetEditor().setColour(juce::TextEditor::backgroundColourId, juce::Colour(kCellBackground));
    field.SetInputRestrictions(3, TextBox::kDecimalCharacters);
    if (!edit)
    {
        field.setMouseCursor(juce::MouseCursor::IBeamCursor);
        field.SetEditable(true);
    }
    else
    {
        field.setEnabled(false);
        field.SetEditable(false);
        field.GetEditor().setReadOnly(true);
    }
    // The cast gives both widgets one pointer type for the loop.
    for (SmartComponent* c : {static_cast<SmartComponent*>(&selector), static_cast<SmartComponent*>(&field)})
        if (c->getParentComponent() != this)
            addAndMakeVisible(c);
}

// Builds a complete row with its widgets placed at y and takes over the controller. The controller
// may be null, in which case the row has the id -1. The row is returned by value and is not in
// mRows yet; the caller inserts it and must pass the y that fits its position.
MidiAssignmentRow MidiAssignmentResultList::MakeRow(std::unique_ptr<IParameterController> controller,
                                                    const MidiAssignmentConfig& config, int32_t channel, int32_t cc,
                                                    int y)
{
    MidiAssignmentRow row;
    // The sliders keep this plain pointer. It stays valid when the owner is moved into the row
    // below, because moving a unique_ptr leaves the object where it is.
    IParameterController* c = controller.get();
    const int32_t id = c != nullptr ? c->GetParamId() : -1;
    const std::string idText = std::to_string(id);
    const bool edit = mStyle.controllerEditMode;
    row.minSlider = std::make_unique<MidiMinMaxSlider>("Param_" + idText + "_Min_Slider", mManager, c, cc, channel,
                                                       0, edit);
    LayoutSliderCell(*row.minSlider, 3, y);
    row.maxSlider = std::make_unique<MidiMinMaxSlider>("Param_" + idText + "_Max_Slider", mManager, c, cc, channel,
                                                       1, edit);
    LayoutSliderCell(*row.maxSlider, 4, y);
    row.channelSelector =
        std::make_unique<MidiAssignementChannel>("Channel_Selector_" + idText, mManager, cc, channel, edit);
    row.ccSelector = std::make_unique<MidiAssignementCC>("CC_Selector_" + idText, mManager, cc, channel, edit);
    LayoutSelectorCells(*row.channelSelector, *row.ccSelector, y);
    // The field's editor shows the number (as the builder readies a text box).
    row.ccSelector->UpdateAfterChildrenLoading();
    row.controller = std::move(controller);
    row.paramId = id;
    row.channel = channel;
    row.cc = cc;
    row.min = config.GetMin(cc, channel);
    row.max = config.GetMax(cc, channel);
    row.removed = false;
    row.minSlider->GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    row.maxSlider->GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    // A fresh serial for each row made, also for a rebuilt one, so a serial noted earlier no
    // longer finds a row that was replaced.
    row.serial = mNextSerial++;
    return row;
}

// A row for a parameter that is selected but has no controller yet. It has no widgets, so layout
// code has to test each pointer.
MidiAssignmentRow MidiAssignmentResultList::MakePendingRow(int32_t paramId)
{
    MidiAssignmentRow row;
    row.controller = MakeController(paramId);
    row.paramId = paramId;
    row.serial = mNextSerial++;
    return row;
}

// Rebuilds all rows from the configuration, ordered by channel and then by controller number.
// Without a manager the present rows stay.
void MidiAssignmentResultList::Refresh()
{
    if (mManager == nullptr)
        return;
    const bool edit = mStyle.controllerEditMode;
    const MidiAssignmentConfig& config = mManager->GetMidiConfig(edit);
    std::vector<MidiAssignmentRow> rows;
    const int h = GetRowHeight();
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            // In controller edit mode, entries that are not marked editable are left out as well.
            if (!config.HasCCEntry(cc, channel) || (edit && !config.IsEditable(cc, channel)))
                continue;
            // Taken before the row is added, so the third row, with two already present, starts at
            // twice the row height.
            const int y = static_cast<int>(rows.size()) * h;
            rows.push_back(MakeRow(MakeController(config.GetParamId(cc, channel)), config, channel, cc, y));
        }
    // The old rows and their widgets go; a deferred rebuild of one of them
    // has nothing left to rebuild.
    mRows = std::move(rows);
    DropPendingUpdate();
    // The selection holds row indices, which mean nothing once the rows are replaced.
    SetSelection(std::vector<int>{});
    OnRowsChanged();
    UpdateChildrenBounds();
}

// Derives each widget's position from the row's present index, which closes the gaps after a
// removal. Rows without widgets are passed over.
void MidiAssignmentResultList::PlaceRowWidgets()
{
    const int h = GetRowHeight();
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        MidiAssignmentRow& row = mRows[i];
        const int y = static_cast<int>(i) * h;
        if (row.minSlider)
            LayoutSliderCell(*row.minSlider, 3, y);
        if (row.maxSlider)
            LayoutSliderCell(*row.maxSlider, 4, y);
        // The cells follow the columns; their settings were made with the row.
        if (row.channelSelector)
            row.channelSelector->setBounds(GetColumns()[0].x, y, GetColumns()[0].width, h - 1);
        if (row.ccSelector)
        {
            row.ccSelector->setBounds(GetColumns()[1].x, y, GetColumns()[1].width, h);
            ApplyRowFont(*row.ccSelector);
        }
    }
}

void MidiAssignmentResultList::UpdateChildrenBounds()
{
    // The base class goes first, then the widgets are placed from the columns.
    ResultList::UpdateChildrenBounds();
    PlaceRowWidgets();
}

int MidiAssignmentResultList::FindRow(int32_t cc, int32_t channel) const
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].cc == cc && mRows[i].channel == channel)
            return static_cast<int>(i);
    return -1;
}

// Returns the first match. Rows whose assignment was released keep their paramId, so they are
// found here too, and that is how a moved assignment gets back to its row.
int MidiAssignmentResultList::FindRowOfParam(int32_t paramId) const
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].paramId == paramId)
            return static_cast<int>(i);
    return -1;
}

// Looks a row up by identity. Indices shift whenever a row is removed, so code that waits for a
// menu, a tick or a notification keeps the serial and asks again, with -1 meaning that the row is
// gone.
int MidiAssignmentResultList::FindRowBySerial(uint64_t serial) const
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].serial == serial)
            return static_cast<int>(i);
    return -1;
}

// Indices out of range are ignored, so the -1 of a failed search can be passed straight in.
// Callers lay the list out again afterwards.
void MidiAssignmentResultList::RemoveRowAt(int index)
{
    if (index < 0 || index >= static_cast<int>(mRows.size()))
        return;
    mRows.erase(mRows.begin() + index);
    // The selection keeps naming the same rows.
    std::vector<int> selection;
    // Example: with rows 1, 3 and 5 selected, removing row 3 leaves 1 and 4 selected.
    for (int r : GetSelection())
        if (r != index)
            selection.push_back(r > index ? r - 1 : r);
    SetSelection(selection);
}

// Drops rows still waiting for a controller. Rows marked as removed also have CC -1 but are
// spared, since a selector in them may be running or a rebuild may be due.
void MidiAssignmentResultList::RemovePendingRows()
{
    // Backwards, so a removal does not shift the rows still to be visited.
    for (int i = static_cast<int>(mRows.size()) - 1; i >= 0; --i)
        if (mRows[static_cast<std::size_t>(i)].cc == -1 && !mRows[static_cast<std::size_t>(i)].removed)
            RemoveRowAt(i);
}

// Also resets the current row and tells the listeners, which setting an empty selection alone is
// not relied on to do.
void MidiAssignmentResultList::ClearSelectionAndAnchor()
{
    SetSelection(std::vector<int>{});
    SetCurrentRow(-1);
    NotifySelectionChanged(GetSelection());
    repaint();
}

void MidiAssignmentResultList::DropPendingUpdate()
{
    mPending = {};
}

// Carries out the rebuild that AssignmentChanged put off. By the time of the tick the widget that
// caused the change has returned and can be replaced.
void MidiAssignmentResultList::ApplyPendingUpdate()
{
    if (!mPending.active || mManager == nullptr)
        return;
    PendingUpdate pending = std::move(mPending);
    // Moving leaves plain fields such as active as they were, so the slot is cleared explicitly.
    // Otherwise each tick would rebuild again with an empty controller.
    mPending = {};
    const int index = FindRowBySerial(pending.rowSerial);
    if (index < 0)
        return;  // removed or replaced meanwhile: nothing to rebuild
    // Worked out from the present index, as rows above may have gone since the update was noted.
    const int y = index * GetRowHeight();
    MidiAssignmentRow row =
        MakeRow(std::move(pending.controller), mManager->GetMidiConfig(false), pending.channel, pending.cc, y);
    // Destroys the old row with its selectors and puts the new one, with a new serial, in the same
    // position.
    mRows[static_cast<std::size_t>(index)] = std::move(row);
    if (GetSelection().empty())
        AddToSelection(index);
    OnRowsChanged();
    UpdateChildrenBounds();
}

// Timer ids other than the list's own belong to the base class.
void MidiAssignmentResultList::timerCallback(int timerID)
{
    if (timerID == kTimerPendingUpdate)
        ApplyPendingUpdate();
    else
        ResultList::timerCallback(timerID);
}

// Runs once the whole interface exists, because the assign button is another component and can be
// found by name no earlier.
void MidiAssignmentResultList::InitAfterAllGUILoaded()
{
    ResultList::InitAfterAllGUILoaded();
    if (mShared != nullptr)
    {
        mAssignButton = mShared->GetRequiredComponentAs<Button>(kAssignButtonName, GetName(),
                                                                "MidiAssignmentResultList");
        mAssignButton->AddListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
    }
    // Switched on just around the layout, so this update does not move the list while later ones
    // behave as usual.
    SetKeepScrollPosition(true);
    UpdateChildrenBounds();
    SetKeepScrollPosition(false);
    repaint();
    NotifyListChanged();
    DropPendingUpdate();
}

// When the list loses its selected state, MIDI learn ends and no parameter stays chosen. In
// controller edit mode neither is touched.
void MidiAssignmentResultList::SetSelected(bool selected)
{
    ResultList::SetSelected(selected);
    if (selected || mStyle.controllerEditMode || mManager == nullptr)
        return;
    mManager->SetMidiLearnActive(false);
    mManager->SetSelectedParameter(-1, false);
    ClearSelectionAndAnchor();
    // All rows without a controller go here, including those marked as removed, which
    // RemovePendingRows would leave.
    for (int i = static_cast<int>(mRows.size()) - 1; i >= 0; --i)
        if (mRows[static_cast<std::size_t>(i)].cc == -1)
            RemoveRowAt(i);
    UpdateChildrenBounds();
}

// Chooses between the base class's click handling, which may change the selection, and a right
// click that has to leave it alone.
void MidiAssignmentResultList::mouseUp(const juce::MouseEvent& e)
{
    // While this is set, SelectedParameterChanged does not scroll, so the list stays still under
    // the user's mouse.
    mInClick = true;
    const int row = RowAt(e.y);
    const std::vector<int>& selection = GetSelection();
    const bool keepSelection = e.mods.isRightButtonDown() && row >= 0 && row < GetNumRows() &&
                               std::find(selection.begin(), selection.end(), row) != selection.end();
    if (keepSelection)
    {
        // A right click inside a multiple selection acts on all of it.
        SmartComponent::mouseUp(e);
        HandleRowAction(kRightClick, row, e.x, e.mods);
    }
    else
    {
        ResultList::mouseUp(e);
    }
    mInClick = false;
}

// Right clicks are handled here in full and end without effect when they miss the rows; the other
// actions go to the base class.
void MidiAssignmentResultList::HandleRowAction(int action, int row, int x, juce::ModifierKeys mods)
{
    if (action == kRightClick)
    {
        if (row >= 0 && row < GetNumRows())
            OpenContextMenu(row);
        return;
    }
    ResultList::HandleRowAction(action, row, x, mods);
}

// The row is remembered by serial across the menu, since notifications may add, remove or rebuild
// rows while it is open. The reference to the row is not used after the menu has run.
void MidiAssignmentResultList::OpenContextMenu(int rowIndex)
{
    if (mManager == nullptr || rowIndex < 0 || rowIndex >= GetNumRows())
        return;
    const bool edit = mStyle.controllerEditMode;
    const MidiAssignmentRow& row = mRows[static_cast<std::size_t>(rowIndex)];
    // A row without a controller has no entry to ask, so it counts as absolute.
    const bool isRelative = row.cc != -1 && mManager->GetMidiConfig(edit).IsRelative(row.cc, row.channel);
    juce::PopupMenu menu;
    menu.addItem(kMenuAbsolute, "Absolute", true, !isRelative);
    menu.addItem(kMenuRelative, "Relative", true, isRelative);
    menu.addItem(kMenuDelete, "Delete", !edit, false);
    // Changing the parameter concerns one assignment, so it is offered for a single selected row
    // that has a controller.
    if (GetSelection().size() == 1 && row.channel != -1 && row.cc != -1)
        menu.addItem(kMenuChangeParameter, "Change Parameter", true, false);
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withMinimumWidth(200);
    // A waiting row has no slider to attach the menu to, so the mouse position serves instead.
    if (row.minSlider)
        options = options.withTargetComponent(row.minSlider.get());
    else
        options = options.withMousePosition();
    const uint64_t serial = row.serial;
    const int choice = DeclarativeUI::RunPopupMenu(menu, options);
    const int clicked = FindRowBySerial(serial);
    if (choice == kMenuAbsolute || choice == kMenuRelative)
    {
        CLog::Log("gui", kLogInfo, "Right-Click - Set Absolute/Relative");
        // The controllers are copied out first, because each call to the manager may notify the
        // list and change the rows being read.
        std::vector<std::pair<int32_t, int32_t>> targets;
        for (int r : GetSelection())
            if (r >= 0 && r < GetNumRows())
                targets.emplace_back(mRows[static_cast<std::size_t>(r)].cc, mRows[static_cast<std::size_t>(r)].channel);
        for (const auto& [cc, channel] : targets)
            mManager->SetMIDICCRelative(choice == kMenuRelative, cc, channel, edit);
    }
    else if (choice == kMenuDelete)
    {
        DeleteSelectedRows();
        if (!GetSelection().empty() && GetSelection().front() == clicked)
            ClearSelectionAndAnchor();
        UpdateChildrenBounds();
    }
    else if (choice == kMenuChangeParameter && clicked >= 0)
    {
        const int32_t chosen = ChooseParameter();
        // Searched again, as the parameter menu has been open in between.
        const int index = FindRowBySerial(serial);
        if (chosen == -1 || index < 0)
            return;
        MidiAssignmentRow& target = mRows[static_cast<std::size_t>(index)];
        // Copied before the calls below: removing another row shifts the vector, and target may
        // then refer to a different row.
        const int32_t previous = target.paramId;
        const int32_t cc = target.cc;
        const int32_t channel = target.channel;
        const int shown = FindRowOfParam(chosen);
        // The chosen parameter already has a row elsewhere. Its assignment is released and that
        // row is removed, so the parameter does not appear twice.
        if (shown >= 0 && shown != index)
        {
            mManager->SetMIDICCAssigned(chosen, -1, channel, edit, false);
            const int again = FindRowOfParam(chosen);
            RemoveRowAt(again);
        }
        else
        {
            // The row takes the new id before the manager is called. The release then finds the
            // row by controller, and the new assignment finds it by parameter and rebuilds it in
            // place.
            target.paramId = chosen;
        }
        // The previous parameter lets go of the controller before the chosen one takes it.
        mManager->SetMIDICCAssigned(previous, -1, channel, edit, false);
        mManager->SetMIDICCAssigned(chosen, cc, channel, edit, false);
        UpdateChildrenBounds();
    }
}

// Deletes what is selected at the start, whatever happens to the rows on the way. Does nothing in
// controller edit mode.
void MidiAssignmentResultList::DeleteSelectedRows()
{
    if (!mDeleteAllowed || mManager == nullptr)
        return;
    // By identity: the manager's notifications change rows while this runs.
    std::vector<int> selected = GetSelection();
    // Sorting through reverse iterators gives descending order, so the lowest rows go first.
    std::sort(selected.rbegin(), selected.rend());
    std::vector<uint64_t> serials;
    for (int r : selected)
        if (r >= 0 && r < GetNumRows())
            serials.push_back(mRows[static_cast<std::size_t>(r)].serial);
    for (uint64_t serial : serials)
    {
        int index = FindRowBySerial(serial);
        if (index < 0)
            continue;
        const MidiAssignmentRow& row = mRows[static_cast<std::size_t>(index)];
        // Every controller of the parameter goes, and the host is told.
        mManager->SetMIDICCAssigned(row.paramId, -1, row.channel, false, true);
        // Searched again because the call above may have changed the rows. If the row is already
        // gone, RemoveRowAt ignores the -1.
        index = FindRowBySerial(serial);
        RemoveRowAt(index);
    }
    ClearSelectionAndAnchor();
    UpdateChildrenBounds();
}

// Lets the user pick from the listed parameters and returns the id, or -1 when the menu is
// dismissed or there is no preset manager.
int32_t MidiAssignmentResultList::ChooseParameter()
{
    if (mPresetManager == nullptr)
        return -1;
    const std::vector<int32_t> ids = mPresetManager->GetPresetParamIds(0);
    juce::PopupMenu menu;
    std::vector<int32_t> offered;
    for (int32_t id : ids)
    {
        // A short-lived controller, made to ask for the name and whether the parameter is listed.
        const std::unique_ptr<IParameterController> controller = MakeController(id);
        if (controller == nullptr || !controller->IsListed())
            continue;
        offered.push_back(id);
        // The item id is the position in offered, counted from 1. With ids 4, 9 and 12, of which 9
        // is not listed, choice 2 gives parameter 12.
        menu.addItem(static_cast<int>(offered.size()), controller->GetNamePrefix() + controller->GetName(), true,
                     false);
    }
    const int choice = DeclarativeUI::RunPopupMenu(menu);
    if (choice <= 0 || choice > static_cast<int>(offered.size()))
        return -1;
    return offered[static_cast<std::size_t>(choice - 1)];
}

bool MidiAssignmentResultList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if ((code == 'a' || code == 'A') && key.getModifiers().isCtrlDown())
    {
        const int rows = GetNumRows();
        // Ctrl+A works as a toggle: when every row is selected already, it clears the selection.
        if (static_cast<int>(GetSelection().size()) == rows)
        {
            ClearSelectionAndAnchor();
        }
        else
        {
            std::vector<int> all;
            for (int r = 0; r < rows; ++r)
                all.push_back(r);
            SetSelection(all);
            NotifySelectionChanged(GetSelection());
        }
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // In controller edit mode the key is taken without effect. With an empty list it is
        // reported as unused, so another component may handle it.
        if (mStyle.controllerEditMode)
            return true;
        if (GetNumRows() == 0)
            return false;
        DeleteSelectedRows();
        return true;
    }
    // Clears the selection but goes on to the base class, which decides whether the key counts as
    // used.
    if (code == juce::KeyPress::escapeKey)
    {
        SetSelection(std::vector<int>{});
        NotifySelectionChanged(GetSelection());
        repaint();
    }
    return ResultList::keyPressed(key);
}

// ------------------------------------------------------------ the manager's notifications

void MidiAssignmentResultList::SelectedParameterChanged(int32_t paramId, bool fallback)
{
    // The fallback flag says which configuration changed, and a list follows the one it shows.
    if (fallback != mStyle.controllerEditMode)
        return;
    // The selection is kept as serials, since dropping the waiting rows below shifts the indices.
    const std::vector<uint64_t> before = [&] {
        std::vector<uint64_t> serials;
        for (int r : GetSelection())
            if (r >= 0 && r < GetNumRows())
                serials.push_back(mRows[static_cast<std::size_t>(r)].serial);
        return serials;
    }();
    ClearSelectionAndAnchor();
    RemovePendingRows();
    if (paramId != -1)
    {
        // A multiple selection is restored around the new parameter, while a single selected row
        // is simply replaced by it. The parameter's own rows are skipped here, as its first row is
        // added below.
        if (before.size() >= 2)
            for (uint64_t serial : before)
            {
                const int r = FindRowBySerial(serial);
                if (r >= 0 && mRows[static_cast<std::size_t>(r)].paramId != paramId)
                    AddToSelection(r);
            }
        const int shown = FindRowOfParam(paramId);
        if (shown >= 0)
        {
            AddToSelection(shown);
            if (!mInClick)
                ScrollToRow(shown);
        }
        else
        {
            // The parameter has no row yet, so one is added at the end without a controller, to be
            // filled when an assignment arrives.
            mRows.push_back(MakePendingRow(paramId));
            AddToSelection(GetNumRows() - 1);
        }
    }
    OnRowsChanged();
    UpdateChildrenBounds();
}

// A paramId of -1 reports that the given controller was released; other values report a new
// assignment. A move arrives as a release followed by an assignment, and the row survives in
// between.
void MidiAssignmentResultList::AssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float, float,
                                                 bool fallback)
{
    if (fallback != mStyle.controllerEditMode || mManager == nullptr)
        return;
    if (paramId == -1)
    {
        const int index = FindRow(cc, channel);
        if (index >= 0)
        {
            RemoveFromSelection(index);
            MidiAssignmentRow& row = mRows[static_cast<std::size_t>(index)];
            // The row loses its controller but keeps its paramId, by which the assignment that
            // follows finds it again.
            row.channel = -1;
            row.cc = -1;
            row.minSlider.reset();
            row.maxSlider.reset();
            // True when one of this row's selectors started the change and is still on the call
            // stack, so destroying it now would pull the object from under its own method.
            const bool origin = row.channelSelector && row.ccSelector &&
                                (row.channelSelector->IsUpdating() || row.ccSelector->IsUpdating());
            if (origin)
            {
                // The selector that asked is still running: it stays.
                row.channelSelector->SetCC(-1);
                row.ccSelector->SetCC(-1);
            }
            else
            {
                row.channelSelector.reset();
                row.ccSelector.reset();
            }
            row.removed = true;
        }
        OnRowsChanged();
        UpdateChildrenBounds();
        return;
    }
    // The row may be known by its parameter, by its controller or by both, and the upper one wins.
    // With the parameter in row 5 and the controller in row 2, row 2 is taken.
    int index = FindRowOfParam(paramId);
    const int byController = FindRow(cc, channel);
    if (index < 0 || (byController >= 0 && byController < index))
        index = byController;
    std::unique_ptr<IParameterController> controller = MakeController(paramId);
    if (index < 0)
    {
        // The row count before the insertion gives the place right below the last row.
        const int y = GetNumRows() * GetRowHeight();
        mRows.push_back(MakeRow(std::move(controller), mManager->GetMidiConfig(false), channel, cc, y));
        const int added = GetNumRows() - 1;
        AddToSelection(added);
        OnRowsChanged();
        UpdateChildrenBounds();
        ScrollToRow(added);
        return;
    }
    // The row's own selector may be the caller: it is rebuilt on the next
    // tick, named by its identity.
    mPending.active = true;
    // The serial is stored because the index may no longer fit when the timer fires.
    mPending.rowSerial = mRows[static_cast<std::size_t>(index)].serial;
    mPending.controller = std::move(controller);
    mPending.channel = channel;
    mPending.cc = cc;
    mPending.y = index * GetRowHeight();
    UpdateChildrenBounds();
}

// Brings a row up to date after a range change. Controllers without a row in this list are
// ignored.
void MidiAssignmentResultList::MinMaxChanged(int32_t cc, int32_t channel, float min, float max, bool fallback)
{
    if (fallback != mStyle.controllerEditMode)
        return;
    const int index = FindRow(cc, channel);
    if (index < 0)
        return;
    MidiAssignmentRow& row = mRows[static_cast<std::size_t>(index)];
    row.min = min;
    row.max = max;
    // A slider within 0.01 of the new value is left alone, so the one being dragged is not set
    // again by its own change.
    if (row.minSlider && std::fabs(row.minSlider->GetValue() - min) > 0.01f)
        row.minSlider->RefreshFromModel();
    if (row.maxSlider && std::fabs(row.maxSlider->GetValue() - max) > 0.01f)
        row.maxSlider->RefreshFromModel();
    OnRowsChanged();
}

// The rows of a controller edit mode list come from this configuration, so they are all rebuilt.
// An ordinary list has nothing to update.
void MidiAssignmentResultList::FallbackConfigChanged()
{
    if (mStyle.controllerEditMode)
        Refresh();
}

// ------------------------------------------------------------ other listeners

void MidiAssignmentResultList::onSmartComponentClicked(SmartComponent* component)
{
    if (component == nullptr || component != mAssignButton || mManager == nullptr)
        return;
    // Blocks until the menu closes. The chosen parameter then comes back through
    // SelectedParameterChanged, which selects its row or adds a waiting one.
    const int32_t chosen = ChooseParameter();
    if (chosen != -1)
        mManager->SetSelectedParameter(chosen, mStyle.controllerEditMode);
    // Tested again, because the button may have been deleted while the menu was open.
    if (mAssignButton != nullptr)
    {
        // The button is told by hand that the mouse has left it, as the menu may have kept the
        // real event from arriving.
        SimulatedMouseParams p;
        p.eventComponent = mAssignButton;
        mAssignButton->mouseExit(::Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p));
    }
}

// Forgets the button when it goes first, so neither a later click nor the destructor uses a
// dangling pointer.
void MidiAssignmentResultList::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != nullptr && component == mAssignButton)
        mAssignButton = nullptr;
}

void MidiAssignmentResultList::OnCurrentPresetChanged()
{
    // The hovered row belongs to the state before the preset change, so it is reset before the
    // list is laid out and painted again.
    SetHoveredRow(-1);
    SetKeepScrollPosition(true);
    UpdateChildrenBounds();
    SetKeepScrollPosition(false);
    repaint();
    NotifyListChanged();
}

// ------------------------------------------------------------ header

MidiAssignmentResultListHeader::MidiAssignmentResultListHeader(const std::string& name,
                                                               const ResultList::Attributes& attributes)
    : ResultListHeader(name, attributes)
{
    // Built from the same table as the list's columns, but with the titles and the header's own
    // justification.
    std::vector<Column>& columns = GetColumns();
    columns.clear();
    for (const ColumnSpec& spec : kColumns)
    {
        Column c;
        c.title = spec.title;
        c.widthRatio = spec.width;
        c.justification = spec.headerJustification;
        columns.push_back(c);
    }
}

SmartComponent* MidiAssignmentResultListHeader::Create(const DeclarativeUI::ElementRequest& r)
{
    // Reads its attributes with the same function as the list, so equal settings give header and
    // rows matching geometry.
    return new MidiAssignmentResultListHeader(
        r.title, ResultList::GetResultListAttributes(r.node, r.title, r.builder.GetShared()));
}

}  // namespace Korvane::JuceKorvaneLib
