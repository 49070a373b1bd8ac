/*
 * Keeps one child fader per step and note slot in step with the note's parameters, and lets a
 * highlighted group of faders be dragged as one. Changes from the model come in by parameter id,
 * are turned into positions of the layout's name list, and end in UpdateFader for the faders
 * concerned. Mouse actions come back from the faders through the listener callbacks: a click sets
 * the highlight and emits the note, and press, drag and release are replayed on the other
 * highlighted faders. The faders exist only once UpdateAfterChildrenLoading has run; until then
 * the lookups find nothing.
 */
#include "jucekorvanelib/widgets/steps/VelocityRollWithFloatParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kVelocityRollSource = "jucekorvanelib/src/widgets/VelocityRollWithFloatParams";
constexpr unsigned kPitchRows = 128;
}

VelocityRollWithFloatParams::VelocityRollWithFloatParams(const std::string& name,
                                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                                         const DeclarativeUI::ParamList& list, unsigned steps,
                                                         int slots, bool edit)
    : RezirRoll(name, generator, list, kPitchRows, steps, edit), ISmartComponentListener(name + "_Listener"),
      mLayout(static_cast<int>(steps), slots)
{
    for (std::size_t i = 0; i < 9 && i < GetOrderedIds().size(); ++i)
        if (GetOrderedId(i) == -1)
            throw CException("Velocity Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
                             "PositionPointerInStep, Pitch_Sx, Length_Sx, and Velocity_Sx",
                             kVelocityRollSource, __LINE__);
    // Positions of nine roles in the ordered ids, with -1 for the roles this widget doesn't hand
    // to the base. With 64 steps of six slots the last two set are 1219 for the track length and
    // 1220 for on/off.
    mRolePositions = {0, 1, 2, -1, -1, -1, static_cast<int>(mLayout.trackLength), -1,
                      static_cast<int>(mLayout.onOff)};
    mAttr.maxStepsPerColumn = slots;
    std::fill(mParam1.begin(), mParam1.end(), 1.0f);
    std::fill(mParam2.begin(), mParam2.end(), 0.8f);
    const auto& ids = GetOrderedIds();
    // One parameter may be bound to several positions, so each id keeps a list of them, in rising
    // order. Unbound positions (-1) are left out, which is why UpdateViewFromModel only meets
    // bound ones.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != -1)
            mPositionsOfId[ids[i]].push_back(i);
    RegisterSignal<void(int, int)>("CurentNoteChanged", &mNoteChanged);
    // A pair other than (-1, -1) adds to the highlights and doesn't clear the earlier ones, so
    // several calls in a row build up a group.
    RegisterSlot<void(int, int)>("SetEditedNote", std::function<void(int, int)>([this](int step, int slot) {
        if (step == -1 && slot == -1)
            ClearFaderHighlights();
        else
            HighlightFader(step, slot);
    }));
}

// The fader pointers are dereferenced here, so the faders must still be alive. Entries are null
// when loading stopped at a missing slider, hence the test.
VelocityRollWithFloatParams::~VelocityRollWithFloatParams()
{
    for (ISlider* f : mFaders)
        if (f != nullptr)
            f->RemoveListener(this);
}

// Negative counts become 0. The unique_ptr frees the roll if ReadAttributes throws; after
// release() the caller holds the pointer.
VelocityRollWithFloatParams* VelocityRollWithFloatParams::Create(const XmlNode* node, const std::string& name,
                                                                 DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& n = shared.mNumericConstants;
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    const int steps = std::max(0, GetAttributeValue<int>("steps-count", node, style, 64, n, INT32_MAX));
    const int slots = std::max(0, GetAttributeValue<int>("max-steps-per-column", node, style, 6, n, INT32_MAX));
    const bool edit = GetBoolAttribute("edit", node, style, false, n);
    // The names must be in the list before the constructor passes it to the base. The constructor
    // builds its layout from the same two counts, which keeps positions and names in the same
    // order.
    list.expectedNames = FloatStepLayout(steps, slots).Names();
    std::unique_ptr<VelocityRollWithFloatParams> roll(new VelocityRollWithFloatParams(
        name, shared.mControllerGenerator, list, static_cast<unsigned>(steps), slots, edit));
    roll->ReadAttributes(node, style, shared);
    // Set again after ReadAttributes, so that the column limit equals the slot count the layout
    // was built with.
    roll->mAttr.maxStepsPerColumn = slots;
    return roll.release();
}

