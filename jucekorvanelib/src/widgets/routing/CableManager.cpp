/*
 * Lets the user connect discrete parameters to sources by dragging cables between jacks or through
 * a right-click menu. The parameter values are the record of the connections: gestures write a
 * value index with WriteIndex, and UpdateCable reads it back to show, place or hide the rope of
 * that input. UpdateAfterChildrenLoading has to bind the jacks before any of this works. During a
 * drag a separate rope follows the mouse, with its state in mDragMode, mDragIndex and mDragged
 * until the button is released. A timer advances the rope physics.
 */
#include "jucekorvanelib/widgets/routing/CableManager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"

namespace Korvane::JuceKorvaneLib {

namespace {
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

constexpr const char* kCableManagerSource = "jucekorvanelib/src/widgets/CableManager";

// Reads the node without consulting a style and throws when the attribute is absent. Text that has
// no leading number counts as 0.
int RequiredOwnInt(const XmlNode* node, const char* name)
{
    const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, name);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kCableManagerSource, __LINE__);
    return std::atoi(DeclarativeUI::AttributeText(a).c_str());
}

// Leaves out untouched when the attribute is absent, so the default in CablePhysics stays in
// force. Text that doesn't start with a number, or a number outside the range of double, throws.
void ReadOwnDouble(const XmlNode* node, const char* name, double& out)
{
    const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, name);
    if (a == nullptr)
        return;
    const std::string text = DeclarativeUI::AttributeText(a);
    char* end = nullptr;
    // strtod sets errno on failure but doesn't clear it on success, so an old ERANGE would reject
    // a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE)
        throw CException(std::string("Cable Manager - Attribute (") + name + ") is not a number: " + text, kCableManagerSource,
                         __LINE__);
    out = v;
}
}  // namespace

CableManager* CableManager::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    const int nbInputs = RequiredOwnInt(node, "nb-inputs");
    const int nbOutputs = RequiredOwnInt(node, "nb-outputs");
    const int noneIndex = RequiredOwnInt(node, "none-index");
    CablePhysics physics;
    ReadOwnDouble(node, "gravity", physics.gravity);
    ReadOwnDouble(node, "spring_damping", physics.springDamping);
    ReadOwnDouble(node, "air_damping", physics.airDamping);
    ReadOwnDouble(node, "spring_strength", physics.springStrength);
    ReadOwnDouble(node, "delta_time", physics.deltaTime);
    ReadOwnDouble(node, "mass", physics.mass);
    if (const XmlAttribute* finger = DeclarativeUI::OwnAttribute(node, "finger_active"))
        physics.fingerActive = GetXmlBoolAttribute(finger, name);
    ReadOwnDouble(node, "finger_strength", physics.fingerStrength);
    ReadOwnDouble(node, "finger_size", physics.fingerSize);
    ReadOwnDouble(node, "cable_tension", physics.cableTension);

    const std::vector<int32_t> ids = params.List();
    auto manager = std::make_unique<CableManager>(name, shared.mControllerGenerator,
                                                  std::vector<int>(ids.begin(), ids.end()), nbInputs, nbOutputs,
                                                  noneIndex, physics, shared.mUndoSystem);
    // One pass for each kind keeps the document order within that kind. This order gives a submenu
    // the index that the SetInputSubMenuEnabled and SetOutputSubMenuEnabled slots take; a child
    // without title or display-order is skipped and uses up no index.
    for (const char* kind : {"input-submenu", "output-submenu"}) {
        for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
            if (DeclarativeUI::NodeNameOf(child) != kind)
                continue;
            const XmlAttribute* title = FindAttribute("title", child, style);
            const XmlAttribute* order = FindAttribute("display-order", child, style);
            if (title == nullptr || order == nullptr)
                continue;
            if (std::string(kind) == "input-submenu")
                manager->AddInputSubMenu(DeclarativeUI::AttributeText(title), DeclarativeUI::AttributeText(order));
            else
                manager->AddOutputSubMenu(DeclarativeUI::AttributeText(title), DeclarativeUI::AttributeText(order));
        }
    }
    return manager.release();
}

