/*
 * Implements a text component that shows the target assigned to a mapping source and lets the user
 * change it from a popup menu. A selector registers with the mapping manager under its parameter
 * name for its whole lifetime, so that the manager can signal it. A click either opens the macro
 * panel, leaves map-assign mode or builds a menu from the manager's candidate targets. The menu
 * answers asynchronously, and its result is turned into an assignment, a reset or the start of
 * map-assign mode. Texts are set here first, while the mapping itself is changed through the
 * manager.
 */
#include "wrapperlib/Macros/ParamSelector.h"

#include <algorithm>
#include <array>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "wrapperlib/Interfaces/IEditorRootView.h"
#include "wrapperlib/Interfaces/IMappingController.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

// Both special items are negative so that they cannot collide with the candidates, which are
// numbered from 1, or with 0, which the menu reports when it is dismissed.
constexpr int kAssignItem = -2;
constexpr int kClearItem = -1;

// The value of a reserved control parameter of slot 0, when it exists.
std::optional<float> ReservedValue(IMappingController* controller, uint32_t position)
{
    // A missing controller, a missing parameter and a value that is not a float all give an empty
    // result, which mouseDown treats as map-assign mode being off.
    if (controller == nullptr)
        return std::nullopt;
    const auto id = controller->GetReservedSlotParamId(position, 0);
    if (!id)
        return std::nullopt;
    BaseParameter* p = controller->FindParamInterface(*id);
    if (p == nullptr || !p->GetValue().IsFloat())
        return std::nullopt;
    return p->GetValue().GetFloat();
}

// Whether the component itself takes mouse clicks.
bool TakesClicks(const juce::Component& c)
{
    bool self = false;
    bool children = false;
    c.getInterceptsMouseClicks(self, children);
    return self;
}

} // namespace

// The menu is shown without blocking, so the callback runs after mouseDown has returned. Any
// replacement runner has to pass on the chosen item id, or 0 for none.
ParamSelector::MenuRunner ParamSelector::DefaultMenuRunner()
{
    return [](juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done) {
        // The toolkit answers the look-and-feel of the nearest ancestor that
        // has one, else the default one.
        if (anchor != nullptr)
            menu.setLookAndFeel(&anchor->getLookAndFeel());
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(anchor),
                           [done = std::move(done)](int result) { done(result); });
    };
}

ParamSelector* ParamSelector::Create(const XmlNode* node, const std::string& title, ParamMappingMgr& manager,
                                     SShared& shared)
{
    using namespace JuceKorvaneLib;
    const XmlNode* style = nullptr;
    if (const XmlAttribute* styleName = FindAttribute("predefined-style", node, nullptr))
    {
        // Only a style that is named but not found is an error; without the attribute the style
        // stays null and the lookups below use the element and the defaults.
        style = shared.GetStyle(node);
        if (style == nullptr)
            throw CException(std::string("Style ") + std::string(styleName->value(), styleName->value_size()) +
                                 " not existing",
                             __FILE__, __LINE__);
    }
    ParamSelectorSettings settings;
    settings.mParamName = DeclarativeUI::GetParametersAttributes(node, title, shared, "param").mainName;
    settings.mRootView = dynamic_cast<IEditorRootView*>(shared.mRootComponent);
    if (settings.mRootView == nullptr)
        throw CException("[ParamSelector] RootComponent should be a VuvivViewComp", __FILE__, __LINE__);

    const NumericConstants& constants = shared.mNumericConstants;
    settings.mShowPopup = GetBoolAttribute("show-popup", node, style, true, constants);
    // The default of -1 has a meaning: mouseDown treats a selector on a macro parameter as a macro
    // opener only while this index is negative.
    settings.mMappingIndex = static_cast<int32_t>(
        GetAttributeValue<double>("mapping-index", node, style, -1.0, constants, 2147483647.0));
    settings.mIndirection =
        static_cast<int32_t>(GetAttributeValue<double>("indirection", node, style, 0.0, constants, 2147483647.0));
    settings.mShowPrefix = GetBoolAttribute("show-prefix", node, style, false, constants);
    if (const XmlAttribute* colour = FindAttribute("arrow-color", node, style))
        settings.mArrowColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
    // The selector is created on the heap and handed over as a raw pointer, so the caller takes
    // charge of its lifetime.
    return new ParamSelector(title, manager, settings);
}

ParamSelector::ParamSelector(const std::string& title, ParamMappingMgr& manager,
                             const ParamSelectorSettings& settings)
    : SmartComponent(title), mManager(manager), mSettings(settings), mMenuRunner(DefaultMenuRunner())
{
    RegisterSignal("SetParamDefined", &mSetParamDefinedSignal);
    RegisterSignal("SetAssociatedMacroDefined", &mSetAssociatedMacroDefinedSignal);
    RegisterSignal("SetNbDiscretizationSteps", &mSetNbDiscretizationStepsSignal);
    RegisterSignal("SetBipolar", &mSetBipolarSignal);
    RegisterSignal("EnableClick", &mEnableClickSignal);
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    // The manager keeps the raw pointer and signals through it, so recording comes last, after the
    // signals are registered.
    mManager.RecordParamSelector(mSettings.mParamName, this);
}

