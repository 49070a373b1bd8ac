/*
 * Runs a row of step sliders as one control, with a draggable marker behind the last active step.
 * The sliders are children found by name once loading is done; the line listens to their mouse
 * events and passes presses, drags and releases on to other steps, so that one gesture can paint
 * across steps or, with shift, move them together. mDispatching is set around most of these
 * forwarded events, because they come back to the same listener methods. The length comes from one
 * of two parameters, and each change of it ends in LayOut, which shows or hides the steps and
 * places the marker.
 */
#include "plugincommon/synth/controller/gui/PolyrhythmicSequencerLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ADrawable.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "plugincommon/synth/controller/gui/OscViewNames.h"

namespace Korvane::PluginCommon {

namespace {

using JuceKorvaneLib::SoftBar;
using JuceKorvaneLib::XmlNode;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SmartComponent;
using JuceKorvaneLib::DeclarativeUI::SShared;

constexpr const char* kLineSource = "PolyrhythmicSequencerLine";

// The slot names are converted to strings once, on the first call, and shared by all lines.
ParamList LineNames(const ParamList& list)
{
    static const std::vector<std::string> names(OscViewNames::kSequencerLineParams.begin(),
                                                OscViewNames::kSequencerLineParams.end());
    return list.WithParamNames(names);
}

// A copy of the event for another step, at `at` in that step's coordinates,
// pressed at `downAt`.
juce::MouseEvent EventFor(SoftBar& step, const juce::MouseEvent& e, juce::Point<float> at, juce::Point<float> downAt)
{
    // The original modifiers are kept, so the other step sees the same keys and buttons as the one
    // under the pointer. Both points have to be in the coordinates of `step`, since it is also the
    // event's component.
    JuceKorvaneLib::SimulatedMouseParams p;
    p.x = at.x;
    p.y = at.y;
    p.mouseDownX = downAt.x;
    p.mouseDownY = downAt.y;
    p.eventComponent = &step;
    p.modifiers = e.mods.getRawFlags();
    return JuceKorvaneLib::MakeSimulatedMouseEvent(p);
}

}  // namespace

// ------------------------------------------------------------------ end marker

void PolyrhythmicSequencerLine::SeqBar::mouseEnter(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
    SmartComponent::mouseEnter(e);
}

void PolyrhythmicSequencerLine::SeqBar::PaintContent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(GetCurrentDrawable().GetBackground().GetColour());
    juce::Path path;
    // The grip at the top takes 6% of the height: for 200 pixels it is 12 high, a rectangle of 9
    // with a triangle of 3 pointing down.
    const float handle = 0.06f * h;
    const float top = 0.75f * handle;
    if (mBarHandle) {
        path.addRectangle(0.0f, 0.0f, w, top);
        path.addTriangle(0.0f, top, w, top, w / 2.0f, handle);
    }
    // The stem is a fifth of the width but at least a pixel, so it stays visible on a narrow
    // marker. It joins the grip in one path with one fill, so a translucent colour does not build
    // up where they overlap.
    const float b = std::max(0.2f * w, 1.0f);
    path.addRectangle((w - b) / 2.0f, 0.0f, b, h);
    g.fillPath(path);
}

// ------------------------------------------------------------------ line

PolyrhythmicSequencerLine::PolyrhythmicSequencerLine(
    const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
    const ParamList& list, int64_t maxSteps)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, LineNames(list)),
      ISmartComponentListener(name + "_Listener"), mMaxSteps(maxSteps)
{
    // The value index of a length parameter is used directly as an index into mSteps, so its count
    // of values has to equal the number of steps. A length without a parameter is not checked.
    for (std::size_t role : {kMasterLength, kSecondLength}) {
        const int id = GetOrderedId(role);
        if (id != -1 && GetParamNbValues(id) != mMaxSteps)
            throw CException("PolyrhythmicSequencerLine : Incorrect range for step param, must be equal to nb max steps",
                             kLineSource, 33);
    }
    // The count is tested first, so the scale slot is looked up only when the list has one.
    // Without a scale, the right button gets its own drag handling in the mouse methods.
    mHasScale = GetOrderedIds().size() >= 4 && GetOrderedId(kScale) != -1;
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    RegisterSlot<void(int)>("DisableSeq", [this](int disable) { SetDisabled(disable > 0); });
}