// The current rope, like those made later for the inputs, gets a pointer to mPhysics, so the
// finger position that Animate stores there is shared by all of them.
CableManager::CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& paramIds, int nbInputs, int nbOutputs, int noneIndex,
                           const CablePhysics& physics, IUndoSystem* undo)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      IViewControlled(generator, paramIds, this),
      mNbInputs(nbInputs),
      mNbOutputs(nbOutputs),
      mNoneIndex(noneIndex),
      mDragIndex(noneIndex),
      mPhysics(physics),
      mCurrentCable("Current Cable", 0, 0, 0, 0, &mPhysics),
      mUndo(undo)
{
    // Input i, its parameter and its rope share one index in mParamIds, mInputs and mCables, so
    // the counts have to agree. A negative count turns into a huge size_t and fails here too.
    if (static_cast<std::size_t>(nbInputs) != paramIds.size())
        throw CException("Cable Manager - The number of cable inputs does not match the number of parameters",
                         kCableManagerSource, __LINE__);
    mParamIds = paramIds;
    for (int id : mParamIds)
        GetNbDiscreteValues(id);
    addChildComponent(mCurrentCable.GetCable());
    mCurrentCable.GetCable().SetPressed(true);

    // The item number runs on through all submenus of the list, while the submenu slots below take
    // the position of a submenu. Numbers past the end change nothing.
    RegisterSlot<void(int, int)>("SetInputMenuItemEnabled",
                                 [this](int item, int on) { SetItemEnabled(mInputSubMenus, item, on != 0); });
    RegisterSlot<void(int, int)>("SetInputSubMenuEnabled", [this](int index, int on) {
        if (index >= 0 && static_cast<std::size_t>(index) < mInputSubMenus.size())
            mInputSubMenus[static_cast<std::size_t>(index)].mEnabled = on != 0;
    });
    RegisterSlot<void(int, int)>("SetOutputMenuItemEnabled",
                                 [this](int item, int on) { SetItemEnabled(mOutputSubMenus, item, on != 0); });
    RegisterSlot<void(int, int)>("SetOutputSubMenuEnabled", [this](int index, int on) {
        if (index >= 0 && static_cast<std::size_t>(index) < mOutputSubMenus.size())
            mOutputSubMenus[static_cast<std::size_t>(index)].mEnabled = on != 0;
    });
}

CableManager::~CableManager()
{
    // The timer stops before the listeners are removed. The null tests are needed because the
    // tables keep empty entries for values without a jack.
    stopTimer();
    for (CableInput* jack : mInputs)
        if (jack != nullptr)
            jack->RemoveListener(this);
    for (CableOutput* jack : mOutputs)
        if (jack != nullptr)
            jack->RemoveListener(this);
}

// Finds an item by its running number. With submenus of 3 and 2 items, item 4 isn't in the first,
// becomes 4 - 3 = 1 and selects the second entry of the second submenu.
void CableManager::SetItemEnabled(std::vector<SubMenu>& list, int item, bool enabled)
{
    if (item < 0)
        return;
    int i = item;
    for (SubMenu& menu : list) {
        if (static_cast<std::size_t>(i) < menu.mItems.size()) {
            menu.mItems[static_cast<std::size_t>(i)].second = enabled;
            return;
        }
        i -= static_cast<int>(menu.mItems.size());
    }
}

void CableManager::AddInputSubMenu(const std::string& title, const std::string& displayOrder)
{
    AddSubMenu(mInputSubMenus, title, displayOrder, true);
}

void CableManager::AddOutputSubMenu(const std::string& title, const std::string& displayOrder)
{
    AddSubMenu(mOutputSubMenus, title, displayOrder, false);
}

