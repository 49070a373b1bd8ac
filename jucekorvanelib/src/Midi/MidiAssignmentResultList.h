#pragma once
// The list in which the user sees and edits the MIDI-learn assignments: one
// row per assigned controller with its channel (a menu of 16 channels), its
// CC number (a number field), the parameter's name and the two ends of the
// range it covers (two small sliders); a context menu switches rows between
// absolute and relative, deletes them or gives them another parameter. The
// list also shows the parameter that MIDI learn is aimed at, as a row
// without channel and CC ("-").
//
// It shows the current configuration, or, in controller-edit mode, the
// editable entries of the controller (fallback) configuration, where rows can
// be neither deleted nor moved to another channel or CC. Every change goes
// through the manager; the rows follow the manager's notifications. A row
// whose own selector may be the origin of a change is rebuilt a timer tick
// later; that deferred rebuild names its row by identity, so a row that was
// removed or replaced meanwhile is never touched.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/Midi/IMidiAssignmentManager.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"
#include "jucekorvanelib/widgets/lists/ResultListHeader.h"
#include "jucekorvanelib/widgets/sliders/UncontrolledSlider.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

class Button;
namespace DeclarativeUI {
struct ElementRequest;
}

// The look of the rows' sliders and the list's mode, read from the element.
struct MidiAssignmentRowStyle
{
    int sliderMargin = 0;
    juce::Colour sliderEmptyColour;
    juce::Colour sliderFillColour;
    juce::Colour sliderBorderColour;
    float sliderBorderThickness = 0.0f;
    juce::Colour sliderTextColour;
    float sliderBackgroundTransparency = 0.0f;
    bool controllerEditMode = false;

    // The first seven attributes are required (CException when missing).
    static MidiAssignmentRowStyle Read(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
};

// What the channel selector and the CC field of a row share.
class MidiAssignementWidgetBase
{
public:
    MidiAssignementWidgetBase(IMidiAssignmentManager* manager, int32_t cc, int32_t channel, bool editMode)
        : mManager(manager), mCC(cc), mChannel(channel), mEditMode(editMode)
    {
    }
    virtual ~MidiAssignementWidgetBase() = default;

    int32_t GetCC() const { return mCC; }
    int32_t GetChannel() const { return mChannel; }
    void SetCC(int32_t cc) { mCC = cc; }
    // Set while the selector itself changes the assignment.
    bool IsUpdating() const { return mUpdating; }

protected:
    // Moves the row's assignment to (cc, channel), taking the controller
    // over from the parameter that held it (looked up as `lookupEditMode`
    // says) and keeping the row's range. The host is told of the new
    // assignment, and of the removals before it with `notifyEveryStep`.
    void MoveAssignmentTo(int32_t cc, int32_t channel, bool lookupEditMode, bool notifyEveryStep);

    IMidiAssignmentManager* mManager;
    int32_t mCC;
    int32_t mChannel;
    bool mUpdating = false;
    bool mEditMode;
};

// The channel cell: a release opens a menu of the channels "1" to "16".
class MidiAssignementChannel : public DeclarativeUI::SmartComponent, public MidiAssignementWidgetBase
{
public:
    MidiAssignementChannel(const std::string& name, IMidiAssignmentManager* manager, int32_t cc, int32_t channel,
                           bool editMode);
    void mouseUp(const juce::MouseEvent& e) override;
    // Moves the row's assignment to `newChannel` (0-based), taking the CC
    // away from a parameter it drives there first; the range goes along.
    void OnChannelChosen(int32_t newChannel);
};

// The CC cell: a field of at most three digits; Return or a loss of focus
// reads it (clamped to 0..127) and moves the assignment there.
class MidiAssignementCC : public TextBox, public MidiAssignementWidgetBase
{
public:
    MidiAssignementCC(const std::string& name, IMidiAssignmentManager* manager, int32_t cc, int32_t channel,
                      bool editMode);
    ~MidiAssignementCC() override;
    void OnCCChosen(int32_t newCC);

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void ReadTypedNumber();
    std::string mShownText;
};

// The minimum (kind 0) or maximum (kind 1) of a row's range: dragged in
// steps of 1/127, shown as the parameter's value at that end.
class MidiMinMaxSlider : public IUncontrolledSlider
{
public:
    MidiMinMaxSlider(const std::string& name, IMidiAssignmentManager* manager,
                     DeclarativeUI::IParameterController* controller, int32_t cc, int32_t channel, int kind,
                     bool editMode);
    float GetValue() override { return mCurrent; }
    void SetValue(float value) override;
    // Reads the value again from the manager.
    void RefreshFromModel();
    std::string GetValueText() const;

private:
    std::pair<float, float> CurrentRange() const;
    void UpdateText();

    IMidiAssignmentManager* mManager;
    DeclarativeUI::IParameterController* mController;
    int32_t mCC;
    int32_t mChannel;
    int mKind;
    bool mEditMode;
    float mCurrent = 0.0f;
};

// One row of the list: a full row with its widgets, or a pending row (the
// learn target without assignment: channel and CC -1, no widgets).
struct MidiAssignmentRow
{
    std::unique_ptr<DeclarativeUI::IParameterController> controller;
    int32_t paramId = -1;
    int32_t channel = -1;
    int32_t cc = -1;
    float min = -1.0f;
    float max = -1.0f;
    bool removed = false;
    std::unique_ptr<MidiMinMaxSlider> minSlider;
    std::unique_ptr<MidiMinMaxSlider> maxSlider;
    std::unique_ptr<MidiAssignementChannel> channelSelector;
    std::unique_ptr<MidiAssignementCC> ccSelector;
    // The row's identity: never reused within a list.
    uint64_t serial = 0;