PolyrhythmicSequencerLine::~PolyrhythmicSequencerLine()
{
    for (SoftBar* step : mSteps)
        step->RemoveListener(this);
    // The line stops listening before the marker is destroyed; otherwise the marker's deletion
    // could be reported to onSmartComponentDeleted, which gives up the pointer being reset here.
    if (mEndMarker) {
        mEndMarker->RemoveListener(this);
        removeChildComponent(mEndMarker.get());
        mEndMarker.reset();
    }
}

PolyrhythmicSequencerLine* PolyrhythmicSequencerLine::Create(const XmlNode* node, const std::string& name,
                                                             SShared& shared)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    // max-steps is required. The new line is returned as a raw pointer and belongs to the caller.
    const int32_t maxSteps = JuceKorvaneLib::GetRequiredAttributeValue<int32_t>(
        "max-steps", node, shared.GetStyle(node), shared.mNumericConstants, name, INT32_MAX);
    return new PolyrhythmicSequencerLine(name, shared.mControllerGenerator, list, maxSteps);
}

void PolyrhythmicSequencerLine::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    // Colour and grip are only stored here and reach the marker when UpdateAfterChildrenLoading
    // creates it, so the attributes have to be read before that.
    if (const JuceKorvaneLib::XmlAttribute* a = JuceKorvaneLib::FindAttribute("bar-color", node, style))
        mBarColour = JuceKorvaneLib::AColour::GetColourFromAttribute(a, shared);
    mBarHandle = JuceKorvaneLib::GetBoolAttribute("bar-handle", node, style, false, shared.mNumericConstants);
}

void PolyrhythmicSequencerLine::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The method can run again: old steps are unsubscribed and the list is rebuilt, so no step is
    // listened to twice.
    for (SoftBar* step : mSteps)
        step->RemoveListener(this);
    mSteps.clear();
    // Steps are numbered from 1 in their names and from 0 in mSteps, so a line called Seq with 16
    // steps needs children from Seq_Step1 to Seq_Step16. The pointers in mSteps are not owned by
    // the line.
    for (int64_t k = 1; k <= mMaxSteps; ++k) {
        const std::string name = GetName() + "_Step" + std::to_string(k);
        auto* step = dynamic_cast<SoftBar*>(GetChild(name, true));
        if (step == nullptr)
            throw CException("Sequencer : component " + name + "is missing or is not a slider.", kLineSource, 233);
        mSteps.push_back(step);
        step->mUnboundedDrag = false;
        step->AddListener(this);
    }
    // Kept parallel to mSteps; the group drag uses the same index for both.
    mHandleCentres.assign(mSteps.size(), {});
    if (mEndMarker) {
        mEndMarker->RemoveListener(this);
        removeChildComponent(mEndMarker.get());
    }
    mEndMarker = std::make_unique<SeqBar>(GetName() + "_Bar");
    mEndMarker->mBarHandle = mBarHandle;
    mEndMarker->SetBackgroundColour(mBarColour);
    addAndMakeVisible(mEndMarker.get());
    // Puts the marker above the steps without taking the keyboard focus.
    mEndMarker->toFront(false);
    mEndMarker->AddListener(this);
    mEndMarker->AttachToParentRenderContext();
    // With a switch parameter, its update reads both the switch and the length it selects; without
    // one the master length applies.
    const int useSecond = GetOrderedId(kUseSecond);
    if (useSecond != -1)
        UpdateViewFromModel(useSecond);
    else
        ReadLength(GetOrderedId(kMasterLength));
}

void PolyrhythmicSequencerLine::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // A layout can come before the children are loaded, when there is neither a marker nor a step
    // to place.
    if (mEndMarker && !mSteps.empty())
        LayOut();
}