ParamSelector::~ParamSelector()
{
    // Must use the same name and pointer as the constructor, otherwise the manager would go on
    // signalling a destroyed selector.
    mManager.UnrecordParamSelector(mSettings.mParamName, this);
}

void ParamSelector::UpdateAfterChildrenLoading()
{
    mClickable = TakesClicks(*this);
    // Reading the element's drawables gave the text the full width again.
    UpdateChildrenBounds();
}

void ParamSelector::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // The top byte is alpha: with a fully transparent arrow colour no arrow is built and the text
    // keeps its full width.
    if ((mSettings.mArrowColour >> 24) == 0)
        return;
    const int w = getWidth();
    const int h = getHeight();
    JuceKorvaneLib::TextDrawable& text = GetTextDrawable();
    text.SetBounds(text.GetArea().withWidth(std::max(0.9f * static_cast<float>(w), 0.0f)));

    // Integer steps place the arrow in the strip the text gave up. For a width of 210 and a height
    // of 36, c is -2, d is 8, e is 200 and f is 15, so the triangle runs from (192, 15) and (208,
    // 15) down to (200, 21), while the text ends at 189.
    const int c = static_cast<int>(static_cast<float>(w) * -0.02f) / 2;
    const int d = static_cast<int>(static_cast<float>(w) * 0.08f) / 2;
    const int e = w + c - d;
    const int f = h / 2 - (h / 6) / 2;
    mArrowPath.clear();
    mArrowPath.addTriangle(static_cast<float>(e - d), static_cast<float>(f), static_cast<float>(e + d),
                           static_cast<float>(f), static_cast<float>(e), static_cast<float>(f + h / 6));
}

void ParamSelector::PaintDebugBounds(juce::Graphics& g)
{
    SmartComponent::PaintDebugBounds(g);
    // The arrow marks a selector that can be used right now, so it needs a click target, a defined
    // parameter and a path built by UpdateChildrenBounds.
    if (TakesClicks(*this) && mParamDefined && !mArrowPath.isEmpty())
    {
        g.setColour(juce::Colour(mSettings.mArrowColour));
        g.fillPath(mArrowPath);
    }
}

bool ParamSelector::IsDisabledHere() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