    MidiAssignmentRow() = default;
    MidiAssignmentRow(MidiAssignmentRow&&) = default;
    MidiAssignmentRow& operator=(MidiAssignmentRow&&) = default;
    ~MidiAssignmentRow();

    // Throws CException for a column other than 0..4.
    std::string GetCellText(int column) const;
};

class MidiAssignmentResultList : public ResultList,
                                 public SRows<MidiAssignmentRow>,
                                 public DeclarativeUI::IViewControlled,
                                 public MidiConfigManager::IListener,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public IPresetManager::IListener
{
public:
    static constexpr const char* kAssignButtonName = "Midi Assign From List";
    static constexpr int kTimerPendingUpdate = 2;
    static constexpr int kPendingUpdateMs = 50;
    // Context menu item ids.
    enum : int
    {
        kMenuAbsolute = 1,
        kMenuRelative = 2,
        kMenuDelete = 3,
        kMenuChangeParameter = 4,
    };

    MidiAssignmentResultList(const std::string& name, const Attributes& attributes, IPresetManager* presetManager,
                             IMidiAssignmentManager* manager, DeclarativeUI::IParameterControllerGenerator* generator,
                             const MidiAssignmentRowStyle& style, DeclarativeUI::SShared* shared = nullptr);
    ~MidiAssignmentResultList() override;

    // "midiassignmentresultlist"
    static DeclarativeUI::SmartComponent* Create(const DeclarativeUI::ElementRequest& request);

    // Reads the shown configuration into new rows.
    void Refresh();
    // Deselected (normal mode only), after the base's handling: the
    // selection cleared, MIDI learn ended and the pending rows dropped.
    void SetSelected(bool selected) override;
    // Every selected row's parameter loses its controllers; nothing in
    // controller-edit mode.
    void DeleteSelectedRows();
    // A menu of the preset's parameters; -1 when dismissed.
    int32_t ChooseParameter();
    void OpenContextMenu(int row);

    using ResultList::GetNumRows;
    const std::vector<MidiAssignmentRow>& GetRows() const { return mRows; }
    const MidiAssignmentRowStyle& GetStyle() const { return mStyle; }
    bool IsDeleteAllowed() const { return mDeleteAllowed; }
    bool HasPendingUpdate() const { return mPending.active; }

    // ---- SmartComponent and ResultList ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void HandleRowAction(int action, int row, int x, juce::ModifierKeys mods) override;
    void timerCallback(int timerID) override;

    // ---- ISRows ----
    void OnRowsChanged() override { repaint(); }

    // ---- IViewControlled ----
    void UpdateViewFromModel(int) override {}

    // ---- MidiConfigManager::IListener ----
    void ConfigChanged() override { Refresh(); }
    void SelectedParameterChanged(int32_t paramId, bool fallback) override;
    void AssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max, bool fallback) override;
    void MinMaxChanged(int32_t cc, int32_t channel, float min, float max, bool fallback) override;
    void FallbackConfigChanged() override;

    // ---- ISmartComponentListener ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // ---- IPresetManager::IListener ----
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override;

private:
    struct PendingUpdate
    {
        bool active = false;
        uint64_t rowSerial = 0;
        std::unique_ptr<DeclarativeUI::IParameterController> controller;
        int32_t channel = -1;
        int32_t cc = -1;
        int y = 0;
    };

    MidiAssignmentRow MakeRow(std::unique_ptr<DeclarativeUI::IParameterController> controller,
                              const MidiAssignmentConfig& config, int32_t channel, int32_t cc, int y);
    MidiAssignmentRow MakePendingRow(int32_t paramId);
    std::unique_ptr<DeclarativeUI::IParameterController> MakeController(int32_t paramId);
    void LayoutSliderCell(MidiMinMaxSlider& slider, int column, int y);
    void LayoutSelectorCells(MidiAssignementChannel& selector, MidiAssignementCC& field, int y);
    void ApplyRowFont(MidiAssignementCC& field);
    void PlaceRowWidgets();
    int FindRow(int32_t cc, int32_t channel) const;
    int FindRowOfParam(int32_t paramId) const;
    int FindRowBySerial(uint64_t serial) const;
    void RemoveRowAt(int index);
    void RemovePendingRows();
    void ClearSelectionAndAnchor();
    void ApplyPendingUpdate();
    void DropPendingUpdate();

    IPresetManager* mPresetManager;
    IMidiAssignmentManager* mManager;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    DeclarativeUI::SShared* mShared;
    Button* mAssignButton = nullptr;
    MidiAssignmentRowStyle mStyle;
    bool mDeleteAllowed;
    PendingUpdate mPending;
    bool mInClick = false;
    uint64_t mNextSerial = 1;
};

// The header of the assignment list: "Ch", "CC", "Control", "Min", "Max".
class MidiAssignmentResultListHeader : public ResultListHeader
{
public:
    MidiAssignmentResultListHeader(const std::string& name, const ResultList::Attributes& attributes);
    // "midiassignmentresultlistheader"
    static DeclarativeUI::SmartComponent* Create(const DeclarativeUI::ElementRequest& request);
};

}  // namespace Korvane::JuceKorvaneLib