void PolyrhythmicSequencerLine::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    const int master = GetOrderedId(kMasterLength);
    const int second = GetOrderedId(kSecondLength);
    if (paramId == GetOrderedId(kUseSecond)) {
        // The switch decides which length counts, and without a second length the master stays in
        // use. A change of the length not in use is ignored below, because it is read afresh when
        // the switch turns.
        mUseSecond = GetParameterController(paramId)->GetValue() >= 0.5f;
        ReadLength(mUseSecond && second != -1 ? second : master);
    } else if ((paramId == master && !mUseSecond) || (paramId == second && mUseSecond)) {
        ReadLength(paramId);
    }
}

void PolyrhythmicSequencerLine::ReadLength(int paramId)
{
    // The index is one less than the count of active steps: 7 means eight. Without a parameter the
    // last index stays, but the layout still runs.
    if (paramId != -1)
        mLengthIndex = static_cast<uint64_t>(GetParameterController(paramId)->GetValueIndex());
    LayOut();
}

void PolyrhythmicSequencerLine::SetDisabled(bool disabled)
{
    mDisabled = disabled;
    LayOut();
}

void PolyrhythmicSequencerLine::Reset()
{
    for (SoftBar* step : mSteps) {
        // A step without a parameter is left as it is. Steps beyond the current length are reset
        // as well.
        const int id = step->GetParamIdFromIdx(0);
        if (id != -1)
            step->SetNormalizedValue(step->GetParamDefaultValue(id));
    }
}

void PolyrhythmicSequencerLine::LayOut()
{
    for (std::size_t i = 0; i < mSteps.size(); ++i) {
        // Inclusive, because mLengthIndex is the last active step itself.
        const bool shown = i <= mLengthIndex && !mDisabled;
        shown ? mSteps[i]->Show() : mSteps[i]->Hide();
        mSteps[i]->setEnabled(shown);
    }
    if (!mEndMarker)
        return;
    if (mDisabled || mLengthIndex >= mSteps.size()) {
        mEndMarker->Hide();
        repaint();
        return;
    }
    SoftBar& last = *mSteps[mLengthIndex];
    const int r = getLocalPoint(&last, juce::Point<int>(last.getWidth(), 0)).x;
    // a is the gap between the last active step and the next one, or the line's right edge when no
    // step follows. Both positions are converted to the line's coordinates, since a step need not
    // be a direct child.
    const int a = mLengthIndex + 1 < mSteps.size()
                      ? getLocalPoint(mSteps[mLengthIndex + 1], juce::Point<int>(0, 0)).x - r
                      : getWidth() - r;
    // The marker is at least 10 pixels wide so it can be grabbed even where the steps nearly
    // touch; it then overlaps its neighbours.
    const int m = std::max(a, 10);
    const float c = std::max(1.0f, 4.0f * mEndMarker->GetScaleFactor());
    // Limits the marker's centre so that the stem stays inside the line. With a width of 400, a
    // scale of 1 and m = 10, the limit is 397. A gap from 100 to 104 puts the centre at 102 and x
    // at 97; after a last step ending at 400 the limit applies and x is 392.
    const int fromRight = static_cast<int>(std::trunc((static_cast<float>(m) - c) / 2.0f + c)) + getWidth() - m;
    const int x = std::min(fromRight, r + a / 2) - m / 2;
    mEndMarker->setBounds(x, 0, m, getHeight());
    mEndMarker->Show();
    repaint();
}

bool PolyrhythmicSequencerLine::IsStep(const SmartComponent* component) const
{
    return std::find(mSteps.begin(), mSteps.end(), component) != mSteps.end();
}

SoftBar* PolyrhythmicSequencerLine::StepAt(juce::Point<int> p) const
{
    // Hidden steps are passed over, so painting cannot reach beyond the active length.
    for (SoftBar* step : mSteps)
        if (step->isVisible() && getLocalArea(step, step->getLocalBounds()).contains(p))
            return step;
    return nullptr;
}