// Parses a list of indexes such as "2_0_1" and keeps its order as the menu order. Items of an
// input submenu are positions in mParamIds, items of an output submenu are value indexes of the
// first parameter, whose value count stands for all parameters.
void CableManager::AddSubMenu(std::vector<SubMenu>& list, const std::string& title, const std::string& order,
                              bool input)
{
    const std::string where = input ? "Korvane::JuceKorvaneLib::CableManager::AddInputSubMenu"
                                    : "Korvane::JuceKorvaneLib::CableManager::AddOutputSubMenu";
    const int n = mParamIds.empty() ? 0 : GetNbDiscreteValues(mParamIds[0]);
    const int p = static_cast<int>(mParamIds.size());
    const std::string prefix = "display-order " + order + " attribute on component " + GetComponentName();
    std::vector<std::string> pieces;
    juce::StringArray tokens;
    // Empty tokens are dropped, so "0__2_" gives the two items 0 and 2.
    tokens.addTokens(juce::String(order), "_", "");
    for (const juce::String& t : tokens)
        if (t.isNotEmpty())
            pieces.push_back(t.toStdString());
    if (static_cast<int>(pieces.size()) > (input ? n : p))
        throw CException(prefix + " not well formed (idxVstX_idxVstY_...)", where, __LINE__);
    SubMenu menu{title, {}, true};
    for (std::size_t position = 0; position < pieces.size(); ++position) {
        const std::string& piece = pieces[position];
        char* end = nullptr;
        const long index = std::strtol(piece.c_str(), &end, 10);
        // strtol leaves end at the start when it finds no digits, which tells bad text from a real
        // 0.
        if (end == piece.c_str())
            throw CException(prefix + " not well formed (idxVstX_idxVstY_...)", where, __LINE__);
        if (index >= (input ? p : n))
            throw CException(prefix + " out of order for indexParam " + std::to_string(index), where, __LINE__);
        if (!input && static_cast<int>(position) >= n)
            throw CException(prefix + " out of order for indexDisplay " + std::to_string(position), where, __LINE__);
        menu.mItems.emplace_back(static_cast<int>(index), true);
    }
    // The submenu is added only after all its pieces have passed, so a throw leaves the list as it
    // was.
    list.push_back(std::move(menu));
}

// Binds the jacks, which must already exist as children named after the manager, for example "X In
// 1" and "X Out 1" for a manager named X. Numbering starts at 1, and a missing jack or an unknown
// parameter or target throws.
void CableManager::UpdateAfterChildrenLoading()
{
    startTimer(kTimerMs);
    mInputs.assign(static_cast<std::size_t>(std::max(0, mNbInputs)), nullptr);
    mCables.clear();
    mCables.resize(mInputs.size());
    // A value without a jack in the description keeps an empty entry: the
    // table covers every value a parameter can hold.
    const int values = mParamIds.empty() ? 0 : GetNbDiscreteValues(mParamIds[0]);
    mOutputs.assign(static_cast<std::size_t>(std::max({0, mNbOutputs, values})), nullptr);
    const std::string name = GetComponentName();
    for (int i = 1; i <= mNbInputs; ++i) {
        const std::string childName = name + " In " + std::to_string(i);
        auto* jack = dynamic_cast<CableInput*>(GetChild(childName, true));
        if (jack == nullptr)
            throw CException("Cable Manager - Cable input not found: " + childName, kCableManagerSource, __LINE__);
        // The slot follows the jack's parameter, not its number: with parameter ids {12, 10}, a
        // jack "In 1" that carries id 10 goes to index 1.
        const auto it = std::find(mParamIds.begin(), mParamIds.end(), jack->GetParamId());
        if (it == mParamIds.end())
            throw CException("Cable Manager - Param id for cable input: " + childName +
                                 " not found in the cable manager param list",
                             kCableManagerSource, __LINE__);
        const auto k = static_cast<std::size_t>(it - mParamIds.begin());
        mInputs[k] = jack;
        jack->AddListener(this);
        // Both ends start at the same point and the rope stays hidden; UpdateCable later gives it
        // its real ends and decides whether it shows.
        auto rope = std::make_unique<CableRope>("Cable Input " + std::to_string(i), jack->getX(), jack->getY(),
                                                jack->getX(), jack->getY(), &mPhysics);
        rope->GetCable().setVisible(false);
        addChildComponent(rope->GetCable());
        mCables[k] = std::move(rope);
    }
    mCurrentCable.GetCable().setVisible(false);
    const std::vector<std::string> valueNames =
        mParamIds.empty() ? std::vector<std::string>{} : GetParamItemList(mParamIds[0]);
    for (int i = 1; i <= mNbOutputs; ++i) {
        const std::string childName = name + " Out " + std::to_string(i);
        auto* jack = dynamic_cast<CableOutput*>(GetChild(childName, true));
        if (jack == nullptr)
            throw CException("Cable Manager - Cable output not found: " + childName, kCableManagerSource, __LINE__);
        // An output sits at the position of its target among the first parameter's value names. An
        // index in mOutputs is therefore also the value index that a connected input holds.
        const auto it = std::find(valueNames.begin(), valueNames.end(), jack->GetTarget());
        if (it == valueNames.end())
            throw CException("Cable Manager - Target : " + jack->GetTarget() + ", for cable ouput: " + childName +
                                 " not found in the cable manager out target list",
                             kCableManagerSource, __LINE__);
        mOutputs[static_cast<std::size_t>(it - valueNames.begin())] = jack;
        jack->AddListener(this);
    }
    // The bounds update comes last because it calls UpdateCable, which needs the filled tables to
    // show the connections already held by the parameters.
    SetHoverAll(true, true, false);
    UpdateChildrenBounds();
}