// Gives nullptr for a position that has no parameter bound, so callers working from a step and
// slot must test the result.
DeclarativeUI::IParameterController* VelocityRollWithFloatParams::At(std::size_t position)
{
    const int id = GetOrderedId(position);
    return id == -1 ? nullptr : GetParameterController(id);
}

void VelocityRollWithFloatParams::UpdateAfterChildrenLoading()
{
    RezirRoll::UpdateAfterChildrenLoading();
    // The slot index of the step after the last is the number of faders: 64 * 6 = 384. Filling
    // with null first keeps the destructor's loop valid if a slider is missing below.
    mFaders.assign(mLayout.Slot(mLayout.steps, 0), nullptr);
    for (int i = 0; i < mLayout.steps; ++i)
        for (int j = 0; j < mLayout.slots; ++j) {
            // For a roll named "velo", step 3 and slot 2 look for "velo_Slider_S3_I2". The cast
            // gives null both for a child that isn't there and for one that is no slider, and
            // either one throws.
            auto* fader = dynamic_cast<ISlider*>(
                GetChild(GetName() + "_Slider_S" + std::to_string(i) + "_I" + std::to_string(j), true));
            if (fader == nullptr)
                throw CException("Missing sliders", kVelocityRollSource, __LINE__);
            mFaders[mLayout.Slot(i, j)] = fader;
        }
    for (ISlider* f : mFaders)
        f->AddListener(this);
    for (std::size_t i = 0; i < mFaders.size(); ++i)
        UpdateFader(static_cast<int>(i));
}

void VelocityRollWithFloatParams::UpdateChildrenBounds()
{
    // The base goes first, so that the widths UpdateFader takes from the note lengths are the last
    // ones set.
    RezirRoll::UpdateChildrenBounds();
    for (std::size_t i = 0; i < mFaders.size(); ++i)
        UpdateFader(static_cast<int>(i));
}

// The slot range is tested apart from the index because an overlarge slot would land in the next
// step: with six slots, (0, 6) would give the fader of (1, 0).
ISlider* VelocityRollWithFloatParams::GetFader(int step, int slot) const
{
    const std::size_t i = mLayout.Slot(step, slot);
    return step >= 0 && slot >= 0 && slot < mLayout.slots && i < mFaders.size() ? mFaders[i] : nullptr;
}

void VelocityRollWithFloatParams::UpdateFader(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mFaders.size() || mFaders[static_cast<std::size_t>(index)] == nullptr)
        return;
    ISlider* fader = mFaders[static_cast<std::size_t>(index)];
    // An index counts the slots of step 0 first, then those of step 1: with six slots, index 32 is
    // step 5, slot 2. The max keeps the division defined for zero slots.
    const int step = index / std::max(mLayout.slots, 1);
    const int slot = index % std::max(mLayout.slots, 1);
    DeclarativeUI::IParameterController* pitch = At(mLayout.Pitch(step, slot));
    DeclarativeUI::IParameterController* on = At(mLayout.StepState(step));
    // A note shows only if its pitch index is a real pitch, 0 to 127, and its step is on. Index
    // 128 stands for an empty slot.
    const bool shown = pitch != nullptr && IntegerValueOf(*pitch, static_cast<int>(mRows)) <= 127 && on != nullptr &&
                       on->GetValue() != 0.0f;
    if (!shown) {
        fader->setVisible(false);
        return;
    }
    fader->setVisible(true);
    DeclarativeUI::IParameterController* velocity = At(mLayout.Velocity(step, slot));
    fader->SetAttribute("fader-color", AttributeValue(GetNoteColour(velocity != nullptr ? velocity->GetValue() : 0.0f)));
    DeclarativeUI::IParameterController* length = At(mLayout.Length(step, slot));
    const float stepW = StepWidth();
    // A length index n means n + 1 half steps: index 2 on steps 10 pixels wide gives 1.5 steps, or
    // 15 pixels. Without a length parameter n is 1, one whole step. The height is left as it was.
    const int n = length != nullptr ? IntegerValueOf(*length, 127) : 1;
    fader->setSize(static_cast<int>(static_cast<float>(n + 1) * 0.5f * stepW), fader->getHeight());
}