juce::Point<int> PolyrhythmicSequencerLine::HandleCentre(SoftBar& step) const
{
    const int id = step.GetParamIdFromIdx(0);
    // The result is in the step's own coordinates, as EventFor expects. A reversed step has its
    // value mirrored first, so 0.2 is looked up as 0.8.
    float value = id != -1 ? step.GetParameterController(id)->GetValue() : 0.0f;
    if (step.mReverse)
        value = 1.0f - value;
    return step.GetValueRect(value, 2.0f).getCentre().roundToInt();
}

void PolyrhythmicSequencerLine::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& e)
{
    // Leaves out presses the line sent itself, the marker, and shift presses, whose group gesture
    // begins with the first drag.
    if (mDispatching || e.mods.isShiftDown() || component == mEndMarker.get() || !IsStep(component))
        return;
    mCurrentStep = StepAt(e.getEventRelativeTo(this).getPosition());
    if (!mHasScale && e.mods.isPopupMenu())
        e.source.enableUnboundedMouseMovement(true);
}

void PolyrhythmicSequencerLine::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    // Only drags that come straight from the listened component count; those of components nested
    // in it are ignored.
    if (mDispatching || e.eventComponent != component)
        return;
    // A right drag without a scale stays with the pressed step and neither paints nor moves the
    // group.
    if (e.mods.isPopupMenu() && !mHasScale) {
        if (component == mCurrentStep)
            mCurrentStep->mWasDragged = true;
        return;
    }
    if (component == mEndMarker.get()) {
        const float x = e.getEventRelativeTo(this).position.x;
        // Looks for the step whose right edge is closest to the pointer. Hidden steps take part,
        // so pulling the marker to the right can lengthen the sequence; on a tie the earlier step
        // wins.
        std::size_t nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < mSteps.size(); ++i) {
            const float right = static_cast<float>(getLocalArea(mSteps[i], mSteps[i]->getLocalBounds()).getRight());
            if (std::fabs(right - x) < best) {
                best = std::fabs(right - x);
                nearest = i;
            }
        }
        // Writes only when the nearest step changes, to the length now in use. mLengthIndex is not
        // touched here: it follows through ReadLength when the parameter update arrives.
        if (!mSteps.empty() && nearest != mLengthIndex && mMaxSteps > 0) {
            const int length = GetOrderedId(mUseSecond ? kSecondLength : kMasterLength);
            if (length != -1)
                SetParamValue(length, static_cast<float>(nearest) / static_cast<float>(mMaxSteps), true);
        }
        return;
    }
    auto* dragged = dynamic_cast<SoftBar*>(component);
    if (dragged == nullptr || !IsStep(component))
        return;
    if (e.mods.isShiftDown()) {
        if (!mGroupGesture) {
            // The first shifted drag records where each handle stands. These centres stay fixed
            // for the gesture, since every later drag is measured from them.
            for (std::size_t i = 0; i < mSteps.size(); ++i) {
                mHandleCentres[i] = HandleCentre(*mSteps[i]).toFloat();
                mSteps[i]->mDisableDrag = false;
            }
            mDispatching = true;
            for (std::size_t i = 0; i < mSteps.size(); ++i) {
                if (mSteps[i] == dragged)
                    continue;
                // Each other step is pressed on its own handle, so the press itself does not move
                // it to the pointer's height. mDriven remembers whom to release on mouse up.
                mSteps[i]->mouseDown(EventFor(*mSteps[i], e, mHandleCentres[i], mHandleCentres[i]));
                mDriven.insert(mSteps[i]);
            }
            mDispatching = false;
            mGroupGesture = true;
        }
        // The whole distance since the press, not since the last event, so rounding does not add
        // up. From 50 to 38.4 gives -12, and a handle recorded at 80 is dragged to 68. The dragged
        // step handles the event itself.
        const float dy = std::round(e.position.y - e.mouseDownPosition.y);
        mDispatching = true;
        for (std::size_t i = 0; i < mSteps.size(); ++i)
            if (mSteps[i] != dragged)
                mSteps[i]->mouseDrag(
                    EventFor(*mSteps[i], e, mHandleCentres[i].translated(0.0f, dy), mHandleCentres[i]));
        mDispatching = false;
        return;
    }
    // Painting across the steps: the step under the pointer takes the drag.
    mGroupGesture = false;
    // Only the pointer's x counts; at half height the search still finds a step when the pointer
    // has moved above or below the row.
    const juce::Point<int> at(e.getEventRelativeTo(this).getPosition().x, getHeight() / 2);
    SoftBar* under = StepAt(at);
    mDispatching = true;
    // In a gap between steps `under` is null and the current step keeps the drag. Otherwise the
    // old step is released before its drag is disabled: if it is the pressed one, JUCE goes on
    // sending it drags, and it must not follow them any more.
    if (under != nullptr && under != mCurrentStep) {
        if (mCurrentStep != nullptr) {
            mCurrentStep->mouseUp(e.getEventRelativeTo(mCurrentStep));
            mCurrentStep->mouseExit(e.getEventRelativeTo(mCurrentStep));
            mCurrentStep->mDisableDrag = true;
        }
        under->mWasDragged = false;
        under->mDisableDrag = false;
        under->mouseEnter(e.getEventRelativeTo(under));
        under->mouseDown(e.getEventRelativeTo(under));
        mCurrentStep = under;
    }
    // The pressed step reads the drag itself.
    if (mCurrentStep != nullptr && mCurrentStep != component)
        mCurrentStep->mouseDrag(e.getEventRelativeTo(mCurrentStep));
    mDispatching = false;
}