// Until the jacks are bound the tables are empty and only the base class does its layout. After
// that the width of the first input jack sets the thickness of all cables, and each rope is placed
// anew since the jacks may have moved.
void CableManager::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (mInputs.empty() || mInputs[0] == nullptr)
        return;
    const int thickness = mInputs[0]->getWidth();
    for (auto& rope : mCables)
        if (rope)
            rope->GetCable().SetComponentWidth(thickness);
    mCurrentCable.GetCable().SetComponentWidth(thickness);
    for (int i = 0; i < static_cast<int>(mInputs.size()); ++i)
        UpdateCable(i);
}

// Returns null both for an index out of range and for a value that has no jack, so callers have to
// test the result.
CableOutput* CableManager::GetOutputJack(int valueIndex) const
{
    if (valueIndex < 0 || static_cast<std::size_t>(valueIndex) >= mOutputs.size())
        return nullptr;
    return mOutputs[static_cast<std::size_t>(valueIndex)];
}

CableInput* CableManager::GetInputJack(int inputIndex) const
{
    if (inputIndex < 0 || static_cast<std::size_t>(inputIndex) >= mInputs.size())
        return nullptr;
    return mInputs[static_cast<std::size_t>(inputIndex)];
}

CableRope* CableManager::GetRope(int inputIndex) const
{
    if (inputIndex < 0 || static_cast<std::size_t>(inputIndex) >= mCables.size())
        return nullptr;
    return mCables[static_cast<std::size_t>(inputIndex)].get();
}

CableStyle* CableManager::GetCable(int inputIndex) const
{
    CableRope* rope = GetRope(inputIndex);
    return rope != nullptr ? &rope->GetCable() : nullptr;
}

// The index must be valid for mParamIds, as it isn't checked here. A missing controller or an
// empty value list reads as index 0.
int CableManager::CurrentIndex(int inputIndex)
{
    DeclarativeUI::IParameterController* c = GetParameterController(mParamIds[static_cast<std::size_t>(inputIndex)]);
    if (c == nullptr)
        return 0;
    const int n = c->GetNbValues();
    if (n < 1)
        return 0;
    // With 5 values, 0.5 gives 2.5 and so index 2. A value of 1.0 gives 5, which the clamp brings
    // back to 4.
    return std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
}

// Spreads the indexes evenly over 0 to 1 so that CurrentIndex reads the same index back: index 3
// of 5 is written as 0.75, and 0.75 * 5 = 3.75 gives 3 again. A single value would divide by zero
// and yields 0.
float CableManager::ValueOfIndex(int index)
{
    const int n = mParamIds.empty() ? 0 : GetNbDiscreteValues(mParamIds[0]);
    return n - 1 != 0 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
}

// Drags, menu choices and deselection all change a connection through this method. It doesn't
// touch the rope; UpdateViewFromModel does that for the parameter concerned.
void CableManager::WriteIndex(int inputIndex, int valueIndex)
{
    SetParamValue(mParamIds[static_cast<std::size_t>(inputIndex)], ValueOfIndex(valueIndex), true);
}