void VelocityRollWithFloatParams::HighlightFader(int step, int slot)
{
    ISlider* fader = GetFader(step, slot);
    if (fader == nullptr)
        return;
    fader->SetAttribute("fader-border-color", AttributeValue(mAttr.editedNote));
    fader->SetAttribute("fader-border-thickness", AttributeValue(2.0f));
    fader->toFront(false);
    // Kept once per note: ForwardToHighlighted walks this list, and a doubled entry would send the
    // same fader each mouse event twice.
    if (std::find(mHighlighted.begin(), mHighlighted.end(), std::make_pair(step, slot)) == mHighlighted.end())
        mHighlighted.emplace_back(step, slot);
}

void VelocityRollWithFloatParams::ClearFaderHighlights()
{
    for (const auto& [step, slot] : mHighlighted)
        if (ISlider* f = GetFader(step, slot)) {
            f->SetAttribute("fader-border-thickness", AttributeValue(0.0f));
            f->repaint();
        }
    mHighlighted.clear();
}

// Ids that no position uses are ignored. The first three positions go to the base, the rest are
// handled here.
void VelocityRollWithFloatParams::UpdateViewFromModel(int paramId)
{
    const auto found = mPositionsOfId.find(paramId);
    if (found == mPositionsOfId.end())
        return;
    // The base takes the id and not the position, so one call is enough for a parameter bound to
    // more than one of the first three positions.
    bool baseDone = false;
    for (std::size_t pos : found->second) {
        if (pos <= 2) {
            if (!baseDone)
                RezirRoll::UpdateViewFromModel(paramId);
            baseDone = true;
            continue;
        }
        DeclarativeUI::IParameterController* c = At(pos);
        // On/off and track length lie behind the step states (1219 and 1220 against 1155 for 64
        // steps of six), so they must be tested before the ">=" branch, which would catch them
        // too.
        if (pos == mLayout.onOff) {
            mOnOff = c->GetValue() >= 0.5f;
        } else if (pos == mLayout.trackLength) {
            if (!c->IsData()) {
                // Index 0 means one step, so 63 gives 64; the same length goes to every row. The
                // test on mSteps keeps the unsigned subtraction from wrapping at zero.
                const float length =
                    static_cast<float>(IntegerValueOf(*c, static_cast<int>(mSteps > 0 ? mSteps - 1 : 0)) + 1);
                std::fill(mTrackLength.begin(), mTrackLength.end(), length);
            }
        } else if (pos >= mLayout.stepState) {
            UpdateFader(static_cast<int>(pos - mLayout.stepState) * mLayout.slots);
        } else {
            // Pitch, length and velocity are three blocks of equal size in a row, so the remainder
            // is the fader index whichever block changed. With 384 per block, position 776 gives
            // (776 - 3) % 384 = 5: step 0, slot 5.
            const std::size_t block = static_cast<std::size_t>(mLayout.steps) * static_cast<std::size_t>(mLayout.slots);
            UpdateFader(static_cast<int>((pos - mLayout.pitch) % block));
        }
    }
    repaint();
}

void VelocityRollWithFloatParams::WriteModelToParameters()
{
    WriteTrackLengths();
}