void PolyrhythmicSequencerLine::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& e)
{
    if (mDispatching)
        return;
    mGroupGesture = false;
    auto* released = dynamic_cast<SoftBar*>(component);
    // Matches the unbounded movement begun on mouse down: the pointer is put back on the step's
    // value, wherever the drag has carried it.
    if (released != nullptr && IsStep(component) && !mHasScale && e.mods.isPopupMenu()) {
        const int id = released->GetParamIdFromIdx(0);
        const float value = id != -1 ? released->GetParameterController(id)->GetValue() : 0.0f;
        // Scales the 8 pixels with the step's growth since its initial height: a step grown from
        // 100 to 150 gets 12. Without an initial height the ratio is 1.
        const float initial = released->mInitialHeight > 0 ? static_cast<float>(released->mInitialHeight)
                                                           : static_cast<float>(released->getHeight());
        const float thickness = 8.0f * static_cast<float>(released->getHeight()) / initial;
        const juce::Point<int> centre = released->GetValueRect(value, thickness).getCentre().roundToInt();
        SmartComponent::RestoreMousePosition(e, released->localPointToGlobal(centre));
    }
    // Painting may have disabled the drag on several steps, so the flags are set back on all of
    // them and not just on the released one.
    for (SoftBar* step : mSteps) {
        step->mDisableDrag = false;
        step->mWasDragged = true;
    }
    // The guard matters here: a release that came back into this method would clear mDriven while
    // the loop is still walking it.
    mDispatching = true;
    for (SoftBar* step : mDriven)
        step->mouseUp(e.getEventRelativeTo(step));
    mDriven.clear();
    mDispatching = false;
    // The step first pressed has had its own release, so only one that took over during painting
    // is sent another.
    if (mCurrentStep != nullptr && mCurrentStep != component)
        mCurrentStep->mouseUp(e.getEventRelativeTo(mCurrentStep));
    mCurrentStep = nullptr;
}

void PolyrhythmicSequencerLine::onSmartComponentDeleted(SmartComponent* component)
{
    // The marker is already being deleted elsewhere, so ownership is dropped without a second
    // delete.
    if (mEndMarker && component == mEndMarker.get())
        (void)mEndMarker.release();
}

}  // namespace Korvane::PluginCommon