// Gives the centre in the manager's coordinates, in which the ropes are drawn, also for a jack
// nested in another child.
juce::Point<int> CableManager::CentreOf(const juce::Component& jack) const
{
    return getLocalPoint(&jack, juce::Point<int>(jack.getWidth() / 2, jack.getHeight() / 2));
}

void CableManager::UpdateCable(int i)
{
    CableRope* rope = GetRope(i);
    CableInput* input = GetInputJack(i);
    if (rope == nullptr || input == nullptr)
        return;
    const int c = CurrentIndex(i);
    // Indexes up to and including mNoneIndex mean no connection. With a none index of 0, value 0
    // hides the rope and value 3 looks for output 3; if that has no jack, the rope is hidden
    // although the parameter keeps its value.
    CableOutput* output = c > mNoneIndex ? GetOutputJack(c) : nullptr;
    if (output != nullptr && input->isVisible() && output->isVisible()) {
        rope->SetColour(output->GetCableColour());
        rope->SetEndpoints(CentreOf(*input), CentreOf(*output));
        rope->UpdateIfMoved();
        rope->GetCable().setVisible(true);
    } else {
        rope->GetCable().setVisible(false);
    }
}

void CableManager::UpdateViewFromModel(int paramId)
{
    if (mCables.empty() || paramId == -1)
        return;
    // The loop runs on after a match, so a parameter listed more than once has all its ropes
    // updated.
    for (int i = 0; i < static_cast<int>(mParamIds.size()); ++i)
        if (mParamIds[static_cast<std::size_t>(i)] == paramId)
            UpdateCable(i);
}

void CableManager::Animate(int32_t now, juce::Point<int> finger, bool buttonDown)
{
    // The finger follows the mouse while no button is down. With a button held it moves only
    // during a drag with fingerActive off; otherwise it stays where it was.
    if (!buttonDown || (!mPhysics.fingerActive && mDragMode != kNoDrag)) {
        mPhysics.fingerX = finger.x;
        mPhysics.fingerY = finger.y;
    }
    mCurrentCable.GetCable().SetPressed(buttonDown);
    mCurrentCable.Simulate(now);
    mCurrentCable.UpdateIfMoved();
    for (auto& rope : mCables) {
        // Ropes that are hidden, or whose parents are, skip the simulation and cost nothing.
        if (rope && rope->GetCable().isVisible() && rope->GetCable().isShowing()) {
            rope->Simulate(now);
            rope->UpdateIfMoved();
        }
    }
}