// The order of the tests matters: macro openers come first, then leaving map-assign mode, and only
// then the menu. A disabled component anywhere up the parent chain blocks all of it.
void ParamSelector::mouseDown(const juce::MouseEvent& e)
{
    if (IsDisabledHere())
        return;
    // Taken before the menu opens, this text ticks the current entry and later tells OnMenuResult
    // what was shown at the time of the click.
    const std::string copied = GetText();
    MacroContentPanel* panel = mManager.mMacroContentPanel;

    // A macro opener opens the macro panel on its macro.
    uint32_t macroNumber = 0;
    if (mSettings.mMappingIndex < 0 && mManager.GetMacroIndexOfParamName(mSettings.mParamName, macroNumber))
    {
        mManager.SetMapAssignMode(false);
        if (panel != nullptr)
        {
            panel->mOpenEditViewPanelSignal(static_cast<int>(mManager.mSelectedSlot));
            panel->mOpenMacroPanelSignal();
        }
        // The macro number counts from 1 and SelectMacro from 0, so macro 1 is passed as 0.
        mManager.SelectMacro(macroNumber - 1);
        SmartComponent::mouseDown(e);
        return;
    }

    // A click in map-assign mode first leaves it.
    if (const auto assignMode = ReservedValue(mManager.mController, MappingReserved::kMapAssignModeOn);
        assignMode && *assignMode > 0.0f)
    {
        const int32_t target = mManager.mMapAssignTargetParamId;
        // If the pending target allows at most one mapping and is not mapped to a macro, the click
        // does no more than leave the mode. Otherwise the macro panel is closed, the mode ends and
        // the click goes on to the menu.
        if (target != -1 && mManager.mController != nullptr &&
            mManager.mController->GetParamDescriptor(static_cast<uint32_t>(target)).mNbMapping <= 1 &&
            !mManager.IsMappedToMacro(target))
        {
            mManager.SetMapAssignMode(false);
            return;
        }
        if (panel != nullptr)
            panel->mCloseMacroPanelSignal();
        mManager.SetMapAssignMode(false);
    }

    // Tested only now, so that a selector without a popup still ends map-assign mode when clicked.
    if (!mSettings.mShowPopup)
    {
        CLog::Log("gui", kLogNotice, "[param selector] do not show popup");
        return;
    }

    std::vector<DefaultTargetItem> candidates =
        mManager.GetDefaultTargetList(mSettings.mParamName, mSettings.mShowPrefix);
    if (candidates.empty())
        return;

    std::array<juce::PopupMenu, 3> parts;
    std::array<int, 3> counts{};
    for (std::size_t k = 0; k < candidates.size(); ++k)
    {
        const DefaultTargetItem& item = candidates[k];
        if (item.mSlot < 0 || item.mSlot > 2)
        {
            CLog::Log("gui", kLogError, "Slot id = ", item.mSlot, ", should never happened");
            continue;
        }
        const auto slot = static_cast<std::size_t>(item.mSlot);
        // The item id is the candidate's position plus one. Skipped candidates leave a gap in the
        // ids instead of shifting them, so id - 1 still finds the right entry in OnMenuResult.
        parts[slot].addItem(static_cast<int>(k + 1), item.mDisplayText, true, item.mDisplayText == copied);
        ++counts[slot];
    }

    // Slot 0 offers the targets of both parts, slots 1 and 2 only their own besides the main ones.
    const uint32_t selected = mManager.mSelectedSlot;
    juce::PopupMenu menu;
    menu.addSubMenu("Main", parts[0]);
    if (selected == 0 || selected == 1)
        menu.addSubMenu("Part 1", parts[1]);
    if (selected == 0 || selected == 2)
        menu.addSubMenu("Part 2", parts[2]);
    menu.addItem(kClearItem, "-", true, copied == "-");
    // In a part slot, assigning by hand is offered only if that part has candidates. The limit of
    // 3 protects the index into counts.
    if (selected == 0 || (selected < 3 && counts[selected] > 0))
        menu.addItem(kAssignItem, "Assign");

    // The selector may be deleted while the menu is open; the safe pointer then turns null and the
    // result is dropped. The candidates move into the callback, so the ids keep referring to the
    // list the menu was built from.
    juce::Component::SafePointer<ParamSelector> self(this);
    mMenuRunner(menu, this, [self, candidates = std::move(candidates), copied](int id) {
        if (self != nullptr)
            self->OnMenuResult(id, candidates, copied);
    });
}

void ParamSelector::OnMenuResult(int id, const std::vector<DefaultTargetItem>& candidates,
                                 const std::string& copiedText)
{
    if (id == kAssignItem)
    {
        const uint32_t selected = mManager.mSelectedSlot;
        // Starting from a blank text in slot 0, the source is given the target name "Empty" first
        // and the text stays blank.
        if (copiedText.empty() && selected == 0)
        {
            mManager.AssignTargetByName(mSettings.mParamName, "Empty", mSettings.mMappingIndex,
                                        mSettings.mIndirection);
            SetText("");
        }
        // The edited slot and the panel are set up before StartMapAssign, so that mapping begins
        // with the right slot on view.
        if (mManager.mPresetManager != nullptr)
            mManager.mPresetManager->SetEditedSlot(static_cast<int32_t>(selected));
        if (MacroContentPanel* panel = mManager.mMacroContentPanel)
            panel->mOpenEditViewPanelSignal(static_cast<int>(selected));
        mManager.NotifyMacroAssignedParamIdChanged(-1, false);
        mManager.StartMapAssign(mSettings.mParamName);
        return;
    }
    if (id == kClearItem)
    {
        Reset();
        return;
    }
    // Drops 0, the result of a dismissed menu, and ids past the list. With three candidates, id 3
    // is accepted and picks candidates[2].
    if (id <= 0 || static_cast<std::size_t>(id) > candidates.size())
        return;
    const DefaultTargetItem& chosen = candidates[static_cast<std::size_t>(id - 1)];
    // The text changes before the assignment is tried; if the manager refuses the target, Reset
    // puts "-" back and clears the mapping.
    SetText(chosen.mDisplayText);
    repaint();
    if (!mManager.AssignTargetByName(mSettings.mParamName, chosen.mParamName, mSettings.mMappingIndex,
                                     mSettings.mIndirection))
        Reset();
    CLog::Log("gui", kLogNotice, "[param selector] update text to  ", GetText());
}

// Runs for the "-" menu item, after a refused assignment and through the "Reset" slot. The target
// name "-" is what tells the manager to clear the mapping.
void ParamSelector::Reset()
{
    CLog::Log("gui", kLogNotice, "[param selector] reset");
    SetText("-");
    repaint();
    mManager.AssignTargetByName(mSettings.mParamName, "-", mSettings.mMappingIndex, mSettings.mIndirection);
    // Clearing the mapping makes the manager blank the selectors of the
    // source; the one the user reset keeps showing "-".
    SetText("-");
}

} // namespace Korvane::WrapperLib