juce::Colour VelocityRollWithFloatParams::GetNoteColour(float param2) const
{
    // Velocity 0 keeps 40 % of the saturation, 0.5 keeps 70 % and 1 keeps all of it; values
    // outside 0 to 1 are clamped.
    return mAttr.steps.withMultipliedSaturation(0.4f + 0.6f * std::clamp(param2, 0.0f, 1.0f));
}

// Compares pointers, and gives -1 for a component that is not one of the faders. The result splits
// into step and slot as in UpdateFader.
int VelocityRollWithFloatParams::FaderIndex(const DeclarativeUI::SmartComponent* component) const
{
    const auto it = std::find(mFaders.begin(), mFaders.end(), component);
    return it == mFaders.end() ? -1 : static_cast<int>(it - mFaders.begin());
}

void VelocityRollWithFloatParams::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (mForwarding)
        return;
    const int index = FaderIndex(component);
    if (index < 0 || mLayout.slots <= 0)
        return;
    const std::pair<int, int> note{index / mLayout.slots, index % mLayout.slots};
    // A click on a fader that is already highlighted changes nothing, so a group stays together
    // when one of its faders is pressed to drag it.
    if (std::find(mHighlighted.begin(), mHighlighted.end(), note) != mHighlighted.end())
        return;
    // Receivers of the signal may call SetEditedNote and change the highlights. Clearing after
    // both emissions leaves just the clicked note highlighted, whatever they did.
    mForwarding = true;
    mNoteChanged(-1, -1);
    mNoteChanged(note.first, note.second);
    ClearFaderHighlights();
    HighlightFader(note.first, note.second);
    mForwarding = false;
}

// On press, each other highlighted fader gets a start point at the centre of its own value; drag
// and release then add the source's offset to that point. The flag stops the replayed events from
// being forwarded again, and keeps a click from changing mHighlighted while the loop walks it.
void VelocityRollWithFloatParams::ForwardToHighlighted(DeclarativeUI::SmartComponent* source, const juce::MouseEvent& e,
                                                       Forward kind)
{
    if (mForwarding || FaderIndex(source) < 0)
        return;
    mForwarding = true;
    if (kind == Forward::Down)
        mStartPoints.clear();
    // Each axis of the offset is rounded, not truncated: a pointer 9.6
    // pixels off moves the other faders by 10.
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    std::size_t k = 0;
    for (const auto& [step, slot] : mHighlighted) {
        ISlider* fader = GetFader(step, slot);
        if (fader == nullptr || fader == source)
            continue;
        if (kind == Forward::Down) {
            const int id = fader->GetParamIdFromIdx(0);
            mStartPoints.push_back(fader->GetValueRect(fader->GetSliderValue(id), 2.0f).getCentre());
        }
        // Start points are matched to faders by order alone, so the highlights must stay the same
        // from press to release. Faders beyond the stored points get no event.
        if (k >= mStartPoints.size())
            break;
        const juce::Point<float> start = mStartPoints[k++];
        const juce::Point<float> at = kind == Forward::Down ? start : start + juce::Point<float>(std::round(offset.x), std::round(offset.y));
        // The start point is passed as the mouse-down position too, so the receiving fader sees
        // the same drag distance as the source, rounded, in its own coordinates.
        const juce::MouseEvent event(e.source, at, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, fader,
                                     fader, e.eventTime, start, e.mouseDownTime, e.getNumberOfClicks(),
                                     kind != Forward::Down);
        if (kind == Forward::Down)
            fader->mouseDown(event);
        else if (kind == Forward::Drag)
            fader->mouseDrag(event);
        else
            fader->mouseUp(event);
    }
    mForwarding = false;
}

void VelocityRollWithFloatParams::onSmartComponentMouseDown(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    ForwardToHighlighted(c, e, Forward::Down);
}

void VelocityRollWithFloatParams::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    ForwardToHighlighted(c, e, Forward::Drag);
}

void VelocityRollWithFloatParams::onSmartComponentMouseUp(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    ForwardToHighlighted(c, e, Forward::Up);
}

}  // namespace Korvane::JuceKorvaneLib