void CableManager::timerCallback()
{
    // The rope clock in whole milliseconds (the action clock, which tests drive).
    const auto now = static_cast<int32_t>(DeclarativeUI::ActionClock::NowNs() / 1000000);
    const juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    // With a null source component getLocalPoint takes the point as screen coordinates.
    const juce::Point<int> finger = getLocalPoint(nullptr, mouse.getScreenPosition()).roundToInt();
    Animate(now, finger, juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

int CableManager::InputIndexOf(const SmartComponent* jack) const
{
    for (std::size_t i = 0; i < mInputs.size(); ++i)
        if (mInputs[i] == jack && jack != nullptr)
            return static_cast<int>(i);
    return -1;
}

// The null test matters because mOutputs has empty entries: without it a null jack would match the
// first of them.
int CableManager::OutputIndexOf(const SmartComponent* jack) const
{
    for (std::size_t i = 0; i < mOutputs.size(); ++i)
        if (mOutputs[i] == jack && jack != nullptr)
            return static_cast<int>(i);
    return -1;
}

// The hover state marks the jacks on which the running drag can be dropped; mouse up clears it on
// both sides.
void CableManager::SetHoverAll(bool inputs, bool outputs, bool on)
{
    if (inputs)
        for (CableInput* jack : mInputs)
            if (jack != nullptr) {
                jack->SetHoverState(on);
                jack->repaint();
            }
    if (outputs)
        for (CableOutput* jack : mOutputs)
            if (jack != nullptr) {
                jack->SetHoverState(on);
                jack->repaint();
            }
}

// The first drag event on a jack picks the mode and sets up the current cable. Later events find
// the mode set and only pull the free end to the mouse. The right button is left to the menu.
void CableManager::onSmartComponentMouseDrag(SmartComponent* jack, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || jack == nullptr)
        return;
    const juce::Point<int> m = getLocalPoint(jack, e.getPosition());
    Fire<void(int)>("ComponentDraggedY", m.y);
    if (mDragMode == kNoDrag) {
        const int k = InputIndexOf(jack);
        const int o = OutputIndexOf(jack);
        if (k >= 0) {
            // The old value has to be read before the none index is written further down, because
            // mouse up gives it to the input on which the cable is dropped.
            mDragIndex = CurrentIndex(k);
            CableOutput* from = GetOutputJack(mDragIndex);
            mCurrentCable.SetColour(from != nullptr ? from->GetCableColour() : juce::Colours::grey);
            if (mDragIndex > mNoneIndex) {
                mDragMode = kFromConnectedInput;
                // A connection to a value without a jack is carried from the input.
                const juce::Point<int> start = from != nullptr ? CentreOf(*from) : CentreOf(*jack);
                mCurrentCable.Init(start.x, start.y, m.x, m.y);
                // A cable pulled out of a connected input keeps its output end, so inputs are the
                // possible targets. From a free input it is the outputs.
                SetHoverAll(true, false, true);
            } else {
                mDragMode = kFromFreeInput;
                const juce::Point<int> start = CentreOf(*jack);
                mCurrentCable.Init(start.x, start.y, m.x, m.y);
                SetHoverAll(false, true, true);
            }
            // Opened before the input is disconnected, so that this write and the one on mouse up
            // form a single undo step. A transaction opened elsewhere is left alone, and the flag
            // records that this manager has to end its own. A drag from an output writes once at
            // most and opens none.
            if (!mUndoTransactionOpen && mUndo != nullptr && !mUndo->IsInTransaction()) {
                mUndo->BeginTransaction("", false);
                mUndoTransactionOpen = true;
            }
            mCurrentCable.UpdateIfMoved();
            mDragged = jack;
            WriteIndex(k, mNoneIndex);
            mCurrentCable.GetCable().setVisible(true);
        } else if (o >= 0) {
            mDragMode = kFromOutput;
            mDragged = jack;
            SetHoverAll(true, false, true);
            mCurrentCable.SetColour(mOutputs[static_cast<std::size_t>(o)]->GetCableColour());
            const juce::Point<int> start = CentreOf(*jack);
            mCurrentCable.Init(start.x, start.y, m.x, m.y);
            mCurrentCable.UpdateIfMoved();
            mCurrentCable.GetCable().setVisible(true);
        }
    }
    if (mDragMode != kNoDrag) {
        auto& p = mCurrentCable.GetCable().GetPoints();
        const std::size_t n = p.size();
        // With fewer than two points there is no free end to move.
        if (n < 2)
            return;
        const int dx = static_cast<int>(m.x - p[n - 1].x);
        const int dy = static_cast<int>(m.y - p[n - 1].y);
        // Shares the movement of the free end along the rope while point 0 stays in place. With 5
        // points and dx = 8 the inner points move by 2, 4 and 6, and the last one is then set to
        // the mouse position.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double f = static_cast<double>(i) / static_cast<double>(n - 1);
            p[i].x += dx * f;
            p[i].y += dy * f;
        }
        p[n - 1].x = m.x;
        p[n - 1].y = m.y;
        // The length follows the straight distance between the ends: 30 across and 40 down give
        // 50.
        mCurrentCable.GetCable().SetLength(std::hypot(p[n - 1].x - p[0].x, p[n - 1].y - p[0].y));
        mCurrentCable.UpdateIfMoved();
    }
}

// Finishes a drag by writing the connection for the jack under the mouse, then resets the drag
// state. The reset also runs after a plain click or a drop on empty space.
void CableManager::onSmartComponentMouseUp(SmartComponent* jack, const juce::MouseEvent& e)
{
    startTimer(kTimerMs);
    if (mDragMode != kNoDrag && jack != nullptr) {
        // The drop target: the deepest jack under the release point.
        const juce::Point<int> m = getLocalPoint(jack, e.getPosition());
        juce::Component* under = getComponentAt(m);
        auto* target = dynamic_cast<SmartComponent*>(under);
        // A release can hit a child inside a jack, so the search climbs the parents until it meets
        // a known jack, the manager itself or a parent that isn't a SmartComponent.
        while (target != nullptr && target != this && InputIndexOf(target) < 0 && OutputIndexOf(target) < 0)
            target = dynamic_cast<SmartComponent*>(target->getParentComponent());
        if (target != nullptr && target != this) {
            const int targetInput = InputIndexOf(target);
            const int targetOutput = OutputIndexOf(target);
            if (mDragMode == kFromFreeInput) {
                const int i = InputIndexOf(mDragged);
                if (i >= 0 && targetOutput >= 0)
                    WriteIndex(i, targetOutput);
            } else if (mDragMode == kFromConnectedInput) {
                // Dropping on the input it came from restores the old connection. Dropped anywhere
                // but on an input, the cable stays disconnected, since the drag has already
                // written the none index.
                if (targetInput >= 0)
                    WriteIndex(targetInput, mDragIndex);
            } else if (mDragMode == kFromOutput) {
                const int k = OutputIndexOf(mDragged);
                if (targetInput >= 0 && k >= 0)
                    WriteIndex(targetInput, k);
            }
        }
    }
    // Comes after the drop's write, so that it still belongs to the undo step, and also runs when
    // nothing was hit, so that the transaction doesn't stay open.
    if (mUndoTransactionOpen) {
        if (mUndo != nullptr)
            mUndo->EndTransaction(false);
        mUndoTransactionOpen = false;
    }
    SetHoverAll(true, true, false);
    mCurrentCable.GetCable().setVisible(false);
    mDragMode = kNoDrag;
    mDragged = nullptr;
}

// An output offers the inputs it can feed, an input the values it can take. Entry ids are the
// index plus kFirstEntryItem, which HandleMenuResult subtracts again; the remove and bypass
// entries have ids of their own.
juce::PopupMenu CableManager::BuildMenu(SmartComponent* jack)
{
    juce::PopupMenu menu;
    const int o = OutputIndexOf(jack);
    const int k = InputIndexOf(jack);
    if (o >= 0) {
        const std::vector<std::string>& names = GetParamItemList(mParamIds[0]);
        menu.addSectionHeader(static_cast<std::size_t>(o) < names.size() ? names[static_cast<std::size_t>(o)] : "");
        for (const SubMenu& sub : mInputSubMenus) {
            juce::PopupMenu items;
            for (const auto& [input, enabled] : sub.mItems)
                if (input >= 0 && static_cast<std::size_t>(input) < mParamIds.size())
                    items.addItem(input + kFirstEntryItem,
                                  GetParamDisplayName(mParamIds[static_cast<std::size_t>(input)]), enabled, false);
            menu.addSubMenu(sub.mTitle, items, sub.mEnabled);
        }
        bool connected = false;
        // The remove entry appears only if at least one parameter currently holds this output's
        // value.
        for (int i = 0; i < static_cast<int>(mParamIds.size()); ++i)
            connected = connected || CurrentIndex(i) == o;
        if (connected) {
            menu.addSeparator();
            menu.addItem(kRemoveItem, "Remove Connections");
        }
    } else if (k >= 0) {
        auto* input = mInputs[static_cast<std::size_t>(k)];
        const int id = mParamIds[static_cast<std::size_t>(k)];
        const int c = CurrentIndex(k);
        menu.addSectionHeader(GetParamDisplayName(id));
        const std::vector<std::string>& names = GetParamItemList(id);
        for (const SubMenu& sub : mOutputSubMenus) {
            juce::PopupMenu items;
            bool ticked = false;
            for (const auto& [value, enabled] : sub.mItems) {
                const std::string text =
                    value >= 0 && static_cast<std::size_t>(value) < names.size() ? names[static_cast<std::size_t>(value)]
                                                                                 : std::string();
                // A value without a name is listed with empty text. The current value is ticked,
                // and the submenu that holds it is ticked as well, so it can be found without
                // opening each one.
                items.addItem(value + kFirstEntryItem, text, enabled, value == c);
                ticked = ticked || value == c;
            }
            menu.addSubMenu(sub.mTitle, items, sub.mEnabled, nullptr, ticked);
        }
        menu.addSeparator();
        // Removal compares with the jack's own none index, which is separate from the manager's.
        // Bypass needs a bypass index on the jack and an input that stands at the manager's none
        // index.
        if (c != input->GetNoneIndex())
            menu.addItem(kRemoveItem, "Remove Connection");
        if (input->GetBypassIndex() != -1 && c == mNoneIndex)
            menu.addItem(kBypassItem, "Bypass Default Connection");
    }
    return menu;
}

// Looks the jack up again and applies the choice with the same ids that BuildMenu used. On an
// output a chosen entry is the input to connect, on an input it is the value to write.
void CableManager::HandleMenuResult(SmartComponent* jack, int result)
{
    const int o = OutputIndexOf(jack);
    const int k = InputIndexOf(jack);
    if (o >= 0) {
        if (result == kRemoveItem) {
            // Several inputs can share one output, so all of them are disconnected.
            for (int i = 0; i < static_cast<int>(mParamIds.size()); ++i)
                if (CurrentIndex(i) == o)
                    WriteIndex(i, mNoneIndex);
        } else if (result >= kFirstEntryItem && result - kFirstEntryItem < static_cast<int>(mParamIds.size())) {
            WriteIndex(result - kFirstEntryItem, o);
        }
    } else if (k >= 0) {
        auto* input = mInputs[static_cast<std::size_t>(k)];
        if (result == kRemoveItem)
            WriteIndex(k, input->GetNoneIndex());
        else if (result == kBypassItem)
            WriteIndex(k, input->GetBypassIndex());
        else if (result >= kFirstEntryItem)
            WriteIndex(k, result - kFirstEntryItem);
    }
}

void CableManager::onSmartComponentClicked(SmartComponent* jack, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown() || (InputIndexOf(jack) < 0 && OutputIndexOf(jack) < 0))
        return;
    // The menu answers after this method has returned, when the jack or the manager may be gone.
    // The SafePointers are null then and the result is dropped, as is 0, which means that the menu
    // was dismissed.
    juce::Component::SafePointer<SmartComponent> target(jack);
    juce::Component::SafePointer<CableManager> self(this);
    DeclarativeUI::ShowPopupMenuAsync(BuildMenu(jack), juce::PopupMenu::Options().withTargetComponent(jack),
                                      [self, target](int result) {
                                          if (self != nullptr && target != nullptr && result != 0)
                                              self->HandleMenuResult(target.getComponent(), result);
                                      });
}

// Only a deselection acts, and only while the controller of the first parameter isn't blocked.
void CableManager::onSmartComponentSelected(SmartComponent* component, bool selected)
{
    if (selected || mParamIds.empty())
        return;
    Guard("onSmartComponentSelected", [&] {
        if (!GetParameterControllerAt(0)->IsBlocked())
            JackDeselected(component);
    });
}

// Deselecting an input clears its own connection, deselecting an output clears the inputs
// connected to it. Nothing is written while the manager isn't on screen.
void CableManager::JackDeselected(SmartComponent* jack)
{
    if (!isShowing() || mParamIds.empty())
        return;
    const int k = InputIndexOf(jack);
    if (k >= 0) {
        WriteIndex(k, mNoneIndex);
        return;
    }
    // Works from the target name and not from mOutputs, so the jack needn't be in that table. With
    // the names "None", "A" and "B", a jack with target "B" gives 2, and each input at index 2
    // goes back to the none index.
    if (auto* output = dynamic_cast<CableOutput*>(jack)) {
        const std::vector<std::string>& names = GetParamItemList(mParamIds[0]);
        const auto it = std::find(names.begin(), names.end(), output->GetTarget());
        if (it == names.end())
            return;
        const int q = static_cast<int>(it - names.begin());
        for (int i = 0; i < static_cast<int>(mParamIds.size()); ++i)
            if (CurrentIndex(i) == q)
                WriteIndex(i, mNoneIndex);
    }
}

}  // namespace Korvane::JuceKorvaneLib
